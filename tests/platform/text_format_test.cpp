// FormatText and GroupThousands: placeholders with and without values, values of
// other kinds, and the locale's separators.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/TextFormat.h"

namespace kw {
namespace {

// The expected text with "," and "." standing for the locale's separators.
std::string Localised(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ',') {
            out += ThousandSeparator();
        } else if (c == '.') {
            out += DecimalSeparator();
        } else {
            out += c;
        }
    }
    return out;
}

struct Case {
    const char* format;
    std::vector<FormatArg> args;
    std::string expected;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(FormatText(c.format, std::span<const FormatArg>(c.args)), c.expected)
            << "format \"" << c.format << "\"";
    }
}

TEST(FormatText, Placeholders) {
    RunCases({
        {"%s files", {std::string("12")}, "12 files"},
        {"%d of %d", {int64_t(3), int64_t(10)}, "3 of 10"},
        {"%.4d", {int64_t(7)}, "0007"},
        {"%.4d", {int64_t(-7)}, "-0007"},
        {"%.4d", {int64_t(123456)}, "123456"},
        {"%d", {int64_t(INT64_MIN)}, "-9223372036854775808"},
        {"100%%", {}, "100%"},
        {"%x", {int64_t(255)}, "FF"},
        {"%.8x", {int64_t(0x00FF8000)}, "00FF8000"},
        {"%x", {int64_t(-1)}, "FFFFFFFF"},
        {"%5d|%-5d|", {int64_t(42), int64_t(42)}, "   42|42   |"},
        {"%1:s %0:s %s", {std::string("a"), std::string("b")}, "b a b"},
        {"%S and %D", {std::string("up"), int64_t(5)}, "up and 5"},
        {"%.2s", {std::string("abcdef")}, "ab"},
        {"text only", {}, "text only"},
        {"", {int64_t(1)}, ""},
        {"bytes \xC3\xA9 %s \xC3\xA9",
         {std::string("\xE2\x82\xAC")},
         "bytes \xC3\xA9 \xE2\x82\xAC \xC3\xA9"},
    });
}

// The word form follows the count before it, whatever the count's placeholder.
TEST(FormatText, CountForms) {
    RunCases({
        {"%d %[file|files]", {int64_t(0)}, "0 files"},
        {"%d %[file|files]", {int64_t(1)}, "1 file"},
        {"%d %[file|files]", {int64_t(2)}, "2 files"},
        {"%.0n %[match|matches] in %.0n %[file|files]",
         {int64_t(1), int64_t(1234)},
         Localised("1 match in 1,234 files")},
        {"%s %[hit|hits]", {std::string("1")}, "1 hit"},
        {"%1:d %[is|are] %0:s", {std::string("left"), int64_t(1)}, "1 is left"},
        {"%[file|files] first", {}, "files first"},
        {"%d %[only]", {int64_t(1)}, "1 only"},
        {"%d %[unclosed|x", {int64_t(1)}, "1 %[unclosed|x"},
        {"%s %[file|files]", {std::string("many")}, "many files"},
    });
}

TEST(CharacterPosition, CountsCharactersNotBytes) {
    const struct {
        std::string_view text;
        int byte;
        int character;
    } cases[] = {
        {"abc", 1, 1},
        {"abc", 3, 3},
        {"\xC3\xA9\\q", 3, 2},  // é is two bytes
        {"\xC3\xA9\\q", 4, 3},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80x", 8, 3},  // a 3-byte and a 4-byte character
        {"ab", 9, 3},                             // past the end: the whole text
        {"ab", 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharacterPosition(c.text, c.byte), c.character) << c.text << " " << c.byte;
}

TEST(FormatText, NumbersWithSeparators) {
    RunCases({
        {"%.0n", {int64_t(1234567)}, Localised("1,234,567")},
        {"%.0n", {int64_t(999)}, "999"},
        {"%.0n", {int64_t(-1000)}, Localised("-1,000")},
        {"%n", {int64_t(1234)}, Localised("1,234.00")},
        {"%.1n", {1234.56}, Localised("1,234.6")},
        {"%.3n", {0.5}, Localised("0.500")},
        {"%.2f", {1234.5}, Localised("1234.50")},
        {"%.0n hits", {std::string("4096")}, Localised("4,096 hits")},
        {"%.0n", {int64_t(9007199254740993)}, Localised("9,007,199,254,740,993")},  // 2^53 + 1
        {"%n", {int64_t(-5)}, Localised("-5.00")},
    });
    EXPECT_EQ(GroupThousands(0), "0");
    EXPECT_EQ(GroupThousands(100), "100");
    EXPECT_EQ(GroupThousands(1000), Localised("1,000"));
    EXPECT_EQ(GroupThousands(-9876543210), Localised("-9,876,543,210"));
    EXPECT_EQ(GroupThousands(INT64_MIN), Localised("-9,223,372,036,854,775,808"));
}

// A language file may hold more placeholders than the caller gives, or a placeholder
// of another kind: the text still comes out, and nothing throws.
TEST(FormatText, MissingOrMismatchedValuesNeverThrow) {
    RunCases({
        {"%s and %d", {std::string("one")}, "one and %d"},
        {"%.4d%%", {}, "%.4d%"},
        {"%3:s", {std::string("a")}, "%3:s"},
        {"%d", {std::string("not a number")}, "not a number"},
        {"%d", {std::string("42")}, "42"},
        {"%.3d", {7.9}, "007"},
        {"%d", {1e300}, "1e+300"},
        {"%d", {std::nan("")}, "nan"},
        {"%.0n", {std::string("x")}, "x"},
        {"%s", {int64_t(-5)}, "-5"},
        {"%s", {2.5}, "2.5"},
        {"%x", {std::string("zz")}, "zz"},
        // not placeholders at all: copied as written
        {"50% off", {int64_t(1)}, "50% off"},
        {"ends with %", {}, "ends with %"},
        {"%q %", {int64_t(1)}, "%q %"},
        {"%*d", {int64_t(1)}, "%*d"},
        // absurd widths are a typo, not a request for a huge text
        {"%999999999d", {int64_t(1)}, "%999999999d"},
        {"%.999999999n", {int64_t(1)}, "%.999999999n"},
    });
}

}  // namespace
}  // namespace kw
