// The palette dialog: the preview follows every edit, OK keeps the edits, Cancel none.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QSpinBox>
#include <QtTest>
#include <set>

#include "platform/IniFile.h"
#include "tests/ui/MainWindowFixture.h"
#include "textview/ZqCustomEdit.h"
#include "viewer/ColorBox.h"
#include "viewer/FormViewColor.h"

using namespace kw;
using kw::test::GuiProgramFolder;

namespace {

// A palette program folder: the default palettes written, "Classic" chosen.
class PaletteFolder : public GuiProgramFolder {
  public:
    // LoadPalette must run before the choice is stored: it writes the default palettes only while
    // no palette is chosen, so with the two lines swapped the folder would hold no "Classic"
    // section. The view serves just as a target for the call and is dropped afterwards.
    PaletteFolder() {
        TZqCustomEdit view;
        LoadPalette(view, "Classic", 5, true, false);
        SettingsFile->WriteString(SectionInternalViewer, KeyColorPalette, "Classic");
    }
};

// The preview's text rows (1-based lines) in which `color` is painted.
std::set<int> RowsShowing(TZqCustomEdit& view, const QColor& color) {
    // The whole widget is rendered, frame and gutter included, so the viewport's origin has to be
    // mapped into image coordinates before rows can be counted from it.
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    const QPoint origin = view.viewport()->mapTo(&view, QPoint(0, 0));
    std::set<int> rows;
    for (int y = origin.y(); y < origin.y() + view.viewport()->height(); ++y) {
        // Scanning starts to the right of the gutter, so a line number painted in the same colour
        // does not count as text.
        for (int x = origin.x() + view.GutterWidth(); x < image.width(); ++x) {
            // The comparison is exact. Blended pixels at the edges of a glyph do not match, so a
            // text colour is found only where a pixel carries it in full.
            if (image.pixelColor(x, y) == color) {
                rows.insert((y - origin.y()) / view.LineHeight() + view.FirstVisibleLine());
                break;
            }
        }
    }
    return rows;
}

}  // namespace

