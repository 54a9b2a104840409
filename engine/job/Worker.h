// The worker base (TKWThread): a thread that runs one step of a job (walking
// folders, searching files, examining archives, replacing) for its controller.
// Threads: Start, Join and the destructor are for the main thread; Execute runs on
// the worker's own thread; Terminate and Terminated may be called from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/Thread.h"

namespace kw {

class TThreadManager;

// A worker: a thread owned by this object, with a stack of a fixed size whatever the
// system's limit. The thread never deletes its object; its last act is to hand its end
// to the main thread (through the port), where the controller runs the matching
// ...WorkerEnded step and later joins and deletes it.
class TKWThread {
  public:
    explicit TKWThread(TThreadManager& manager) : Manager(&manager) {}
    virtual ~TKWThread();  // joins the thread if it still runs
    TKWThread(const TKWThread&) = delete;
    TKWThread& operator=(const TKWThread&) = delete;

    // Main thread: starts the thread once the object is set up. Throws std::system_error
    // when the system refuses a thread (virtual so a test can refuse one too).
    virtual void Start();
    void Join();
    // Any thread: asks Execute to stop at its next check.
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    TThreadManager* Manager;

    // Main thread, in the worker's end step: why Execute ended early (what it raised),
    // empty when it ran to its end. Written before the worker's last act, which hands
    // its end to the main thread, and read during it.
    const std::string& Failure() const { return failure_; }

  protected:
    // Worker thread. An exception ends the worker and fails the job with its message.
    virtual void Execute() = 0;
    // Runs one step while holding `lock`; the lock is released also when it raises.
    template <class Step>
    static auto RunLocked(std::mutex& lock, Step&& step) {
        std::lock_guard guard(lock);
        return step();
    }
    // Worker thread: sets the controller's StopReplace on the main thread.
    void SetStopReplace();

  private:
    void Run();

    TThread thread_;
    std::atomic<bool> terminated_{false};
    std::string failure_;
};

}  // namespace kw
