// The filter editor, offscreen: a named filter created, used for a search, renamed and
// deleted, each step surviving a restart of the window; the rows it refuses, and Cancel.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "patterns/FileMasks.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/WindowDriving.h"
#include "ui/CommandTable.h"
#include "ui/FormFilter.h"
#include "ui/InputHistory.h"
#include "ui/MainWindow.h"

using namespace kw;
using namespace kw::test;

namespace {

// Edits the named filters through TFilterForm and checks the grid, the main window's filter box
// and the settings against each other. A filter is a grid row of name and masks, a name=masks line
// in [Default Filter] and a "name (masks)" entry in the box. Modal runs go through WhenModal,
// which must be given its steps before the dialog opens, since opening it blocks; the checks of
// refused rows call the form directly. Each test starts with its own GuiProgramFolder, as the
// settings are shared.
void SetRow(TFilterForm& dialog, int row, const QString& name, const QString& masks) {
    QTableWidget* grid = dialog.Grid();
    grid->item(row, 0)->setText(name);
    grid->item(row, 1)->setText(masks);
}

// Reads only the first DefaultFilterCount entries, which are the named filters; anything the box
// lists after them is left out.
QStringList FilterEntries(const TMainForm& form) {
    QStringList entries;
    for (int i = 0; i < form.DefaultFilterCount(); ++i) entries << form.FilterBox()->itemText(i);
    return entries;
}

// Runs the Edit Filters command with `steps` on the dialog, which they close.
void EditFiltersWith(TMainForm& form, std::function<void(TFilterForm&)> steps) {
    // Set once the steps have run. Without it, a command that opened no dialog would pass
    // unnoticed, its checks never having been reached.
    bool ran = false;
    WhenModal<TFilterForm>(std::move(steps), &ran);
    form.Action(tagEditFilters)->trigger();
    QVERIFY(ran);
}

}  // namespace

class FilterEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // Each block is one life of the main window. The window is destroyed at the end of the block,
    // so the next one can know a filter only from the settings.
    void ANamedFilterLivesThroughRestarts() {
        GuiProgramFolder program("[Default Filter]\r\nAll=*\r\n");
        TempFolder tree;
        tree.Write("a.txt", "needle\n");
        tree.Write("b.log", "needle\n");
        ScriptedBoxes boxes;
        {
            TMainForm form;
            QCOMPARE(FilterEntries(form), QStringList{"All (*)"});
            EditFiltersWith(form, [](TFilterForm& dialog) {
                QCOMPARE(dialog.Grid()->rowCount(), 1);
                QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
                QCOMPARE(dialog.Grid()->rowCount(), 2);
                QCOMPARE(dialog.Grid()->currentRow(), 1);
                // The tilde marks an exclusion: take *.txt but not *.bak.
                SetRow(dialog, 1, "Texts", "*.txt;~*.bak");
                dialog.accept();
            });
            QCOMPARE(FilterEntries(form), (QStringList{"All (*)", "Texts (*.txt;~*.bak)"}));
            QCOMPARE(form.FilterBox()->currentIndex(), 1);  // the row left current
            Type(form.SearchBox(), "needle");
            Type(form.PathBox(), QString::fromStdString(tree.Folder()));
            form.Action(tagSearch)->trigger();
            QVERIFY(WaitForJobEnd(form));
            // Both files contain the word, so the single hit shows that the filter was applied:
            // b.log does not match *.txt.
            QCOMPARE(form.Results().RowCount(), 1);
            QCOMPARE(Cell(form, 0, ColName), QString("a.txt"));
        }
        {
            TMainForm form;  // the filter is still there, and still selected
            QCOMPARE(FilterEntries(form), (QStringList{"All (*)", "Texts (*.txt;~*.bak)"}));
            QCOMPARE(form.FilterBox()->currentIndex(), 1);
            EditFiltersWith(form, [](TFilterForm& dialog) {
                // Only the name cell is changed; the masks must come through the renaming as they
                // were.
                dialog.Grid()->item(1, 0)->setText("Plain texts");
                dialog.accept();
            });
            QCOMPARE(FilterEntries(form), (QStringList{"All (*)", "Plain texts (*.txt;~*.bak)"}));
        }
        {
            TMainForm form;
            QCOMPARE(FilterEntries(form), (QStringList{"All (*)", "Plain texts (*.txt;~*.bak)"}));
            EditFiltersWith(form, [](TFilterForm& dialog) {
                // Remove works on the current row, so the row to delete is made current first.
                dialog.Grid()->setCurrentCell(1, 0);
                QTest::mouseClick(dialog.RemoveButton(), Qt::LeftButton);
                dialog.accept();
            });
            QCOMPARE(FilterEntries(form), QStringList{"All (*)"});
        }
        TMainForm form;
        QCOMPARE(FilterEntries(form), QStringList{"All (*)"});
        QCOMPARE(ReadDefaultFilters(*SettingsFile), THistory{"All (*)"});
        // Never in the user's own filter history.
        QVERIFY(ReadHistory(*SettingsFile, SectionFilesFilter).empty() ||
                ReadHistory(*SettingsFile, SectionFilesFilter)[0] != "Texts (*.txt;~*.bak)");
    }

    // A row OK refuses keeps the dialog open, says why and writes nothing. The message
    // is the text of the column (0: the mask parser's own, with its position).
    void RowsThatCannotBeWrittenAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("masks");
        QTest::addColumn<int>("text");
        // Blanks alone are no name, but the masks beside them keep the row from counting as blank,
        // so it is refused instead of dropped.
        QTest::newRow("no name") << "  "
                                 << "*.txt" << int{TextFilterNeedsName};
        // The box shows "name (masks)", so a parenthesis in the name would blur where the masks
        // begin.
        QTest::newRow("parenthesis in the name") << "a (b)"
                                                 << "*.txt" << int{TextFilterNameInvalid};
        // An equals sign, a leading bracket and a leading semicolon each have a meaning of their
        // own in a settings file, where the name is the key.
        QTest::newRow("equals sign in the name") << "a=b"
                                                 << "*.txt" << int{TextFilterNameInvalid};
        QTest::newRow("section bracket first") << "[x"
                                               << "*.txt" << int{TextFilterNameInvalid};
        QTest::newRow("comment sign first") << ";x"
                                            << "*.txt" << int{TextFilterNameInvalid};
        QTest::newRow("closing parenthesis in the masks")
            << "x"
            << "*(1).txt" << int{TextFilterMasksParenthesis};
        // From here on the text is 0, for masks that the parser itself rejects: exclusions with
        // nothing to include, a set left open, and a tilde that is not at the start.
        QTest::newRow("no include mask") << "x"
                                         << "~*.bak" << 0;
        QTest::newRow("unclosed set in an exclusion") << "x"
                                                      << "*.txt;~[ab" << 0;
        QTest::newRow("tilde inside a mask") << "x"
                                             << "a~b" << 0;
    }
    void RowsThatCannotBeWrittenAreRefused() {
        QFETCH(QString, name);
        QFETCH(QString, masks);
        QFETCH(int, text);
        GuiProgramFolder program("[Default Filter]\r\nAll=*\r\n");
        std::string message;
        // The expected message comes from running the parser on the same masks, so the test does
        // not repeat its wording or positions.
        if (text == 0) {
            try {
                std::vector<std::string> include;
                std::vector<std::string> exclude;
                ParseFileMaskList(masks.toStdString(), include, exclude);
            } catch (const std::exception& e) {
                message = e.what();
            }
        } else {
            message = LangTextFmt(text, {name.trimmed().toStdString()});
        }
        // Stops a row whose masks the parser accepts: no message would have been caught, and there
        // would be nothing to compare.
        QVERIFY(!message.empty());
        const std::string before = program.Read("kw.ini");
        ScriptedBoxes boxes;
        TFilterForm dialog;
        dialog.AddFilter();
        dialog.Grid()->item(1, 1)->setText(masks);
        // As if typed before the check on typing existed: OK must refuse it too.
        dialog.Grid()->blockSignals(true);
        dialog.Grid()->item(1, 0)->setText(name);
        dialog.Grid()->blockSignals(false);
        dialog.accept();
        QVERIFY(dialog.result() != QDialog::Accepted);
        // Exactly one box, from OK. The masks were entered with signals on, so this also shows
        // that typing them brings up no message.
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, message);
        QCOMPARE(dialog.Grid()->currentRow(), 1);
        QCOMPARE(program.Read("kw.ini"), before);
    }

    // A name is refused as it is typed when another row has it, in any case.
    void ANameTakenByAnotherRowIsRefusedAtOnce() {
        GuiProgramFolder program("[Default Filter]\r\nTexts=*.txt\r\n");
        ScriptedBoxes boxes;
        TFilterForm dialog;
        dialog.AddFilter();
        // Differs from "Texts" in row 0 by case and a trailing blank, and neither makes it a new
        // name. The message quotes it trimmed.
        dialog.Grid()->item(1, 0)->setText("texts ");
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, LangTextFmt(TextFilterNameTaken, {"texts"}));
        // The cell goes back to what it held before, which was nothing.
        QCOMPARE(dialog.Grid()->item(1, 0)->text(), QString());
        dialog.Grid()->item(1, 0)->setText("Logs");
        QCOMPARE(boxes.Shown.size(), size_t{1});
    }

    // Blank rows are left out; the current row is counted among the rows written.
    void BlankRowsAreLeftOutAndCancelChangesNothing() {
        GuiProgramFolder program("[Default Filter]\r\nAll=*\r\n");
        ScriptedBoxes boxes;
        // Starts with a value, so that an empty result can only have come from the cancelled call.
        std::optional<int> chosen = 5;
        WhenModal<TFilterForm>([](TFilterForm& dialog) {
            SetRow(dialog, 0, "Changed", "*.x");
            dialog.reject();
        });
        chosen = EditFilters(nullptr);
        QVERIFY(!chosen.has_value());
        QCOMPARE(ReadDefaultFilters(*SettingsFile), THistory{"All (*)"});

        WhenModal<TFilterForm>([](TFilterForm& dialog) {
            // Adds rows 1 and 2 and leaves row 1 blank.
            dialog.AddFilter();
            dialog.AddFilter();
            SetRow(dialog, 2, "Sources", "*.cpp;*.h");
            dialog.Grid()->setCurrentCell(2, 1);
            dialog.accept();
        });
        chosen = EditFilters(nullptr);
        // Grid row 2 becomes index 1, because the blank row above it is not written: "All" is 0
        // and "Sources" is 1.
        QCOMPARE(chosen, std::optional<int>(1));
        QCOMPARE(ReadDefaultFilters(*SettingsFile), (THistory{"All (*)", "Sources (*.cpp;*.h)"}));
    }
};

QTEST_MAIN(FilterEditorTest)
#include "filter_editor_test.moc"
