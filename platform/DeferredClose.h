// Closes file descriptors on threads of its own. Closing the last reference to a file
// that is no longer named frees its blocks; on some file systems (ext4 without a
// journal, mounted with discard) that waits for the disk. Handing the close over lets
// that wait overlap the caller's next work instead of adding to it.
// Thread safety: Close may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kw {

class TDeferredClose {
  public:
    // At most `maxPending` descriptors wait at once: beyond that the caller closes its
    // own, so a slow disk cannot make the process run out of descriptors.
    explicit TDeferredClose(size_t threads = 2, size_t maxPending = 256);
    // Closes whatever still waits, and returns when every descriptor is closed.
    ~TDeferredClose();
    TDeferredClose(const TDeferredClose&) = delete;
    TDeferredClose& operator=(const TDeferredClose&) = delete;

    void Close(int fd);

  private:
    void Run();

    const size_t threadCount_;
    const size_t maxPending_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<int> pending_;
    bool ending_ = false;
    std::vector<std::thread> threads_;  // started with the first descriptor
};

}  // namespace kw
