// A joinable thread with a stack of a size the program chooses. std::thread takes the
// size from the system: 8 MB on most Linux systems, 2 MB with glibc under
// `ulimit -s unlimited`, 1 MB on Windows, and a huge stack limit makes every start fail.
// Work that recurses (compiling an expression, reading nested data) should not depend
// on any of that.
#pragma once

#include <cstddef>
#include <functional>

namespace kw {

class TThread {
  public:
    static constexpr size_t DefaultStackSize = size_t{8} << 20;

    TThread() = default;
    ~TThread();  // joins the thread if it still runs
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts `body` on a new thread with `stackSize` bytes of stack. Throws
    // std::system_error when the system refuses the thread, or std::logic_error when
    // this object already runs one.
    void Start(std::function<void()> body, size_t stackSize = DefaultStackSize);
    bool Joinable() const { return started_; }
    void Join();

  private:
    bool started_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    unsigned long handle_ = 0;  // pthread_t
#endif
};

// The processors this process may run on: those of its affinity mask (so `taskset -c 0`
// gives 1), at least 1.
int UsableProcessorCount();

}  // namespace kw
