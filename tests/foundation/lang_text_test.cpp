// Texts by number: key form, escape decoding and its errors, the message boxes'
// title and icon rule, and reading texts from workers while the language changes.
#include "foundation/LangText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "escape/EscapeDecoder.h"
#include "escape/Escapes.h"
#include "foundation/Settings.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

// The section holds both 8 and 0008, so getting "eight" proves that the lookup asks for the key
// padded to four digits. A five-digit number such as 25242 needs no padding. Text 0 has a key with
// nothing after it, 9 has no key at all and -8 is out of range, and a caller sees the same empty
// text for each.
TEST(LangText, ReadsTheZeroPaddedKey) {
    test::TestProgramFolder program;
    program.Write("lang/langeng.ini",
                  "[String]\r\n8=unpadded\r\n0008=eight\r\n0240=two forty\r\n"
                  "2008=two thousand eight\r\n25242=five digits\r\n0000=\r\n");
    const struct {
        int number;
        const char* text;
    } cases[] = {{8, "eight"},
                 {240, "two forty"},
                 {2008, "two thousand eight"},
                 {25242, "five digits"},
                 {0, ""},
                 {9, ""},
                 {-8, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(LangText(c.number), c.text);
    }
}

TEST(LangText, DecodesOnlyTextsHoldingABackslash) {
    // Text 2 is two backslashes and an n in the file, so it decodes to one backslash and an n, not
    // to a line feed. Texts 3 to 5 show that percent signs pass through untouched, since LangText
    // decodes but does not format.
    test::TestProgramFolder program({
        {1, "a\\tb"},
        {2, "\\\\n"},
        {3, "100%"},
        {4, "%s of %d files"},
        {5, "50%\\t"},
        {6, "line\\r\\nnext \\x41"},
    });
    EXPECT_EQ(LangText(1), "a\tb");
    EXPECT_EQ(LangText(2), "\\n");
    EXPECT_EQ(LangText(3), "100%");
    EXPECT_EQ(LangText(4), "%s of %d files");
    EXPECT_EQ(LangText(5), "50%\t");
    EXPECT_EQ(LangText(6), "line\r\nnext A");
}

// Former bug: one text with a bad escape raised the codec's error wherever it was
// used, so a broken progress-line text failed every search. Such a text is a fault of
// the language file and shows as it stands.
TEST(LangText, TextThatCannotBeDecodedShowsAsItStands) {
    // Text 22 has a good escape before the bad one. Its expected value still holds the backslash
    // and t, so a failed decode gives back the whole raw text and not the part decoded so far.
    test::TestProgramFolder program({
        {20, "bad \\q here"},
        {21, "ends with \\"},
        {22, "decoded \\t, then bad \\q"},
        {126, "Invalid character at %d"},
        {127, "Trailing backslash at %d"},
    });
    const struct {
        int number;
        const char* text;
    } cases[] = {{20, "bad \\q here"}, {21, "ends with \\"}, {22, "decoded \\t, then bad \\q"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        std::string text;
        EXPECT_NO_THROW(text = LangText(c.number));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(LangTextFmt(c.number, {}), c.text);
    }
}

// The codec's errors in the user's texts are worded by the language.
TEST(LangText, CodecErrorsAreWordedByTheLanguage) {
    test::TestProgramFolder program({
        {126, "Invalid character at %d"},
        {127, "Trailing backslash at %d"},
    });
    try {
        DecodeEscapes("bad \\q here", false);
        FAIL() << "no error";
    } catch (const EEscapeError& error) {
        // Positions count from 1 and name the character after the backslash: in "bad \q here" the
        // backslash is character 5 and the q is 6.
        EXPECT_EQ(error.Position, 6);
        EXPECT_EQ(error.Message(), "Invalid character at 6");
    }
    try {
        DecodeEscapes("ends with \\", false);
        FAIL() << "no error";
    } catch (const EEscapeError& error) {
        // A trailing backslash has no character after it, so its own position is reported: ten
        // characters come before it, which makes it 11.
        EXPECT_EQ(error.Position, 11);
        EXPECT_EQ(error.Message(), "Trailing backslash at 11");
    }
}

TEST(LangText, UndecodableErrorTextFallsBackToTheBuiltInMessage) {
    test::TestProgramFolder program({
        {126, "broken \\z text %d"},
    });
    try {
        DecodeEscapes("x\\q", false);
        FAIL() << "no error";
    } catch (const EEscapeError& error) {
        // The error keeps its own position; only the wording falls back.
        EXPECT_EQ(error.Position, 3);
        EXPECT_EQ(error.Message(), TEscapeClass::BuiltInMessage(ekInvalidChar, '\\', 'x', 3));
    }
    // The broken text itself shows as it stands.
    EXPECT_EQ(LangText(126), "broken \\z text %d");
}

TEST(LangText, FormatsWithValues) {
    test::TestProgramFolder program({{221, "%d hits in %s"}, {117, "Length: %.4d"}});
    // The precision in %.4d is a minimum count of digits, so 42 comes out as 0042, while a plain
    // %d leaves 3 as it is.
    EXPECT_EQ(LangTextFmt(221, {int64_t{3}, std::string("a.txt")}), "3 hits in a.txt");
    EXPECT_EQ(LangTextFmt(117, {int64_t{42}}), "Length: 0042");
}

TEST(LangText, WorkersReadWhileTheLanguageChanges) {
    test::TestProgramFolder program({{8, "eight"}});
    program.Write("lang/other.ini", "[String]\r\n0008=acht\r\n");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([&] {
            while (!stop) {
                // Each read must yield one of the two complete texts. An empty string, as a
                // half-loaded language might give, counts as wrong too.
                std::string text = LangText(8);
                if (text != "eight" && text != "acht") ++wrong;
            }
        });
    }
    for (int i = 0; i < 100; ++i) OpenLanguageFile(i % 2 ? "" : "other.ini");
    // The flag must be set before the joins, because the workers loop until they see it.
    stop = true;
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(wrong, 0);
}

// Records every box instead of showing it.
class RecordingBoxes : public IMessageBoxes {
  public:
    struct Box {
        std::string text, title;
        unsigned flags;
    };
    int Show(const std::string& text, const std::string& title, unsigned flags) override {
        shown.push_back({text, title, flags});
        return answer;
    }
    // Boxes are appended in call order, so a test can index them, and they pile up until the test
    // clears them.
    std::vector<Box> shown;
    int answer = IDYES;
};

class LangBoxes : public ::testing::Test {
  protected:
    // The registered pointer leads into the fixture itself, so TearDown takes it back before the
    // member is destroyed.
    void SetUp() override { SetMessageBoxes(&boxes); }
    void TearDown() override { SetMessageBoxes(nullptr); }

    test::TestProgramFolder program{{
        {411, "Warning"},
        {412, "Error"},
        {413, "Information"},
        {414, "Question"},
        {500, "Delete %d backups?"},
        {501, "Done."},
    }};
    RecordingBoxes boxes;
};

TEST_F(LangBoxes, TitleNumberChoosesTheIconWhenTheCallerGivesNone) {
    const struct {
        int title;
        unsigned flags, shownFlags;
    } cases[] = {
        {411, MB_OK, MB_ICONWARNING},
        {412, MB_OK, MB_ICONERROR},
        {413, MB_OK, MB_ICONINFORMATION},
        {414, MB_YESNO, MB_YESNO | MB_ICONWARNING},
        {500, MB_OKCANCEL, MB_OKCANCEL},  // any other title: no icon
        {413, MB_OK | MB_ICONERROR, MB_ICONERROR},
        {412, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.title << " flags " << c.flags);
        boxes.shown.clear();
        EXPECT_EQ(LangBox("text", c.title, c.flags), IDYES);
        // This has to be an ASSERT, because the checks after it index the first recorded box.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].flags, c.shownFlags | MB_TASKMODAL);
        EXPECT_EQ(boxes.shown[0].title, LangText(c.title));
        EXPECT_EQ(boxes.shown[0].text, "text");
    }
}

TEST_F(LangBoxes, IdAndFmtTakeTheTextByNumber) {
    // IDNO differs from the recorder's default answer, so the two calls can only return it by
    // passing on what Show returned.
    boxes.answer = IDNO;
    EXPECT_EQ(LangBoxId(413, 501, MB_OK), IDNO);
    EXPECT_EQ(LangBoxFmt(414, 500, MB_YESNO, {int64_t{12}}), IDNO);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "Done.");
    EXPECT_EQ(boxes.shown[0].title, "Information");
    EXPECT_EQ(boxes.shown[0].flags, MB_ICONINFORMATION | MB_TASKMODAL);
    EXPECT_EQ(boxes.shown[1].text, "Delete 12 backups?");
    EXPECT_EQ(boxes.shown[1].title, "Question");
}

TEST_F(LangBoxes, WithoutBoxesNothingIsShownAndTheAnswerIsCancel) {
    // This undoes what SetUp registered. The answer is then IDCANCEL even for a Yes/No box that
    // has no such button, so callers have to treat it as a refusal.
    SetMessageBoxes(nullptr);
    EXPECT_EQ(LangBoxId(412, 501, MB_YESNO), IDCANCEL);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(DateTimeText, IsABlankAndTheValueInTheDurationPattern) {
    test::TestProgramFolder program({{229, "hh:nn:ss"}});
    // A TDateTime counts in days, so the seconds are divided by 86400: 90 * 60 + 5 is 5405
    // seconds, shown as 01:30:05.
    const TDateTime ninetyMinutesAndFiveSeconds = (90 * 60 + 5) / 86400.0;
    EXPECT_EQ(DateTimeText(ninetyMinutesAndFiveSeconds), " 01:30:05");
}

}  // namespace
}  // namespace kw
