// Threads with an explicit stack size: pthread_attr_setstacksize on POSIX systems and
// _beginthreadex's stack reservation on Windows.

#include "platform/Thread.h"

#include <memory>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>

#include <climits>
#endif

#include <thread>

namespace kw {

namespace {

// The body travels to the new thread on the heap; the thread owns it once started.
using TBody = std::function<void()>;

// Takes ownership before the call, so the body is freed when it returns. Start must therefore have
// released its own pointer by then or soon after, without touching the body again. An exception
// leaving the body isn't caught here, so it ends the process.
void RunBody(void* argument) {
    const std::unique_ptr<TBody> body(static_cast<TBody*>(argument));
    (*body)();
}

}  // namespace

// Waits without limit for a running body, so objects the body refers to must outlive this one.
TThread::~TThread() {
    Join();
}

#ifdef _WIN32

namespace {
unsigned __stdcall ThreadEntry(void* argument) {
    RunBody(argument);
    return 0;
}
}  // namespace

void TThread::Start(std::function<void()> body, size_t stackSize) {
    if (started_) throw std::logic_error("the thread already runs");
    auto owned = std::make_unique<TBody>(std::move(body));
    const uintptr_t handle =
        _beginthreadex(nullptr, static_cast<unsigned>(stackSize), ThreadEntry, owned.get(),
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) throw std::system_error(errno, std::generic_category(), "thread");
    // The new thread may already have run and deleted the body, so the pointer is only let go
    // here, never used. On the failing path above, it is still owned and freed by the throw.
    owned.release();
    handle_ = reinterpret_cast<void*>(handle);
    started_ = true;
}

void TThread::Join() {
    if (!started_) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    started_ = false;
}

#else

namespace {
void* ThreadEntry(void* argument) {
    RunBody(argument);
    return nullptr;
}

// Owns a pthread attribute object for the length of one start.
class TThreadAttributes {
  public:
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, so a smaller request, even
    // 0, is raised to that minimum.
    explicit TThreadAttributes(size_t stackSize) {
        if (const int error = pthread_attr_init(&attributes_)) Fail(error);
        const auto least = static_cast<size_t>(PTHREAD_STACK_MIN);
        const size_t size = stackSize < least ? least : stackSize;
        if (const int error = pthread_attr_setstacksize(&attributes_, size)) {
            // A constructor that throws gets no destructor call, so the attributes are destroyed
            // by hand.
            pthread_attr_destroy(&attributes_);
            Fail(error);
        }
    }
    ~TThreadAttributes() { pthread_attr_destroy(&attributes_); }
    TThreadAttributes(const TThreadAttributes&) = delete;
    TThreadAttributes& operator=(const TThreadAttributes&) = delete;
    const pthread_attr_t* Get() const { return &attributes_; }

    [[noreturn]] static void Fail(int error) {
        throw std::system_error(error, std::generic_category(), "thread");
    }

  private:
    pthread_attr_t attributes_;
};
}  // namespace

static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "pthread_t is kept as unsigned long");

void TThread::Start(std::function<void()> body, size_t stackSize) {
    if (started_) throw std::logic_error("the thread already runs");
    const TThreadAttributes attributes(stackSize);
    auto owned = std::make_unique<TBody>(std::move(body));
    pthread_t thread;
    if (const int error = pthread_create(&thread, attributes.Get(), ThreadEntry, owned.get())) {
        TThreadAttributes::Fail(error);
    }
    // Ownership passes only after pthread_create succeeded; releasing earlier would leak the body
    // on failure.
    owned.release();
    handle_ = thread;
    started_ = true;
}

void TThread::Join() {
    // Makes a second Join, or the destructor after an explicit Join, do nothing; a pthread may be
    // joined only once.
    if (!started_) return;
    pthread_join(static_cast<pthread_t>(handle_), nullptr);
    started_ = false;
}

#endif

int UsableProcessorCount() {
#ifdef _WIN32
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, giving 3.
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    const unsigned all = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown.
    return all > 0 ? static_cast<int>(all) : 1;
}

}  // namespace kw
