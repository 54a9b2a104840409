// Handing search outcomes on in queue order: a waiting room keyed by sequence number and
// one thread at a time that empties it from the front.

#include "engine/search/FileOutcomes.h"

namespace kw {

void TOutcomeOrder::Deliver(TFileOutcome outcome, const THandOver& handOver) {
    std::unique_lock lock(mutex_);
    const uint64_t sequence = outcome.Sequence;
    waiting_.emplace(sequence, std::move(outcome));
    if (handing_) return;  // the thread handing on sees it before it stops
    handing_ = true;
    try {
        for (std::vector<TFileOutcome> ready = TakeReady(); !ready.empty(); ready = TakeReady()) {
            // Handed on outside the lock, so other workers go on delivering meanwhile;
            // only this thread hands on until it finds nothing more in line.
            lock.unlock();
            handOver(ready);
            lock.lock();
        }
    } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        handing_ = false;
        throw;
    }
    handing_ = false;
}

std::vector<TFileOutcome> TOutcomeOrder::TakeReady() {
    std::vector<TFileOutcome> ready;
    for (auto at = waiting_.begin(); at != waiting_.end() && at->first == next_; ++next_) {
        ready.push_back(std::move(at->second));
        at = waiting_.erase(at);
    }
    return ready;
}

void TOutcomeOrder::Reset() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    next_ = 0;
    handing_ = false;
}

std::vector<TFileOutcome> TOutcomeOrder::TakeLeftovers() {
    std::lock_guard lock(mutex_);
    std::vector<TFileOutcome> left;
    for (auto& [sequence, outcome] : waiting_) left.push_back(std::move(outcome));
    waiting_.clear();
    return left;
}

}  // namespace kw
