// Runs one expression over one subject through both matchers of TRegExpr (the automaton
// with the backtracker filling groups, and the backtracker alone) and records every
// successive match with all its groups, so the two records can be compared exactly.
// Also a random generator of expression texts over most of the syntax, and of subjects
// rich in the bytes those expressions test.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "patterns/RegExpr.h"

namespace kw::test {

// One run's outcome: "none", an error code, or the positions of groups 0..14.
struct RunRecord {
    bool found = false;
    int error = 0;
    std::vector<std::pair<int64_t, int64_t>> groups;
    bool operator==(const RunRecord&) const = default;
};

struct Scenario {
    std::string expression;
    unsigned modifiers = 0;  // rmI etc.
    std::string subject;
    int64_t from = 1;   // the first run is ExecFrom(from, length)
    size_t length = 0;  // 0: the whole subject
    bool pairCleared = false;
    size_t cacheBytes = 0;  // 0: the default automaton cache
};

inline void ApplyScenario(TRegExpr& re, const Scenario& s, TRegExprEngine engine) {
    const unsigned bits[] = {rmI, rmR, rmS, rmG, rmM, rmX};
    for (int index = 1; index <= 6; ++index) {
        re.SetModifierByIndex(index, (s.modifiers & bits[index - 1]) != 0);
    }
    re.SetEngine(engine);
    if (s.pairCleared) re.SetPairedSeparator("");
    if (s.cacheBytes != 0) re.SetAutomatonMemory(s.cacheBytes);
    re.SetExpressionText(s.expression);
}

// The first run and up to `maxRuns - 1` ExecAgain after it. Empty when the expression
// does not compile.
inline std::vector<RunRecord> RecordRuns(TRegExpr& re, const Scenario& s, int maxRuns = 40) {
    std::vector<RunRecord> runs;
    try {
        re.CompileExpression();
    } catch (const ERegExpr&) {
        return runs;
    }
    const bool whole = s.from == 1 && s.length == 0;
    for (int i = 0; i < maxRuns; ++i) {
        RunRecord r;
        try {
            if (i > 0) {
                r.found = re.ExecAgain();
            } else if (whole) {
                r.found = re.ExecText(s.subject);
            } else {
                // The text is stored even when its own run fails.
                try {
                    re.ExecText(s.subject);
                } catch (const ERegExpr&) {
                }
                r.found = re.ExecFrom(s.from, s.length);
            }
        } catch (const ERegExpr& e) {
            r.error = e.ErrorCode;
        }
        if (r.found) {
            for (int g = 0; g <= 14; ++g) r.groups.emplace_back(re.GroupPos(g), re.GroupLen(g));
        }
        runs.push_back(r);
        if (!r.found) break;
    }
    return runs;
}

inline std::string Printable(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 32 || c > 126) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

inline std::string Describe(const RunRecord& r) {
    if (r.error != 0) return "error " + std::to_string(r.error);
    if (!r.found) return "none";
    std::string out;
    for (size_t g = 0; g < r.groups.size(); ++g) {
        if (r.groups[g].first < 0) continue;
        out += " g" + std::to_string(g) + "=" + std::to_string(r.groups[g].first) + "," +
               std::to_string(r.groups[g].second);
    }
    return out;
}

// Random expressions: alternations, groups, literal runs, sets with ranges and classes,
// escapes, greedy and lazy quantifiers with counts, nested counted groups, anchors, inline
// modifiers, back-references, line breaks and bytes above 127.
class ExpressionGenerator {
  public:
    explicit ExpressionGenerator(uint32_t seed) : rng_(seed) {}

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool OneIn(int n) { return Pick(1, n) == 1; }

    std::string Expression() {
        groups_ = 0;
        return Alternation(0);
    }

    unsigned Modifiers() {
        unsigned m = 0;
        if (OneIn(3)) m |= rmI;
        if (!OneIn(3)) m |= rmS;
        if (!OneIn(6)) m |= rmG;
        if (OneIn(2)) m |= rmM;
        if (OneIn(20)) m |= rmX;
        return m;
    }

