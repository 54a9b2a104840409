// The matcher: runs a compiled program over the stored input by backtracking, and the
// start-up shortcuts (required literal, anchor, first byte, first-byte set) that choose
// where a match is tried.
//
// Every choice (an alternative, a repeat count, one more loop pass or leaving the loop)
// pushes the choices not taken onto a backtrack stack on the heap, and every change of a
// group bound, loop counter or loop level pushes the value it replaced, so a failure pops
// back to the latest choice with the state it was taken in. The program runs to its end
// node or fails as a whole: there is no return into a caller, so a match needs no stack
// of the thread's at all. Two limits keep any input from taking the process down: the
// backtrack stack is measured against a memory budget, and the work one search does
// against a work budget (reeTooComplex when either is exceeded); the abort flag is polled
// after every few thousand node steps or bytes compared (reeAborted).

#include <algorithm>
#include <cstring>

#include "patterns/RegExpr.h"
#include "patterns/RegExprAutomaton.h"

namespace kw {

using namespace regexpr;

namespace {

struct RunError {
    int code;
};

// Work between two looks at the abort flag: a node step counts 1, a counted repeat or a
// back-reference 1 per byte it compares, so neither many cheap steps nor a few long
// counts over a large text delay Abort.
constexpr uint64_t AbortPollInterval = 1 << 14;
constexpr size_t ScanPollInterval = 1 << 20;  // bytes scanned between two looks

// Start sets up to this size are scanned for with memchr.
constexpr int MaxScannedBytes = 3;

// A backtrack stack larger than this is given back after the run.
constexpr size_t KeptStackFrames = 1 << 14;

// The members of `set` when it has 1..MaxScannedBytes of them (written to `bytes`),
// else 0.
int FewMembers(const ByteSet& set, uint8_t* bytes) {
    int count = 0;
    for (int b = 0; b < 256; ++b) {
        if (!set.Has(static_cast<uint8_t>(b))) continue;
        if (count == MaxScannedBytes) return 0;
        bytes[count++] = static_cast<uint8_t>(b);
    }
    return count;
}

// The first byte in [from, to) that is one of bytes[0..count), or nullptr. The bytes
// are searched in windows that double in size, so the work stays proportional to the
// distance of the hit even when one of them is far away.
const uint8_t* FindAnyOf(const uint8_t* from, const uint8_t* to, const uint8_t* bytes, int count) {
    for (size_t window = 64; from < to; window *= 2) {
        const uint8_t* limit = static_cast<size_t>(to - from) > window ? from + window : to;
        const uint8_t* first = limit;
        for (int i = 0; i < count && first > from; ++i) {
            const void* hit = std::memchr(from, bytes[i], static_cast<size_t>(first - from));
            if (hit != nullptr) first = static_cast<const uint8_t*>(hit);
        }
        if (first < limit) return first;
        from = limit;
    }
    return nullptr;
}

// Whether [from, to) holds the program's required literal: a text without it cannot
// match, and one scan tells, however much backtracking the expression would need.
bool HasRequiredLiteral(const Program& p, const CharTables& tables, const uint8_t* from,
                        const uint8_t* to) {
    const std::string_view literal = p.RequiredLiteral();
    const size_t length = literal.size();
    if (static_cast<size_t>(to - from) < length) return false;
    if (!p.requiredIgnoresCase) {
        const std::string_view text(reinterpret_cast<const char*>(from),
                                    static_cast<size_t>(to - from));
        return text.find(literal) != std::string_view::npos;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(literal.data());
    const uint8_t* inv = tables.invertCase.data();
    const uint8_t firsts[2] = {bytes[0], inv[bytes[0]]};
    const uint8_t* last = to - length;  // the last place the literal may start
    for (const uint8_t* q = from; q <= last; ++q) {
        q = FindAnyOf(q, last + 1, firsts, firsts[0] == firsts[1] ? 1 : 2);
        if (q == nullptr) return false;
        size_t i = 1;
        while (i < length && (q[i] == bytes[i] || q[i] == inv[bytes[i]])) ++i;
        if (i == length) return true;
    }
    return false;
}

using Frame = BacktrackFrame;

class Matcher {
  public:
    Matcher(const Program& program, const TRegExpr::RunConfig& config, TRegExpr::RunState& state)
        : code_(program.code.data()),
          groupCount_(program.groupCount),
          config_(config),
          st_(state),
          frames_(state.backtrack),
          maxFrames_(std::max<size_t>(config.memoryBudget / sizeof(Frame), 1)),
          limit_(state.end) {}

    // Gives back a stack that grew large in this run.
    ~Matcher() {
        if (frames_.size() > KeptStackFrames) std::vector<Frame>().swap(frames_);
    }

    // One attempt at p: all group bounds unset, then the program from its first node.
    // Groups above the program's count are never set, so they stay unset from the start
    // of the run.
    bool TryAt(const uint8_t* p) {
        std::fill_n(st_.groupStart.begin() + 1, groupCount_, nullptr);
        std::fill_n(st_.groupEnd.begin() + 1, groupCount_, nullptr);
        st_.pos = p;
        st_.loopLevel = 0;
        depth_ = 0;
        if (!Run(code_ + 1)) return false;
        st_.groupStart[0] = p;
        st_.groupEnd[0] = st_.pos;
        return true;
    }

    // Fills the groups of the match [from, to) the automaton found: the attempt at
    // `from` may consume nothing past `to`, while assertions still see the whole run.
    // Every path the uncapped attempt tries before its match fails with the cap too, and
    // the cap only takes paths away, so the attempt ends on the same path. False (and
    // the groups unset) if it does not end at `to`.
    bool FillGroups(const uint8_t* from, const uint8_t* to) {
        if (groupCount_ == 0) {
            st_.groupStart[0] = from;
            st_.groupEnd[0] = to;
            return true;
        }
        limit_ = to;
        const bool found = TryAt(from) && st_.groupEnd[0] == to;
        limit_ = st_.end;
        if (!found) {
            st_.ClearGroups();
        }
        return found;
    }

    void PollAbort() const {
        if (config_.abortFlag && config_.abortFlag->load(std::memory_order_relaxed)) {
            throw RunError{reeAborted};
        }
    }

  private:
    void Tick(uint64_t work) {
        work_ += work;
        if (work_ < nextPoll_) return;
        nextPoll_ = work_ + AbortPollInterval;
        PollAbort();
        if (work_ > config_.workBudget) throw RunError{reeTooComplex};
    }

    // The stack is frames_[0, depth_); frames_ only grows, so a push rarely allocates.
    // A push may move the frames: no reference to one is kept across it.
    void Push(const Frame& frame) {
        if (depth_ == frames_.size()) Grow();
        frames_[depth_++] = frame;
    }

    // Grows the stack by doubling, never past the memory budget.
    void Grow() {
        if (frames_.size() >= maxFrames_) throw RunError{reeTooComplex};
        frames_.resize(std::min(maxFrames_, std::max<size_t>(64, frames_.size() * 2)));
    }

    bool IsSeparator(uint8_t c) const { return config_.lineSeparators.Has(c); }

    // The paired separator's two bytes start at p.
    bool PairAt(const uint8_t* p) const {
        return config_.hasPair && p + 1 < st_.end && p[0] == config_.pairFirst &&
               p[1] == config_.pairSecond;
    }

    bool AtLineStart() const {
        const uint8_t* p = st_.pos;
        if (p == st_.start) return true;
        if (!IsSeparator(p[-1])) return false;
        return !(p - 1 >= st_.start && PairAt(p - 1));
    }

    bool AtLineEnd() const {
        const uint8_t* p = st_.pos;
        if (p >= st_.end) return true;
        if (!IsSeparator(*p)) return false;
        return !(p > st_.start && PairAt(p - 1));
    }

    bool Run(const uint8_t* node);
    const uint8_t* Backtrack();
    bool MatchOne(const uint8_t* node);
    void SetGroupBound(uint8_t kind);
    bool StartRepeat(const uint8_t* node, const uint8_t* next);
    struct RepeatEnd {
        const uint8_t* at;  // nullptr: no end left
        bool more;          // ends are left after it
    };
    RepeatEnd TakeRepeatEnd(Frame& repeat) const;
    size_t CountRepeats(const uint8_t* repeated, size_t min, size_t max, size_t& unit) const;
    void EnterLoop();
    const uint8_t* StepLoop(const uint8_t* node, const uint8_t* next);
    const uint8_t* PassThroughBody(int level, int32_t count, const uint8_t* body);
    const uint8_t* LeaveLoop(int level, const uint8_t* next);
    bool BackRefBounds(uint8_t group, const uint8_t*& from, size_t& length) const;
    bool MatchBackRef(uint8_t group, bool ignoreCase);

    const uint8_t* code_;
    int groupCount_;
    const TRegExpr::RunConfig& config_;
    TRegExpr::RunState& st_;
    std::vector<Frame>& frames_;
    size_t depth_ = 0;
    size_t maxFrames_;
    uint64_t work_ = 0;
    uint64_t nextPoll_ = AbortPollInterval;
    const uint8_t* limit_;  // nothing at or past it is consumed; the run end, or a cap
};

// Tests a node that consumes nothing or exactly its own bytes; false when it fails.
bool Matcher::MatchOne(const uint8_t* node) {
    const uint8_t* op = Operand(node);
    const uint8_t*& pos = st_.pos;
    const uint8_t* end = limit_;
    const uint8_t* inv = config_.tables->invertCase.data();
    switch (node[0]) {
        case nkInputStart:
            return pos == st_.start;
        case nkInputEnd:
            return pos >= st_.end;
        case nkLineStart:
            return AtLineStart();
        case nkLineEnd:
            return AtLineEnd();
        case nkAny:
            return pos < end && ++pos;
        case nkAnyButSep:
            if (pos >= end || IsSeparator(*pos) || PairAt(pos)) return false;
            ++pos;
            return true;
        case nkDigit:
            if (pos >= end || *pos < '0' || *pos > '9') return false;
            ++pos;
            return true;
        case nkNotDigit:
            if (pos >= end || (*pos >= '0' && *pos <= '9')) return false;
            ++pos;
            return true;
        case nkLiteral: {
            const uint8_t* p = pos;
            for (const uint8_t* l = op; *l; ++l, ++p) {
                if (p >= end || *p != *l) return false;
            }
            pos = p;
            return true;
        }
        case nkLiteralCI: {
            const uint8_t* p = pos;
            for (const uint8_t* l = op; *l; ++l, ++p) {
                if (p >= end || (*p != *l && *p != inv[*l])) return false;
            }
            pos = p;
            return true;
        }
        case nkSmallSet:
            // Bytes before the input end are never 0, so an empty set (0 0 0) never matches.
            if (pos >= end || (*pos != op[0] && *pos != op[1] && *pos != op[2])) return false;
            ++pos;
            return true;
        case nkSmallNegSet:
            if (pos >= end || *pos == op[0] || *pos == op[1] || *pos == op[2]) return false;
            ++pos;
            return true;
        case nkFullSet:
            if (pos >= end || !((op[*pos >> 3] >> (*pos & 7)) & 1)) return false;
            ++pos;
            return true;
        case nkBackRef:
        case nkBackRefCI:
            return MatchBackRef(op[0], node[0] == nkBackRefCI);
        default:  // nothing, comment, back
            return true;
    }
}

// The program from node on to its end, or false when no choice left on the stack leads
// there.
bool Matcher::Run(const uint8_t* node) {
    for (;;) {
        if (node == nullptr) throw RunError{reeNoEndOfProgram};
        const uint8_t kind = node[0];
        const uint8_t* next = NextNode(node);
        bool matched = true;
        switch (kind) {
            case nkEnd:
                return true;
            case nkBranch:
                if (next != nullptr && next[0] == nkBranch) {
                    Tick(1);
                    Push({.kind = Frame::Branch, .node = next, .pos = st_.pos});
                }
                next = Operand(node);  // the first alternative
                break;
            case nkStar:
            case nkPlus:
            case nkCounted:
            case nkLazyStar:
            case nkLazyPlus:
            case nkLazyCounted:
                matched = StartRepeat(node, next);
                break;
            case nkLoopEntry:
                EnterLoop();
                break;
            case nkLoop:
            case nkLazyLoop:
                next = StepLoop(node, next);
                break;
            case nkInputStart:
            case nkInputEnd:
            case nkAny:
            case nkNothing:
            case nkBack:
            case nkLiteral:
            case nkDigit:
            case nkNotDigit:
            case nkComment:
            case nkLiteralCI:
            case nkSmallSet:
            case nkSmallNegSet:
            case nkFullSet:
            case nkBackRef:
            case nkBackRefCI:
            case nkLineStart:
            case nkLineEnd:
            case nkAnyButSep:
                matched = MatchOne(node);
                break;
            default:
                if (!IsGroupOpen(kind) && !IsGroupClose(kind)) throw RunError{reeCorruptNodeKind};
                SetGroupBound(kind);
                break;
        }
        node = matched ? next : Backtrack();
        if (node == nullptr) return false;
    }
}

// Takes the repeat's next end after which the rest may match (its first byte, when
// known, decides without a try) and moves the frame on past it.
inline Matcher::RepeatEnd Matcher::TakeRepeatEnd(Frame& repeat) const {
    const bool greedy = repeat.kind == Frame::RepeatGreedy;
    for (;;) {
        const uint8_t* at = repeat.pos;
        const bool more = at != repeat.last;
        if (more) repeat.pos = greedy ? at - repeat.unit : at + repeat.unit;
        if (repeat.value < 0 || (at < st_.end && *at == repeat.value)) return {at, more};
        if (!more) return {nullptr, false};
    }
}

// Puts back what the failed attempt changed and takes the latest choice left: the node
// it goes on at, or nullptr when there is none.
const uint8_t* Matcher::Backtrack() {
    while (depth_ > 0) {
        Frame& frame = frames_[depth_ - 1];
        switch (frame.kind) {
            case Frame::UndoStart:
                st_.groupStart[frame.index] = frame.node;
                break;
            case Frame::UndoEnd:
                st_.groupEnd[frame.index] = frame.node;
                break;
            case Frame::UndoCount:
                st_.loopCount[frame.index] = frame.value;
                break;
            case Frame::UndoLevel:
                st_.loopLevel = frame.value;
                break;
            case Frame::Branch: {
                // The frame stays for the alternatives after this one.
                Tick(1);
                st_.pos = frame.pos;
                const uint8_t* alternative = frame.node;
                const uint8_t* after = NextNode(alternative);
                if (after != nullptr && after[0] == nkBranch) {
                    frame.node = after;
                } else {
                    --depth_;
                }
                return Operand(alternative);
            }
            case Frame::RepeatGreedy:
            case Frame::RepeatLazy: {
                const RepeatEnd end = TakeRepeatEnd(frame);
                const uint8_t* next = frame.node;
                if (!end.more) --depth_;
                if (end.at == nullptr) continue;
                Tick(1);
                st_.pos = end.at;
                return next;
            }
            case Frame::LoopRest: {
                const int level = frame.index;
                const uint8_t* next = frame.node;
                st_.pos = frame.pos;
                --depth_;
                return LeaveLoop(level, next);
            }
            case Frame::LoopBody: {
                const int level = frame.index;
                const int32_t count = frame.value;
                const uint8_t* body = frame.node;
                st_.pos = frame.pos;
                --depth_;
                return PassThroughBody(level, count, body);
            }
        }
        --depth_;
    }
    return nullptr;
}

void Matcher::SetGroupBound(uint8_t kind) {
    Tick(1);
    const bool open = IsGroupOpen(kind);
    const int n = open ? kind - nkOpenBase : kind - nkCloseBase;
    const uint8_t*& bound = open ? st_.groupStart[n] : st_.groupEnd[n];
    Push({.kind = open ? Frame::UndoStart : Frame::UndoEnd,
          .index = static_cast<int16_t>(n),
          .node = bound});
    bound = st_.pos;
}

bool Matcher::BackRefBounds(uint8_t group, const uint8_t*& from, size_t& length) const {
    if (group > MaxGroups) return false;
    from = st_.groupStart[group];
    const uint8_t* to = st_.groupEnd[group];
    // A group reopened by a later loop iteration may, for a moment, start after its
    // old end; it has no text to refer to until it closes again.
    if (from == nullptr || to == nullptr || to < from) return false;
    length = static_cast<size_t>(to - from);
    return true;
}

bool Matcher::MatchBackRef(uint8_t group, bool ignoreCase) {
    const uint8_t* from;
    size_t length;
    if (!BackRefBounds(group, from, length)) return false;
    if (static_cast<size_t>(limit_ - st_.pos) < length) return false;
    Tick(length);
    const uint8_t* inv = config_.tables->invertCase.data();
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = st_.pos[i];
        if (c != from[i] && !(ignoreCase && c == inv[from[i]])) return false;
    }
    st_.pos += length;
    return true;
}

size_t Matcher::CountRepeats(const uint8_t* repeated, size_t min, size_t max, size_t& unit) const {
    const uint8_t* p = st_.pos;
    const uint8_t* op = Operand(repeated);
    const uint8_t* inv = config_.tables->invertCase.data();
    const size_t limit = std::min(max, static_cast<size_t>(limit_ - p));
    size_t n = 0;
    unit = 1;
    switch (repeated[0]) {
        case nkAny:
            return limit;
        case nkLiteral:
            while (n < limit && p[n] == op[0]) ++n;
            return n;
        case nkLiteralCI:
            while (n < limit && (p[n] == op[0] || p[n] == inv[op[0]])) ++n;
            return n;
        case nkDigit:
            while (n < limit && p[n] >= '0' && p[n] <= '9') ++n;
            return n;
        case nkNotDigit:
            while (n < limit && (p[n] < '0' || p[n] > '9')) ++n;
            return n;
        case nkSmallSet:
            while (n < limit && (p[n] == op[0] || p[n] == op[1] || p[n] == op[2])) ++n;
            return n;
        case nkSmallNegSet:
            while (n < limit && p[n] != op[0] && p[n] != op[1] && p[n] != op[2]) ++n;
            return n;
        case nkFullSet:
            while (n < limit && ((op[p[n] >> 3] >> (p[n] & 7)) & 1)) ++n;
            return n;
        case nkBackRef:
        case nkBackRefCI: {
            const uint8_t* from;
            size_t length;
            if (!BackRefBounds(op[0], from, length)) return 0;
            if (length == 0) {
                // Every repetition of the empty text ends where it began: count the
                // fewest that satisfy the minimum instead of up to the maximum.
                unit = 0;
                return std::min(max, std::max<size_t>(min, 1));
            }
            unit = length;
            const bool ignoreCase = repeated[0] == nkBackRefCI;
            for (; n < max && static_cast<size_t>(limit_ - p) >= length; ++n, p += length) {
                for (size_t i = 0; i < length; ++i) {
                    if (p[i] != from[i] && !(ignoreCase && p[i] == inv[from[i]])) return n;
                }
            }
            return n;
        }
        default:
            throw RunError{reeRepeatOfUncountable};
    }
}

// Counts the repetitions at the position and takes the first count to try.
bool Matcher::StartRepeat(const uint8_t* node, const uint8_t* next) {
    Tick(1);
    const uint8_t kind = node[0];
    const uint8_t* repeated = Operand(node);
    size_t min = 0, max = UnboundedRepeat;
    if (kind == nkPlus || kind == nkLazyPlus) min = 1;
    if (kind == nkCounted || kind == nkLazyCounted) {
        min = static_cast<size_t>(std::max(0, ReadInt32(repeated)));
        max = static_cast<size_t>(std::max(0, ReadInt32(repeated + 4)));
        repeated += 8;
    }
    size_t unit;
    const size_t count = CountRepeats(repeated, min, max, unit);
    Tick(count * unit);
    if (count < min) return false;
    const bool greedy = kind == nkStar || kind == nkPlus || kind == nkCounted;
    const uint8_t* least = st_.pos + min * unit;
    const uint8_t* most = st_.pos + count * unit;
    Frame repeat{.kind = greedy ? Frame::RepeatGreedy : Frame::RepeatLazy,
                 .value = next != nullptr && next[0] == nkLiteral ? Operand(next)[0] : -1,
                 .node = next,
                 .pos = greedy ? most : least,
                 .last = greedy ? least : most,
                 .unit = unit};
    const RepeatEnd end = TakeRepeatEnd(repeat);
    if (end.at == nullptr) return false;
    if (end.more) Push(repeat);
    Tick(1);
    st_.pos = end.at;
    return true;
}

void Matcher::EnterLoop() {
    Tick(1);
    const int level = st_.loopLevel;
    if (level >= MaxLoopNesting) throw RunError{reeLoopsTooDeep};
    Push({.kind = Frame::UndoLevel, .value = level});
    Push({.kind = Frame::UndoCount,
          .index = static_cast<int16_t>(level),
          .value = st_.loopCount[level]});
    st_.loopLevel = level + 1;
    st_.loopCount[level] = 0;
}

// A loop node: one more pass through the body, or on to the rest of the program, in the
// order the loop's greed asks for; the other way is left on the stack.
const uint8_t* Matcher::StepLoop(const uint8_t* node, const uint8_t* next) {
    const int level = st_.loopLevel;
    if (level == 0) throw RunError{reeLoopOutsideLoop};
    const uint8_t* op = Operand(node);
    const int32_t min = ReadInt32(op);
    const int32_t max = ReadInt32(op + 4);
    const uint8_t* body = node - ReadInt32(op + 8);
    const int32_t count = st_.loopCount[level - 1];

    if (count < min) return PassThroughBody(level, count, body);
    if (node[0] == nkLoop) {
        if (count >= max) return LeaveLoop(level, next);
        Push({.kind = Frame::LoopRest,
              .index = static_cast<int16_t>(level),
              .node = next,
              .pos = st_.pos});
        return PassThroughBody(level, count, body);
    }
    if (count < max) {
        Push({.kind = Frame::LoopBody,
              .index = static_cast<int16_t>(level),
              .value = count,
              .node = body,
              .pos = st_.pos});
    }
    return LeaveLoop(level, next);
}

const uint8_t* Matcher::PassThroughBody(int level, int32_t count, const uint8_t* body) {
    Tick(1);
    Push({.kind = Frame::UndoCount, .index = static_cast<int16_t>(level - 1), .value = count});
    st_.loopCount[level - 1] = count + 1;
    return body;
}

const uint8_t* Matcher::LeaveLoop(int level, const uint8_t* next) {
    Tick(1);
    Push({.kind = Frame::UndoLevel, .value = level});
    st_.loopLevel = level - 1;
    return next;
}

}  // namespace

regexpr::Automaton* TRegExpr::AutomatonForRun() {
    if (engine_ != TRegExprEngine::Automatic) return nullptr;
    if (!automatonTried_) {
        automatonTried_ = true;
        automaton_ =
            regexpr::Automaton::Build(*program_, tables_, hasPair_, pairFirst_, pairSecond_);
        if (automaton_) automaton_->SetMemoryLimit(automatonMemory_);
    }
    return automaton_.get();
}

bool TRegExpr::SearchFrom(const uint8_t* s) {
    using Status = regexpr::LazyDfa::Status;
    regexpr::Automaton* automaton = AutomatonForRun();
    if (automaton == nullptr) return Backtrack(s, nullptr, nullptr);
    const regexpr::Automaton::Found found = automaton->Find(run_.start, s, run_.end, abortFlag_);
    switch (found.status) {
        case Status::NoMatch:
            ++stats_.AutomatonRuns;
            return false;
        case Status::Match:
            if (program_->groupCount > 0) return Backtrack(s, found.start, found.end);
            ++stats_.AutomatonRuns;
            run_.groupStart[0] = found.start;
            run_.groupEnd[0] = found.end;
            return true;
        case Status::Aborted:
            RaiseError(reeAborted);
        case Status::GaveUp:
        case Status::Idle:
        case Status::Undecided:
            break;
    }
    ++stats_.GaveUp;
    return Backtrack(s, nullptr, nullptr);
}

// The backtracker's search from s, or only the filling of the groups of the match
// [matchStart, matchEnd) the automaton found (and the search if that fails).
bool TRegExpr::Backtrack(const uint8_t* s, const uint8_t* matchStart, const uint8_t* matchEnd) {
    RunConfig config;
    config.tables = &tables_;
    config.lineSeparators = separatorSet_;
    config.hasPair = hasPair_;
    config.pairFirst = pairFirst_;
    config.pairSecond = pairSecond_;
    config.abortFlag = abortFlag_;
    config.memoryBudget = memoryBudget_;
    const auto searched = static_cast<uint64_t>(run_.end - s);
    config.workBudget =
        searched > workBytesLimit_ ? UINT64_MAX : workBase_ + workPerByte_ * searched;

    const Program& p = *program_;
    const uint8_t* end = run_.end;
    Matcher matcher(p, config, run_);
    try {
        if (matchStart != nullptr) {
            if (matcher.FillGroups(matchStart, matchEnd)) {
                ++stats_.AutomatonRuns;
                return true;
            }
            ++stats_.SpanMisses;
        }
        ++stats_.BacktrackRuns;
        if (p.requiredLength > 0 && !HasRequiredLiteral(p, tables_, s, end)) return false;
        if (p.anchored) return matcher.TryAt(s);
        if (p.firstByte != 0) {
            for (const uint8_t* q = s; q < end; ++q) {
                q = static_cast<const uint8_t*>(std::memchr(q, p.firstByte, end - q));
                if (q == nullptr) return false;
                if (matcher.TryAt(q)) return true;
            }
            return false;
        }
        // A start set of a few bytes is scanned for with memchr, a larger one byte by byte.
        uint8_t few[MaxScannedBytes];
        const int fewCount = FewMembers(p.firstSet, few);
        for (const uint8_t* q = s; q < end;) {
            const uint8_t* chunkEnd = q + std::min<size_t>(end - q, ScanPollInterval);
            if (fewCount > 0) {
                for (; q < chunkEnd; ++q) {
                    q = FindAnyOf(q, chunkEnd, few, fewCount);
                    if (q == nullptr) {
                        q = chunkEnd;
                        break;
                    }
                    if (matcher.TryAt(q)) return true;
                }
            } else {
                for (; q < chunkEnd; ++q) {
                    if (p.firstSet.Has(*q) && matcher.TryAt(q)) return true;
                }
            }
            matcher.PollAbort();
        }
        return false;
    } catch (const RunError& e) {
        run_.ClearGroups();
        RaiseError(e.code);
    }
}

}  // namespace kw
