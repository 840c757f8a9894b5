/*
 * Wires the main window to the controller and carries the controller's entry points for files, the
 * driver link, firmware and closing. The constructor binds each window signal to a handler, so the
 * window's callbacks and property changes drive all that follows. File choices, drops and the
 * system's file-open events all end in take_audio_file or in an audio_path_changed that restarts
 * the sound's analysis. The same event filter serves the application object (file-open events) and
 * the guarded window (close events). A close asked for while a job runs is held back until
 * close_ready, emitted once the job ends, closes the window again.
 */
#include "app/controller/app_controller.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFileOpenEvent>

#include "app/controller/controller_texts.h"
#include "app/controller/system_actions.h"

namespace tovexa::app {

// ui_ is built over this controller and later copied into every job by new_job.
AppController::AppController(ui::MainWindow& window, Operations operations)
    : window_(&window), operations_(std::move(operations)), ui_(this) {
    using ui::MainWindow;
    connect(&window, &MainWindow::detect, this, &AppController::discover_board);
    connect(&window, &MainWindow::browse_audio, this, &AppController::browse_audio);
    connect(&window, &MainWindow::drop_audio, this, &AppController::drop_audio);
    connect(&window, &MainWindow::write_sound, this, &AppController::write_sound);
    connect(&window, &MainWindow::format_memory, this, &AppController::format_memory);
    connect(&window, &MainWindow::flash_firmware, this, &AppController::flash_firmware);
    connect(&window, &MainWindow::download_driver, this, &AppController::download_driver);
    connect(&window, &MainWindow::choose_board, this, &AppController::choose_board);
    connect(&window, &MainWindow::browse_firmware, this, &AppController::browse_firmware);
    connect(&window, &MainWindow::listen, this, &AppController::listen);
    connect(&window, &MainWindow::remove_sound, this, &AppController::remove_sound);
    connect(&window, &MainWindow::restore_sounds, this, &AppController::restore_sounds);
    connect(&window, &MainWindow::copy_sounds, this, &AppController::copy_sounds);
    // A new path: another sound, decoded, heard and measured anew.
    connect(&window, &MainWindow::audio_path_changed, this, &AppController::sound_choice_changed);
    // New options, another part or other fades: the same decoded sound,
    // measured anew at once.
    connect(&window, &MainWindow::normalize_changed, this, &AppController::options_changed);
    connect(&window, &MainWindow::trim_silence_changed, this, &AppController::options_changed);
    connect(&window, &MainWindow::selection_start_changed, this, &AppController::start_moved);
    connect(&window, &MainWindow::selection_end_changed, this, &AppController::end_moved);
    connect(&window, &MainWindow::selection_listed_end_changed, this,
            &AppController::listed_end_moved);
    // A lambda is needed because fade_moved takes which fade moved, true for the fade-in.
    connect(&window, &MainWindow::fade_in_changed, this, [this] { fade_moved(true); });
    connect(&window, &MainWindow::fade_out_changed, this, [this] { fade_moved(false); });
    connect(&window, &MainWindow::cut_fades_changed, this, &AppController::options_changed);
    // A board shown or gone: the same sound against other free memory.
    connect(&window, &MainWindow::info_ready_changed, this, &AppController::record_changed);
    // Another board shown: its own reading, if any, is the one that counts.
    connect(&window, &MainWindow::port_name_changed, this, &AppController::show_reading);
    // No firmware file is chosen yet, so the line describes none.
    window.set_firmware_line(QString::fromStdString(operations_.describe_firmware(std::nullopt)));
    window.set_standin_notice(QString::fromStdString(operations_.standin_notice()));
    // Without a maker the output stays empty until attach_sound_output gives one.
    if (operations_.sound_output)
        output_ = operations_.sound_output();
    show_listening();
}

AppController::~AppController() {
    // The queue each job was handed is closed before the controller's members are destroyed.
    ui_.close();
}

// The port name is read from the window when the job is made; with no window it stays empty.
WorkerJob AppController::new_job(JobKind kind) const {
    WorkerJob job{.kind = kind, .window = window_, .ui = ui_};
    if (window_)
        job.port_name = window_->port_name().toStdString();
    return job;
}

void AppController::browse_audio() {
    if (!window_)
        return;
    std::optional<std::string> path = operations_.choose_audio_file();
    if (path)
        take_audio_file(std::move(*path));
}

// Only the first local file counts; when the drop holds none, nothing changes.
void AppController::drop_audio(const QList<QUrl>& urls) {
    if (!window_)
        return;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            take_audio_file(local_file_path(url));
            return;
        }
    }
}

// Setting a new path fires audio_path_changed, which analyses it; the same path would not change,
// so the choice is restarted by hand.
void AppController::open_audio_file(const QString& path) {
    if (!window_ || window_->busy() || path.isEmpty())
        return;
    // The same name again is a new choice all the same: looked at anew.
    if (path == window_->audio_path())
        sound_choice_changed();
    else
        window_->set_audio_path(path);
}

// The path is passed on as bytes, never turned into a QString, so a name that is not UTF-8 stays
// as the system spells it.
void AppController::open_audio_file(std::string path) {
    if (!window_ || window_->busy() || path.empty())
        return;
    take_audio_file(std::move(path));
}

void AppController::take_file_open_events(QObject& application) {
    application.installEventFilter(this);
}

void AppController::browse_firmware() {
    if (!window_)
        return;
    const std::optional<std::string> path = operations_.choose_firmware_file();
    if (!path)
        return;
    window_->set_firmware_path(QString::fromStdString(*path));
    describe_firmware(*path);
}

void AppController::describe_firmware(const std::string& path) {
    // Taken before the file is read: a change while it is read counts too.
    described_firmware_ = identity_of(path);
    window_->set_firmware_line(QString::fromStdString(operations_.describe_firmware(path)));
}

void AppController::download_driver() {
    if (!window_)
        return;
    // An empty address opens nothing.
    const std::string url = window_->driver_url().toStdString();
    if (!url.empty())
        operations_.open_url(url);
}

// Busy is the only reason to refuse; the pending flag lets the job's end emit close_ready and
// retry the close.
bool AppController::request_close() {
    if (!window_ || !window_->busy())
        return true;
    close_pending_ = true;
    window_->set_status_kind(ui::STATUS_WORKING);
    window_->set_status_text(QString::fromUtf8(TEXT_CLOSE_HELD));
    return false;
}

// The close that close_ready triggers passes this filter again, and succeeds once no job runs.
void AppController::guard_close(QWindow& window) {
    window.installEventFilter(this);
    connect(this, &AppController::close_ready, &window, &QWindow::close);
}

// Every file-open event is consumed, whichever object is watched; a refused close is ignored and
// consumed, and any other event goes on.
bool AppController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FileOpen) {
        // Through the QString overload, so a busy window or an empty name refuses the file as a
        // drop would.
        open_audio_file(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    if (event->type() == QEvent::Close && !request_close()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tovexa::app
