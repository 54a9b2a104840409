// TQtMessagePort: a mutex-guarded queue of messages and synchronised calls, drained on
// the Qt main thread by one coalesced queued call.

#include "QtMessagePort.h"

#include <QMetaObject>

namespace kw {

TQtMessagePort::TQtMessagePort(QObject* parent)
    : QObject(parent), mainThread_(std::this_thread::get_id()) {}

TQtMessagePort::~TQtMessagePort() {
    // Nothing may be left waiting: the owner joined its workers, so only posted
    // messages can remain, and those die with the queue (their owned texts too).
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void TQtMessagePort::Enqueue(TItem item) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(item));
    }
    // Only after the item is in the queue: a drain that has already cleared the flag
    // then either sees the item or a new wake-up follows it.
    Wake();
}

void TQtMessagePort::Wake() {
    if (wakePending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, &TQtMessagePort::Drain, Qt::QueuedConnection);
}

void TQtMessagePort::Drain() {
    wakePending_ = false;
    // A fast search can queue thousands of messages at once: handle them in slices so
    // the window keeps painting and taking input between slices.
    const auto deadline = std::chrono::steady_clock::now() + kDrainSlice;
    try {
        Process(deadline);
    } catch (...) {
        if (onError_) onError_(std::current_exception());
    }
}

void TQtMessagePort::Post(TMessage message) {
    Enqueue(TItem{std::move(message), nullptr});
}

void TQtMessagePort::Send(TMessage message) {
    if (IsMainThread()) {
        if (handler_) handler_(message);
        return;
    }
    Synchronize([this, &message] {
        if (handler_) handler_(message);
    });
}

void TQtMessagePort::Synchronize(const std::function<void()>& call) {
    if (IsMainThread()) {
        call();
        return;
    }
    TSyncCall sync;
    sync.Call = &call;
    Enqueue(TItem{TMessage{}, &sync});
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&sync] { return sync.Done; });
    if (sync.Error) std::rethrow_exception(sync.Error);
}

void TQtMessagePort::Complete(TSyncCall& sync, std::exception_ptr error) {
    {
        std::lock_guard lock(mutex_);
        sync.Error = std::move(error);
        sync.Done = true;
    }
    done_.notify_all();
}

void TQtMessagePort::Handle(TItem& item) {
    if (item.Sync) {
        std::exception_ptr error;
        try {
            (*item.Sync->Call)();
        } catch (...) {
            error = std::current_exception();  // belongs to the waiting worker
        }
        Complete(*item.Sync, std::move(error));
    } else if (handler_) {
        try {
            handler_(item.Message);
        } catch (...) {
            // The rest must not wait for the next post, which may never come.
            if (PendingCount() > 0) Wake();
            throw;
        }
    }
}

void TQtMessagePort::ProcessMessages() {
    Process(std::nullopt);
}

void TQtMessagePort::Process(std::optional<std::chrono::steady_clock::time_point> deadline) {
    size_t count;
    {
        std::lock_guard lock(mutex_);
        count = queue_.size();
    }
    // Only what was there on entry: a handler that posts again cannot keep us here.
    // Items are taken one at a time, so a drain nested inside a handler (a modal box
    // runs the event loop) continues where the outer one stood.
    for (; count > 0; --count) {
        TItem item;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        Handle(item);
        if (deadline && count > 1 && std::chrono::steady_clock::now() >= *deadline) {
            Wake();  // the rest in the next slice, after the events waiting meanwhile
            return;
        }
    }
}

size_t TQtMessagePort::PendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace kw
