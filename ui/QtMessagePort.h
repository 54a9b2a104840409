// The message port on the Qt event loop: workers post messages and run synchronised
// calls; the main thread drains them into the window's handler from a queued call that
// every post schedules once, and directly wherever it waits (AbortAndWait).
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>

#include "platform/MessagePort.h"

namespace kw {

// Thread affinity: construct, SetHandler, Send, ProcessMessages and destroy on the main
// thread (the one that runs the Qt event loop); Post and Synchronize from any thread.
// The owner joins every worker that may still post or synchronise before destroying it.
//
// The queue itself is TQueueMessagePort's; this class only ties its draining to Qt.
// Wake-ups are coalesced: however many messages arrive, at most one queued drain is
// pending, so a search that finds 100 000 files does not flood Qt's event queue. A
// worker waiting in Synchronize is served wherever the main thread drains: from the
// event loop, from the nested loop of a modal box, or from AbortAndWait.
class TQtMessagePort : public QObject, public IMessagePort {
    Q_OBJECT
  public:
    using THandler = TQueueMessagePort::THandler;

    explicit TQtMessagePort(QObject* parent = nullptr);

    // Messages handled without a handler are dropped.
    void SetHandler(THandler handler) { queue_.SetHandler(std::move(handler)); }
    // Where an exception of the handler goes when the event loop drained the queue
    // (Qt must not see it); without one it is dropped.
    void SetErrorHandler(std::function<void(std::exception_ptr)> onError) {
        onError_ = std::move(onError);
    }

    void Post(TMessage message) override { queue_.Post(std::move(message)); }
    void PostBatch(std::vector<TMessage> messages) override {
        queue_.PostBatch(std::move(messages));
    }
    // From a worker this waits like Synchronize until the main thread has handled it.
    void Send(TMessage message) override { queue_.Send(std::move(message)); }
    void Synchronize(const std::function<void()>& call) override { queue_.Synchronize(call); }
    // Handles what was queued on entry, in arrival order. A handler's exception
    // propagates and leaves the rest queued (a wake-up is scheduled for it).
    void ProcessMessages() override;

    bool IsMainThread() const { return queue_.IsMainThread(); }
    size_t PendingCount() const { return queue_.PendingCount(); }

  private:
    // Longest stretch one wake-up handles messages before it lets the event loop run.
    static constexpr std::chrono::milliseconds kDrainSlice{20};

    void Wake();
    void Drain();
    // After a handler failed: the rest must not wait for a next post that may never come.
    void WakeForTheRest();

    TQueueMessagePort queue_;
    std::function<void(std::exception_ptr)> onError_;
    std::atomic<bool> wakePending_{false};
};

}  // namespace kw
