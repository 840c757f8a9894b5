#pragma once
// The logic behind the window: handlers of its callbacks, the jobs they
// start, and the application of the jobs' progress and results. The window's
// properties are the whole state.

#include <QObject>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/operations.h"
#include "app/controller/worker_job.h"
#include "board/board_info.h"
#include "ui/main_window.h"

namespace tovexa::app {

// What a write or a format gives: the record read after the change confirmed
// it. A flash reads nothing.
using JobOutcome = Result<std::optional<board::BoardInfo>>;

class AppController : public QObject {
    Q_OBJECT

public:
    // Binds the window's callbacks; lives on the UI thread.
    AppController(ui::MainWindow& window, Operations operations);
    ~AppController() override;

    void discover_board();
    void browse_audio();
    // Takes the first local file of a drop as the audio file; addresses of
    // anything else are ignored.
    void drop_audio(const QList<QUrl>& urls);
    void write_sound();
    void format_memory();
    void flash_firmware();
    void browse_firmware();
    void download_driver();
    // Shows and reads the board at `index` of the window's `board_ports`.
    void choose_board(int index);

    // Closing while a write, format or flash runs would cut it off and could
    // leave the board half-written: the close waits for the job's result.
    // True when the window may close now.
    bool request_close();
    // Holds back the close events of `window` through request_close and
    // closes it once the job that held it back has ended.
    void guard_close(QWindow& window);

signals:
    // A close held back may now proceed.
    void close_ready();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void read_board(const std::string& port);
    void start_read_info(const std::string& port);
    // When no TOVEX was found: the doctor's first finding in the status line.
    void start_diagnosis(std::vector<PortEntry> ports);
    void show_diagnosis(const std::optional<doctor::Finding>& finding);
    void show_board_info(const board::BoardInfo& info);
    void show_read_failure(const std::string& error);

    // Runs `run` on its own thread; its result, or the refusal of a thread,
    // ends the job on the UI thread.
    void start_or_fail(WorkerJob job, std::function<JobOutcome(const WorkerJob&)> run);
    void finish_job(JobKind kind, const JobOutcome& result);
    // `notice`, when the job gave one, stays under the count.
    void show_flash_progress(unsigned done, unsigned total, const std::string& notice);
    void show_flash_status(const QString& line, const std::string& notice);

    WorkerJob new_job(JobKind kind) const;

    WindowHandle window_;
    Operations operations_;
    UiQueue ui_;
    // The only state beyond the window: a close waits for the running job.
    bool close_pending_ = false;
};

}  // namespace tovexa::app
