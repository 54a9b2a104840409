// A second, deliberately simple regular-expression matcher for cross-checking the
// engine: it works on a syntax tree instead of a program (continuation-passing
// backtracking, no start-up shortcuts, no counting loops), and renders the tree as
// expression text for the engine. Only the subset the random generator produces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kw::test {

// A random tree from RefGenerator is used twice: RenderRef writes it as expression text for the
// engine, and RefMatcher matches the tree itself, so that the two results can be compared. Group
// numbers follow the order of opening parentheses, which keeps the tree's groups in step with
// those the engine counts in the text. The matcher reports zero-based offsets with an exclusive
// end, and -1 for a group that took no part. The tree owns its nodes, and it and the subject must
// outlive the matcher, which keeps only references to them.
struct RefNode {
    enum Kind { Literal, Any, Set, Group, Concat, Alt, Repeat, BackRef, LineStart, LineEnd };
    Kind kind;
    char byte = 0;         // Literal
    std::string members;   // Set
    bool negated = false;  // Set
    int group = 0;         // Group, BackRef
    int min = 0, max = 0;  // Repeat; max -1 = unbounded
    char quantifier = 0;   // Repeat: '*', '+', '?' or '{'
    bool lazy = false;     // Repeat: written with a trailing '?'
    // Concat and Alt take any number, in written order; Group and Repeat read only the first,
    // which must exist.
    std::vector<std::unique_ptr<RefNode>> children;
};

// One set holds for the whole match, as the trees have no node for inline modifiers.
struct RefOptions {
    bool ignoreCase = false;  // i
    bool dotAll = true;       // s
    bool greedy = true;       // g
    bool multiLine = false;   // m
};

// Group numbers index the state vectors unchecked, so they must stay below this. The generator
// uses 1 to 9, and the matcher leaves slot 0 alone because MatchAt returns the match end
// separately.
constexpr int RefGroups = 15;

struct RefState {
    std::vector<long> start = std::vector<long>(RefGroups, -1);
    std::vector<long> end = std::vector<long>(RefGroups, -1);
};

// Each step receives the rest of the expression as a continuation and returns its answer: true
// ends the whole search, false makes the step try its next choice. The first success is therefore
// the match that the order of choices prefers. Calls nest deeper with every node and repetition
// passed, so subjects should be short.
class RefMatcher {
  public:
    RefMatcher(const RefNode& root, const std::string& text, const RefOptions& options)
        : root_(root), text_(text), o_(options) {}

    // The match at p, if any: its end, and the groups in state.
    bool MatchAt(size_t p, size_t& matchEnd, RefState& state) {
        // Starts clean, so one matcher can be tried at one position after another; moving p along
        // is the caller's work. After a failure every group is back at -1 and matchEnd is
        // untouched.
        st_ = RefState{};
        const bool found = Match(root_, p, [&](size_t e) {
            matchEnd = e;
            return true;
        });
        state = st_;
        return found;
    }

  private:
    using Cont = std::function<bool(size_t)>;

    static char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
    bool Same(char a, char b) const { return a == b || (o_.ignoreCase && Fold(a) == Fold(b)); }
    static bool IsSeparator(char c) { return c == '\n' || c == '\r'; }

    bool InSet(const RefNode& n, char c) const {
        bool member = false;
        // Case folding comes before negation: with ignoreCase, [^a] finds 'A' to be a member and
        // so rejects it.
        for (char m : n.members) member = member || Same(m, c);
        return member != n.negated;
    }