// The tests work on real dialogs over the shared SettingsFile, so a PaletteFolder comes first in
// every slot. A user's colour choice is played by setting the box's value and then emitting
// ColorChosen by hand.
class PaletteDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void OpensOnTheChosenPaletteWithTheFirstElement() {
        PaletteFolder program;
        TFormViewColor dialog;
        QCOMPARE(dialog.PaletteBox()->currentText(), QString("Classic"));
        QCOMPARE(dialog.ElementList()->count(), int(PaletteElementCount));
        QCOMPARE(dialog.ElementList()->currentRow(), 0);
        const TPaletteColors classic = ReadPalette(*SettingsFile, "Classic");
        QCOMPARE(dialog.BackgroundBox()->Value(), classic.Background[peNormal]);
        QCOMPARE(dialog.TextBox()->Value(), classic.Text[peNormal]);
        // A stored colour may stand for a theme colour, so it is resolved with the preview's own
        // palette before it is compared with a painted one.
        QCOMPARE(dialog.Preview().Color(),
                 ColorOfStored(classic.Background[peNormal], dialog.Preview().palette()));
        QCOMPARE(dialog.Preview().LineCount(), 9);
        QCOMPARE(dialog.Preview().CaretLine(), 1);
    }

    // Only line 7 holds a selected match, so only its row takes the new colour.
    void ASelectedMatchColourShowsOnlyOnLineSeven() {
        PaletteFolder program;
        TFormViewColor dialog;
        dialog.resize(500, 420);
        dialog.show();
        // Rendering needs the size the layout gives the preview, which is settled once the window
        // is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QColor marker(0x12, 0x34, 0x56);
        // The marker must be absent at first, otherwise finding it later would prove nothing about
        // the edit.
        QVERIFY(RowsShowing(dialog.Preview(), marker).empty());
        dialog.ElementList()->setCurrentRow(peSelectedMatching);
        // The stored form keeps red in the low byte, so this marker becomes 0x00563412.
        dialog.TextBox()->SetValue(StoredOfColor(marker));
        emit dialog.TextBox()->ColorChosen(dialog.TextBox()->Value());
        QCOMPARE(dialog.Colors().Text[peSelectedMatching], StoredOfColor(marker));
        QCOMPARE(RowsShowing(dialog.Preview(), marker), std::set<int>{7});
    }

    // The edit to the first palette is made on a row other than 0, so that both the reset of the
    // selection and the loss of the unsaved colour can be seen after the switch.
    void AnotherPaletteReloadsEverything() {
        PaletteFolder program;
        TFormViewColor dialog;
        dialog.ElementList()->setCurrentRow(peFocus);
        dialog.TextBox()->SetValue(0x00010203);
        emit dialog.TextBox()->ColorChosen(0x00010203);
        dialog.PaletteBox()->setCurrentText("Ocean");
        QCOMPARE(dialog.ElementList()->currentRow(), 0);
        const TPaletteColors ocean = ReadPalette(*SettingsFile, "Ocean");
        QCOMPARE(dialog.Colors().Background, ocean.Background);
        QCOMPARE(dialog.Colors().Text, ocean.Text);
    }

    // Both halves make similar edits; the first ends in reject and the second in accept, so the
    // difference in the settings file comes from the way the dialog is closed.
    void OkWritesTheEditsAndCancelNothing() {
        PaletteFolder program;
        const std::string before = program.Read("kw.ini");
        {
            TFormViewColor dialog;
            dialog.DigitsBox()->setValue(1);
            QCOMPARE(dialog.Preview().Gutter().DigitCount(), 2);  // the gutter's least
            dialog.ElementList()->setCurrentRow(peReplaced);
            dialog.TextBox()->SetValue(0x00ABCDEF);
            emit dialog.TextBox()->ColorChosen(0x00ABCDEF);
            dialog.reject();
        }
        // Comparing the file's full text catches a write to any key, not just to the edited ones.
        QCOMPARE(program.Read("kw.ini"), before);

        TFormViewColor dialog;
        dialog.DigitsBox()->setValue(1);
        dialog.LeadingZeroBox()->setChecked(true);
        dialog.ElementList()->setCurrentRow(peReplaced);
        dialog.TextBox()->SetValue(0x00ABCDEF);
        emit dialog.TextBox()->ColorChosen(0x00ABCDEF);
        dialog.accept();
        // The number is stored as entered, 1, although the gutter shows at least 2 digits. The
        // fallback 0 differs from it, so a key that was not written fails the check.
        QCOMPARE(SettingsFile->ReadInteger(SectionInternalViewer, KeyLineNoWidth, 0), 1);
        QVERIFY(SettingsFile->ReadBool(SectionInternalViewer, KeyZeroLeading, false));
        QCOMPARE(ReadPalette(*SettingsFile, "Classic").Text[peReplaced], TStoredColor{0x00ABCDEF});
        // A theme colour left alone is written back as the theme colour.
        QCOMPARE(SettingsFile->ReadString("Classic", "Line No. Background", ""),
                 std::to_string(clBtnFace));
    }

    // A palette the list does not hold: no selection, the default colours, and OK keeps
    // that (empty) name.
    void AnUnlistedPaletteShowsTheDefaults() {
        PaletteFolder program;
        SettingsFile->WriteString(SectionInternalViewer, KeyColorPalette, "Gone");
        TFormViewColor dialog;
        QCOMPARE(dialog.PaletteBox()->currentIndex(), -1);
        QCOMPARE(dialog.Colors().Background[peNormal], TStoredColor{0x00FFFFFF});
        dialog.accept();
        // The fallback "?" tells a key written with an empty value from a key that is absent.
        QCOMPARE(SettingsFile->ReadString(SectionInternalViewer, KeyColorPalette, "?"),
                 std::string());
    }
};

QTEST_MAIN(PaletteDialogTest)
#include "palette_dialog_test.moc"
