// The lazy automaton: the search loops (a table look-up per byte while the states are
// known), the making of a new state from the lists of the Thompson automaton, and the
// cache that holds the states under a memory limit.

#include "patterns/RegExprDfa.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kw::regexpr {

namespace {

// Bytes the forward scan steps over between two looks at the abort flag.
constexpr size_t PollInterval = size_t{1} << 20;

// The cache gives up on a text once it has been cleared this often and scanned fewer
// bytes per state made since the last clear than below: states are then made about as
// fast as they are used, and the backtracker is the faster way.
constexpr uint64_t ClearsBeforeGivingUp = 3;
constexpr uint64_t BytesPerStateWorthKeeping = 10;

// It gives up for good once making states has cost more than this many visits of
// automaton states, and this many more per byte scanned in all texts: programs whose
// states are huge (a long counted repeat of one byte class) make a new one at nearly
// every byte, where the backtracker counts the repeat at once.
constexpr uint64_t WorkBeforeGivingUp = 1 << 20;
constexpr uint64_t WorkPerByteWorthKeeping = 64;

size_t SlotsFor(size_t states) {
    size_t slots = 16;
    while (slots < 2 * states) slots *= 2;
    return slots;
}

}  // namespace

LazyDfa::LazyDfa(const Nfa& nfa, Direction direction, const StartScanner& scanner, bool markStarts)
    : nfa_(nfa),
      direction_(direction),
      scanner_(direction == Direction::Forward ? scanner : StartScanner()),
      stride_(nfa.classCount + 1),
      classOf_(nfa.classOf),
      markStarts_(direction == Direction::Forward && (markStarts || !scanner.Empty())) {
    starts_.fill(Unknown);
    visited_.Resize(nfa.states.size());
    listed_.Resize(nfa.states.size());
}

size_t LazyDfa::MemoryUsed() const {
    return table_.capacity() * sizeof(uint32_t) + states_.capacity() * sizeof(StateInfo) +
           lists_.capacity() * sizeof(int32_t) + slots_.capacity() * sizeof(uint32_t);
}

void LazyDfa::NotePeak() {
    peak_ = std::max(peak_, MemoryUsed());
}

// --- Searching -------------------------------------------------------------------