    bool Match(const RefNode& n, size_t p, const Cont& k) {
        const size_t len = text_.size();
        switch (n.kind) {
            case RefNode::Literal:
                return p < len && Same(n.byte, text_[p]) && k(p + 1);
            case RefNode::Any:
                return p < len && (o_.dotAll || !IsSeparator(text_[p])) && k(p + 1);
            case RefNode::Set:
                return p < len && InSet(n, text_[p]) && k(p + 1);
            case RefNode::LineStart:
                // Testing p == 0 first keeps text_[p - 1] inside the text. Each separator byte
                // counts alone, so with multiLine the place between CR and LF is both a line start
                // and a line end.
                return (p == 0 || (o_.multiLine && IsSeparator(text_[p - 1]))) && k(p);
            case RefNode::LineEnd:
                return (p == len || (o_.multiLine && IsSeparator(text_[p]))) && k(p);
            case RefNode::BackRef:
                return MatchBackRef(n.group, p, k);
            case RefNode::Group:
                return MatchGroup(n, p, k);
            case RefNode::Concat:
                return MatchConcat(n, 0, p, k);
            case RefNode::Alt:
                // The rest of the expression runs inside each attempt, so a later failure comes
                // back here. For (a|ab)c on "abc", 'a' leads to 'b' where 'c' is needed, then "ab"
                // is tried and the match ends at 3.
                for (const auto& c : n.children) {
                    if (Match(*c, p, k)) return true;
                }
                return false;
            case RefNode::Repeat:
                return MatchRepeat(n, 0, p, k);
        }
        return false;
    }

    bool MatchBackRef(int g, size_t p, const Cont& k) {
        const long s = st_.start[g], e = st_.end[g];
        // A group that has not matched makes the reference fail, not match empty. The order test
        // covers a reference inside its own group, where the start can be new while the end is
        // from an earlier pass.
        if (s < 0 || e < 0 || e < s) return false;
        const size_t length = static_cast<size_t>(e - s);
        // p never passes the end of the text, so the subtraction cannot wrap.
        if (text_.size() - p < length) return false;
        for (size_t i = 0; i < length; ++i) {
            if (!Same(text_[s + i], text_[p + i])) return false;
        }
        return k(p + length);
    }

    // A group's start is set on entry and its end on exit, each put back on failure.
    bool MatchGroup(const RefNode& n, size_t p, const Cont& k) {
        const long oldStart = st_.start[n.group];
        st_.start[n.group] = static_cast<long>(p);
        const bool found = Match(*n.children[0], p, [&](size_t e) {
            const long oldEnd = st_.end[n.group];
            // The end must be stored before the continuation runs, since a later back-reference
            // reads it. For (a*)ab on "aab" the end is first 2, put back when the rest fails, then
            // 1, which matches.
            st_.end[n.group] = static_cast<long>(e);
            if (k(e)) return true;
            st_.end[n.group] = oldEnd;
            return false;
        });
        // The old value may come from an earlier pass of an enclosing repeat, so it is restored
        // and not reset to -1.
        if (!found) st_.start[n.group] = oldStart;
        return found;
    }

    bool MatchConcat(const RefNode& n, size_t i, size_t p, const Cont& k) {
        // Past the last child the position goes to the continuation, so an empty sequence matches
        // the empty text.
        if (i == n.children.size()) return k(p);
        return Match(*n.children[i], p, [&](size_t e) { return MatchConcat(n, i + 1, e, k); });
    }

    bool MatchRepeat(const RefNode& n, int count, size_t p, const Cont& k) {
        const RefNode& child = *n.children[0];
        // Only a back-reference can repeat without consuming; once the minimum is met,
        // one more empty repetition changes nothing, so it is not tried.
        const bool mayBeEmpty = child.kind == RefNode::BackRef && count >= n.min;
        auto more = [&]() {
            if (n.max >= 0 && count >= n.max) return false;
            return Match(child, p, [&](size_t e) {
                if (mayBeEmpty && e == p) return false;
                return MatchRepeat(n, count + 1, e, k);
            });
        };
        // Below the minimum there is no choice, so stopping is not tried.
        if (count < n.min) return more();
        // Both orders explore the same counts; only the preference differs. On "aa", a{1,2} tries
        // two first and ends at 2, while a{1,2}? stops after one and ends at 1. With the greedy
        // option off, every repeat is lazy and a trailing '?' does not turn it back.
        if (n.lazy || !o_.greedy) return k(p) || more();
        return more() || k(p);
    }

