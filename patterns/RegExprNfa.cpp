// Builds the automaton of a compiled program: a walk over the program's nodes, each
// node met once per copy it belongs to (loops are unrolled into copies of their body),
// then the byte classes and the reverse edges.

#include "patterns/RegExprNfa.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace kw::regexpr {

bool Nfa::Holds(AssertKind kind, ByteContext before, ByteContext after) const {
    // CR LF is one break: no line starts or ends between its two bytes.
    const bool insidePair = hasPair && before == bcCr && after == bcLf;
    switch (kind) {
        case akInputStart:
            return before == bcEdge;
        case akInputEnd:
            return after == bcEdge;
        case akLineStart:
            return before == bcEdge || ((before == bcCr || before == bcLf) && !insidePair);
        case akLineEnd:
            return after == bcEdge || ((after == bcCr || after == bcLf) && !insidePair);
    }
    return false;
}

namespace {

constexpr uint8_t Cr = 13;
constexpr uint8_t Lf = 10;

// The program holds something the automaton does not express.
struct Unsupported {};

class NfaBuilder {
  public:
    NfaBuilder(const Program& program, const CharTables& tables, Nfa& nfa)
        : program_(program), tables_(tables), nfa_(nfa) {}

    // Throws Unsupported.
    void Build() {
        copies_.push_back({-1, nullptr, -1, 0});
        nfa_.match = NewState();
        nfa_.states[nfa_.match].kind = NfaState::Match;
        nfa_.entry = StateFor(0, program_.code.data() + 1);
        while (!work_.empty()) {
            const Work w = work_.back();
            work_.pop_back();
            Fill(w);
        }
        RefuseEmptyCycles();
    }

    const std::vector<ByteSet>& ByteSets() const { return byteSets_; }
    bool UsesPair() const { return usesPair_; }

  private:
    // One unrolled copy of a loop body; copy 0 is the program outside every loop.
    struct Copy {
        int parent;
        const uint8_t* loop;  // the loop node that ends this body
        int32_t exit;         // the state arriving at that loop node goes to
        int depth;            // loops around this copy
    };
    struct Work {
        int copy;
        const uint8_t* node;
        int32_t state;
    };

    int32_t NewState() {
        if (nfa_.states.size() >= MaxNfaStates) throw Unsupported{};
        nfa_.states.emplace_back();
        return static_cast<int32_t>(nfa_.states.size() - 1);
    }

    bool InCode(const uint8_t* node) const {
        const uint8_t* base = program_.code.data();
        return node != nullptr && node > base &&
               node + NodeHeaderSize <= base + program_.code.size();
    }

    // The state entered at `node` in copy `copy`, made (and its filling queued) when new.
    int32_t StateFor(int copy, const uint8_t* node) {
        if (!InCode(node)) throw Unsupported{};
        if (node[0] == nkEnd) return nfa_.match;
        if (node[0] == nkLoop || node[0] == nkLazyLoop) {
            for (int c = copy; c >= 0; c = copies_[c].parent) {
                if (copies_[c].loop == node) return copies_[c].exit;
            }
            throw Unsupported{};  // a loop node outside its loop
        }
        const uint64_t key =
            static_cast<uint64_t>(copy) << 32 | static_cast<uint64_t>(node - program_.code.data());
        const auto found = memo_.find(key);
        if (found != memo_.end()) return found->second;
        const int32_t state = NewState();
        memo_.emplace(key, state);
        work_.push_back({copy, node, state});
        return state;
    }

    void SetEpsilon(int32_t state, int32_t next) {
        nfa_.states[state].kind = NfaState::Epsilon;
        nfa_.states[state].next = next;
    }
    void SetConsume(int32_t state, int32_t set, int32_t next) {
        nfa_.states[state].kind = NfaState::Consume;
        nfa_.states[state].set = set;
        nfa_.states[state].next = next;
    }
    // A choice between one more pass (`again`) and leaving, greedy trying `again` first.
    void SetChoice(int32_t state, bool greedy, int32_t again, int32_t leave) {
        SetSplit(state,
                 greedy ? std::vector<int32_t>{again, leave} : std::vector<int32_t>{leave, again});
    }
    void SetSplit(int32_t state, const std::vector<int32_t>& choices) {
        NfaState& s = nfa_.states[state];
        s.kind = NfaState::Split;
        s.first = static_cast<uint32_t>(nfa_.alternatives.size());
        s.count = static_cast<uint32_t>(choices.size());
        nfa_.alternatives.insert(nfa_.alternatives.end(), choices.begin(), choices.end());
    }

