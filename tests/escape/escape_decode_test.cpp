// Decoding escape sequences: the three uses (all escapes, digit escapes kept,
// line breaks only), every error kind with its position, and the codec object's
// configuration checks, handlers and in-error protocol.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "escape/EscapeDecoder.h"
#include "escape/Escapes.h"

namespace kw {
namespace {

// Checks the decoding of backslash sequences through two free functions and through the codec
// object. DecodeEscapes turns all escapes into their characters or throws, and can leave digit
// escapes as they stand; DecodeLineBreaks passes on what it does not decode and does not throw.
// The codec tests change its public fields first and then call Decode, which checks the
// configuration before it looks at the text. Tables of fixed cases come first, and random texts
// with a fixed seed close the file.
struct DecodeCase {
    const char* name;
    std::string source;
    std::string expected;
};

// Text is read from left to right and an escape uses up all its characters. In \\n the two
// backslashes make one, and the n after them is plain text. A hex escape takes exactly two digits,
// so \x414 is the byte 41 followed by the digit 4.
TEST(DecodeEscapes, DecodesEverySequence) {
    const DecodeCase cases[] = {
        {"empty", "", ""},
        {"no escapes", "plain text 100%", "plain text 100%"},
        {"tab between letters", "a\\tb", "a\tb"},
        {"escaped backslash before n", "\\\\n", "\\n"},
        {"all named escapes", "\\r\\n\\t\\f\\a\\\\", "\r\n\t\f\a\\"},
        {"hex upper letter", "\\x41", "A"},
        {"hex digits lower case", "\\x4a", "J"},
        {"hex digits upper case", "\\x4A", "J"},
        {"hex takes two digits only", "\\x414", "A4"},
        {"hex zero byte", "\\x00", std::string(1, '\0')},
        {"hex top byte", "\\xfF", "\xff"},
        {"escape at the start and end", "\\tmiddle\\n", "\tmiddle\n"},
        {"escapes back to back", "\\x41\\x42\\\\", "AB\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeEscapes(c.source, false), c.expected) << c.name;
    }
}

// Positions count from 1. An unknown letter is reported at the letter itself, so abc\qd gives 5,
// and a trailing backslash at the backslash. Hex faults point to the x and not to the wrong digit:
// in z\x4G that is 3, although the G stands at 5.
struct ErrorCase {
    const char* name;
    std::string source;
    int position;
    std::string message;  // the built-in English text
};

// Without a message source every error carries its built-in text.
const ErrorCase kErrorCases[] = {
    {"unknown letter", "\\q", 2, "Invalid character after \\ (Pos: 2)"},
    {"unknown letter later", "abc\\qd", 5, "Invalid character after \\ (Pos: 5)"},
    {"digit without keep", "a\\1b", 3, "Invalid character after \\ (Pos: 3)"},
    {"upper-case X is no hex char", "\\X41", 2, "Invalid character after \\ (Pos: 2)"},
    {"trailing escape", "abc\\", 4, "Trailing \\ (Pos: 4)"},
    {"escape alone", "\\", 1, "Trailing \\ (Pos: 1)"},
    {"hex with one digit", "\\x4", 2, "Incomplete hex code after x (Pos: 2)"},
    {"hex with no digit", "ab\\x", 4, "Incomplete hex code after x (Pos: 4)"},
    {"hex not a digit", "\\xG1", 2, "Bad Hex code after x (Pos: 2)"},
    {"hex second not a digit", "z\\x4G", 3, "Bad Hex code after x (Pos: 3)"},
    {"hex sign is no digit", "\\x-1", 2, "Bad Hex code after x (Pos: 2)"},
    {"first fault wins", "\\q\\", 2, "Invalid character after \\ (Pos: 2)"},
};

TEST(DecodeEscapes, ReportsEveryErrorKindWithItsPosition) {
    for (const auto& c : kErrorCases) {
        try {
            DecodeEscapes(c.source, false);
            // Reached only when the decode returned, which would otherwise let the case pass
            // without any check.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EEscapeError& e) {
            EXPECT_EQ(e.Position, c.position) << c.name;
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
    }
}

// The second argument keeps a backslash and digit together as they are, so that a replacement
// template can still find its group references. Everything around them is decoded: \1\n\x41\\2
// becomes \1, a line feed, A, one backslash and 2.
TEST(DecodeEscapes, KeepsDigitEscapesForTemplates) {
    const DecodeCase cases[] = {
        {"digit kept", "a\\1b", "a\\1b"},
        {"every digit", "\\0\\5\\9", "\\0\\5\\9"},
        {"others still decoded", "\\1\\n\\x41\\\\2", "\\1\nA\\2"},
        {"escaped backslash then digit", "\\\\1", "\\1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeEscapes(c.source, true), c.expected) << c.name;
    }
    // Keeping digits excuses nothing else. An unknown letter or a trailing backslash after a kept
    // digit is still an error.
    EXPECT_THROW(DecodeEscapes("\\1\\q", true), EEscapeError);
    EXPECT_THROW(DecodeEscapes("\\1\\", true), EEscapeError);
}

TEST(DecodeLineBreaks, DecodesBreaksAndHexAndPassesTheRestThrough) {
    const DecodeCase cases[] = {
        {"mixed", "x\\ny\\q\\", "x\ny\\q"},   {"escaped backslash stays", "\\\\n", "\\\\n"},
        {"tab stays", "\\t", "\\t"},          {"crlf", "a\\r\\nb", "a\r\nb"},
        {"hex still decoded", "\\x41", "A"},  {"short hex passes", "\\x4", "\\x4"},
        {"bad hex passes", "\\xZZ", "\\xZZ"}, {"lone trailing escape dropped", "\\", ""},
        {"digit passes", "\\1", "\\1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeLineBreaks(c.source), c.expected) << c.name;
    }
}

// Runs a decode that must fail and returns the error.
EEscapeError DecodeError(TEscapeClass& codec, std::string_view source) {
    try {
        codec.Decode(source);
    } catch (const EEscapeError& e) {
        return e;
    }
    ADD_FAILURE() << "no error for " << source;
    // A position of -1 matches none of the positions the callers expect, so they fail cleanly
    // after the reported failure instead of needing a check of their own.
    return EEscapeError("", -1);
}

TEST(TEscapeClass, RejectsBadConfigurationAtPositionZero) {
    TEscapeClass codec;
    // Fields are not checked when they are set. The mismatch comes to light in Decode, with
    // position 0 because no character of the text is at fault.
    codec.EscapeDest += '!';  // one more destination than source
    auto e = DecodeError(codec, "text");
    EXPECT_EQ(e.Position, 0);
    EXPECT_EQ(e.Message(), "The length of Escape source and destination is not equal!");

    // The three rows clash in different places: x in the source list with the hex character, r in
    // both the source and the special list, and x in the special list with the hex character. The
    // text is empty, so the error can come from the configuration alone.
    const char* duplicated[][2] = {{"\\rntfax", ""}, {"\\rntfa", "r"}, {"\\rntfa", "x"}};
    for (const auto& [source, special] : duplicated) {
        TEscapeClass dup;
        dup.EscapeSource = source;
        dup.SpecialSource = special;
        auto d = DecodeError(dup, "");
        EXPECT_EQ(d.Position, 0) << source << " / " << special;
        EXPECT_NE(d.Message().find("duplicated"), std::string::npos);
    }
}

// The source list may be longer than the destination list. Characters without a partner, here z
// and the quote, stand for themselves, while \n keeps its pairing.
TEST(TEscapeClass, ExtraSourceCharactersDecodeToThemselves) {
    TEscapeClass codec;
    codec.EscapeSource += "z\"";
    EXPECT_EQ(codec.Decode("\\z\\\"\\n"), "z\"\n");
}

TEST(TEscapeClass, SuppressedErrorsCopyTheSequenceOrDropTheTrailingEscape) {
    TEscapeClass codec;
    std::vector<std::pair<TEscapeErrorKind, int>> seen;
    codec.ErrorHandler = [&](TEscapeErrorKind kind, std::string_view, int position, std::string&,
                             bool& raise) {
        seen.emplace_back(kind, position);
        // Clearing raise lets the decode go on. The faulty sequence is then copied as it stands,
        // except that a trailing backslash has nothing to copy and is dropped.
        raise = false;
    };
    EXPECT_EQ(codec.Decode("\\q\\x4"), "\\q\\x4");
    EXPECT_EQ(codec.Decode("\\xG1-"), "\\xG1-");
    EXPECT_EQ(codec.Decode("ab\\"), "ab");
    const std::vector<std::pair<TEscapeErrorKind, int>> expected = {
        {ekInvalidChar, 2}, {ekHexTooShort, 4}, {ekBadHex, 2}, {ekTrailingEscape, 3}};
    // One list gathers the faults of all three calls, with positions counted afresh in each: q at
    // 2 and x at 4 in the first text, x at 2 in the second, the backslash at 3 in the third.
    EXPECT_EQ(seen, expected);
}

// The handler changes the wording but leaves raise alone, so the error is still thrown and keeps
// its position. The 6 is the number of the kind for a hex code that is too short, so reordering
// the enumeration changes the expected text.
TEST(TEscapeClass, HandlerMessageReplacesTheBuiltInOne) {
    TEscapeClass codec;
    codec.ErrorHandler = [](TEscapeErrorKind kind, std::string_view source, int position,
                            std::string& message, bool&) {
        message =
            std::to_string(kind) + "@" + std::to_string(position) + " in " + std::string(source);
    };
    auto e = DecodeError(codec, "ab\\x");
    EXPECT_EQ(e.Message(), "6@4 in ab\\x");
    EXPECT_EQ(e.Position, 4);
}

TEST(TEscapeClass, ErrorInsideTheHandlerUsesTheBuiltInTextAndClearsTheFlag) {
    TEscapeClass codec;
    int calls = 0;
    codec.ErrorHandler = [&](TEscapeErrorKind, std::string_view, int, std::string& message, bool&) {
        ++calls;
        // The inner text has six characters before its backslash, hence position 7. That exception
        // leaves the handler and reaches the outer caller in place of the error for \q at 2.
        message = codec.Decode("inner \\");  // fails while the handler runs
    };
    auto e = DecodeError(codec, "\\q");
    EXPECT_EQ(calls, 1);  // the inner fault did not go through the handler again
    EXPECT_EQ(e.Message(), "Trailing \\ (Pos: 7)");
    EXPECT_EQ(e.Position, 7);

    // The flag was cleared when the exception left the handler.
    codec.ErrorHandler = [&](TEscapeErrorKind, std::string_view, int, std::string& message, bool&) {
        ++calls;
        message = "worded";
    };
    // Had the flag stayed set, this fault would carry the built-in text and calls would still be
    // 1.
    EXPECT_EQ(DecodeError(codec, "\\q").Message(), "worded");
    EXPECT_EQ(calls, 2);
}

TEST(TEscapeClass, SpecialHandlerReplacesAndConsumes) {
    TEscapeClass codec;
    codec.SpecialSource = "u";
    EXPECT_EQ(codec.Decode("a\\ub"), "aub");  // no handler: the character itself

    // \uHH... style: the handler eats the letter and two more characters.
    codec.SpecialHandler = [](std::string_view source, int position, std::string& replacement,
                              int& consumed) {
        replacement = "<" + std::string(source.substr(position, 2)) + ">";
        consumed = 3;
    };
    EXPECT_EQ(codec.Decode("\\u12z"), "<12>z");
}

// Whatever number the handler reports, decoding must end and must not read past the text. The
// replacement has to come right after the a; how much of the rest follows is left open, up to a
// total of 6 characters.
TEST(TEscapeClass, SpecialHandlerClaimingTooMuchOrTooLittleStaysInBounds) {
    for (int consumed : {-5, 0, 1, 1000}) {
        TEscapeClass codec;
        codec.SpecialSource = "u";
        codec.SpecialHandler = [consumed](std::string_view, int, std::string& replacement,
                                          int& used) {
            replacement = "#";
            used = consumed;
        };
        std::string out = codec.Decode("a\\ubc");
        EXPECT_EQ(out.substr(0, 2), "a#") << consumed;
        EXPECT_LE(out.size(), 6u) << consumed;
    }
}

TEST(TEscapeClass, ResetDefaultsRestoresTheConfiguration) {
    TEscapeClass codec;
    codec.EscapeChar = '%';
    codec.HexChar = 'h';
    codec.EscapeSource = "n";
    codec.EscapeDest = "N";
    codec.ErrorHandler = [](TEscapeErrorKind, std::string_view, int, std::string&, bool& raise) {
        raise = false;
    };
    // With these settings %n gives N, %h41 gives A, and %q is copied because the handler clears
    // raise.
    EXPECT_EQ(codec.Decode("%n%h41%q"), "NA%q");
    codec.ResetDefaults();
    EXPECT_EQ(codec.Decode("%n\\t"), "%n\t");
    // The throw shows that the reset removed the handler too, since that one would have let \q
    // through.
    EXPECT_THROW(codec.Decode("\\q"), EEscapeError);
}

// Random texts over the characters that matter; every result must be a clean
// decode or an error inside the text.
TEST(DecodeEscapes, RandomAndTruncatedInputsEndCleanly) {
    // The backslash is in the list three times, so that escapes, also broken ones, turn up often
    // in texts of at most 11 characters.
    const std::string alphabet = "\\\\\\xXrntfa019AfGq ";
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string text(rng() % 12, ' ');
        for (char& c : text) c = alphabet[rng() % alphabet.size()];
        for (bool keep : {false, true}) {
            try {
                EXPECT_LE(DecodeEscapes(text, keep).size(), text.size()) << text;
            } catch (const EEscapeError& e) {
                // An empty text cannot meet both bounds, so it must decode without an error.
                EXPECT_GE(e.Position, 1) << text;
                EXPECT_LE(e.Position, static_cast<int>(text.size())) << text;
            }
        }
        // This stands outside the try block: an exception from DecodeLineBreaks would fail the
        // test.
        EXPECT_LE(DecodeLineBreaks(text).size(), text.size()) << text;
    }
}

TEST(DecodeEscapes, HexEncodingOfAnyBytesDecodesBack) {
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        std::string bytes(rng() % 40, '\0');
        std::string encoded;
        for (char& b : bytes) {
            b = static_cast<char>(rng() % 256);
            char hex[8];
            // The cast matters where char is signed: a byte such as FF would otherwise widen to a
            // negative number and print as more than two digits.
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(b));
            encoded += hex;
        }
        ASSERT_EQ(DecodeEscapes(encoded, false), bytes);
        ASSERT_EQ(DecodeLineBreaks(encoded), bytes);
        // Every cut through the last sequence is an error at that sequence.
        if (encoded.size() >= 4) {
            // With two bytes encoded the text has 8 characters and the last sequence starts at
            // position 5. Cutting one or two leaves \x4 or \x, reported at the x, 8 - 4 + 2 = 6.
            // Cutting three leaves a lone backslash, reported at 8 - 4 + 1 = 5.
            for (size_t cut = 1; cut < 4; ++cut) {
                try {
                    DecodeEscapes(encoded.substr(0, encoded.size() - cut), false);
                    ADD_FAILURE() << "cut " << cut << " decoded";
                } catch (const EEscapeError& e) {
                    EXPECT_EQ(e.Position,
                              static_cast<int>(encoded.size()) - 4 + (cut == 3 ? 1 : 2));
                }
            }
        }
    }
}

}  // namespace
}  // namespace kw
