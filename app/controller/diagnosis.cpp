#include <QString>
#include <algorithm>

#include "app/controller/app_controller.h"

namespace tovexa::app {
namespace {

// With no TOVEX on the bus, plugging it in is the thing to do: what else the
// doctor found (ModemManager, a missing rule) matters only once there is one.
// Otherwise the first problem, ahead of every notice.
std::optional<doctor::Finding> status_headline(const std::vector<doctor::Finding>& findings) {
    const auto unplugged = std::find_if(findings.begin(), findings.end(), [](const auto& finding) {
        return finding.text == doctor::NOTHING_PLUGGED_IN;
    });
    if (unplugged != findings.end())
        return *unplugged;
    return doctor::headline(findings);
}

}  // namespace

// Reading /proc and sysfs can take a while on a busy machine, so the
// snapshot is read on a worker; the device line of discovery is already up.
void AppController::start_diagnosis(std::vector<PortEntry> ports) {
    auto diagnose = operations_.diagnose;
    // Without a thread the status line keeps what it said: nothing is lost.
    (void)start_job(new_job(JobKind::Diagnose), [this, diagnose,
                                                 ports = std::move(ports)](const WorkerJob& job) {
        std::optional<doctor::Finding> finding = status_headline(diagnose(ports));
        post_to_ui(job.ui, [this, window = job.window, finding = std::move(finding)] {
            if (window)
                show_diagnosis(finding);
        });
    });
}

void AppController::show_diagnosis(const std::optional<doctor::Finding>& finding) {
    ui::MainWindow& window = *window_;
    // A later discovery may have found the board, or an operation started, meanwhile.
    if (!finding || window.device_connected() || window.busy())
        return;
    // Nothing plugged in is not an error; a machine that keeps the TOVEX out is.
    window.set_status_kind(finding->severity == doctor::Severity::Problem ? ui::STATUS_ERROR
                                                                          : ui::STATUS_NEUTRAL);
    window.set_status_text(QString::fromStdString(finding->text));
}

}  // namespace tovexa::app
