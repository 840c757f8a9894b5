#include <QString>
#include <QStringList>
#include <algorithm>

#include "app/board_reading.h"
#include "app/controller/app_controller.h"
#include "app/controller/controller_texts.h"
#include "app/discovery.h"
#include "board/board_display.h"

namespace tovexa::app {
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}
QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

void show_missing_driver(ui::MainWindow& window) {
    window.set_device_connected(false);
    window.set_info_ready(false);
    window.set_driver_missing(true);
    window.set_driver_url(text(DRIVER_PAGE_URL));
    window.set_device_status(text(TEXT_DRIVER_MISSING));
}

void show_demo_board(ui::MainWindow& window) {
    window.set_device_connected(true);
    window.set_info_ready(true);
    window.set_driver_missing(false);
    window.set_port_name(text(DEMO_PORT));
    window.set_device_status(text(DEMO_DEVICE_STATUS));
    window.set_memory_fraction(DEMO_MEMORY_FRACTION);
    window.set_memory_text(text(DEMO_MEMORY_TEXT));
    QStringList sounds;
    for (const char* line : DEMO_SOUNDS)
        sounds << text(line);
    window.set_sounds(sounds);
    window.set_sound_count(static_cast<int>(sounds.size()));
}

// The boards found, with the serial numbers already read of those that are
// still there.
void list_boards(ui::MainWindow& window, const std::vector<std::string>& ports) {
    const QStringList old_ports = window.board_ports();
    const QStringList old_serials = window.board_serials();
    QStringList names;
    QStringList serials;
    for (const std::string& port : ports) {
        names << text(port);
        const auto known = old_ports.indexOf(names.back());
        serials << (known >= 0 && known < old_serials.size() ? old_serials[known] : QString());
    }
    window.set_board_ports(names);
    window.set_board_serials(serials);
}

void remember_serial(ui::MainWindow& window, const std::string& port, const std::string& serial) {
    const auto index = window.board_ports().indexOf(text(port));
    QStringList serials = window.board_serials();
    if (index < 0 || index >= serials.size())
        return;
    serials[index] = text(serial);
    window.set_board_serials(serials);
}

void show_no_board(ui::MainWindow& window, const NoPort& none) {
    window.set_port_name(QString());
    window.set_device_connected(false);
    window.set_info_ready(false);
    window.set_driver_missing(false);
    window.set_device_status(text(none.status_text));
}

}  // namespace

void AppController::discover_board() {
    if (!window_)
        return;
    ui::MainWindow& window = *window_;
    if (operations_.env_is_set(DEMO_DRIVER_VARIABLE)) {
        show_missing_driver(window);
        return;
    }
    if (operations_.env_is_set(DEMO_VARIABLE)) {
        show_demo_board(window);
        return;
    }
    Result<std::vector<PortEntry>> listed = operations_.list_ports();
    const Discovery found = discover_port(listed ? *listed : std::vector<PortEntry>{});
    if (const auto* none = std::get_if<NoPort>(&found)) {
        list_boards(window, {});
        show_no_board(window, *none);
        start_diagnosis(listed ? std::move(*listed) : std::vector<PortEntry>{});
        return;
    }
    const std::vector<std::string>& ports = std::get<FoundPort>(found).port_names;
    list_boards(window, ports);
    // A board the user chose stays chosen while it is there; otherwise the
    // preferred one.
    const std::string current = window.port_name().toStdString();
    const bool still_there = std::find(ports.begin(), ports.end(), current) != ports.end();
    read_board(still_there ? current : ports.front());
}

void AppController::choose_board(int index) {
    if (!window_)
        return;
    const QStringList ports = window_->board_ports();
    if (index < 0 || index >= ports.size())
        return;
    read_board(ports[index].toStdString());
}

void AppController::read_board(const std::string& port, bool keep_outcome) {
    ui::MainWindow& window = *window_;
    // Until it is read, another board has no sounds and no memory to show:
    // the last board's would pass for its own.
    if (window.port_name().toStdString() != port)
        show_unread_board();
    window.set_driver_missing(false);
    window.set_port_name(text(port));
    window.set_device_connected(true);
    window.set_info_ready(false);
    window.set_device_status(text(TEXT_DETECTED_ON) + text(port) + text(TEXT_READING_INFO));
    if (!keep_outcome)
        clear_outcome();
    if (readings_.request(port))
        start_read_info(port);
    show_reading();
}

