// Viewer palettes: stored colours, reading and writing a palette, and applying one to a
// text view together with the line-number settings.
#include <QApplication>
#include <QtTest>

#include "platform/IniFile.h"
#include "tests/ui/MainWindowFixture.h"
#include "textview/ZqCustomEdit.h"
#include "viewer/Palette.h"

using namespace kw;
using kw::test::GuiProgramFolder;

// Checks the palette functions from the bottom up: converting single stored colours, then reading
// and writing whole palettes through the settings file, then LoadPalette, which carries a palette
// and the gutter settings into a view. The tests that touch settings create their own
// GuiProgramFolder first and reach the file through the global SettingsFile. Expected view colours
// are mostly computed with ColorOfStored and the view's own palette, so they hold under whatever
// theme the test runs with.
class PaletteTest : public QObject {
    Q_OBJECT

  private slots:
    void StoredColorsMapToExactOrThemeColours() {
        const QPalette theme = QApplication::palette();
        QCOMPARE(ColorOfStored(0x000000FF, theme), QColor(255, 0, 0));
        // The bytes run blue, green, red from high to low: 0x804020 is blue 0x80, green 0x40 and
        // red 0x20. Three different values expose a swapped channel, which a grey would hide.
        QCOMPARE(ColorOfStored(0x00804020, theme), QColor(0x20, 0x40, 0x80));
        QCOMPARE(ColorOfStored(clWindow, theme), theme.color(QPalette::Active, QPalette::Base));
        QCOMPARE(ColorOfStored(clBtnFace, theme), theme.color(QPalette::Active, QPalette::Button));
        QCOMPARE(ColorOfStored(clHighlightText, theme),
                 theme.color(QPalette::Active, QPalette::HighlightedText));
        QCOMPARE(StoredOfColor(QColor(0x20, 0x40, 0x80)), TStoredColor{0x00804020});
        // The settings file writes a theme colour as the signed number it is.
        QCOMPARE(clBtnFace, TStoredColor{-2147483633});
        // A theme colour has the top bit set, which makes it negative as a signed 32-bit number:
        // -2147483648 + 5 here, and + 15 for the button face above.
        QCOMPARE(clWindow, TStoredColor{-2147483643});
    }

    // Defaults apply key by key: a section holding a single key still yields a full palette, with
    // only that one colour changed.
    void MissingKeysTakeTheirDefaultsAndAWrittenPaletteReadsBack() {
        GuiProgramFolder program;
        TIniFile& settings = *SettingsFile;
        settings.WriteInteger("Mine", "Matching Text Color", 0x00123456);
        TPaletteColors colors = ReadPalette(settings, "Mine");
        QCOMPARE(colors.Text[peMatching], TStoredColor{0x00123456});
        QCOMPARE(colors.Background[peNormal], TStoredColor{0x00FFFFFF});
        QCOMPARE(colors.Background[peLineNo], clBtnFace);
        QCOMPARE(colors.Text[peSelectedReplaced], TStoredColor{0x0000FF00});

        // One theme colour and one exact colour are changed, so the round trip covers both the
        // negative and the positive form of a number.
        colors.Background[peFocus] = clHighlight;
        colors.Text[peReplaced] = 0x00010203;
        WritePalette(settings, "Copy", colors);
        const TPaletteColors back = ReadPalette(settings, "Copy");
        // The whole arrays are compared, including backgrounds that have no key. These match
        // because both palettes get them from ReadPalette without a stored value.
        QCOMPARE(back.Background, colors.Background);
        QCOMPARE(back.Text, colors.Text);
        QCOMPARE(settings.ReadString("Copy", "Focus Background", ""), std::string("-2147483635"));
        // Fragment elements have no background key.
        QVERIFY(!settings.ValueExists("Copy", "Matching Background"));
        // The count guards against stray keys: writing a background for a fragment element would
        // raise it.
        QCOMPARE(int(settings.ReadSection("Copy").size()), 12);
    }

    // The first use writes the default palettes; the chosen one and the gutter settings
    // reach the view.
    void LoadPaletteWritesTheDefaultsOnceAndAppliesOne() {
        GuiProgramFolder program;
        TZqCustomEdit view;
        // The last three arguments are the digit count, the gutter's visibility and its leading
        // zeros, as the checks on the gutter below show.
        LoadPalette(view, "Classic", 1, false, true);
        QCOMPARE(PaletteNames(*SettingsFile),
                 (std::vector<std::string>{"Defaults", "Classic", "Twilight", "Ocean"}));
        const TPaletteColors classic = ReadPalette(*SettingsFile, "Classic");
        QCOMPARE(view.Color(), ColorOfStored(classic.Background[peNormal], view.palette()));
        QCOMPARE(view.FontColor(), ColorOfStored(classic.Text[peNormal], view.palette()));
        QCOMPARE(view.Gutter().Color(),
                 ColorOfStored(classic.Background[peLineNo], view.palette()));
        QCOMPARE(view.SelectedReplacedFragmentText(),
                 ColorOfStored(classic.Text[peSelectedReplaced], view.palette()));
        QCOMPARE(view.Gutter().DigitCount(), 2);  // the gutter's least
        QVERIFY(!view.Gutter().Visible());
        QVERIFY(view.Gutter().LeadingZeros());

        // Once a palette is chosen, the defaults are not written over the user's colours.
        SettingsFile->WriteString(SectionInternalViewer, KeyColorPalette, "Classic");
        // All three channels are 1, so the expected colour does not depend on byte order. Had the
        // second load rewritten the defaults, this value would be lost.
        SettingsFile->WriteInteger("Classic", "Normal Background", 0x00010101);
        LoadPalette(view, "Classic", 5, true, false);
        QCOMPARE(view.Color(), QColor(1, 1, 1));
    }

    // A name without a section is no error: the defaults apply, here a white background and red
    // fragment text (stored as 0x000000FF).
    void AnUnknownPaletteShowsTheDefaults() {
        GuiProgramFolder program;
        TZqCustomEdit view;
        LoadPalette(view, "No such palette", 5, true, false);
        QCOMPARE(view.Color(), QColor(255, 255, 255));
        QCOMPARE(view.FragmentText(), QColor(255, 0, 0));
    }
};

// Supplies main with a QApplication, which the views and the theme palette need, and runs the
// private slots as tests.
QTEST_MAIN(PaletteTest)
#include "palette_test.moc"
