// The scans that let the automaton skip ahead: the required literal (exact and ignoring
// case) and the start scanner (bytes, prefixes) against a position-by-position walk, on
// texts of every length around the vector widths and from every start, so that the
// vector loops' ends and tails are all met; and the prefixes the automaton of a program
// gives for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "patterns/RegExpr.h"
#include "patterns/RegExprLiteral.h"
#include "patterns/RegExprNfa.h"
#include "patterns/RegExprPrefix.h"

namespace kw {
namespace {

using namespace regexpr;

CharTables Tables() {
    CharTables t;
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<uint8_t>(b);
        t.invertCase[b] = c >= 'a' && c <= 'z'   ? static_cast<uint8_t>(c - 32)
                          : c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32)
                                                 : c;
    }
    return t;
}

// Texts over a few bytes that make many near misses, in a buffer of exactly their size.
std::vector<std::string> Texts() {
    std::mt19937 rng(11);
    const std::string pool = "staSTxeinlcz_\xC3\xA9";
    std::vector<std::string> texts;
    for (size_t length = 0; length <= 80; ++length) {
        for (int k = 0; k < 4; ++k) {
            std::string t;
            for (size_t i = 0; i < length; ++i) t += pool[rng() % pool.size()];
            texts.push_back(t);
        }
    }
    return texts;
}

// Every (text, from) pair: the scan's answer as an offset, -1 for none.
template <typename Scan, typename Walk>
void CompareWithWalk(const Scan& scan, const Walk& walk) {
    for (const std::string& text : Texts()) {
        std::vector<uint8_t> exact(text.begin(), text.end());
        const uint8_t* begin = exact.data();
        const uint8_t* to = begin + exact.size();
        for (size_t from = 0; from <= exact.size(); ++from) {
            const uint8_t* found = scan(begin + from, to);
            const long got = found ? static_cast<long>(found - begin) : -1;
            ASSERT_EQ(got, walk(text, from)) << "text \"" << text << "\" from " << from;
        }
    }
}

TEST(RegExprScan, RequiredLiteralFindsTheFirstPlaceOfTheLiteral) {
    const CharTables tables = Tables();
    const struct {
        const char* literal;
        bool ignoreCase;
    } cases[] = {{"s", false}, {"sta", false}, {"ta", true}, {"St", true},
                 {"x", true},  {"einl", true}, {"_", false}, {"\xC3\xA9", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        const LiteralFinder finder(c.literal, c.ignoreCase, tables);
        const std::string literal = c.literal;
        const auto equal = [&](char a, char b) {
            return a == b || (c.ignoreCase && tables.invertCase[static_cast<uint8_t>(a)] ==
                                                  static_cast<uint8_t>(b));
        };
        CompareWithWalk([&](const uint8_t* f, const uint8_t* t) { return finder.Find(f, t); },
                        [&](const std::string& text, size_t from) -> long {
                            for (size_t p = from; p + literal.size() <= text.size(); ++p) {
                                size_t i = 0;
                                while (i < literal.size() && equal(literal[i], text[p + i])) ++i;
                                if (i == literal.size()) return static_cast<long>(p);
                            }
                            return -1;
                        });
    }
}

TEST(RegExprScan, PrefixScannerFindsTheFirstPlaceOfAnyPrefix) {
    const std::vector<std::vector<std::string>> sets = {
        {"sta", "inl", "ext"},
        {"sta", "stx", "ST", "einl", "x", "\xC3\xA9"},
        {"s"},
        {"ta", "at", "zz", "_c"},
        {"statistic", "stat", "in"},
    };
    for (const auto& prefixes : sets) {
        SCOPED_TRACE(prefixes[0] + " and " + std::to_string(prefixes.size() - 1) + " more");
        const StartScanner scanner = StartScanner::ForPrefixes(prefixes);
        ASSERT_FALSE(scanner.Empty());
        CompareWithWalk([&](const uint8_t* f, const uint8_t* t) { return scanner.Find(f, t); },
                        [&](const std::string& text, size_t from) -> long {
                            for (size_t p = from; p < text.size(); ++p) {
                                for (const std::string& prefix : prefixes) {
                                    if (text.compare(p, prefix.size(), prefix) == 0)
                                        return static_cast<long>(p);
                                }
                            }
                            return -1;
                        });
    }
    const StartScanner bytes = StartScanner::ForBytes({'x', 'S', '_'});
    CompareWithWalk([&](const uint8_t* f, const uint8_t* t) { return bytes.Find(f, t); },
                    [](const std::string& text, size_t from) -> long {
                        const size_t p = text.find_first_of("xS_", from);
                        return p == std::string::npos ? -1 : static_cast<long>(p);
                    });
}

// The prefixes a program's automaton gives: each path is followed until a match may end
// (a whole word of an alternation) or for eight bytes, letters that ignore case give both
// cases, and a match that may be empty, or a first byte of too many kinds, gives none.
TEST(RegExprScan, PrefixesOfTheMatches) {
    const struct {
        const char* expression;
        bool ignoreCase;
        std::vector<std::string> expected;  // sorted; empty for none
    } cases[] = {
        {"enum|const|struct", false, {"const", "enum", "struct"}},
        {"ab(c|d)e", false, {"abce", "abde"}},
        {"x\\d", false, {"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9"}},
        {"Ab", true, {"AB", "Ab", "aB", "ab"}},
        {"a*b",
         false,
         {"aaaaaaaa", "aaaaaaab", "aaaaaab", "aaaaab", "aaaab", "aaab", "aab", "ab", "b"}},
        {"x|y?", false, {}},
        {"\\w+", false, {}},
    };
    const CharTables tables = Tables();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        TRegExpr re;
        re.SetModifierByIndex(1, c.ignoreCase);
        re.SetExpressionText(c.expression);
        re.CompileExpression();
        const auto nfa = BuildNfa(*re.CompiledProgram(), tables, true, 13, 10);
        ASSERT_TRUE(nfa);
        std::vector<std::string> prefixes = MatchPrefixes(*nfa, 12);
        std::sort(prefixes.begin(), prefixes.end());
        EXPECT_EQ(prefixes, c.expected);
    }
}

}  // namespace
}  // namespace kw
