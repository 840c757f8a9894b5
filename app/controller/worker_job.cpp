/*
 * UiQueue carries work from any thread to a UI-thread QObject through a mutex-guarded target that
 * all copies share; start_job runs a job on a detached thread and fails only when std::thread
 * throws.
 */
#include "app/controller/worker_job.h"

#include <system_error>
#include <thread>

namespace tovexa::app {

UiQueue::UiQueue(QObject* receiver) : target_(std::make_shared<Target>()) {
    target_->receiver = receiver;
}

void UiQueue::close() const {
    std::lock_guard lock(target_->mutex);
    target_->receiver = nullptr;
}

void UiQueue::post(std::function<void()> work) const {
    std::lock_guard lock(target_->mutex);
    if (target_->receiver == nullptr)
        return;
    // The lock is held through the queueing, so close() cannot clear the receiver between the
    // check and the call.
    QMetaObject::invokeMethod(target_->receiver, std::move(work), Qt::QueuedConnection);
}

Status start_job(WorkerJob job, std::function<void(const WorkerJob&)> run) {
    try {
        std::thread([job = std::move(job), run = std::move(run)] { run(job); }).detach();
    } catch (const std::system_error& error) {
        return fail(std::string("démarrage de la tâche impossible: ") + error.what());
    }
    return {};
}

}  // namespace tovexa::app