    const RefNode& root_;
    const std::string& text_;
    RefOptions o_;
    RefState st_;
};

// Random small expressions over the bytes a, b, c, A and line feed.
class RefGenerator {
  public:
    explicit RefGenerator(uint32_t seed) : rng_(seed) {}

    std::unique_ptr<RefNode> Expression() {
        groups_ = 0;
        closed_.clear();
        return Alternation(0);
    }

    std::string Subject() {
        static const char bytes[] = {'a', 'b', 'c', 'A', '\n'};
        std::string s;
        const int length = Pick(0, 9);
        // Four times in five the byte is a, b or c, which keeps the subject close to what the
        // expressions look for; 'A' and line feed get 4% each.
        for (int i = 0; i < length; ++i) s += bytes[Pick(0, 4) == 4 ? Pick(0, 4) : Pick(0, 2)];
        return s;
    }

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  private:
    static std::unique_ptr<RefNode> Make(RefNode::Kind kind) {
        auto n = std::make_unique<RefNode>();
        n->kind = kind;
        return n;
    }

    std::unique_ptr<RefNode> Alternation(int depth) {
        auto alt = Make(RefNode::Alt);
        // From depth 2 on there is a single branch, which RenderRef writes without a '|'.
        const int count = depth < 2 && Pick(0, 3) == 0 ? Pick(2, 3) : 1;
        for (int i = 0; i < count; ++i) alt->children.push_back(Sequence(depth));
        return alt;
    }

    std::unique_ptr<RefNode> Sequence(int depth) {
        auto seq = Make(RefNode::Concat);
        // The top level has at least one piece in each branch; deeper sequences may be empty,
        // giving texts such as "()" or "(a|)".
        const int count = Pick(depth == 0 ? 1 : 0, 3);
        for (int i = 0; i < count; ++i) seq->children.push_back(Piece(depth));
        return seq;
    }

    std::unique_ptr<RefNode> Piece(int depth) {
        auto atom = Atom(depth);
        if (Pick(0, 2) != 0) return atom;
        const bool width = HasWidth(*atom);
        const bool backRef = atom->kind == RefNode::BackRef;
        if (!width && !backRef && atom->kind != RefNode::Group) return atom;
        auto rep = Make(RefNode::Repeat);
        // A group that can match nothing gets only '?'. MatchRepeat stops empty repetitions only
        // for back-references, so something like (a?)* would recurse without end.
        switch (width || backRef ? Pick(0, 3) : 2) {
            case 0:
                rep->quantifier = '*', rep->min = 0, rep->max = -1;
                break;
            case 1:
                rep->quantifier = '+', rep->min = 1, rep->max = -1;
                break;
            case 2:
                rep->quantifier = '?', rep->min = 0, rep->max = 1;
                break;
            default:
                rep->quantifier = '{';
                rep->min = Pick(0, 2);
                // An upper bound is at most 4, and may equal the minimum, even as {0}.
                rep->max = Pick(0, 3) == 0 ? -1 : rep->min + Pick(0, 2);
                break;
        }
        rep->lazy = Pick(0, 2) == 0;
        rep->children.push_back(std::move(atom));
        return rep;
    }

