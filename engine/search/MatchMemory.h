// The job's account of the memory its match records take: every result list charges
// its blocks of records here and gives them back when it lets them go, so a job that
// finds more matches than its limit allows ends the file concerned with a reason
// instead of growing until the system stops the process.
// Thread safety: any thread (the search workers charge, the main thread gives back).
#pragma once

#include <atomic>
#include <cstdint>

namespace kw {

class TMatchMemory {
  public:
    explicit TMatchMemory(int64_t limit) : limit_(limit) {}
    int64_t Limit() const { return limit_; }
    int64_t Held() const { return held_.load(std::memory_order_relaxed); }
    // Takes `bytes` when the total stays within the limit.
    bool TryTake(int64_t bytes) {
        int64_t held = held_.load(std::memory_order_relaxed);
        do {
            if (bytes > limit_ - held) return false;
        } while (!held_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
        return true;
    }
    void Give(int64_t bytes) { held_.fetch_sub(bytes, std::memory_order_relaxed); }

  private:
    const int64_t limit_;
    std::atomic<int64_t> held_{0};
};

}  // namespace kw
