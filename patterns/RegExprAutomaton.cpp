// The automaton path of a run: forward scan for the end, reverse scan for the start.

#include "patterns/RegExprAutomaton.h"

#include <algorithm>

namespace kw::regexpr {

namespace {

// A scanner pays only where its candidates are rare enough that stepping the automaton
// over the bytes between them costs more than stopping at each: below about one
// position in twelve.
constexpr uint32_t MaxScannedDensity = 262144 / 12;

// At most this many prefixes are looked for at once.
constexpr size_t MaxPrefixes = 48;

// The cheapest way to find where a match may start: memchr for a start set of up to
// three bytes, or the prefixes of every match; none when both find too many places.
StartScanner ScannerFor(const Program& program, const Nfa& nfa) {
    if (program.anchored) return {};
    std::vector<uint8_t> bytes;
    for (int b = 1; b < 256; ++b) {
        if (program.firstSet.Has(static_cast<uint8_t>(b))) bytes.push_back(static_cast<uint8_t>(b));
    }
    if (program.firstByte != 0) bytes.assign(1, program.firstByte);
    StartScanner best = StartScanner::ForBytes(bytes);
    const StartScanner prefixes = StartScanner::ForPrefixes(MatchPrefixes(nfa, MaxPrefixes));
    if (!prefixes.Empty() && (best.Empty() || prefixes.Density() < best.Density())) {
        best = prefixes;
    }
    return best.Density() <= MaxScannedDensity ? best : StartScanner();
}

// Looks at the abort flag once per megabyte a skipping loop moves on, starting with
// a look at the start of the run.
class AbortPoll {
  public:
    AbortPoll(const std::atomic<bool>* flag, const uint8_t* start) : flag_(flag), next_(start) {}
    bool Aborted(const uint8_t* at) {
        if (at < next_) return false;
        next_ = at + Interval;
        return flag_ != nullptr && flag_->load(std::memory_order_relaxed);
    }

