// The plain matching rule: a table of cases, the search-worker loop over it (no
// overlaps), and a cross-check of the scan against a position-by-position
// walk of the rule on random texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/search/PlainSearch.h"
#include "tests/support/PlainReference.h"

namespace kw {
namespace {

using test::ReferenceFind;

// Every match offset, each search starting just past the previous match. The text
// is searched in a copy with nothing after its last byte, so the sanitizer sees any
// read past the end.
std::vector<int64_t> AllMatches(std::string_view source, std::string_view pattern,
                                unsigned options) {
    const TPlainSearcher searcher(pattern, options);
    const auto copy = std::make_unique<char[]>(source.size());
    std::copy(source.begin(), source.end(), copy.get());
    const std::string_view text(copy.get(), source.size());
    std::vector<int64_t> found;
    for (int64_t p = searcher.Find(text.data(), static_cast<int64_t>(text.size()), 0); p >= 0;
         p = searcher.Find(text.data(), static_cast<int64_t>(text.size()),
                           p + static_cast<int64_t>(pattern.size()))) {
        found.push_back(p);
    }
    return found;
}

std::vector<int64_t> ReferenceAll(std::string_view text, std::string_view pattern,
                                  unsigned options) {
    std::vector<int64_t> found;
    for (int64_t p = ReferenceFind(text, 0, pattern, options); p >= 0;
         p = ReferenceFind(text, p + static_cast<int64_t>(pattern.size()), pattern, options)) {
        found.push_back(p);
    }
    return found;
}

constexpr unsigned kIgnoreCase = soForward;
constexpr unsigned kCase = soForward | soMatchCase;
constexpr unsigned kWord = soForward | soWholeWord;

TEST(PlainSearch, MatchesOfATextDoNotOverlap) {
    const struct {
        const char* name;
        std::string text;
        std::string pattern;
        unsigned options;
        std::vector<int64_t> found;
    } cases[] = {
        {"NoOverlap", "aaaa", "aa", kIgnoreCase, {0, 2}},
        {"IgnoreCase", "abc aBc ABC", "ABC", kIgnoreCase, {0, 4, 8}},
        {"MatchCase", "abc aBc ABC", "ABC", kCase, {8}},
        {"WholeWordSpaced", "ab ab ab", "ab", kWord, {0, 3, 6}},
        {"WholeWordInsideAWord", "abab ab", "ab", kWord, {5}},
        {"UnderscoreIsADelimiter", "ab_ab", "ab", kWord, {0, 3}},
        {"WholeWordAtTheEnd", "xx ab", "ab", kWord, {3}},
        {"DigitsAreWordBytes", "ab1 1ab ab", "ab", kWord, {8}},
        {"HighBytesAreDelimiters",
         "\xc3\xa9"
         "ab\xc3\xa9",
         "ab",
         kWord,
         {2}},
        {"LineBreaksAreDelimiters", "ab\r\nab\n", "ab", kWord, {0, 4}},
        {"PatternAcrossLines", "a\r\nb a\r\nb", "a\r\nb", kCase, {0, 5}},
        {"NonAsciiIsNotFolded", "\xc3\xa9 \xc3\x89", "\xc3\xa9", kIgnoreCase, {0}},
        {"ZeroBytesAreSearched", std::string("a\0b\0b", 5), std::string("\0b", 2), kCase, {1, 3}},
        // After a whole-word match the next search starts on the delimiter after it,
        // and that start position is tried without the word-start test.
        {"StartPositionException", " ab ab ab", " ab", kWord, {0, 3, 6}},
        {"DelimiterFirstOnlyAtStart", "x ab", " ab", kWord, {}},
        {"PatternLongerThanText", "ab", "abc", kIgnoreCase, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AllMatches(c.text, c.pattern, c.options), c.found) << c.name;
        EXPECT_EQ(ReferenceAll(c.text, c.pattern, c.options), c.found) << c.name << " (reference)";
    }
}

TEST(PlainSearch, BoundsGiveNothing) {
    const std::string text = "abcabc";
    const auto size = static_cast<int64_t>(text.size());
    EXPECT_EQ(FindPlain(text.data(), size, 0, "", kCase), -1);
    EXPECT_EQ(FindPlain(text.data(), 0, 0, "a", kCase), -1);
    EXPECT_EQ(FindPlain(text.data(), size, -1, "a", kCase), -1);
    EXPECT_EQ(FindPlain(text.data(), size, size + 1, "a", kCase), -1);
    EXPECT_EQ(FindPlain(text.data(), size, size, "a", kCase), -1);
    EXPECT_EQ(FindPlain(text.data(), size, 4, "bc", kCase), 4);
    EXPECT_EQ(FindPlain(text.data(), size, 5, "bc", kCase), -1);
    EXPECT_EQ(FindPlain(text.data(), size, 1, "abc", kCase), 3);
}

TEST(PlainSearch, OneCaseFarAwayStillFindsTheNearOne) {
    // The scan looks for both cases of its byte; the far one must not hide the near one.
    std::string text(100000, 'A');
    text += 'a';
    const std::vector<int64_t> found = AllMatches(text, "a", kIgnoreCase);
    ASSERT_EQ(found.size(), text.size());
    EXPECT_EQ(found.back(), 100000);
}

TEST(PlainSearch, AgreesWithTheRuleOnRandomTexts) {
    std::mt19937 random(20261215);
    // '@' and '`' differ only in the bit that folds letters: a fold of non-letters
    // would confuse them.
    const std::string alphabet = "aAbB1 _\n\xe9@`";
    auto pick = [&](size_t length) {
        std::string s;
        for (size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
        return s;
    };
    const unsigned optionSets[] = {kIgnoreCase, kCase, kWord, kWord | soMatchCase};
    for (int round = 0; round < 3000; ++round) {
        // Long enough for several 16-position blocks and a tail.
        const std::string text = pick(random() % 120);
        // Every other pattern is cut from the text, so long patterns match too.
        const size_t length = 1 + random() % 5;
        const std::string pattern = round % 2 == 1 && text.size() > length
                                        ? text.substr(random() % (text.size() - length), length)
                                        : pick(length);
        for (unsigned options : optionSets) {
            ASSERT_EQ(AllMatches(text, pattern, options), ReferenceAll(text, pattern, options))
                << "text '" << text << "' pattern '" << pattern << "' options " << options;
            const auto start = static_cast<int64_t>(random() % (text.size() + 2));
            ASSERT_EQ(
                FindPlain(text.data(), static_cast<int64_t>(text.size()), start, pattern, options),
                ReferenceFind(text, start, pattern, options))
                << "text '" << text << "' pattern '" << pattern << "' start " << start;
        }
    }
}

}  // namespace
}  // namespace kw