    int32_t SetIndex(const ByteSet& set) {
        const auto found = setIndex_.find(set.bits);
        if (found != setIndex_.end()) return found->second;
        const auto index = static_cast<int32_t>(byteSets_.size());
        byteSets_.push_back(set);
        setIndex_.emplace(set.bits, index);
        return index;
    }

    // The bytes a node that consumes exactly one byte takes.
    ByteSet BytesOf(const uint8_t* node) const {
        const uint8_t* op = Operand(node);
        ByteSet set;
        for (int b = 0; b < 256; ++b) {
            const auto c = static_cast<uint8_t>(b);
            bool member;
            switch (node[0]) {
                case nkAny:
                    member = true;
                    break;
                case nkAnyButSep:
                    member = c != Cr && c != Lf;
                    break;
                case nkDigit:
                    member = c >= '0' && c <= '9';
                    break;
                case nkNotDigit:
                    member = c < '0' || c > '9';
                    break;
                case nkLiteral:
                    member = c == op[0];
                    break;
                case nkLiteralCI:
                    member = c == op[0] || c == tables_.invertCase[op[0]];
                    break;
                case nkSmallSet:
                    member = c == op[0] || c == op[1] || c == op[2];
                    break;
                case nkSmallNegSet:
                    member = c != op[0] && c != op[1] && c != op[2];
                    break;
                case nkFullSet:
                    member = (op[c >> 3] >> (c & 7)) & 1;
                    break;
                default:
                    throw Unsupported{};  // back-references, corrupt kinds
            }
            if (member) set.Add(c);
        }
        return set;
    }

    void Fill(const Work& w) {
        const uint8_t* node = w.node;
        const uint8_t kind = node[0];
        const uint8_t* next = NextNode(node);
        switch (kind) {
            case nkNothing:
            case nkComment:
            case nkBack:
                SetEpsilon(w.state, StateFor(w.copy, next));
                return;
            case nkBranch:
                FillBranch(w, next);
                return;
            case nkInputStart:
            case nkInputEnd:
            case nkLineStart:
            case nkLineEnd: {
                if (kind == nkLineStart || kind == nkLineEnd) usesPair_ = true;
                const int32_t to = StateFor(w.copy, next);
                NfaState& s = nfa_.states[w.state];
                s.kind = NfaState::Assert;
                s.assertion = kind == nkInputStart  ? akInputStart
                              : kind == nkInputEnd  ? akInputEnd
                              : kind == nkLineStart ? akLineStart
                                                    : akLineEnd;
                s.next = to;
                return;
            }
            case nkAny:
            case nkAnyButSep:
            case nkDigit:
            case nkNotDigit:
            case nkSmallSet:
            case nkSmallNegSet:
            case nkFullSet: {
                if (kind == nkAnyButSep) usesPair_ = true;
                const int32_t set = SetIndex(BytesOf(node));
                SetConsume(w.state, set, StateFor(w.copy, next));
                return;
            }
            case nkLiteral:
            case nkLiteralCI:
                FillLiteral(w, next);
                return;
            case nkStar:
            case nkPlus:
            case nkCounted:
            case nkLazyStar:
            case nkLazyPlus:
            case nkLazyCounted:
                FillRepeat(w, next);
                return;
            case nkLoopEntry:
                FillLoop(w, next);
                return;
            default:
                if (!IsGroupOpen(kind) && !IsGroupClose(kind)) throw Unsupported{};
                SetEpsilon(w.state, StateFor(w.copy, next));
                return;
        }
    }

