// The worker base: starting and joining the thread, and the worker's last act, which
// hands its end to the controller on the main thread.

#include "engine/job/Worker.h"

#include "engine/job/JobController.h"

namespace kw {

TKWThread::~TKWThread() {
    Join();
    Manager = nullptr;
}

void TKWThread::Start() {
    thread_.Start([this] { Run(); });
}

void TKWThread::Join() {
    thread_.Join();
}

void TKWThread::Run() {
    try {
        Execute();
    } catch (const std::exception& error) {
        failure_ = *error.what() ? error.what() : "unknown error";
    } catch (...) {
        failure_ = "unknown error";
    }
    // The last act: the main thread runs the end step while this thread waits, and
    // joins and deletes this object only after the thread has returned.
    TThreadManager* manager = Manager;
    try {
        manager->Port().Synchronize([manager, this] { manager->WorkerEnded(this); });
    } catch (...) {
    }
}

void TKWThread::SetStopReplace() {
    TThreadManager* manager = Manager;
    manager->Port().Synchronize([manager] { manager->StopReplace = true; });
}

}  // namespace kw
