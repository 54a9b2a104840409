// The message port between the workers and the main thread.
// Workers post numbered messages and run a few calls on the main thread with
// Synchronize, waiting until the call has run. The GUI implements the port on
// its event loop; TQueueMessagePort implements it with a plain queue for the
// command-line front end and the tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kw {

constexpr uint32_t WM_USER = 0x0400;

struct TMessage {
    uint32_t Msg = 0;
    int64_t WParam = 0;
    int64_t LParam = 0;
    std::string Text;  // an owned text handed over with the message (a temporary path)
};

class IMessagePort {
  public:
    virtual ~IMessagePort() = default;
    // Any thread: queue for the main thread and return at once.
    virtual void Post(TMessage message) = 0;
    // Any thread: queue several messages in their order at once, as one arrival: one
    // lock and one wake-up for all of them.
    virtual void PostBatch(std::vector<TMessage> messages) {
        for (TMessage& message : messages) Post(std::move(message));
    }
    // Main thread: handle the message now.
    virtual void Send(TMessage message) = 0;
    // Any thread: run `call` on the main thread; a worker waits until it has run.
    // An exception thrown by `call` is rethrown in the calling thread.
    virtual void Synchronize(const std::function<void()>& call) = 0;
    // Main thread: handle everything queued so far.
    virtual void ProcessMessages() = 0;
};

// The port on a plain queue, drained by the thread that made it (the "main thread").
// Thread affinity: construct, SetHandler, Send, ProcessMessages and WaitAndProcess on
// the main thread; Post and Synchronize from any thread. The owner joins every worker
// that may still call Synchronize before destroying the port.
class TQueueMessagePort : public IMessagePort {
  public:
    using THandler = std::function<void(const TMessage&)>;

    TQueueMessagePort();
    ~TQueueMessagePort() override;
    TQueueMessagePort(const TQueueMessagePort&) = delete;
    TQueueMessagePort& operator=(const TQueueMessagePort&) = delete;

    // Messages handled without a handler are dropped.
    void SetHandler(THandler handler);

    void Post(TMessage message) override;
    void PostBatch(std::vector<TMessage> messages) override;
    // From a worker this waits like Synchronize until the main thread has handled it.
    void Send(TMessage message) override;
    void Synchronize(const std::function<void()>& call) override;
    // Handles what was queued when it was called, in arrival order: messages and
    // synchronised calls interleaved as they came. A handler's exception propagates
    // and leaves the rest queued.
    void ProcessMessages() override;
    // As ProcessMessages, but stops once `deadline` has passed with items still to
    // handle; returns whether it stopped early.
    bool ProcessUntil(std::chrono::steady_clock::time_point deadline);
    // Called after every Post and Synchronize has queued its item, on the posting
    // thread and outside the port's lock, so an event loop can schedule a drain. Set it
    // before any worker can post.
    void SetWakeUp(std::function<void()> wakeUp) { wakeUp_ = std::move(wakeUp); }
    // Sleeps until something is queued or `timeout` has passed, then handles the queue.
    // Returns true when something was handled.
    bool WaitAndProcess(std::chrono::milliseconds timeout);
    // From now on a Post does not wake a sleeping WaitAndProcess, which instead looks at
    // the queue at least every `interval`: a worker posting one message per file then
    // costs no wake-up per file. Synchronised calls still wake it at once, as a worker
    // waits for them. Zero (the default) wakes on every post. Set it before any worker
    // can post.
    void SetPostBatchInterval(std::chrono::milliseconds interval) { batchInterval_ = interval; }

    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }
    size_t PendingCount() const;

  private:
    // A worker's call waiting for the main thread; lives on the worker's stack.
    struct TSyncCall {
        const std::function<void()>* Call = nullptr;
        bool Done = false;
        std::exception_ptr Error;
    };
    struct TItem {
        TMessage Message;
        TSyncCall* Sync = nullptr;  // set for a synchronised call, Message unused then
    };

    void Handle(TItem& item);
    void Complete(TSyncCall& sync, std::exception_ptr error);
    void Enqueue(TItem item);
    void Wake(bool synchronised);
    bool Process(std::optional<std::chrono::steady_clock::time_point> deadline);

    const std::thread::id mainThread_;
    THandler handler_;
    std::function<void()> wakeUp_;
    std::chrono::milliseconds batchInterval_{0};
    mutable std::mutex mutex_;
    std::condition_variable queued_;  // main thread waits for items
    std::condition_variable done_;    // workers wait for their synchronised calls
    std::deque<TItem> queue_;
};

}  // namespace kw
