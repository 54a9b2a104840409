#include "platform/DeferredClose.h"

#include <unistd.h>

#include <system_error>

namespace kw {

TDeferredClose::TDeferredClose(size_t threads, size_t maxPending)
    : threadCount_(threads == 0 ? 1 : threads), maxPending_(maxPending) {}

TDeferredClose::~TDeferredClose() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    queued_.notify_all();
    // The threads leave only once nothing waits.
    for (std::thread& thread : threads_) thread.join();
}

void TDeferredClose::Close(int fd) {
    if (fd < 0) return;
    {
        std::lock_guard lock(mutex_);
        if (pending_.size() < maxPending_) {
            try {
                while (threads_.size() < threadCount_) threads_.emplace_back([this] { Run(); });
            } catch (const std::system_error&) {
                // No thread to spare now: those already running take it, else we close it.
            }
            if (!threads_.empty()) {
                pending_.push_back(fd);
                queued_.notify_one();
                return;
            }
        }
    }
    ::close(fd);
}

void TDeferredClose::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return ending_ || !pending_.empty(); });
        if (pending_.empty()) return;  // ending, and nothing left
        const int fd = pending_.front();
        pending_.pop_front();
        lock.unlock();
        ::close(fd);
        lock.lock();
    }
}

}  // namespace kw