LazyDfa::Result LazyDfa::FindEnd(const uint8_t* text, const uint8_t* s, const uint8_t* end,
                                 const std::atomic<bool>* abortFlag, const Scan& scan) {
    const uint8_t* idleFrom = scan.idleFrom;
    if (abortFlag != nullptr && abortFlag->load(std::memory_order_relaxed)) {
        return {Status::Aborted, nullptr};
    }
    const auto before = [&](const uint8_t* at) {
        return at == text ? bcEdge : nfa_.contextOfClass[classOf_[at[-1]]];
    };
    mark_ = s;
    const uint8_t* p = s;
    const uint8_t* found = nullptr;
    const uint8_t* lowest = s;  // every pending attempt started here or later
    uint32_t state = StartState(before(p), scan.anchored);
    if (state == GaveUp) return {Status::GaveUp, nullptr};
    if (state & StartMark) {
        if (idleFrom != nullptr && p >= idleFrom) return {Status::Idle, p};
        if (!scanner_.Empty()) {
            p = scanner_.Find(p, end);
            if (p == nullptr) return {Status::NoMatch, nullptr};
            lowest = p;
            state = StartState(before(p), false);
            if (state == GaveUp) return {Status::GaveUp, nullptr};
        }
    }
    uint32_t row = state & RowMask;
    const uint32_t* table = table_.data();
    const uint8_t* classOf = classOf_.data();
    const uint8_t* stop = scan.stopAt != nullptr && scan.stopAt < end ? scan.stopAt : end;
    for (;;) {
        const uint8_t* chunkEnd =
            static_cast<size_t>(stop - p) > PollInterval ? p + PollInterval : stop;
        for (;;) {
            // Four steps at a time while every state met is an ordinary one.
            uint32_t next = 0;
            while (chunkEnd - p >= 4) {
                const uint32_t a = table[row + classOf[p[0]]];
                if (a >= FirstMark) break;
                const uint32_t b = table[a + classOf[p[1]]];
                if (b >= FirstMark) {
                    row = a;
                    p += 1;
                    break;
                }
                const uint32_t c = table[b + classOf[p[2]]];
                if (c >= FirstMark) {
                    row = b;
                    p += 2;
                    break;
                }
                const uint32_t d = table[c + classOf[p[3]]];
                if (d >= FirstMark) {
                    row = c;
                    p += 3;
                    break;
                }
                row = d;
                p += 4;
            }
            if (p >= chunkEnd) break;
            next = table[row + classOf[*p]];
            if (next < FirstMark) {
                row = next;
                ++p;
                continue;
            }
            if (next == Unknown) {
                next = Transition(row, classOf[*p], p);
                if (next == GaveUp) return {Status::GaveUp, nullptr};
                table = table_.data();
            }
            if (next & MatchMark) found = p;
            if (next & DeadMark) {
                return found ? Result{Status::Match, found, lowest} : Result{Status::NoMatch, p};
            }
            ++p;
            if ((next & StartMark) != 0) {
                // Only new starts are pending, so nothing has been found.
                if (idleFrom != nullptr && p >= idleFrom) return {Status::Idle, p};
                lowest = p;
                if (!scanner_.Empty()) {
                    // None before the next place a match may start.
                    p = scanner_.Find(p, end);
                    if (p == nullptr) return {Status::NoMatch, nullptr};
                    lowest = p;
                    next = StartState(before(p), false);
                    if (next == GaveUp) return {Status::GaveUp, nullptr};
                    table = table_.data();
                }
            }
            row = next & RowMask;
        }
        if (p >= end) break;
        if (p >= stop) return {Status::Undecided, p};
        if (abortFlag != nullptr && abortFlag->load(std::memory_order_relaxed)) {
            return {Status::Aborted, nullptr};
        }
    }
    uint32_t last = table[row + stride_ - 1];
    if (last == Unknown) {
        last = Transition(row, stride_ - 1, end);
        if (last == GaveUp) return {Status::GaveUp, nullptr};
    }
    if (last & MatchMark) found = end;
    return found ? Result{Status::Match, found, lowest} : Result{Status::NoMatch, end};
}

LazyDfa::Result LazyDfa::FindStart(const uint8_t* text, const uint8_t* s, const uint8_t* e,
                                   const uint8_t* end, bool alive) {
    mark_ = e;
    const uint8_t context =
        e == end ? uint8_t{nfa_.needsAfter ? bcEdge : bcOther} : ReverseContext(classOf_[*e]);
    uint32_t next = ReverseStartState(context, alive);
    if (next == GaveUp) return {Status::GaveUp, nullptr};
    uint32_t row = next & RowMask;
    const uint8_t* p = e;
    const uint8_t* found = nullptr;
    const uint32_t* table = table_.data();
    const uint8_t* classOf = classOf_.data();
    for (;;) {
        // The step before the byte at p - 1 decides whether a match starts at p.
        const int symbol = p == text ? stride_ - 1 : classOf[p[-1]];
        next = table[row + symbol];
        if (next >= FirstMark) {
            if (next == Unknown) {
                next = Transition(row, symbol, p);
                if (next == GaveUp) return {Status::GaveUp, nullptr};
                table = table_.data();
            }
            if ((next & MatchMark) && !(alive && p == e)) found = p;
            if (next & DeadMark) break;
        }
        if (p == s) break;
        row = next & RowMask;
        --p;
    }
    return found ? Result{Status::Match, found} : Result{Status::NoMatch, nullptr};
}

// --- Making states ---------------------------------------------------------------

