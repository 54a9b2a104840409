// The worker base (TKWThread): a thread that runs one step of a job (walking
// folders, searching files, examining archives, replacing) for its controller.
// Threads: Start, Join and the destructor are for the main thread; Execute runs on
// the worker's own thread; Terminate and Terminated may be called from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace kw {

class TThreadManager;

// A worker: a std::thread owned by this object. The thread never deletes its
// object; its last act is to hand its end to the main thread (through the port),
// where the controller runs the matching ...WorkerEnded step and later joins and
// deletes it.
class TKWThread {
  public:
    explicit TKWThread(TThreadManager& manager) : Manager(&manager) {}
    virtual ~TKWThread();  // joins the thread if it still runs
    TKWThread(const TKWThread&) = delete;
    TKWThread& operator=(const TKWThread&) = delete;

    // Main thread: starts the thread once the object is set up.
    void Start();
    void Join();
    // Any thread: asks Execute to stop at its next check.
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    TThreadManager* Manager;

  protected:
    // Worker thread. An exception ends the worker like a normal end.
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

    std::thread thread_;
    std::atomic<bool> terminated_{false};
};

}  // namespace kw