  private:
    static constexpr size_t Interval = size_t{1} << 20;
    const std::atomic<bool>* flag_;
    const uint8_t* next_;
};

}  // namespace

std::unique_ptr<Automaton> Automaton::Build(const Program& program, const CharTables& tables,
                                            bool hasPair, uint8_t pairFirst, uint8_t pairSecond) {
    std::unique_ptr<const Nfa> nfa = BuildNfa(program, tables, hasPair, pairFirst, pairSecond);
    if (!nfa) return nullptr;
    StartScanner scanner = ScannerFor(program, *nfa);
    LiteralFinder literal;
    if (!program.anchored) {
        // The literal pays where its candidates are clearly rarer than the scanner's.
        literal = RequiredLiteral(program, tables);
        if (!literal.Empty()) {
            if (literal.Density() > MaxScannedDensity ||
                (!scanner.Empty() && 2 * uint64_t{literal.Density()} >= scanner.Density())) {
                literal = LiteralFinder();
            } else if (4 * uint64_t{literal.Density()} < scanner.Density()) {
                scanner = StartScanner();
            }
        }
    }
    return std::make_unique<Automaton>(std::move(nfa), scanner, std::move(literal));
}

Automaton::Automaton(std::unique_ptr<const Nfa> nfa, const StartScanner& scanner,
                     LiteralFinder literal)
    : nfa_(std::move(nfa)),
      literal_(std::move(literal)),
      scanner_(scanner),
      forward_(*nfa_, LazyDfa::Direction::Forward, scanner, !literal_.Empty()),
      reverse_(*nfa_, LazyDfa::Direction::Reverse, scanner, false) {}

void Automaton::SetMemoryLimit(size_t bytes) {
    // The forward scan reads every byte and meets the most states.
    forward_.SetMemoryLimit(bytes / 3 * 2);
    reverse_.SetMemoryLimit(bytes / 3);
}

void Automaton::NewText() {
    gaveUp_ = false;
    forward_.NewText();
    reverse_.NewText();
}

Automaton::Found Automaton::Find(const uint8_t* text, const uint8_t* s, const uint8_t* end,
                                 const std::atomic<bool>* abortFlag) {
    using Status = LazyDfa::Status;
    if (gaveUp_ || forward_.Overworked() || reverse_.Overworked()) {
        return {Status::GaveUp, nullptr, nullptr};
    }
    // A loop unrolled as unbounded is exact only for runs shorter than its maximum.
    if (nfa_->unbounded && end - s >= UnboundedBrace) return {Status::GaveUp, nullptr, nullptr};
    // No byte may start a match: the backtracker tries nowhere.
    if (!nfa_->anchored && !nfa_->canStart) return {Status::NoMatch, nullptr, nullptr};
    Search search{text, end, abortFlag, s};
    const LazyDfa::Result forward = !literal_.Empty() ? FindAfterLiterals(search, s)
                                    : !scanner_.Empty()
                                        ? FindAfterStarts(search, s)
                                        : forward_.FindEnd(text, s, end, abortFlag, {});
    if (forward.status == Status::GaveUp) gaveUp_ = true;
    if (forward.status != Status::Match) return {forward.status, nullptr, nullptr};
    const uint8_t* e = forward.at;
    if (search.start != nullptr) return {Status::Match, search.start, e};
    const uint8_t* lowest = std::max(search.lowest, forward.lowest);
    if (nfa_->anchored || e == lowest) return {Status::Match, lowest, e};
    const LazyDfa::Result reverse = reverse_.FindStart(text, lowest, e, end);
    if (reverse.status == Status::GaveUp) gaveUp_ = true;
    // No start found would contradict the forward scan: the backtracker decides then.
    if (reverse.status != Status::Match) return {Status::GaveUp, nullptr, nullptr};
    return {Status::Match, reverse.at, e};
}

// The attempt at `at`, the earliest place a match may start, on its own: true with its
// match, or with NoMatch when it fails, if it ends within the budget; false when it runs
// past the budget, so that the full search from `at` must decide.
bool Automaton::Tried(Search& search, const uint8_t* at, LazyDfa::Result& result) {
    using Status = LazyDfa::Status;
    if (search.attemptBudget <= 0) return false;
    LazyDfa::Scan scan;
    scan.anchored = true;
    scan.stopAt = at + std::min<int64_t>(search.attemptBudget, search.end - at);
    result = forward_.FindEnd(search.text, at, search.end, search.abortFlag, scan);
    switch (result.status) {
        case Status::Match:
            search.start = at;
            return true;
        case Status::NoMatch:
            search.attemptBudget -= result.at - at;
            return true;
        case Status::Undecided:
            search.attemptBudget = 0;
            return false;
        default:  // gave up or aborted: the run ends with that
            return true;
    }
}

// Skips to each place a match may start, where the attempt made there on its own
// usually decides at once; once the attempts have used their budget the full search
// goes on from that place.
LazyDfa::Result Automaton::FindAfterStarts(Search& search, const uint8_t* s) {
    using Status = LazyDfa::Status;
    const uint8_t* from = s;
    AbortPoll poll(search.abortFlag, s);
    for (;;) {
        if (poll.Aborted(from)) return {Status::Aborted, nullptr};
        const uint8_t* at = scanner_.Find(from, search.end);
        if (at == nullptr) return {Status::NoMatch, nullptr};
        search.attemptBudget += 2 * (at - from);
        search.lowest = at;
        LazyDfa::Result result;
        if (!Tried(search, at, result)) {
            return forward_.FindEnd(search.text, at, search.end, search.abortFlag, {});
        }
        if (result.status != Status::NoMatch) return result;
        from = at + 1;
    }
}

// Every match holds the literal, so none ends before the end x of the literal's next
// occurrence q, and an attempt that starts before x and matches is still going on at x.
// The reverse scan from x finds the earliest such start; none before it can match, and
// the forward scan starts there. Back where only new starts are pending at or past x, it
// goes on from the next occurrence. Each byte is scanned at most once in each direction,
// besides the attempts tried on their own within their budget.
LazyDfa::Result Automaton::FindAfterLiterals(Search& search, const uint8_t* s) {
    using Status = LazyDfa::Status;
    const uint8_t* from = s;
    AbortPoll poll(search.abortFlag, s);
    for (;;) {
        if (poll.Aborted(from)) return {Status::Aborted, nullptr};
        const uint8_t* q = literal_.Find(from, search.end);
        if (q == nullptr) return {Status::NoMatch, nullptr};
        ++literalHits_;
        const uint8_t* x = q + literal_.Length();
        const LazyDfa::Result alive = reverse_.FindStart(search.text, from, x, search.end, true);
        if (alive.status == Status::GaveUp) return alive;
        if (alive.status != Status::Match) {
            from = x;
            continue;
        }
        search.attemptBudget += 2 * (alive.at - from);
        search.lowest = alive.at;
        LazyDfa::Result result;
        if (Tried(search, alive.at, result)) {
            if (result.status != Status::NoMatch) return result;
            search.lowest = alive.at + 1;
        }
        LazyDfa::Scan scan;
        scan.idleFrom = x;
        result = forward_.FindEnd(search.text, search.lowest, search.end, search.abortFlag, scan);
        if (result.status != Status::Idle) return result;
        from = result.at;
    }
}

}  // namespace kw::regexpr