uint32_t LazyDfa::StartState(ByteContext context, bool anchored) {
    const uint8_t c = nfa_.needsBefore ? context : bcOther;
    anchored = anchored || nfa_.anchored;
    const size_t slot = c + (anchored ? 8 : 0);
    if (starts_[slot] != Unknown) return starts_[slot];
    list_.assign(1, anchored ? nfa_.entry : Restart);
    const uint32_t state = Insert(list_, c, false);
    if (state != GaveUp) starts_[slot] = state;
    return state;
}

uint32_t LazyDfa::ReverseStartState(uint8_t context, bool alive) {
    const size_t slot = context + (alive ? 8 : 0);
    if (starts_[slot] != Unknown) return starts_[slot];
    if (alive) {
        // Any state at all may be where an attempt is at the end of the scan.
        list_.resize(nfa_.states.size());
        for (size_t i = 0; i < list_.size(); ++i) list_[i] = static_cast<int32_t>(i);
    } else {
        list_.assign(1, nfa_.match);
    }
    const uint32_t state = Insert(list_, context, false);
    if (state != GaveUp) starts_[slot] = state;
    return state;
}

uint8_t LazyDfa::ReverseContext(int cls) const {
    const uint8_t after = nfa_.needsAfter ? nfa_.contextOfClass[cls] : bcOther;
    return static_cast<uint8_t>(
        after | (nfa_.startClasses.Has(static_cast<uint8_t>(cls)) ? StartsHere : 0));
}

// The state after `state` reads `symbol` (a byte class, or the last column) at `at`.
uint32_t LazyDfa::Transition(uint32_t state, int symbol, const uint8_t* at) {
    const auto stepped = static_cast<uint64_t>(at > mark_ ? at - mark_ : mark_ - at);
    scanned_ += stepped;
    scannedInAll_ += stepped;
    mark_ = at;
    if (workInAll_ > WorkBeforeGivingUp + WorkPerByteWorthKeeping * scannedInAll_) {
        overworked_ = true;
    }
    if (overworked_) return GaveUp;
    const uint32_t row = state & RowMask;
    const StateInfo info = states_[row / stride_];
    source_.assign(lists_.begin() + info.first, lists_.begin() + info.first + info.size);
    list_.clear();
    visited_.Clear();
    listed_.Clear();
    const bool edge = symbol == stride_ - 1;
    bool match = false;
    uint8_t context;
    if (direction_ == Direction::Forward) {
        const auto before = static_cast<ByteContext>(info.context);
        const ByteContext after = edge ? bcEdge : nfa_.contextOfClass[symbol];
        for (const int32_t member : source_) {
            if (member == Restart) {
                // A new attempt starts here, after every older one.
                const bool starts = !edge && nfa_.startClasses.Has(static_cast<uint8_t>(symbol));
                if (starts && CloseForward(nfa_.entry, before, after, symbol)) {
                    match = true;
                    break;
                }
                list_.push_back(Restart);
                continue;
            }
            if (CloseForward(member, before, after, symbol)) {
                match = true;
                break;
            }
        }
        context = edge || !nfa_.needsBefore ? bcOther : nfa_.contextOfClass[symbol];
    } else {
        const ByteContext before = edge ? bcEdge : nfa_.contextOfClass[symbol];
        for (const int32_t member : source_) {
            CloseReverse(member, before, info.context, symbol, match);
        }
        std::sort(list_.begin(), list_.end());
        context = edge ? uint8_t{bcOther} : ReverseContext(symbol);
    }
    workInAll_ += source_.size() + list_.size();
    cleared_ = false;
    const uint32_t next = Insert(list_, context, match);
    if (next == GaveUp) return GaveUp;
    if (!cleared_) table_[row + symbol] = next;
    return next;
}

