// libFuzzer target for the expression engine: the input is split into an expression,
// a modifier byte and a subject; compiling and every successive match must end in a
// result or an ERegExpr, with group bounds inside the subject. The subject is searched
// either as a copy (ExecText) or where it lies (ExecTextInPlace, as the search worker
// reads a file), in a buffer of exactly its size so the sanitizer sees any read past
// its end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "patterns/RegExpr.h"

namespace {

// Catastrophic backtracking is what Abort is for, not a finding: a watchdog sets the
// abort flag when one input has run for a second.
std::atomic<bool> aborted{false};
std::atomic<int64_t> inputStarted{0};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void StartWatchdog() {
    static const bool started = [] {
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const int64_t since = inputStarted.load();
                if (since != 0 && NowMs() - since > 1000) aborted = true;
            }
        }).detach();
        return true;
    }();
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Layout: expression bytes, a 0 byte, one modifier byte (bits 0-5 the modifiers,
    // bit 7 in place), the subject.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    if (split == std::string::npos || split + 1 >= input.size() || split > 64) return 0;
    const std::string expression = input.substr(0, split);
    const auto modifiers = static_cast<uint8_t>(input[split + 1]);
    const std::string subject = input.substr(split + 2, 256);
    const auto exact = std::make_unique<char[]>(subject.size() + (subject.empty() ? 1 : 0));
    std::copy(subject.begin(), subject.end(), exact.get());
    const std::string_view bytes(exact.get(), subject.size());
    const bool inPlace = (modifiers & 0x80) != 0;

    StartWatchdog();
    aborted = false;
    inputStarted = NowMs();
    kw::TRegExpr re;
    re.SetAbortFlag(&aborted);
    for (int index = 1; index <= 6; ++index)
        re.SetModifierByIndex(index, modifiers >> (index - 1) & 1);
    // Small enough that the fuzzer's own deep inputs reach the limit quickly.
    re.SetMemoryBudget(size_t{16} << 20);
    re.SetExpressionText(expression);
    try {
        re.CompileExpression();
        std::vector<kw::TRegExprGroup> groups;
        kw::TRegExpr::ListGroups(expression, groups, (modifiers & kw::rmX) != 0);
        int rounds = 0;
        bool found = inPlace ? re.ExecTextInPlace(bytes) : re.ExecText(bytes);
        for (; found && rounds < 64; found = re.ExecAgain()) {
            ++rounds;
            for (int g = 0; g <= 14; ++g) {
                if (re.GroupPos(g) < 0) continue;
                if (re.GroupPos(g) < 1 || re.GroupLen(g) < 0 ||
                    re.GroupPos(g) - 1 + re.GroupLen(g) > static_cast<int64_t>(subject.size())) {
                    std::abort();
                }
            }
        }
    } catch (const kw::ERegExpr&) {
    }
    inputStarted = 0;
    return 0;
}
