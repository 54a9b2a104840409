// A lazy deterministic automaton over the Thompson automaton of RegExprNfa.h: its
// states are made on demand, one per list of automaton states seen at a boundary, and
// kept in a cache of bounded size that is cleared when full.
//
// Forward, a state's list is ordered the way the backtracker tries paths: paths of an
// earlier start first, and within one start in the order of the program's choices. A
// path that reaches the end of the program cuts every path after it, so the scan ends
// with the match the backtracker would report first, without backtracking. The
// reverse direction runs from a match's end back to the earliest start that reaches it;
// there the order does not matter, so its lists are sorted sets.
//
// Thread safety: one LazyDfa belongs to one TRegExpr and is used by the thread running
// it; the automaton it reads is never changed.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "patterns/RegExprNfa.h"
#include "patterns/RegExprPrefix.h"

namespace kw::regexpr {

class LazyDfa {
  public:
    enum class Direction { Forward, Reverse };
    enum class Status {
        NoMatch,
        Match,
        GaveUp,
        Aborted,
        Idle,       // forward: nothing pending any more at `at`, nothing found
        Undecided,  // forward, anchored: reached the stop with the attempt still going on
    };
    struct Result {
        Status status;
        // The end (forward) or the start (reverse) of the match; forward without a
        // match, where the scan ended.
        const uint8_t* at;
        const uint8_t* lowest = nullptr;  // forward: no match starts before it
    };
    // Forward scan options.
    struct Scan {
        // A return to the state where only new starts are pending, at or past this
        // place, ends the search as Idle there.
        const uint8_t* idleFrom = nullptr;
        bool anchored = false;  // only the attempt at the scan's start is made
        // Anchored: reaching this place with the attempt still going on ends the
        // search as Undecided.
        const uint8_t* stopAt = nullptr;
    };

    // `markStarts`: forward, the search loop hears of every return to the state where
    // only new starts are pending, to skip ahead with the scanner or stop (Idle).
    LazyDfa(const Nfa& nfa, Direction direction, const StartScanner& scanner, bool markStarts);

    // Cache room in bytes; less than a few states' worth makes every search give up.
    void SetMemoryLimit(size_t bytes) { limit_ = bytes; }
    // A new text: clears that happened searching the last one no longer count against
    // the cache's efficiency.
    void NewText() {
        clearsThisText_ = 0;
        scanned_ = 0;
    }
    size_t MemoryUsed() const;
    size_t PeakMemory() const { return peak_; }
    // Making states has cost too much for the bytes scanned, over all texts so far: the
    // backtracker should search from now on.
    bool Overworked() const { return overworked_; }
    uint64_t Clears() const { return clears_; }

    // Forward: where the match the backtracker finds first in [s, end) ends. `text` is
    // the text start, which assertions see; `end` the run end. `abortFlag` is polled
    // at the start and every megabyte.
    Result FindEnd(const uint8_t* text, const uint8_t* s, const uint8_t* end,
                   const std::atomic<bool>* abortFlag, const Scan& scan);
    // Reverse: the earliest start in [s, e] of a match that ends at e. With `alive`,
    // instead the earliest start in [s, e) of an attempt still going on at e, whatever
    // state it is in: no attempt before it can reach past e.
    Result FindStart(const uint8_t* text, const uint8_t* s, const uint8_t* e, const uint8_t* end,
                     bool alive = false);

  private:
    // A state id is its row's offset in table_, with these marks in the high bits.
    static constexpr uint32_t MatchMark = 1u << 31;  // a match ends (or starts) just before
    static constexpr uint32_t DeadMark = 1u << 30;   // nothing more can match
    static constexpr uint32_t StartMark = 1u << 29;  // only new starts are pending
    static constexpr uint32_t Unknown = 1u << 28;    // transition not made yet
    static constexpr uint32_t FirstMark = Unknown;
    static constexpr uint32_t RowMask = Unknown - 1;
    static constexpr uint32_t GaveUp = 0xFFFFFFFF;
    static constexpr int32_t Restart = -1;  // forward list member: new starts come here

    struct StateInfo {
        uint32_t first;  // its list in lists_
        uint32_t size;
        uint8_t context;  // forward: the byte before; reverse: the byte after, plus
                          // StartsHere when a match may start at that byte
        bool match;
    };
    static constexpr uint8_t StartsHere = 4;

    class SparseSet {
      public:
        void Resize(size_t n) {
            dense_.resize(n);
            sparse_.resize(n);
        }
        void Clear() { size_ = 0; }
        // False when already a member.
        bool Insert(int32_t v) {
            const uint32_t at = sparse_[v];
            if (at < size_ && dense_[at] == v) return false;
            sparse_[v] = static_cast<uint32_t>(size_);
            dense_[size_++] = v;
            return true;
        }

      private:
        std::vector<int32_t> dense_;
        std::vector<uint32_t> sparse_;
        size_t size_ = 0;
    };

    uint32_t StartState(ByteContext context, bool anchored);
    uint32_t ReverseStartState(uint8_t context, bool alive);
    uint32_t Transition(uint32_t state, int symbol, const uint8_t* at);
    bool CloseForward(int32_t root, ByteContext before, ByteContext after, int symbol);
    void CloseReverse(int32_t root, ByteContext before, uint8_t after, int symbol, bool& match);
    uint32_t Insert(const std::vector<int32_t>& list, uint8_t context, bool match);
    bool MakeRoom(size_t listSize);
    bool Reserve(size_t states, size_t listEntries, size_t slots);
    void Clear();
    void Rehash(size_t slots);
    uint64_t Hash(const int32_t* list, size_t size, uint8_t context, bool match) const;
    uint8_t ReverseContext(int cls) const;
    void NotePeak();

    const Nfa& nfa_;
    const Direction direction_;
    const StartScanner scanner_;
    const int stride_;  // classes + 1; the last column is the run end (forward) or the
                        // text start (reverse)
    std::array<uint8_t, 256> classOf_;

    std::vector<uint32_t> table_;
    std::vector<StateInfo> states_;
    std::vector<int32_t> lists_;
    std::vector<uint32_t> slots_;        // hash index: state number + 1, 0 free
    std::array<uint32_t, 16> starts_{};  // by context; +8: forward anchored, reverse
                                         // the state of every attempt alive
    const bool markStarts_;
    size_t limit_ = size_t{4} << 20;
    size_t peak_ = 0;
    uint64_t clears_ = 0;
    uint64_t clearsThisText_ = 0;
    uint64_t scanned_ = 0;       // bytes stepped over since the last clear
    uint64_t scannedInAll_ = 0;  // and since the cache was made, over every text
    uint64_t workInAll_ = 0;     // automaton states visited making states
    bool overworked_ = false;
    const uint8_t* mark_ = nullptr;  // where scanned_ was last brought up to date
    bool cleared_ = false;           // a clear happened inside the current Insert

    // Scratch space of Transition.
    SparseSet visited_, listed_;
    std::vector<int32_t> stack_, source_, list_;
};

}  // namespace kw::regexpr
