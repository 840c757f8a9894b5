#include <QString>

#include "app/controller/app_controller.h"

namespace tovexa::app {

// Reading /proc and sysfs can take a while on a busy machine, so the
// snapshot is read on a worker; the device line of discovery is already up.
void AppController::start_diagnosis(std::vector<PortEntry> ports) {
    auto diagnose = operations_.diagnose;
    // Without a thread the status line keeps what it said: nothing is lost.
    (void)start_job(new_job(JobKind::Diagnose), [this, diagnose,
                                                 ports = std::move(ports)](const WorkerJob& job) {
        // With no TOVEX plugged in, plugging it in is the thing to do: what
        // else the doctor found matters only once there is one.
        std::optional<doctor::Finding> finding = doctor::headline(diagnose(ports));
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
