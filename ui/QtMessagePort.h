// The message port on the Qt event loop: workers post messages and run synchronised
// calls; the main thread drains them into the window's handler from a queued call that
// every post schedules once, and directly wherever it waits (AbortAndWait).
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "MessagePort.h"

namespace kw {

// Thread affinity: construct, SetHandler, Send, ProcessMessages and destroy on the main
// thread (the one that runs the Qt event loop); Post and Synchronize from any thread.
// The owner joins every worker that may still post or synchronise before destroying it.
//
// Wake-ups are coalesced: however many messages arrive, at most one queued drain is
// pending, so a search that finds 100 000 files does not flood Qt's event queue. A
// worker waiting in Synchronize is served wherever the main thread drains: from the
// event loop, from the nested loop of a modal box, or from AbortAndWait.
class TQtMessagePort : public QObject, public IMessagePort {
    Q_OBJECT
  public:
    using THandler = std::function<void(const TMessage&)>;

    explicit TQtMessagePort(QObject* parent = nullptr);
    ~TQtMessagePort() override;

    // Messages handled without a handler are dropped.
    void SetHandler(THandler handler) { handler_ = std::move(handler); }
    // Where an exception of the handler goes when the event loop drained the queue
    // (Qt must not see it); without one it is dropped.
    void SetErrorHandler(std::function<void(std::exception_ptr)> onError) {
        onError_ = std::move(onError);
    }

    void Post(TMessage message) override;
    // From a worker this waits like Synchronize until the main thread has handled it.
    void Send(TMessage message) override;
    void Synchronize(const std::function<void()>& call) override;
    // Handles what was queued on entry, in arrival order. A handler's exception
    // propagates and leaves the rest queued (a wake-up is scheduled for it).
    void ProcessMessages() override;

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

    // Longest stretch one wake-up handles messages before it lets the event loop run.
    static constexpr std::chrono::milliseconds kDrainSlice{20};

    void Enqueue(TItem item);
    void Process(std::optional<std::chrono::steady_clock::time_point> deadline);
    void Wake();
    void Drain();
    void Handle(TItem& item);
    void Complete(TSyncCall& sync, std::exception_ptr error);

    const std::thread::id mainThread_;
    THandler handler_;
    std::function<void(std::exception_ptr)> onError_;
    mutable std::mutex mutex_;
    std::condition_variable done_;  // workers wait here for their synchronised calls
    std::deque<TItem> queue_;
    std::atomic<bool> wakePending_{false};
};

}  // namespace kw