// Follows the epsilon edges from `root` in the backtracker's order, collecting the
// states after the consuming ones that take `symbol`. True when the end of the program
// is reached: every path after it is cut.
bool LazyDfa::CloseForward(int32_t root, ByteContext before, ByteContext after, int symbol) {
    const bool consumes = symbol < nfa_.classCount;
    stack_.assign(1, root);
    while (!stack_.empty()) {
        const int32_t n = stack_.back();
        stack_.pop_back();
        ++workInAll_;
        if (!visited_.Insert(n)) continue;  // met earlier on a path of higher priority
        const NfaState& s = nfa_.states[n];
        switch (s.kind) {
            case NfaState::Match:
                stack_.clear();
                return true;
            case NfaState::Split:
                for (uint32_t k = s.count; k > 0; --k) {
                    stack_.push_back(nfa_.alternatives[s.first + k - 1]);
                }
                break;
            case NfaState::Epsilon:
                stack_.push_back(s.next);
                break;
            case NfaState::Assert:
                if (nfa_.Holds(s.assertion, before, after)) stack_.push_back(s.next);
                break;
            case NfaState::Consume:
                if (consumes && nfa_.Consumes(s, symbol) && listed_.Insert(s.next)) {
                    list_.push_back(s.next);
                }
                break;
        }
    }
    return false;
}

// Follows the epsilon edges backwards from `root`, collecting the consuming states that
// take `symbol` into the set; `match` is set when a start is reached where a match may
// start.
void LazyDfa::CloseReverse(int32_t root, ByteContext before, uint8_t after, int symbol,
                           bool& match) {
    const bool consumes = symbol < nfa_.classCount;
    const auto afterContext = static_cast<ByteContext>(after & 3);
    stack_.assign(1, root);
    while (!stack_.empty()) {
        const int32_t n = stack_.back();
        stack_.pop_back();
        ++workInAll_;
        if (!visited_.Insert(n)) continue;
        if (n == nfa_.entry && (after & StartsHere)) match = true;
        for (uint32_t k = nfa_.epsilonFromStart[n]; k < nfa_.epsilonFromStart[n + 1]; ++k) {
            const int32_t from = nfa_.epsilonFrom[k];
            const NfaState& s = nfa_.states[from];
            if (s.kind == NfaState::Assert && !nfa_.Holds(s.assertion, before, afterContext)) {
                continue;
            }
            stack_.push_back(from);
        }
        if (!consumes) continue;
        for (uint32_t k = nfa_.consumeFromStart[n]; k < nfa_.consumeFromStart[n + 1]; ++k) {
            const int32_t from = nfa_.consumeFrom[k];
            if (nfa_.Consumes(nfa_.states[from], symbol) && listed_.Insert(from)) {
                list_.push_back(from);
            }
        }
    }
}

// --- The cache ---------------------------------------------------------------------

uint64_t LazyDfa::Hash(const int32_t* list, size_t size, uint8_t context, bool match) const {
    uint64_t h = 0xcbf29ce484222325ULL ^ (static_cast<uint64_t>(context) << 1 | (match ? 1 : 0));
    for (size_t i = 0; i < size; ++i) {
        h = (h ^ static_cast<uint32_t>(list[i])) * 0x100000001b3ULL;
    }
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ULL;
    return h ^ (h >> 32);
}