void AppController::start_read_info(const std::string& port) {
    WorkerJob job = new_job(JobKind::ReadInfo);
    job.port_name = port;
    auto read = operations_.read_board_info;
    auto view = operations_.view_journal;
    const Status started = start_job(std::move(job), [this, read, view](const WorkerJob& job) {
        Result<board::BoardInfo> result = read(job.port_name);
        // Noted in the journal by the reading's own worker: its pending
        // records resolved against this listing.
        std::optional<JournalView> journal;
        if (result && view)
            journal = view(*result);
        post_to_ui(job.ui, [this, window = job.window, port = job.port_name,
                            result = std::move(result), journal = std::move(journal)] {
            if (window)
                end_read_info(port, result, journal);
        });
    });
    if (!started) {
        readings_.abandon(port);
        show_reading();
        if (window_->port_name().toStdString() == port)
            show_read_failure(started.error());
    }
}

void AppController::end_read_info(const std::string& port, const Result<board::BoardInfo>& result,
                                  const std::optional<JournalView>& journal) {
    // A request came while the port was read: this result may be older than
    // what the user asked for, and it may have lost the port to nothing but
    // our own reading. The reading is made again.
    if (readings_.end(port)) {
        start_read_info(port);
        return;
    }
    show_reading();
    if (result)
        remember_serial(*window_, port, result->serial);
    // The reading of a board the window no longer shows changes nothing.
    if (window_->port_name().toStdString() != port)
        return;
    if (!result) {
        show_read_failure(result.error());
        return;
    }
    show_board_info(*result, journal);
    // Said once: the journal found damaged and set aside. A running job
    // keeps the status line.
    if (journal && !journal->notice.empty() && !window_->busy() && !close_pending_) {
        window_->set_status_kind(ui::STATUS_NEUTRAL);
        window_->set_status_text(text(journal->notice));
    }
}

void AppController::show_reading() {
    if (window_)
        window_->set_reading(readings_.running(window_->port_name().toStdString()));
}

void AppController::clear_outcome() {
    // The notice that the window will close stays up until the end.
    if (close_pending_)
        return;
    window_->set_status_kind(ui::STATUS_NEUTRAL);
    window_->set_status_text(text(ui::INITIAL_STATUS_TEXT));
    // A bar left full by the last write or flash is part of its outcome: it
    // would read as the next board's.
    window_->set_progress(0.0f);
    window_->set_flash_progress(0.0f);
}

void AppController::show_board_info(const board::BoardInfo& info,
                                    const std::optional<JournalView>& journal) {
    ui::MainWindow& window = *window_;
    show_journal(info, journal);
    // Set first: a board newly shown starts the analysis of the chosen sound.
    shown_record_ = info;
    const bool shown_before = window.info_ready();
    window.set_info_ready(true);
    QStringList lines;
    for (const board::SoundEntry& entry : info.sound_entries)
        lines << text(board::sound_line(entry));
    window.set_sounds(lines);
    window.set_sound_count(static_cast<int>(lines.size()));
    window.set_memory_fraction(board::memory_fraction(info));
    window.set_memory_text(text(board::memory_text(info)));
    window.set_device_status(text(board::device_line(info)));
    // Another record in place of one shown: the same sound, other free memory.
    if (shown_before)
        record_changed();
}

void AppController::show_read_failure(const std::string& error) {
    show_unread_board();
    ui::MainWindow& window = *window_;
    if (!is_awaiting_firmware(error)) {
        window.set_device_status(text(TEXT_READ_FAILED) + text(error));
        return;
    }
    // Not a failure to read again: the board needs its firmware, and the
    // window says where to give it. A running job keeps the status line.
    window.set_device_status(text(TEXT_AWAITS_FIRMWARE_STATE));
    if (window.busy())
        return;
    window.set_status_kind(ui::STATUS_ERROR);
    window.set_status_text(text(awaits_firmware_text(REMEDY_WINDOW)));
}

void AppController::show_unread_board() {
    ui::MainWindow& window = *window_;
    shown_record_.reset();
    show_journal(std::nullopt, std::nullopt);
    window.set_info_ready(false);
    window.set_sounds({});
    window.set_sound_count(0);
    window.set_memory_fraction(0.0f);
    window.set_memory_text(text(board::MEMORY_TEXT_UNREAD));
}

}  // namespace tovexa::app