    // A chain of branch nodes is one choice among their operands in chain order; a
    // branch whose next node is no branch only leads into its operand.
    void FillBranch(const Work& w, const uint8_t* next) {
        if (next == nullptr || next[0] != nkBranch) {
            SetEpsilon(w.state, StateFor(w.copy, Operand(w.node)));
            return;
        }
        std::vector<int32_t> choices;
        for (const uint8_t* b = w.node; b != nullptr && b[0] == nkBranch; b = NextNode(b)) {
            if (!InCode(b)) throw Unsupported{};
            choices.push_back(StateFor(w.copy, Operand(b)));
        }
        SetSplit(w.state, choices);
    }

    void FillLiteral(const Work& w, const uint8_t* next) {
        const uint8_t* op = Operand(w.node);
        const uint8_t* codeEnd = program_.code.data() + program_.code.size();
        size_t length = 0;
        while (op + length < codeEnd && op[length] != 0) ++length;
        if (op + length >= codeEnd) throw Unsupported{};
        const int32_t exit = StateFor(w.copy, next);
        int32_t at = w.state;
        for (size_t i = 0; i < length; ++i) {
            ByteSet set;
            set.Add(op[i]);
            if (w.node[0] == nkLiteralCI) set.Add(tables_.invertCase[op[i]]);
            const int32_t to = i + 1 == length ? exit : NewState();
            SetConsume(at, SetIndex(set), to);
            at = to;
        }
        if (length == 0) SetEpsilon(w.state, exit);
    }

    // A repeat of one byte: `min` consuming states, then either a cycle or one nested
    // optional state per count up to the maximum, greedy ones trying to take the byte
    // first and lazy ones trying to leave first, as the backtracker tries the counts.
    void FillRepeat(const Work& w, const uint8_t* next) {
        const uint8_t kind = w.node[0];
        const uint8_t* repeated = Operand(w.node);
        int64_t min = 0, max = UnboundedRepeat;
        if (kind == nkPlus || kind == nkLazyPlus) min = 1;
        if (kind == nkCounted || kind == nkLazyCounted) {
            min = std::max(0, ReadInt32(repeated));
            max = std::max(0, ReadInt32(repeated + 4));
            repeated += 8;
        }
        if (!InCode(repeated)) throw Unsupported{};
        const bool greedy = kind == nkStar || kind == nkPlus || kind == nkCounted;
        const bool unbounded = max >= UnboundedBrace;
        const int64_t copies = min + (unbounded ? 1 : std::max<int64_t>(0, max - min));
        if (copies > static_cast<int64_t>(MaxNfaStates)) throw Unsupported{};
        if (unbounded) nfa_.unbounded = true;
        const int32_t set = SetIndex(BytesOf(repeated));
        if (max < min) {
            SetSplit(w.state, std::vector<int32_t>{});  // fewer than the minimum: never
            return;
        }
        const int32_t exit = StateFor(w.copy, next);
        int32_t at = w.state;
        for (int64_t i = 0; i < min; ++i) {
            const int32_t to = NewState();
            SetConsume(at, set, to);
            at = to;
        }
        if (unbounded) {
            const int32_t take = NewState();
            SetConsume(take, set, at);
            SetChoice(at, greedy, take, exit);
            return;
        }
        for (int64_t i = min; i < max; ++i) {
            const int32_t take = NewState();
            const int32_t to = NewState();
            SetConsume(take, set, to);
            SetChoice(at, greedy, take, exit);
            at = to;
        }
        SetEpsilon(at, exit);
    }

