// The mask compiler and matcher: the syntax table, sets and ranges, the star
// limit, error positions, a cross-check against a reference matcher, and
// inputs that would make a naive backtracker run for ages.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "patterns/FileMasks.h"

namespace kw {
namespace {

struct MatchCase {
    std::string mask;
    std::string name;
    bool matches;
};

TEST(TMask, MatchesWholeNames) {
    const MatchCase cases[] = {
        {"*.TXT", "readme.txt", true},
        {"*.txt", "readme.txt.bak", false},
        {"*.*", "a.b", true},
        {"*.*", "readme", false},
        {"*", "", true},
        {"*", "any name at all", true},
        {"", "", true},
        {"", "a", false},
        {"ABC", "abc", true},
        {"abc", "ABc", true},
        {"abc", "abcd", false},
        {"abc", "ab", false},
        {"a?", "a", false},  // `?` needs a character
        {"a?", "ab", true},
        {"?", "", false},
        {"a*?", "a", true},  // `*?` is the same as `*`
        {"*??", "", true},
        {"a*?b", "ab", true},
        {"**a", "a", true},
        {"*a*b", "xaxxb", true},
        {"*ab", "aab", true},
        {"*ab", "aba", false},
        {"a*b*c", "abbbcbc", true},
        {"a*b*c", "abbbcb", false},
        {"*x*", "abc", false},
        {"*a", "banana", true},
        {"b*a*a", "banana", true},
        {"*.cpp", "x.cpp.cpp", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TMask(c.mask).MatchName(c.name), c.matches) << c.mask << " / " << c.name;
    }
}

TEST(TMask, Sets) {
    const MatchCase cases[] = {
        {"[^]", "^", true},                           // negated and empty: a literal `^`
        {"[^]", "a", false},     {"[]x", "x", true},  // an empty set is no element at all
        {"a[]b", "ab", true},    {"*[]b", "xxb", true},
        {"[!a]", "!", true},  // negation is `^`, not `!`
        {"[!a]", "A", true},     {"[!a]", "b", false},
        {"[a-c]x", "Bx", true},  {"[a-c]x", "dx", false},
        {"[c-a]x", "cx", true},  // a reversed range adds nothing
        {"[c-a]x", "ax", false}, {"[c-a]x", "bx", false},
        {"[-a]", "-", true},                              // `-` first is a member
        {"[a-]]", "z", true},                             // the range ends at `]`
        {"[a-]]", "]", true},    {"[a-c-e]", "d", true},  // the second range starts at `a` again
        {"[^a-c]", "d", true},   {"[^a-c]", "B", false},
        {"[^a]", "", false},     {"[ab]", "ab", false},
        {"[*a]", "a", true},                           // `*` is removed from sets
        {"[*a]", "*", false},    {"[^*]", "*", true},  // empty after the removal, then negated
        {"[^*]", "z", true},     {"[^*]", "", false},
        {"[/a]", "/", false},  // a set never matches a separator
        {"[^a]", "/", true},   // a negated one always does
        {"[\\]", "\\", false},   {"[\"|:<>?]", "|", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TMask(c.mask).MatchName(c.name), c.matches) << c.mask << " / " << c.name;
    }
}

TEST(TMask, BytesBeyondAsciiCompareExactly) {
    const MatchCase cases[] = {
        {"caf\xc3\xa9.txt", "CAF\xc3\xa9.TXT", true},
        {"\xc3\x89", "\xc3\xa9", false},         // no case folding outside ASCII
        {"caf?.txt", "caf\xc3\xa9.txt", false},  // `?` is one byte
        {"caf??.txt", "caf\xc3\xa9.txt", true},
        {"*\xc3\xa9", "\xc3\xa9\xc3\xa9", true},
        {"[\xa9]", "\xa9", true},
        {std::string("a\0b", 3), std::string("a\0b", 3), true},  // NUL is a literal, not the end
        {std::string("a\0b", 3), "a", false},
        {std::string("*\0", 2), std::string("x\0", 2), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TMask(c.mask).MatchName(c.name), c.matches) << c.mask << " / " << c.name;
    }
}

TEST(TMask, StarCrossesSeparatorsInFolderPaths) {
    const MatchCase cases[] = {
        {"*/TEMP/", "/DATA/A/TEMP/", true},     {"*/TEMP/", "/TEMP/", true},
        {"*/TEMP/", "/DATA/TEMPORARY/", false}, {"*/TEMP/", "/DATA/TEMP/SUB/", false},
        {"*/SUB/TEMP/", "/X/SUB/TEMP/", true},  {"/DATA/?/", "/DATA/A/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchMaskText(c.name, c.mask), c.matches) << c.mask << " / " << c.name;
    }
}

std::string Repeat(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

int CompileError(const std::string& mask) {
    try {
        TMask m(mask);
    } catch (const EMaskException& e) {
        EXPECT_EQ(e.Message(), "");  // callers word it themselves
        return e.Position;
    }
    return 0;
}

TEST(TMask, BadMasksStopAtTheirPosition) {
    const std::pair<std::string, int> cases[] = {
        {"[ab", 4},  // one past the end
        {"[a-", 4},
        {"[", 2},
        {"x[^", 4},
        {"[a-]", 5},  // `]` was the end of the range
        {"*[]*[", 6},
        {Repeat("*a", 31), 62},            // the 31st starred element: its own position
        {Repeat("*a", 30) + "*", 62},      // the end of the mask after a 31st star
        {Repeat("*a", 30) + "*[ab]", 65},  // a set: at its `]`
        {Repeat("**?a", 31), 124},
    };
    for (const auto& [mask, position] : cases) {
        EXPECT_EQ(CompileError(mask), position) << mask;
    }
}

TEST(TMask, ThirtyStarredElementsAreTheLimit) {
    EXPECT_EQ(TMask::MaxStarElements, 30);
    const std::string thirty = Repeat("*a", 30);
    EXPECT_TRUE(TMask(thirty).MatchName(Repeat("a", 30)));
    EXPECT_FALSE(TMask(thirty).MatchName(Repeat("a", 29)));
    EXPECT_TRUE(TMask(Repeat("*a", 29) + "*").MatchName(Repeat("xa", 40)));
    // Stars in a row, `*?` and empty sets add no starred element.
    EXPECT_EQ(CompileError(Repeat("*", 100) + "a"), 0);
    EXPECT_EQ(CompileError(Repeat("*?[]", 40) + "a"), 0);
}

TEST(TMask, MatchMaskTextBuildsMatchesAndRaises) {
    EXPECT_TRUE(MatchMaskText("Readme.TXT", "*.txt"));
    EXPECT_FALSE(MatchMaskText("aaa", "b*"));
    EXPECT_THROW(MatchMaskText("aaa", "[ab"), EMaskException);
}

// Masks that make a matcher retrying every star combination take hours; the
// matcher here only ever retries the newest star.
TEST(TMask, PathologicalMasksFinish) {
    const std::string many = Repeat("*a", 29) + "*b";
    EXPECT_FALSE(TMask(many).MatchName(Repeat("a", 400)));
    EXPECT_TRUE(TMask(many).MatchName(Repeat("a", 400) + "b"));
    const std::string sets = Repeat("*[ab]", 29) + "*c";
    EXPECT_FALSE(TMask(sets).MatchName(Repeat("ab", 300)));
    EXPECT_FALSE(TMask(Repeat("*?a", 30)).MatchName(Repeat("a", 29) + Repeat("b", 300)));
}

// Random masks built from pieces with a plain meaning each, matched against
// random names both here and by a reference matcher that tries every way a star
// can stretch.
struct RefToken {
    bool star = false;
    std::string accepts;  // the characters one position takes (with `negate`: rejects)
    bool negate = false;
};
struct MaskPiece {
    const char* mask;
    std::vector<RefToken> tokens;
};
const MaskPiece kPieces[] = {
    {"a", {{false, "aA"}}},       {"B", {{false, "bB"}}},
    {"?", {{false, "", true}}},   {"*", {{true, ""}}},
    {"[ab]", {{false, "aAbB"}}},  {"[^a]", {{false, "aA", true}}},
    {"[a-b]", {{false, "aAbB"}}}, {"[]", {}},
    {"[^]", {{false, "^"}}},      {"[b-a]", {{false, "bB"}}},
    {"[*c]", {{false, "cC"}}},    {"-", {{false, "-"}}},
};

bool RefMatch(const std::vector<RefToken>& tokens, size_t t, std::string_view name, size_t n) {
    if (t == tokens.size()) return n == name.size();
    const RefToken& token = tokens[t];
    if (token.star) {
        for (size_t k = n; k <= name.size(); ++k) {
            if (RefMatch(tokens, t + 1, name, k)) return true;
        }
        return false;
    }
    if (n == name.size()) return false;
    const bool listed = token.accepts.find(name[n]) != std::string::npos;
    return listed != token.negate && RefMatch(tokens, t + 1, name, n + 1);
}

TEST(TMask, AgreesWithAReferenceMatcherOnRandomMasks) {
    std::mt19937 rng(2024);
    const std::string nameChars = "aAbBc^-";
    for (int round = 0; round < 5000; ++round) {
        std::string mask;
        std::vector<RefToken> tokens;
        bool afterStar = false;  // `?` right after `*` is dropped
        for (int p = static_cast<int>(rng() % 8); p > 0; --p) {
            const MaskPiece& piece = kPieces[rng() % std::size(kPieces)];
            const std::string_view text = piece.mask;
            mask += text;
            if (text == "?" && afterStar) continue;
            tokens.insert(tokens.end(), piece.tokens.begin(), piece.tokens.end());
            if (text == "*") {
                afterStar = true;
            } else if (text != "[]") {
                afterStar = false;
            }
        }
        const TMask compiled(mask);
        for (int n = 0; n < 8; ++n) {
            std::string name(rng() % 8, ' ');
            for (char& c : name) c = nameChars[rng() % nameChars.size()];
            ASSERT_EQ(compiled.MatchName(name), RefMatch(tokens, 0, name, 0))
                << "mask " << mask << " name " << name;
        }
    }
}

TEST(TMask, RandomAndTruncatedMasksEndCleanly) {
    std::mt19937 rng(99);
    const std::string maskChars = "*?[]^-a/\\;~ \xc3";
    for (int round = 0; round < 20000; ++round) {
        std::string mask(rng() % 16, ' ');
        for (char& c : mask) c = maskChars[rng() % maskChars.size()];
        std::string name(rng() % 12, ' ');
        for (char& c : name) c = maskChars[rng() % maskChars.size()];
        for (size_t cut = 0; cut <= mask.size(); cut += 3) {
            const std::string part = mask.substr(0, mask.size() - cut);
            try {
                TMask(part).MatchName(name);
            } catch (const EMaskException& e) {
                EXPECT_GE(e.Position, 1) << part;
                EXPECT_LE(e.Position, static_cast<int>(part.size()) + 1) << part;
            }
        }
    }
}

}  // namespace
}  // namespace kw
