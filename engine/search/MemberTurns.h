// Archive members are extracted one at a time and in queue order, whichever search
// worker took them: an archive is read forwards, and a member taken out of order would
// make the reader start the archive over. Each queued member gets a ticket; a worker
// extracts its members when their turn comes.
// Thread safety: every member may be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kw {

class TMemberTurns {
  public:
    // Waits until the turn of `ticket` has come (true) or `stop` is raised (false).
    bool Wait(uint64_t ticket, const std::atomic<bool>& stop);
    // Ends the present turn and the `count` - 1 after it.
    void Pass(uint64_t count);
    // The first ticket of the next job is 0.
    void Reset();

  private:
    std::mutex mutex_;
    std::condition_variable passed_;
    uint64_t turn_ = 0;
};

}  // namespace kw