    // A complex loop: one copy of the body per pass the counts allow. The state
    // after pass i decides as the loop node does with its counter at i: another pass
    // while below the minimum, then (below the maximum) another pass or leaving, in the
    // order the loop's greed asks for. An unbounded loop ends in a copy that cycles.
    void FillLoop(const Work& w, const uint8_t* loop) {
        if (!InCode(loop) || (loop[0] != nkLoop && loop[0] != nkLazyLoop)) throw Unsupported{};
        const uint8_t* op = Operand(loop);
        const int64_t min = ReadInt32(op);
        const int64_t max = ReadInt32(op + 4);
        const uint8_t* body = loop - ReadInt32(op + 8);
        if (!InCode(body) || body >= loop) throw Unsupported{};
        const int depth = copies_[w.copy].depth + 1;
        if (depth > MaxLoopNesting) throw Unsupported{};
        const bool greedy = loop[0] == nkLoop;
        const bool unbounded = max >= UnboundedBrace;
        const int64_t passes =
            std::max<int64_t>(0, min) + (unbounded ? 1 : std::max<int64_t>(0, max - min));
        if (passes > static_cast<int64_t>(MaxNfaStates)) throw Unsupported{};
        if (unbounded) nfa_.unbounded = true;
        const int32_t exit = StateFor(w.copy, NextNode(loop));
        int32_t at = w.state;
        int64_t pass = 0;
        for (; pass < min; ++pass) {
            const int32_t after = NewState();
            SetEpsilon(at, BodyCopy(w.copy, loop, body, depth, after));
            at = after;
        }
        if (unbounded) {
            const int32_t again = BodyCopy(w.copy, loop, body, depth, at);
            SetChoice(at, greedy, again, exit);
            return;
        }
        for (; pass < max; ++pass) {
            const int32_t after = NewState();
            const int32_t again = BodyCopy(w.copy, loop, body, depth, after);
            SetChoice(at, greedy, again, exit);
            at = after;
        }
        SetEpsilon(at, exit);
    }

    // A new copy of a loop body whose arrival at the loop node goes to `exit`; returns
    // the copy's first state.
    int32_t BodyCopy(int parent, const uint8_t* loop, const uint8_t* body, int depth,
                     int32_t exit) {
        copies_.push_back({parent, loop, exit, depth});
        return StateFor(static_cast<int>(copies_.size() - 1), body);
    }

    // A cycle of epsilon edges would be a loop whose body matches the empty text; the
    // compiler refuses those, and the backtracker's rules for them are not the
    // automaton's, so such a program is never taken.
    void RefuseEmptyCycles() const {
        const auto& states = nfa_.states;
        std::vector<uint8_t> mark(states.size(), 0);  // 0 new, 1 on the path, 2 done
        std::vector<std::pair<int32_t, uint32_t>> path;
        for (size_t root = 0; root < states.size(); ++root) {
            if (mark[root] != 0) continue;
            path.push_back({static_cast<int32_t>(root), 0});
            mark[root] = 1;
            while (!path.empty()) {
                auto& [state, edge] = path.back();
                const int32_t to = EpsilonEdge(states[state], edge++);
                if (to == -2) {
                    mark[state] = 2;
                    path.pop_back();
                } else if (to >= 0) {
                    if (mark[to] == 1) throw Unsupported{};
                    if (mark[to] == 0) {
                        mark[to] = 1;
                        path.push_back({to, 0});
                    }
                }
            }
        }
    }

    // The target of a state's epsilon edge number `edge`: -1 none there, -2 no more.
    int32_t EpsilonEdge(const NfaState& s, uint32_t edge) const {
        switch (s.kind) {
            case NfaState::Split:
                return edge < s.count ? nfa_.alternatives[s.first + edge] : -2;
            case NfaState::Epsilon:
            case NfaState::Assert:
                return edge == 0 ? s.next : -2;
            default:
                return -2;
        }
    }

