#pragma once
// Background jobs and the way their progress and results reach the UI thread.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/conversion_options.h"
#include "board/board_info.h"
#include "common/result.h"
#include "ui/main_window.h"

namespace tovexa::app {

enum class JobKind {
    ReadInfo,
    WriteSound,
    FormatMemory,
    FlashFirmware,
    Diagnose,
    AnalyseSound,
    ChangeSounds,  // a remove, a restore or a copy from the journal
};

// Weak: gives nothing once the window is gone. Dereference on the UI thread only.
using WindowHandle = QPointer<ui::MainWindow>;

// Queue of work for an object living on the UI thread. Copies share the
// target; once it is closed (or the event loop has ended) posted work is
// dropped, and Qt discards what was queued for a destroyed receiver.
class UiQueue {
public:
    explicit UiQueue(QObject* receiver);
    // UI thread; afterwards nothing posted reaches the receiver.
    void close() const;
    // Any thread; the work later runs on the receiver's thread, in order.
    void post(std::function<void()> work) const;

private:
    struct Target {
        std::mutex mutex;  // keeps the receiver alive while work is queued
        QObject* receiver;
    };
    std::shared_ptr<Target> target_;
};

inline void post_to_ui(const UiQueue& queue, std::function<void()> work) {
    queue.post(std::move(work));
}

// One background operation with the inputs it copied when it started.
struct WorkerJob {
    JobKind kind;
    std::string port_name{};
    // WriteSound and AnalyseSound: the chosen file, the options, and the
    // record shown if any, so that decoding stops where the sound can no
    // longer fit.
    std::string audio_path{};
    audio::ConversionOptions conversion{};
    std::optional<board::BoardInfo> record{};
    std::string firmware_path{};  // FlashFirmware only; empty for the built-in image
    WindowHandle window;
    UiQueue ui;
};

// Runs `run` on a detached thread that nobody waits for; the only failure is
// the system refusing a thread.
Status start_job(WorkerJob job, std::function<void(const WorkerJob&)> run);

}  // namespace tovexa::app