    // Short subjects mostly; now and then a long one built from repeated fragments.
    std::string Subject() {
        if (OneIn(8)) {
            std::string fragment = Bytes(Pick(1, 6));
            std::string s;
            const int length = Pick(50, 3000);
            while (static_cast<int>(s.size()) < length) {
                s += OneIn(10) ? Bytes(Pick(1, 4)) : fragment;
            }
            return s;
        }
        return Bytes(Pick(0, 24));
    }

  private:
    std::string Bytes(int n) {
        static const char pool[] = "aaabbbcAB\r\n\n _0129-\xC3\xA9(";
        std::string s;
        for (int i = 0; i < n; ++i) s += pool[Pick(0, static_cast<int>(sizeof(pool)) - 2)];
        return s;
    }

    std::string Alternation(int depth) {
        std::string s = Sequence(depth);
        while (depth < 3 && OneIn(4)) s += "|" + Sequence(depth);
        return s;
    }

    std::string Sequence(int depth) {
        std::string s;
        const int count = Pick(depth == 0 ? 1 : 0, 4);
        for (int i = 0; i < count; ++i) s += Piece(depth);
        return s;
    }

    std::string Piece(int depth) {
        std::string atom = Atom(depth);
        if (!OneIn(3)) return atom;
        static const char* const quantifiers[] = {"*",     "+",    "?",     "{2}",   "{0,2}",
                                                  "{1,3}", "{2,}", "{0,1}", "{3,5}", "{1,}"};
        std::string q = quantifiers[Pick(0, 9)];
        if (OneIn(12))
            q = "{" + std::to_string(Pick(0, 9)) + "," + std::to_string(Pick(9, 20)) + "}";
        if (OneIn(3)) q += "?";
        return atom + q;
    }

    std::string Atom(int depth) {
        const int choice = Pick(0, 39);
        if (choice < 12) return Literal();
        if (choice < 15) return LiteralRun();
        if (choice < 18) return ".";
        if (choice < 22) return Set();
        if (choice < 25) {
            static const char* const escapes[] = {"\\d", "\\D", "\\w", "\\W", "\\s", "\\S"};
            return escapes[Pick(0, 5)];
        }
        if (choice < 32 && depth < 4 && groups_ < 12) {
            ++groups_;
            return "(" + Alternation(depth + 1) + ")";
        }
        if (choice < 34) {
            static const char* const anchors[] = {"^", "$", "\\A", "\\Z", "^", "$"};
            return anchors[Pick(0, 5)];
        }
        if (choice < 36) {
            static const char* const modifiers[] = {"(?i)", "(?-i)", "(?s)",  "(?-s)",
                                                    "(?m)", "(?-m)", "(?-g)", "(?g)"};
            return modifiers[Pick(0, 7)];
        }
        if (choice < 37 && groups_ > 0) return "\\" + std::to_string(Pick(1, groups_));
        return Literal();
    }

    std::string Literal() {
        static const char* const literals[] = {"a",   "a", "b", "b", "c",     "A",     "B", "\\n",
                                               "\\r", " ", "_", "0", "\\xC3", "\\xA9", "-", "\\("};
        return literals[Pick(0, 15)];
    }

    std::string LiteralRun() {
        std::string s;
        const int n = Pick(2, 5);
        for (int i = 0; i < n; ++i) s += "abcAB_"[Pick(0, 5)];
        return s;
    }

    std::string Set() {
        std::string s = OneIn(3) ? "[^" : "[";
        static const char* const members[] = {"a",     "b",   "c",   "A",   "a-c", "\\n",
                                              "\\r",   "\\d", "\\w", "\\s", "_",   "0-9",
                                              "\\xC3", " ",   "(",   "B"};
        const int n = Pick(1, 4);
        for (int i = 0; i < n; ++i) s += members[Pick(0, 15)];
        return s + "]";
    }

    std::mt19937 rng_;
    int groups_ = 0;
};

}  // namespace kw::test
