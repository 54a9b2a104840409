// TQueueMessagePort: a mutex-guarded queue of messages and synchronised calls that
// the main thread drains.

#include "platform/MessagePort.h"

#include <algorithm>

namespace kw {

TQueueMessagePort::TQueueMessagePort() : mainThread_(std::this_thread::get_id()) {}

TQueueMessagePort::~TQueueMessagePort() = default;

void TQueueMessagePort::SetHandler(THandler handler) {
    handler_ = std::move(handler);
}

void TQueueMessagePort::Enqueue(TItem item) {
    const bool synchronised = item.Sync != nullptr;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(item));
    }
    Wake(synchronised);
}

// Only after the items are in the queue: a drain that has already begun then either
// sees them or a new wake-up follows them.
void TQueueMessagePort::Wake(bool synchronised) {
    if (synchronised || batchInterval_.count() == 0) queued_.notify_all();
    if (wakeUp_) wakeUp_();
}

void TQueueMessagePort::Post(TMessage message) {
    Enqueue(TItem{std::move(message), nullptr});
}

void TQueueMessagePort::PostBatch(std::vector<TMessage> messages) {
    if (messages.empty()) return;
    {
        std::lock_guard lock(mutex_);
        for (TMessage& message : messages) queue_.push_back(TItem{std::move(message), nullptr});
    }
    Wake(false);
}

void TQueueMessagePort::Send(TMessage message) {
    if (IsMainThread()) {
        if (handler_) handler_(message);
        return;
    }
    Synchronize([this, &message] {
        if (handler_) handler_(message);
    });
}

void TQueueMessagePort::Synchronize(const std::function<void()>& call) {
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

void TQueueMessagePort::Complete(TSyncCall& sync, std::exception_ptr error) {
    {
        std::lock_guard lock(mutex_);
        sync.Error = std::move(error);
        sync.Done = true;
    }
    done_.notify_all();
}

void TQueueMessagePort::Handle(TItem& item) {
    if (item.Sync) {
        std::exception_ptr error;
        try {
            (*item.Sync->Call)();
        } catch (...) {
            error = std::current_exception();  // belongs to the waiting worker
        }
        Complete(*item.Sync, std::move(error));
    } else if (handler_) {
        handler_(item.Message);
    }
}

void TQueueMessagePort::ProcessMessages() {
    Process(std::nullopt);
}

bool TQueueMessagePort::ProcessUntil(std::chrono::steady_clock::time_point deadline) {
    return Process(deadline);
}

bool TQueueMessagePort::Process(std::optional<std::chrono::steady_clock::time_point> deadline) {
    size_t count;
    {
        std::lock_guard lock(mutex_);
        count = queue_.size();
    }
    // Only what was there on entry: a handler that posts again cannot keep us here.
    // Items are taken one at a time, so a drain nested inside a handler (a modal box
    // runs an event loop) continues where the outer one stood.
    for (; count > 0; --count) {
        TItem item;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return false;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        Handle(item);
        if (deadline && count > 1 && std::chrono::steady_clock::now() >= *deadline) return true;
    }
    return false;
}

bool TQueueMessagePort::WaitAndProcess(std::chrono::milliseconds timeout) {
    if (batchInterval_.count() > 0) timeout = std::min(timeout, batchInterval_);
    {
        std::unique_lock lock(mutex_);
        if (!queued_.wait_for(lock, timeout, [this] { return !queue_.empty(); })) return false;
    }
    ProcessMessages();
    return true;
}

size_t TQueueMessagePort::PendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace kw
