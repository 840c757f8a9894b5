#pragma once
// The logic behind the window: handlers of its callbacks, the jobs they
// start, and the application of the jobs' progress and results. The window's
// properties are the whole state.

#include <QObject>
#include <QWindow>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/analysis_line.h"
#include "app/controller/file_identity.h"
#include "app/controller/journal_view.h"
#include "app/controller/operations.h"
#include "app/controller/port_readings.h"
#include "app/controller/sound_output.h"
#include "app/controller/worker_job.h"
#include "audio/waveform_peaks.h"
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
    // A file the system or the command line asks to open: chosen as a drop
    // chooses it, unless a job runs, when a drop is refused too.
    void open_audio_file(const QString& path);
    // The same, given the name as the system spells it (the command line's),
    // which need not be UTF-8.
    void open_audio_file(std::string path);
    // Takes the file-open events (macOS's « Ouvrir avec ») sent to `application`.
    void take_file_open_events(QObject& application);
    void write_sound();
    void format_memory();
    void flash_firmware();
    void browse_firmware();
    void download_driver();
    // Shows and reads the board at `index` of the window's `board_ports`.
    void choose_board(int index);
    // "Écouter": plays the chosen sound as the board will, or stops it.
    void listen();
    // Confirmed in the window: the sound at `index` of the listing shown
    // taken off, the set the journal offers written back, or the board
    // shown's set copied onto the boards on `ports` (journal_jobs.cpp).
    void remove_sound(int index);
    void restore_sounds();
    void copy_sounds(const QStringList& ports);
    // The audio output, when it is made after the window is up: asking the
    // system for its default output loads Qt Multimedia's back-end, which
    // the first frame need not wait for.
    void attach_sound_output(std::unique_ptr<SoundOutput> output);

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
    // `keep_outcome`: the status line keeps the job's outcome, which the
    // reading follows.
    void read_board(const std::string& port, bool keep_outcome = false);
    void start_read_info(const std::string& port);
    // When no TOVEX was found: the doctor's first finding in the status line.
    void start_diagnosis(std::vector<PortEntry> ports);
    void show_diagnosis(const std::optional<doctor::Finding>& finding);
    void end_read_info(const std::string& port, const Result<board::BoardInfo>& result,
                       const std::optional<JournalView>& journal);
    void show_board_info(const board::BoardInfo& info,
                         const std::optional<JournalView>& journal = std::nullopt);
    // The journal's answer for the record shown (nothing: none yet, or no
    // record shown).
    void show_journal(const std::optional<board::BoardInfo>& info,
                      const std::optional<JournalView>& journal);
    // A change from the journal, confirmed on the record shown.
    void start_change(SoundChange change, const QString& first_step);
    // The progress of a change reaching the window; `port` names the board
    // of a copy.
    ChangeSteps change_steps(const WorkerJob& job, const std::string& port);
    void show_read_failure(const std::string& error);
    // No sounds, no memory: the board shown has not been read.
    void show_unread_board();
    // `reading` for the board shown.
    void show_reading();
    // A new reading makes the last outcome in the status line stale.
    void clear_outcome();

    // Runs `run` on its own thread; its result, or the refusal of a thread,
    // ends the job on the UI thread.
    void start_or_fail(WorkerJob job, std::function<JobOutcome(const WorkerJob&)> run);
    void finish_job(JobKind kind, const JobOutcome& result,
                    const std::optional<JournalView>& journal);
    // What a job tells that stops nothing, gathered for its outcome's line.
    std::function<void(const std::string&)> notice_sink(const WorkerJob& job);
    QString with_notices(const QString& line) const;
    // `notice`, when the job gave one, stays under the count.
    void show_flash_progress(unsigned done, unsigned total, const std::string& notice);
    void show_flash_status(const QString& line, const std::string& notice);

    WorkerJob new_job(JobKind kind) const;

    // The chosen sound: decoded whole on a worker (up to the ten-minute
    // limit), kept with its waveform; the part chosen of it is measured
    // against the record shown and heard through `output_` without another
    // decoding.
    void sound_choice_changed();
    void options_changed();
    void record_changed();
    void analyse_sound();
    struct AnalysedSound {
        std::vector<std::int16_t> mono;  // the whole sound, before any option
        audio::WaveformPeaks peaks;
    };
    void show_analysis(std::uint64_t generation, Result<AnalysedSound> analysis);
    void show_analysis_line(const AnalysisLine& line);
    void stop_listening();
    void show_listening();
    audio::ConversionOptions conversion_options() const;
    // Shows a file chosen or dropped, keeping its name as the system spells it.
    void take_audio_file(std::string path);
    // The file the window names, as the system spells it: a name that is
    // not UTF-8 cannot pass through the window's text unchanged, so the
    // bytes of the last file chosen stand for it while the window still
    // shows what they gave; a name typed is the window's text.
    std::string audio_file() const;

    // What the write sends is what was analysed: a file gone, unreadable or
    // changed since is not written; the line says why, and the sound goes.
    bool analysed_file_unchanged();
    void forget_sound(const char* why);

    // The part to write (sound_selection.cpp). A new sound starts with the
    // first part that fits the record shown; a handle moved past the other
    // is kept to its side. Each handler takes a time the window was given
    // (a handle dragged, a field typed), refuses it with its reason or
    // snaps it to what will be written, and shows the part as it is.
    void preset_selection();
    void start_moved();
    void end_moved();
    void listed_end_moved();
    void fade_moved(bool fade_in);
    // The part's times, and the fades within it, into the window.
    void show_part();
    void refuse(const char* field, const std::string& reason);
    // The sound's whole pages from `start`: all that can be written from there.
    std::size_t most_pages_from(std::size_t start) const;
    bool whole_part() const;
    // The part's length as Fin − Début shows it: the board's figure.
    double part_seconds() const;
    // The line, the limit and what may be heard, for the part as it is.
    void show_selection();
    // The options, the part and its fades, as a write sends them.
    audio::ConversionOptions selection_options() const;
    // The record on show, while it is.
    std::optional<board::BoardInfo> record_shown() const;

    WindowHandle window_;
    Operations operations_;
    UiQueue ui_;
    // State beyond the window. A close waits for the running job.
    bool close_pending_ = false;
    // The last record shown: what a chosen sound is measured against, and
    // where the write's decoding may stop.
    std::optional<board::BoardInfo> shown_record_;
    // Bumped by every change that makes a running analysis stale; an
    // analysis whose number is not the last one stops decoding and its
    // result is dropped. Shared with the workers, which read it.
    std::shared_ptr<std::atomic<std::uint64_t>> latest_analysis_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    struct ChosenFile {
        std::string path;  // as the system spells it
        QString shown;     // what the window shows for it
    };
    ChosenFile chosen_audio_;
    // The chosen sound, whole, once analysed: where the part is cut from;
    // while it is not, whether its analysis runs or why it failed.
    std::vector<std::int16_t> sound_;
    bool sound_ready_ = false;  // even empty: a file may hold no sound
    bool analysing_ = false;
    std::string analysis_error_;
    // What the line says instead of any analysis when the path names no file.
    std::optional<AnalysisLine> missing_file_;
    // Set while the controller itself fills the part's times, so that those
    // writes do not count as the owner's moves.
    bool presetting_ = false;
    // The file as it was when its analysis began.
    std::optional<FileIdentity> analysed_file_;
    // The firmware file as it was when the line described it.
    std::optional<FileIdentity> described_firmware_;
    // Describes the firmware file chosen in the line, as it is now.
    void describe_firmware(const std::string& path);
    // The part to write: from a whole tenth of a second of the sound, whole
    // pages, as the board will be sent them; and the fades accepted.
    struct Part {
        std::size_t start = 0;  // samples
        std::size_t pages = 0;
    };
    Part part_;
    double fade_in_ = 0.0;
    double fade_out_ = 0.0;
    std::unique_ptr<SoundOutput> output_;
    // The ports being read, one reading each.
    PortReadings readings_;
    // The notices of the running job, in the order told.
    QStringList job_notices_;
    // The journal's answer on the record shown, while it holds.
    std::optional<JournalView> journal_shown_;
};

}  // namespace tovexa::app