// The id of the state with this list and context, made when new. GaveUp when the cache
// is too small for it or thrashes.
uint32_t LazyDfa::Insert(const std::vector<int32_t>& list, uint8_t context, bool match) {
    const auto marks = [&](const StateInfo& s) {
        uint32_t m = s.match ? MatchMark : 0;
        if (s.size == 0) m |= DeadMark;
        if (markStarts_ && s.size == 1 && lists_[s.first] == Restart && !s.match) {
            m |= StartMark;
        }
        return m;
    };
    const uint64_t h = Hash(list.data(), list.size(), context, match);
    if (!slots_.empty()) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask; slots_[i] != 0; i = (i + 1) & mask) {
            const uint32_t number = slots_[i] - 1;
            const StateInfo& s = states_[number];
            if (s.size == list.size() && s.context == context && s.match == match &&
                std::equal(list.begin(), list.end(), lists_.begin() + s.first)) {
                return number * stride_ | marks(s);
            }
        }
    }
    if (!MakeRoom(list.size())) return GaveUp;
    const auto number = static_cast<uint32_t>(states_.size());
    states_.push_back(
        {static_cast<uint32_t>(lists_.size()), static_cast<uint32_t>(list.size()), context, match});
    lists_.insert(lists_.end(), list.begin(), list.end());
    table_.resize(table_.size() + stride_, Unknown);
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = number + 1;
    return number * stride_ | marks(states_.back());
}

// Room for one more state with a list of `listSize`: grown within the limit, or made
// by clearing the cache. False when even a cleared cache cannot hold it, or when the
// cache thrashes.
bool LazyDfa::MakeRoom(size_t listSize) {
    const size_t states = states_.size() + 1;
    if ((states * stride_ & ~static_cast<size_t>(RowMask)) == 0 &&
        Reserve(states, lists_.size() + listSize, SlotsFor(states))) {
        return true;
    }
    if (clearsThisText_ >= ClearsBeforeGivingUp &&
        scanned_ < BytesPerStateWorthKeeping * states_.size()) {
        return false;
    }
    Clear();
    return Reserve(1, listSize, SlotsFor(1));
}

bool LazyDfa::Reserve(size_t states, size_t listEntries, size_t slots) {
    const size_t needTable = states * stride_;
    if (needTable <= table_.capacity() && states <= states_.capacity() &&
        listEntries <= lists_.capacity() && slots <= slots_.size()) {
        return true;
    }
    const size_t slotCount = std::max(slots, slots_.size());
    const auto bytes = [&](size_t t, size_t s, size_t l) {
        return t * sizeof(uint32_t) + s * sizeof(StateInfo) + l * sizeof(int32_t) +
               slotCount * sizeof(uint32_t);
    };
    const auto grown = [](size_t capacity, size_t needed) {
        return needed <= capacity ? capacity : std::max(needed, capacity * 2);
    };
    size_t t = grown(table_.capacity(), needTable);
    size_t s = grown(states_.capacity(), states);
    size_t l = grown(lists_.capacity(), listEntries);
    if (bytes(t, s, l) > limit_) {
        // The last growth takes what is left of the limit, shared out as the room is
        // used now; when little is left, clearing is better than growing by bits.
        t = std::max(table_.capacity(), needTable);
        s = std::max(states_.capacity(), states);
        l = std::max(lists_.capacity(), listEntries);
        const size_t used = bytes(t, s, l);
        if (used > limit_ || limit_ - used < limit_ / 8) return false;
        const size_t room = limit_ - used;
        const size_t weight = used - slotCount * sizeof(uint32_t);
        t += room * t / weight;
        s += room * s / weight;
        l += room * l / weight;
    }
    table_.reserve(t);
    states_.reserve(s);
    lists_.reserve(l);
    if (slotCount != slots_.size()) Rehash(slotCount);
    NotePeak();
    return true;
}

void LazyDfa::Rehash(size_t slots) {
    slots_.assign(slots, 0);
    const size_t mask = slots - 1;
    for (size_t number = 0; number < states_.size(); ++number) {
        const StateInfo& s = states_[number];
        size_t i = Hash(lists_.data() + s.first, s.size, s.context, s.match) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<uint32_t>(number + 1);
    }
}

// Forgets every state; the room stays allocated for the states made next.
void LazyDfa::Clear() {
    table_.clear();
    states_.clear();
    lists_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
    starts_.fill(Unknown);
    ++clears_;
    ++clearsThisText_;
    scanned_ = 0;
    cleared_ = true;
}

}  // namespace kw::regexpr
