// The automaton path of a run: the lazy automaton finds where the match the backtracker
// would report first ends, then, running backwards, where it starts; the backtracker
// only fills the groups of that one match. Between matches it skips ahead to the rarest
// literal every match holds (scanning back from it for the earliest start that can reach
// it) or to the next place a match may start (RegExprPrefix.h), and tries the attempt
// there on its own first. Built for each compiled program that has no back-references
// and is not too large (see RegExprNfa.h); any run it gives up on (a cache that thrashes,
// states too costly for the bytes they serve) is left to the backtracker.
// Thread safety: belongs to one TRegExpr, like its run state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "patterns/RegExprDfa.h"
#include "patterns/RegExprLiteral.h"
#include "patterns/RegExprNfa.h"

namespace kw::regexpr {

class Automaton {
  public:
    // nullptr when the program is one the automaton cannot run.
    static std::unique_ptr<Automaton> Build(const Program& program, const CharTables& tables,
                                            bool hasPair, uint8_t pairFirst, uint8_t pairSecond);

    // Cache room of both directions together.
    void SetMemoryLimit(size_t bytes);
    // A new text: the caches may be tried on it even if they thrashed on the last one.
    void NewText();

    struct Found {
        LazyDfa::Status status;
        const uint8_t* start;  // of the match, when status is Match
        const uint8_t* end;
    };
    // The first match in [s, end) of the text starting at `text`, as the backtracker's
    // search from s finds it; GaveUp when the backtracker must search instead.
    Found Find(const uint8_t* text, const uint8_t* s, const uint8_t* end,
               const std::atomic<bool>* abortFlag);

    size_t PeakMemory() const { return forward_.PeakMemory() + reverse_.PeakMemory(); }
    uint64_t Clears() const { return forward_.Clears() + reverse_.Clears(); }
    uint64_t LiteralHits() const { return literalHits_; }

    // `literal`: one every match holds, to skip to; empty for none.
    Automaton(std::unique_ptr<const Nfa> nfa, const StartScanner& scanner, LiteralFinder literal);

  private:
    // The search of one run, with the place no match starts before and, when known
    // already, the match's start.
    struct Search {
        const uint8_t* text;
        const uint8_t* end;
        const std::atomic<bool>* abortFlag;
        const uint8_t* lowest;
        const uint8_t* start = nullptr;
        // Steps the attempts tried on their own may still take; it grows with the bytes
        // skipped, so they never cost more than a few passes over the text.
        int64_t attemptBudget = 64;
    };
    LazyDfa::Result FindAfterLiterals(Search& search, const uint8_t* s);
    LazyDfa::Result FindAfterStarts(Search& search, const uint8_t* s);
    bool Tried(Search& search, const uint8_t* at, LazyDfa::Result& result);

    std::unique_ptr<const Nfa> nfa_;
    LiteralFinder literal_;
    StartScanner scanner_;
    LazyDfa forward_;
    LazyDfa reverse_;
    bool gaveUp_ = false;
    uint64_t literalHits_ = 0;
};

}  // namespace kw::regexpr
