// Taking turns by ticket, with a stop flag looked at while waiting.

#include "engine/search/MemberTurns.h"

#include <chrono>

namespace kw {

bool TMemberTurns::Wait(uint64_t ticket, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    // The stop flag is raised without this lock, so it is looked at every few
    // milliseconds rather than waited for.
    while (turn_ != ticket) {
        if (stop) return false;
        passed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

void TMemberTurns::Pass(uint64_t count) {
    {
        std::lock_guard lock(mutex_);
        turn_ += count;
    }
    passed_.notify_all();
}

void TMemberTurns::Reset() {
    std::lock_guard lock(mutex_);
    turn_ = 0;
}

}  // namespace kw
