// How DecodeEscapes words its errors with language texts: which text for which
// kind, the fallbacks to the built-in English text (no source, empty text, a text
// that cannot be decoded itself), and decoding on two threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "escape/EscapeDecoder.h"
#include "escape/Escapes.h"

namespace kw {
namespace {

class EscapeMessages : public ::testing::Test {
  protected:
    void TearDown() override { SetEscapeMessageSource(nullptr); }

    // Language texts as LangText gives them: decoded when they hold a backslash.
    void UseTexts(std::map<int, std::string> texts) {
        SetEscapeMessageSource([texts = std::move(texts)](int number) {
            auto it = texts.find(number);
            if (it == texts.end()) return std::string();
            if (it->second.find('\\') == std::string::npos) return it->second;
            return DecodeEscapes(it->second, false);
        });
    }

    static EEscapeError ErrorOf(std::string_view text) {
        try {
            DecodeEscapes(text, false);
        } catch (const EEscapeError& e) {
            return e;
        }
        ADD_FAILURE() << "no error for " << text;
        return EEscapeError("", -1);
    }
};

TEST_F(EscapeMessages, EachKindTakesItsOwnTextFormattedWithThePosition) {
    UseTexts({{123, "short hex at %d"},
              {125, "bad hex at %d"},
              {126, "bad char at %d"},
              {127, "trailing at %d"}});
    const std::pair<std::string, std::string> cases[] = {
        {"ab\\q", "bad char at 4"},
        {"abc\\", "trailing at 4"},
        {"\\x4", "short hex at 2"},
        {"..\\xG1", "bad hex at 4"},
    };
    for (const auto& [text, message] : cases) {
        auto e = ErrorOf(text);
        EXPECT_EQ(e.Message(), message) << text;
    }
    EXPECT_EQ(ErrorOf("ab\\q").Position, 4);
}

TEST_F(EscapeMessages, BuiltInTextWhenThereIsNoTextToUse) {
    EXPECT_EQ(ErrorOf("\\q").Message(), "Invalid character after \\ (Pos: 2)");  // no source
    UseTexts({{126, ""}});
    EXPECT_EQ(ErrorOf("\\q").Message(), "Invalid character after \\ (Pos: 2)");   // empty text
    EXPECT_EQ(ErrorOf("\\x").Message(), "Incomplete hex code after x (Pos: 2)");  // missing
}

TEST_F(EscapeMessages, ATextThatHoldsABadEscapeFallsBackToTheOuterBuiltInText) {
    // Text 126 cannot be decoded itself (trailing backslash), and the text that
    // would word that inner fault (127) is bad too.
    UseTexts({{126, "bad char at %d \\"}, {127, "trailing \\q at %d"}});
    auto e = ErrorOf("abc\\q");
    EXPECT_EQ(e.Message(), "Invalid character after \\ (Pos: 5)");
    EXPECT_EQ(e.Position, 5);  // the outer fault's position, not the inner one's

    auto t = ErrorOf("ab\\");
    EXPECT_EQ(t.Message(), "Trailing \\ (Pos: 3)");
    EXPECT_EQ(t.Position, 3);

    // Decoding still works normally afterwards.
    EXPECT_EQ(DecodeEscapes("a\\tb", false), "a\tb");
}

TEST_F(EscapeMessages, ATextThatDecodesIsUsed) {
    UseTexts({{126, "bad\\tchar at %d"}});
    EXPECT_EQ(ErrorOf("\\q").Message(), "bad\tchar at 2");
}

TEST_F(EscapeMessages, ALookupThatFailsOtherwiseFallsBackToo) {
    SetEscapeMessageSource([](int) -> std::string { throw Exception("language file gone"); });
    EXPECT_EQ(ErrorOf("\\q").Message(), "Invalid character after \\ (Pos: 2)");
}

TEST_F(EscapeMessages, TwoThreadsDecodeAtOnce) {
    UseTexts({{126, "bad char at %d"}, {127, "trailing \\q %d"}});
    std::atomic<int> faults{0};
    auto work = [&](int seed) {
        for (int i = 0; i < 2000; ++i) {
            const std::string prefix(static_cast<size_t>((seed + i) % 7), 'a');
            if (DecodeEscapes(prefix + "\\x41\\n", false) != prefix + "A\n") ++faults;
            if (DecodeEscapes(prefix + "\\1", true) != prefix + "\\1") ++faults;
            if (DecodeLineBreaks(prefix + "\\n\\q") != prefix + "\n\\q") ++faults;
            try {
                DecodeEscapes(prefix + "\\q", false);
                ++faults;
            } catch (const EEscapeError& e) {
                const int pos = static_cast<int>(prefix.size()) + 2;
                if (e.Message() != "bad char at " + std::to_string(pos)) ++faults;
            }
            try {
                DecodeEscapes(prefix + "\\", false);  // its text fails to decode
                ++faults;
            } catch (const EEscapeError& e) {
                if (e.Position != static_cast<int>(prefix.size()) + 1) ++faults;
                if (e.Message().rfind("Trailing", 0) != 0) ++faults;
            }
        }
    };
    std::thread a(work, 1), b(work, 4);
    a.join();
    b.join();
    EXPECT_EQ(faults.load(), 0);
}

}  // namespace
}  // namespace kw
