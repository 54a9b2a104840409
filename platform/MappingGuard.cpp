// The SIGBUS handler behind TMappingGuard and its table of guarded ranges. The table is
// a fixed array of atomics, since a signal handler may neither lock nor allocate.

#include "platform/MappingGuard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace kw {
namespace {

struct TGuardSlot {
    std::atomic<bool> Used{false};
    std::atomic<uintptr_t> Start{0};  // 0 while the slot guards nothing
    std::atomic<uintptr_t> End{0};
    std::atomic<bool> Shrank{false};
};

constexpr int GuardSlots = 64;
TGuardSlot guards[GuardSlots];
struct sigaction previousHandler;
uintptr_t pageSize = 4096;

// Runs on the faulting thread. A fault inside a guarded range maps a page of zeros over
// the vanished page and returns, so the access is retried and succeeds; any other fault
// goes back to the previous handling, which the retried access then meets.
extern "C" void OnBusError(int, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (TGuardSlot& slot : guards) {
        const uintptr_t start = slot.Start.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= slot.End.load(std::memory_order_acquire))
            continue;
        void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            slot.Shrank.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    ::sigaction(SIGBUS, &previousHandler, nullptr);
}

void InstallHandler() {
    pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousHandler);
}

}  // namespace

bool TMappingGuard::Open(const void* start, size_t size) {
    Close();
    static std::once_flag installed;
    std::call_once(installed, InstallHandler);
    for (int i = 0; i < GuardSlots; ++i) {
        TGuardSlot& slot = guards[i];
        if (slot.Used.exchange(true, std::memory_order_acq_rel)) continue;
        slot.Shrank.store(false, std::memory_order_relaxed);
        const auto first = reinterpret_cast<uintptr_t>(start);
        slot.End.store(first + size, std::memory_order_release);
        slot.Start.store(first, std::memory_order_release);
        slot_ = i;
        return true;
    }
    return false;
}

bool TMappingGuard::Shrank() const {
    return slot_ >= 0 && guards[slot_].Shrank.load(std::memory_order_acquire);
}

void TMappingGuard::Close() {
    if (slot_ < 0) return;
    TGuardSlot& slot = guards[slot_];
    slot.Start.store(0, std::memory_order_release);
    slot.End.store(0, std::memory_order_release);
    slot.Used.store(false, std::memory_order_release);
    slot_ = -1;
}

}  // namespace kw