    const Program& program_;
    const CharTables& tables_;
    Nfa& nfa_;
    std::vector<Copy> copies_;
    std::unordered_map<uint64_t, int32_t> memo_;
    std::vector<Work> work_;
    std::vector<ByteSet> byteSets_;
    std::map<std::array<uint8_t, 32>, int32_t> setIndex_;
    bool usesPair_ = false;
};

// Splits the byte values into classes no set, start rule or assertion tells apart, and
// rewrites the sets over classes.
void MakeClasses(Nfa& nfa, const std::vector<ByteSet>& byteSets, const ByteSet& starts) {
    std::vector<ByteSet> splitters = byteSets;
    splitters.push_back(starts);
    ByteSet cr, lf;
    cr.Add(Cr);
    lf.Add(Lf);
    splitters.push_back(cr);
    splitters.push_back(lf);
    nfa.classOf.fill(0);
    int count = 1;
    for (const ByteSet& set : splitters) {
        std::array<int, 512> renumber;
        renumber.fill(-1);
        int next = 0;
        for (int b = 0; b < 256; ++b) {
            const int key = nfa.classOf[b] * 2 + (set.Has(static_cast<uint8_t>(b)) ? 1 : 0);
            if (renumber[key] < 0) renumber[key] = next++;
            nfa.classOf[b] = static_cast<uint8_t>(renumber[key]);
        }
        count = next;
    }
    nfa.classCount = count;
    std::array<int, 256> sample{};
    for (int b = 255; b >= 0; --b) sample[nfa.classOf[b]] = b;
    for (int c = 0; c < count; ++c) {
        const auto b = static_cast<uint8_t>(sample[c]);
        nfa.contextOfClass[c] = b == Cr ? bcCr : b == Lf ? bcLf : bcOther;
        if (starts.Has(b)) {
            nfa.startClasses.Add(static_cast<uint8_t>(c));
            nfa.canStart = true;
        }
    }
    for (const ByteSet& set : byteSets) {
        ByteSet classes;
        for (int c = 0; c < count; ++c) {
            if (set.Has(static_cast<uint8_t>(sample[c]))) classes.Add(static_cast<uint8_t>(c));
        }
        nfa.classSets.push_back(classes);
    }
}

// Compressed lists of the states leading to each state, by epsilon and by consuming.
void MakeReverseEdges(Nfa& nfa) {
    const size_t n = nfa.states.size();
    std::vector<std::vector<int32_t>> epsilon(n), consume(n);
    for (size_t i = 0; i < n; ++i) {
        const NfaState& s = nfa.states[i];
        const auto from = static_cast<int32_t>(i);
        switch (s.kind) {
            case NfaState::Split:
                for (uint32_t k = 0; k < s.count; ++k) {
                    epsilon[nfa.alternatives[s.first + k]].push_back(from);
                }
                break;
            case NfaState::Epsilon:
            case NfaState::Assert:
                epsilon[s.next].push_back(from);
                break;
            case NfaState::Consume:
                consume[s.next].push_back(from);
                break;
            case NfaState::Match:
                break;
        }
    }
    const auto flatten = [n](const std::vector<std::vector<int32_t>>& lists,
                             std::vector<uint32_t>& starts, std::vector<int32_t>& flat) {
        starts.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            // A state reached twice from one state (a split whose choices meet) is listed once.
            std::vector<int32_t> list = lists[i];
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            flat.insert(flat.end(), list.begin(), list.end());
            starts[i + 1] = static_cast<uint32_t>(flat.size());
        }
    };
    flatten(epsilon, nfa.epsilonFromStart, nfa.epsilonFrom);
    flatten(consume, nfa.consumeFromStart, nfa.consumeFrom);
}

}  // namespace

std::unique_ptr<const Nfa> BuildNfa(const Program& program, const CharTables& tables, bool hasPair,
                                    uint8_t pairFirst, uint8_t pairSecond) {
    if (program.code.size() < 1 + NodeHeaderSize || program.code[0] != ProgramMarker) {
        return nullptr;
    }
    auto nfa = std::make_unique<Nfa>();
    NfaBuilder builder(program, tables, *nfa);
    try {
        builder.Build();
    } catch (const Unsupported&) {
        return nullptr;
    }
    // Only the default pair is modelled; the pair matters to line assertions and '.'.
    if (builder.UsesPair() && hasPair && (pairFirst != Cr || pairSecond != Lf)) return nullptr;
    nfa->hasPair = hasPair;
    nfa->anchored = program.anchored;
    ByteSet starts;
    if (program.firstByte != 0) {
        starts.Add(program.firstByte);
    } else {
        starts = program.firstSet;
    }
    MakeClasses(*nfa, builder.ByteSets(), starts);
    for (const NfaState& s : nfa->states) {
        if (s.kind != NfaState::Assert) continue;
        const bool before = s.assertion == akInputStart || s.assertion == akLineStart ||
                            (s.assertion == akLineEnd && hasPair);
        const bool after = s.assertion == akInputEnd || s.assertion == akLineEnd ||
                           (s.assertion == akLineStart && hasPair);
        nfa->needsBefore = nfa->needsBefore || before;
        nfa->needsAfter = nfa->needsAfter || after;
    }
    MakeReverseEdges(*nfa);
    return nfa;
}

}  // namespace kw::regexpr