    std::unique_ptr<RefNode> Atom(int depth) {
        static const char literals[] = {'a', 'b', 'c', 'A', '\n'};
        const int choice = Pick(0, 19);
        if (choice < 9) {
            auto n = Make(RefNode::Literal);
            n->byte = literals[Pick(0, 9) == 0 ? 4 : Pick(0, 3)];
            return n;
        }
        if (choice < 11) return Make(RefNode::Any);
        if (choice < 14) {
            auto n = Make(RefNode::Set);
            n->negated = Pick(0, 2) == 0;
            for (char c : std::string("abcA\n")) {
                if (Pick(0, 1) == 0) n->members += c;
            }
            // A set without members would be written "[]" or "[^]", which does not stand for an
            // empty set in the text.
            if (n->members.empty()) n->members = "b";
            return n;
        }
        // Nine groups at most keep a back-reference to one digit. When a limit is reached, the
        // choice falls through to an anchor.
        if (choice < 18 && depth < 3 && groups_ < 9) {
            auto n = Make(RefNode::Group);
            // The number is taken before the contents are built, so an outer group gets a lower
            // one than the groups inside it.
            n->group = ++groups_;
            n->children.push_back(Alternation(depth + 1));
            // Added only after the contents, so no reference points into a group still open:
            // within (a(b)c), after the inner group, only \2 can be chosen.
            closed_.push_back(n->group);
            return n;
        }
        if (choice == 18 && !closed_.empty()) {
            auto n = Make(RefNode::BackRef);
            n->group = closed_[Pick(0, static_cast<int>(closed_.size()) - 1)];
            return n;
        }
        return Make(Pick(0, 1) == 0 ? RefNode::LineStart : RefNode::LineEnd);
    }

    // Whether the engine counts the node as one that cannot match the empty text.
    static bool HasWidth(const RefNode& n) {
        switch (n.kind) {
            case RefNode::Literal:
            case RefNode::Any:
            case RefNode::Set:
                return true;
            case RefNode::Group:
                return HasWidth(*n.children[0]);
            case RefNode::Alt:
                // One branch that can be empty is enough to make the alternation empty, whereas a
                // sequence needs just one part with width.
                for (const auto& c : n.children) {
                    if (!HasWidth(*c)) return false;
                }
                return true;
            case RefNode::Concat:
                for (const auto& c : n.children) {
                    if (HasWidth(*c)) return true;
                }
                return false;
            case RefNode::Repeat:
                // A repeat allowed to run zero times can match nothing whatever its child, so
                // a{0,2} has no width and a{1,2} has.
                return n.min > 0 && n.quantifier != '?' && HasWidth(*n.children[0]);
            default:
                return false;  // back-references may capture nothing
        }
    }

    std::mt19937 rng_;
    int groups_ = 0;
    std::vector<int> closed_;  // groups whose ')' is already written
};

// The expression text of a tree, as the engine reads it.
inline std::string RenderRef(const RefNode& n) {
    switch (n.kind) {
        case RefNode::Literal:
            return n.byte == '\n' ? "\\n" : std::string(1, n.byte);
        case RefNode::Any:
            return ".";
        case RefNode::Set: {
            std::string s = n.negated ? "[^" : "[";
            // Only line feed is escaped; a member such as ']' or '-' would change the meaning of
            // the set, so trees must keep to plain bytes like the generator's.
            for (char c : n.members) s += c == '\n' ? std::string("\\n") : std::string(1, c);
            return s + "]";
        }
        case RefNode::LineStart:
            return "^";
        case RefNode::LineEnd:
            return "$";
        case RefNode::BackRef:
            return "\\" + std::to_string(n.group);
        case RefNode::Group:
            return "(" + RenderRef(*n.children[0]) + ")";
        case RefNode::Concat: {
            std::string s;
            for (const auto& c : n.children) s += RenderRef(*c);
            return s;
        }
        case RefNode::Alt: {
            std::string s;
            for (size_t i = 0; i < n.children.size(); ++i) {
                s += (i ? "|" : "") + RenderRef(*n.children[i]);
            }
            return s;
        }
        case RefNode::Repeat: {
            // Sequences and alternations are written without parentheses, so the child of a repeat
            // must be a single atom or a Group, or the quantifier would bind to its last piece
            // alone.
            std::string s = RenderRef(*n.children[0]);
            if (n.quantifier == '{') {
                s += "{" + std::to_string(n.min);
                // Equal bounds give {2}, no upper bound gives {2,}, and others give {2,4}.
                if (n.max != n.min) s += "," + (n.max < 0 ? "" : std::to_string(n.max));
                s += "}";
            } else {
                s += n.quantifier;
            }
            return n.lazy ? s + "?" : s;
        }
    }
    return {};
}

}  // namespace kw::test
