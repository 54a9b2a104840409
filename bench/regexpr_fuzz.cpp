// libFuzzer target for the expression engine: the input is split into an expression,
// a modifier byte, a settings byte, a start and a length byte, and a subject. The subject
// is searched twice, through the automaton (with the backtracker filling groups) and
// through the backtracker alone: every successive match and every group must be the
// same, and group bounds must lie inside the subject. Compiling and running must end in
// a result or an ERegExpr. The subject is searched either as a copy (ExecText) or where
// it lies (ExecTextInPlace, as the search worker reads a file), in a buffer of exactly
// its size so the sanitizer sees any read past its end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

struct Run {
    bool found = false;
    int error = 0;
    std::vector<std::pair<int64_t, int64_t>> groups;
    bool operator==(const Run&) const = default;
};

struct Input {
    std::string expression;
    uint8_t modifiers = 0;
    uint8_t settings = 0;
    int64_t from = 1;
    size_t length = 0;
    std::string_view subject;
};

// Cache rooms from a few states to the default.
constexpr size_t CacheRooms[] = {kw::TRegExpr::DefaultAutomatonMemory, 700, 4096, 65536};

std::vector<Run> Runs(const Input& in, kw::TRegExprEngine engine) {
    std::vector<Run> runs;
    kw::TRegExpr re;
    re.SetAbortFlag(&aborted);
    re.SetEngine(engine);
    for (int index = 1; index <= 6; ++index) {
        re.SetModifierByIndex(index, in.modifiers >> (index - 1) & 1);
    }
    if (in.settings & 1) re.SetPairedSeparator("");
    re.SetAutomatonMemory(CacheRooms[in.settings >> 1 & 3]);
    // Small enough that the fuzzer's own deep and runaway inputs reach the limits
    // quickly (both paths get the same; only the backtracker's give-ups are skipped).
    re.SetMemoryBudget(size_t{16} << 20);
    re.SetWorkBudget(500'000, 200);
    re.SetExpressionText(in.expression);
    try {
        re.CompileExpression();
        std::vector<kw::TRegExprGroup> groups;
        kw::TRegExpr::ListGroups(in.expression, groups, (in.modifiers & kw::rmX) != 0);
    } catch (const kw::ERegExpr&) {
        return runs;
    }
    const bool inPlace = (in.modifiers & 0x80) != 0;
    for (int round = 0; round < 64; ++round) {
        Run r;
        try {
            if (round > 0) {
                r.found = re.ExecAgain();
            } else {
                try {
                    r.found = inPlace ? re.ExecTextInPlace(in.subject) : re.ExecText(in.subject);
                } catch (const kw::ERegExpr&) {
                    if (in.from == 1 && in.length == 0) throw;
                }
                if (in.from != 1 || in.length != 0) r.found = re.ExecFrom(in.from, in.length);
            }
        } catch (const kw::ERegExpr& e) {
            r.error = e.ErrorCode;
        }
        if (r.found) {
            for (int g = 0; g <= 14; ++g) {
                const int64_t pos = re.GroupPos(g), len = re.GroupLen(g);
                r.groups.emplace_back(pos, len);
                if (pos < 0) continue;
                if (pos < 1 || len < 0 || pos - 1 + len > static_cast<int64_t>(in.subject.size())) {
                    std::abort();
                }
            }
        }
        runs.push_back(r);
        if (!r.found) break;
    }
    return runs;
}

bool GaveUp(const std::vector<Run>& runs) {
    return std::any_of(runs.begin(), runs.end(), [](const Run& r) {
        return r.error == kw::reeTooComplex || r.error == kw::reeAborted;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Layout: expression bytes, a 0 byte, one modifier byte (bits 0-5 the modifiers,
    // bit 7 in place), one settings byte (bit 0 clears the CR LF pair, bits 1-2 choose
    // the cache room, bit 3 starts a run inside the subject), a start and a length byte,
    // the subject.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    if (split == std::string::npos || split + 4 >= input.size() || split > 64) return 0;
    Input in;
    in.expression = input.substr(0, split);
    in.modifiers = static_cast<uint8_t>(input[split + 1]);
    in.settings = static_cast<uint8_t>(input[split + 2]);
    const std::string subject = input.substr(split + 5, 2048);
    const auto exact = std::make_unique<char[]>(subject.size() + (subject.empty() ? 1 : 0));
    std::copy(subject.begin(), subject.end(), exact.get());
    in.subject = std::string_view(exact.get(), subject.size());
    if (in.settings & 8) {
        const size_t n = subject.size();
        in.from = 1 + static_cast<uint8_t>(input[split + 3]) % (n + 2);
        in.length = static_cast<uint8_t>(input[split + 4]) % (n + 1);
    }

    StartWatchdog();
    aborted = false;
    inputStarted = NowMs();
    const std::vector<Run> expected = Runs(in, kw::TRegExprEngine::BacktrackOnly);
    aborted = false;
    inputStarted = NowMs();
    const std::vector<Run> found = Runs(in, kw::TRegExprEngine::Automatic);
    inputStarted = 0;
    // The backtracker's limits end runs the automaton may finish; a watchdog abort is
    // a matter of timing. Anything else must agree.
    const bool automatonAborted = std::any_of(
        found.begin(), found.end(), [](const Run& r) { return r.error == kw::reeAborted; });
    if (!GaveUp(expected) && !automatonAborted && found != expected) {
        std::fprintf(stderr, "the automaton and the backtracker differ\n");
        for (size_t i = 0; i < std::max(found.size(), expected.size()); ++i) {
            for (const auto* runs : {&expected, &found}) {
                if (i >= runs->size()) continue;
                const Run& r = (*runs)[i];
                std::fprintf(stderr, "%s run %zu: found %d error %d",
                             runs == &found ? "automaton" : "backtracker", i, r.found, r.error);
                for (const auto& [pos, len] : r.groups) {
                    if (pos >= 0)
                        std::fprintf(stderr, " %lld,%lld", static_cast<long long>(pos),
                                     static_cast<long long>(len));
                }
                std::fprintf(stderr, "\n");
            }
        }
        std::abort();
    }
    return 0;
}
