// The automaton path of a run: forward scan for the end, reverse scan for the start.

#include "patterns/RegExprAutomaton.h"

namespace kw::regexpr {

namespace {

// A memchr scanner for start sets of up to three bytes.
StartScanner ScannerFor(const Program& program) {
    StartScanner scanner;
    if (program.anchored) return scanner;
    if (program.firstByte != 0) {
        scanner.count = 1;
        scanner.bytes[0] = program.firstByte;
        return scanner;
    }
    if (program.firstSet.Count() > static_cast<int>(scanner.bytes.size())) return scanner;
    for (int b = 0; b < 256; ++b) {
        if (program.firstSet.Has(static_cast<uint8_t>(b))) {
            scanner.bytes[scanner.count++] = static_cast<uint8_t>(b);
        }
    }
    return scanner;
}

}  // namespace

std::unique_ptr<Automaton> Automaton::Build(const Program& program, const CharTables& tables,
                                            bool hasPair, uint8_t pairFirst, uint8_t pairSecond) {
    std::unique_ptr<const Nfa> nfa = BuildNfa(program, tables, hasPair, pairFirst, pairSecond);
    if (!nfa) return nullptr;
    return std::make_unique<Automaton>(std::move(nfa), ScannerFor(program));
}

Automaton::Automaton(std::unique_ptr<const Nfa> nfa, const StartScanner& scanner)
    : nfa_(std::move(nfa)),
      forward_(*nfa_, LazyDfa::Direction::Forward, scanner),
      reverse_(*nfa_, LazyDfa::Direction::Reverse, scanner) {}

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
    if (gaveUp_) return {Status::GaveUp, nullptr, nullptr};
    // A loop unrolled as unbounded is exact only for runs shorter than its maximum.
    if (nfa_->unbounded && end - s >= UnboundedBrace) return {Status::GaveUp, nullptr, nullptr};
    // No byte may start a match: the backtracker tries nowhere.
    if (!nfa_->anchored && nfa_->startClasses.Count() == 0)
        return {Status::NoMatch, nullptr, nullptr};
    const LazyDfa::Result forward = forward_.FindEnd(text, s, end, abortFlag);
    if (forward.status == Status::GaveUp) gaveUp_ = true;
    if (forward.status != Status::Match) return {forward.status, nullptr, nullptr};
    const uint8_t* e = forward.at;
    if (nfa_->anchored || e == s) return {Status::Match, s, e};
    const LazyDfa::Result reverse = reverse_.FindStart(text, s, e, end);
    if (reverse.status == Status::GaveUp) gaveUp_ = true;
    // No start found would contradict the forward scan: the backtracker decides then.
    if (reverse.status != Status::Match) return {Status::GaveUp, nullptr, nullptr};
    return {Status::Match, reverse.at, e};
}

}  // namespace kw::regexpr
