// The advanced options driven offscreen: every page's settings through OK and a restart,
// Cancel leaving the files as they were, the number boxes' limits, crossed bounds and
// dates, the log viewer check, the templates and their checks, the language list, and
// the main window's command with the language change that follows it.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>

#include "foundation/TextIds.h"
#include "platform/TextFormat.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/ButtonFrame.h"
#include "ui/CommandTable.h"
#include "ui/FormAdv.h"
#include "ui/HelpContexts.h"
#include "ui/MainWindow.h"
#include "ui/NumberEdit.h"
#include "ui/TemplateEditor.h"

using namespace kw;
using namespace kw::test;

namespace {

// Only two texts are translated, the two the last test reads back: 0008 shows up in the first
// input label of the main window, 0155 in the dialog's title. Name is what Label_Lang displays for
// the file.
constexpr const char* GermanLike =
    "[Language]\r\nName=Testsprache\r\n\r\n[String]\r\n"
    "0008=&Suchtext:\r\n0155=Erweiterte Optionen\r\n";

// A program folder with a second language file and one that names no language.
class OptionsFolder : public GuiProgramFolder {
  public:
    // The base constructor has already opened the settings when these files are written, so a
    // dialog has to be created after the folder to list them. Closing the settings and removing
    // the files is left to the base destructors.
    explicit OptionsFolder(const std::string& settings = {}) : GuiProgramFolder(settings) {
        Write("lang/langtest.ini", GermanLike);
        // Without a [Language] section there is no Name to show, so the language list has to leave
        // this file out.
        Write("lang/nameless.ini", "[String]\r\n0008=x\r\n");
    }
    // Settings, language and options read again, as the next start of the program does.
    void Restart() {
        DoneSettings();
        InitSettings(Folder());
        // The record is reset before loading, so that a value still in memory from the test cannot
        // pass for one read back from kw.dat.
        Options = TOptionsRecord{};
        LoadOptions();
    }
};

// Replaces the whole entry: insert() first deletes the selection, so an empty text clears the box.
// Without selectAll() the text would be added to what is there.
void SetText(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
}

// Gives the file names in the order of the combo box; a caller that compares them with a fixed
// list has to sort them first.
std::vector<std::string> ListedLanguages(const TFormAdv& dialog) {
    std::vector<std::string> files;
    for (int i = 0; i < dialog.ComboBox_Lang->count(); ++i)
        files.push_back(dialog.ComboBox_Lang->itemText(i).toStdString());
    return files;
}

}  // namespace

// The slots share the globals Options and SettingsFile and the installed message boxes. Each test
// makes its own OptionsFolder, which sets the first two afresh, so no test builds on the files of
// another. A failed QVERIFY or QCOMPARE returns from the slot, and the destructors of its locals
// still clean up.
class AdvancedOptionsTest : public QObject {
    Q_OBJECT

  private slots:
    void EveryPageRoundTripsThroughOkAndARestart() {
        // Declared first and so destroyed last: the settings stay open until the dialogs and boxes
        // declared after it are gone.
        OptionsFolder program;
        ScriptedBoxes boxes;
        {
            // The inner block destroys this dialog before Restart() closes the settings, so the
            // second dialog can take its values only from what was saved.
            TFormAdv dialog(Options, nullptr);
            // Preferences.
            dialog.CB_OfficeXP->setChecked(false);
            dialog.ComboBox_Lang->setCurrentText("langtest.ini");
            SetText(dialog.PBNumEdit_Record, "12");
            SetText(dialog.PBNumEdit_Workers, "3");
            // The viewer must be an existing file, or OK refuses it. The library linked into the
            // program folder serves as one; it is never started.
            SetText(dialog.EditLogViewer, QString::fromStdString(program.File("libZqRes.so")));
            dialog.CK_Tips->setChecked(false);
            dialog.CK_Splash->setChecked(false);
            // Filters.
            dialog.CK_FolderHidden->setChecked(true);
            dialog.CK_FolderSysFile->setChecked(true);
            dialog.CK_FileArchive->setChecked(true);
            dialog.CK_FileReadOnly->setChecked(true);
            QVERIFY(!dialog.CK_FollowLinksOut->isChecked());  // off unless asked for
            dialog.CK_FollowLinksOut->setChecked(true);
            dialog.CK_SizeLow->setChecked(true);
            // The separator comes from the program's own setting, so that one and a half is
            // understood under any locale.
            SetText(dialog.EditLow, "1" + QString::fromStdString(DecimalSeparator()) + "5");
            dialog.CK_SizeHigh->setChecked(false);
            // Filled in although its check box is off, to show further down that a bound that is
            // off keeps its number.
            SetText(dialog.EditHigh, "2048");
            dialog.CK_DateBefore->setChecked(true);
            // The "before" date may lie earlier than the "after" date, as here with 2020 and 2024.
            // The opposite order is what the dialog refuses.
            dialog.DTBefore->setDate(QDate(2020, 3, 1));
            dialog.CK_DateAfter->setChecked(true);
            dialog.DTAfter->setDate(QDate(2024, 6, 30));
            // Archives.
            dialog.CB_Compressed->setChecked(true);
            dialog.CB_ZIP->setChecked(false);
            dialog.CB_RAR->setChecked(true);
            dialog.CB_ACE->setChecked(true);
            dialog.CB_ZIPError->setChecked(true);
            // Templates.
            dialog.TemplateEditor->SetRows({{"digits", "[0-9]+"}, {"word", "\\w+"}});
            dialog.Buttons()->ButtonOk->click();
            // A refused OK would leave the dialog open with its result still at Rejected, so this
            // also shows that all the entries passed the checks.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // The message may be evaluated even when the check passes, hence the test for an empty
        // list before the first element is taken.
        QVERIFY2(boxes.Shown.empty(), boxes.Shown.empty() ? "" : boxes.Shown[0].Text.c_str());
        program.Restart();

        // The stored values are checked before a second dialog is made, so that a failure tells
        // saving apart from showing.
        QCOMPARE(SettingsFile->ReadString("Option", "Language", ""), std::string("langtest.ini"));
        QCOMPARE(SearchWorkersSetting(), 3);
        // The box counts in KB and the record in bytes: 1.5 * 1024 = 1536.
        QCOMPARE(int(Options.SizeLow), 1536);           // 1.5 KB
        QCOMPARE(int(Options.SizeHigh), -2048 * 1024);  // off, kept negated
        // The masks hold the Windows attribute bits: hidden 2 and system 4 for folders, archive 32
        // and read-only 1 for files.
        QCOMPARE(uint32_t(Options.FolderAttrExclude), 2u | 4u);
        QCOMPARE(uint32_t(Options.FileAttrExclude), 32u | 1u);
        QVERIFY(HasFlag(Options.Flags, ofSearchArchives));
        QVERIFY(HasFlag(Options.Flags, ofReportArchiveErrors));
        QVERIFY(HasFlag(Options.Flags, ofFollowLinksOut));
        // One bit for each archive kind: RAR and ACE give 2 + 4 = 6, and ZIP, switched off above,
        // adds nothing.
        QCOMPARE(uint32_t(Options.ArchiveKinds), 6u);

        // The other half of the round trip: a new dialog has to turn the stored values back into
        // the state of its controls.
        TFormAdv again(Options, nullptr);
        QVERIFY(!again.CB_OfficeXP->isChecked());
        QCOMPARE(again.ComboBox_Lang->currentText(), QString("langtest.ini"));
        QCOMPARE(again.Label_Lang->text(), QString("Testsprache"));
        QCOMPARE(again.PBNumEdit_Record->Value(), std::optional<double>(12));
        QCOMPARE(again.PBNumEdit_Workers->Value(), std::optional<double>(3));
        QCOMPARE(again.EditLogViewer->text().toStdString(), program.File("libZqRes.so"));
        QVERIFY(!again.CK_Tips->isChecked());
        QVERIFY(!again.CK_Splash->isChecked());
        QVERIFY(again.CK_FolderHidden->isChecked() && !again.CK_FolderReadOnly->isChecked() &&
                again.CK_FolderSysFile->isChecked());
        QVERIFY(again.CK_FileArchive->isChecked() && !again.CK_FileHidden->isChecked() &&
                again.CK_FileReadOnly->isChecked() && !again.CK_FileSysFile->isChecked());
        QVERIFY(again.CK_FollowLinksOut->isChecked());
        QVERIFY(again.CK_SizeLow->isChecked());
        QCOMPARE(again.EditLow->Value(), std::optional<double>(2));  // 1536 bytes, rounded up
        QVERIFY(!again.CK_SizeHigh->isChecked());
        QCOMPARE(again.EditHigh->Value(), std::optional<double>(2048));  // kept while off
        QVERIFY(again.CK_DateBefore->isChecked() && again.CK_DateAfter->isChecked());
        QCOMPARE(again.DTBefore->date(), QDate(2020, 3, 1));
        QCOMPARE(again.DTAfter->date(), QDate(2024, 6, 30));
        QVERIFY(again.CB_Compressed->isChecked() && again.CB_ZIPError->isChecked());
        QVERIFY(!again.CB_ZIP->isChecked() && again.CB_RAR->isChecked() &&
                again.CB_ACE->isChecked());
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QVERIFY((again.TemplateEditor->Rows() ==
                 TTemplateRows{{"digits", "[0-9]+"}, {"word", "\\w+"}}));
    }

    void CancelLeavesTheFilesAndTheRecordAsTheyWere() {
        OptionsFolder program("[Option]\r\nHistory Records=20\r\n");
        // Writes kw.dat, which does not exist in a new folder until options are saved, so that
        // there is a file to compare with after Cancel.
        SaveOptions();
        const std::string settings = program.Read("kw.ini");
        const std::string options = program.Read("kw.dat");
        const TOptionsRecord before = Options;
        {
            TFormAdv dialog(Options, nullptr);
            // The empty template section shows the library's defaults, unwritten.
            QCOMPARE(dialog.TemplateEditor->Rows().size(), size_t{5});
            dialog.CB_OfficeXP->setChecked(false);
            SetText(dialog.PBNumEdit_Record, "30");
            dialog.CK_FileHidden->setChecked(true);
            dialog.CB_Compressed->setChecked(true);
            dialog.TemplateEditor->SetRows({});
            dialog.Buttons()->ButtonCancel->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // Comparing whole files also catches a write made on opening, such as the default
        // templates being stored just because they were shown.
        QCOMPARE(program.Read("kw.ini"), settings);
        QCOMPARE(program.Read("kw.dat"), options);
        // Compared byte by byte, so a change in any field counts, including fields added to the
        // record later.
        QCOMPARE(std::memcmp(&before, &Options, sizeof Options), 0);
    }

    // Qt Test pairs this with the slot of the same name without _data and runs that once per row.
    // QFETCH needs the exact column type, hence the casts of the text and page constants to int.
    void NumberBoxesRefuseEntriesOutsideTheirLimits_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("page");
        QTest::newRow("history below 5")
            << "PBNumEdit_Record"
            << "4" << int(TextHistoryTooShort) << int(TFormAdv::PagePreference);
        QTest::newRow("history empty")
            << "PBNumEdit_Record"
            << "" << int(TextHistoryTooShort) << int(TFormAdv::PagePreference);
        QTest::newRow("history above 100")
            << "PBNumEdit_Record"
            << "101" << int(TextHistoryTooLong) << int(TFormAdv::PagePreference);
        QTest::newRow("workers above 256")
            << "PBNumEdit_Workers"
            << "257" << int(TextSearchWorkersRange) << int(TFormAdv::PagePreference);
        // 2097152 KB * 1024 = 2147483648 bytes, one more than a signed 32-bit number can hold. The
        // sign is needed to mark a bound that is off.
        QTest::newRow("size past 32 bits")
            << "EditHigh"
            << "2097152" << int(TextSizeBoundRange) << int(TFormAdv::PageExclude);
    }
    void NumberBoxesRefuseEntriesOutsideTheirLimits() {
        QFETCH(QString, box);
        QFETCH(QString, entry);
        QFETCH(int, text);
        QFETCH(int, page);
        OptionsFolder program;
        ScriptedBoxes boxes;
        // Read() gives an empty string for a file that does not exist, so the comparison at the
        // end holds in that case too.
        const std::string settings = program.Read("kw.ini");
        TFormAdv dialog(Options, nullptr);
        dialog.show();
        // Found by object name, so the names in the data rows have to match those the dialog gives
        // its boxes.
        auto* edit = dialog.findChild<TNumberEdit*>(box);
        QVERIFY(edit);
        // The page comes to the front before the box is filled, because a box on a hidden page
        // cannot take the focus or the key press.
        dialog.Pages()->setCurrentIndex(page);
        SetText(edit, entry);
        QTest::keyClick(edit, Qt::Key_Return);
        // Exactly one message: Return makes the box check its entry and must not lead to a second
        // complaint about the same entry.
        QCOMPARE(boxes.Shown.size(), size_t{1});
        // The limits in the expected message are taken from the box itself, so the text shown and
        // the limits enforced cannot drift apart.
        QCOMPARE(boxes.Shown[0].Text,
                 LangTextFmt(text, {int64_t(edit->Minimum()), int64_t(edit->Maximum())}));
        QCOMPARE(dialog.focusWidget(), edit);
        // The refused entry stays and is selected in full, so that the next typing replaces it.
        QCOMPARE(edit->selectedText(), edit->text());
        // OK refuses too, on the box's page, and writes nothing.
        dialog.Pages()->setCurrentIndex(page == 0 ? 1 : 0);
        // Another page was brought to the front just before, so the next check proves that the
        // refusal itself leads back to the faulty box. The count going from one to two shows that
        // merely changing the page raised no message.
        QVERIFY(!dialog.ApplyAndSave());
        QCOMPARE(dialog.Pages()->currentIndex(), page);
        QCOMPARE(boxes.Shown.size(), size_t{2});
        QCOMPARE(program.Read("kw.ini"), settings);
    }

    void CrossedBoundsAndDatesAreRefusedOnTheFiltersPage() {
        OptionsFolder program;
        ScriptedBoxes boxes;
        TFormAdv dialog(Options, nullptr);
        dialog.CK_SizeLow->setChecked(true);
        SetText(dialog.EditLow, "10");
        dialog.CK_SizeHigh->setChecked(true);
        SetText(dialog.EditHigh, "5");
        // Both bounds are on, with a lower one of 10 KB above an upper one of 5 KB.
        QVERIFY(!dialog.ApplyAndSave());
        QCOMPARE(boxes.Shown.back().Text, LangText(TextSizeBoundsCrossed));
        QCOMPARE(dialog.Pages()->currentIndex(), int(TFormAdv::PageExclude));
        // With one bound off they do not cross.
        dialog.CK_SizeLow->setChecked(false);
        // "After" 2001 lies before "before" 2002, which is the refused order. The size bounds no
        // longer cross, so the dates are what is left to complain about.
        dialog.DTAfter->setDate(QDate(2001, 1, 1));
        dialog.DTBefore->setDate(QDate(2002, 1, 1));
        dialog.Pages()->setCurrentIndex(0);
        QVERIFY(!dialog.ApplyAndSave());  // both date boxes off, and still refused
        QCOMPARE(boxes.Shown.back().Text, LangText(TextDatesCrossed));
        QCOMPARE(dialog.Pages()->currentIndex(), int(TFormAdv::PageExclude));
        QVERIFY(!std::filesystem::exists(program.File("kw.dat")));
        // Equal dates are the limit case and are accepted.
        dialog.DTAfter->setDate(QDate(2002, 1, 1));
        QVERIFY(dialog.ApplyAndSave());
        LoadOptions();
        // Read back from the file: the lower bound is off and so stored negated, 10 KB as -10240,
        // while the upper one is on and stays positive.
        QCOMPARE(int(Options.SizeLow), -10 * 1024);
        QCOMPARE(int(Options.SizeHigh), 5 * 1024);
    }

    void AMissingLogViewerIsRefusedAndNothingIsWritten() {
        OptionsFolder program;
        ScriptedBoxes boxes;
        TFormAdv dialog(Options, nullptr);
        // A valid change on another page, so that there is something that could be written too
        // early.
        dialog.CK_FileHidden->setChecked(true);
        const std::string missing = program.File("no-such-viewer");
        SetText(dialog.EditLogViewer, QString::fromStdString(missing));
        // Starts on a page other than the viewer's, so that the jump to the preferences can be
        // seen.
        dialog.Pages()->setCurrentIndex(TFormAdv::PageTemplate);
        QVERIFY(!dialog.ApplyAndSave());
        QCOMPARE(boxes.Shown.back().Text, LangTextFmt(TextLogViewerMissing, {missing}));
        QCOMPARE(dialog.Pages()->currentIndex(), int(TFormAdv::PagePreference));
        // The filters, checked first, are not written either: Cancel now changes nothing.
        QVERIFY(!std::filesystem::exists(program.File("kw.dat")));
        // An empty viewer opens the log with the desktop's program.
        SetText(dialog.EditLogViewer, "");
        QVERIFY(dialog.ApplyAndSave());
        // The default "?" would come back if the key were absent, so this tells a stored empty
        // value from a missing one.
        QCOMPARE(SettingsFile->ReadString("Option", "Log Viewer", "?"), std::string());
    }

    void TemplatesAreCheckedAsTheyAreEdited() {
        // With a template of its own in the section, the editor shows just that row and not the
        // defaults.
        OptionsFolder program("[Regular Expression Template]\r\nnumber=[0-9]+\r\n");
        ScriptedBoxes boxes;
        TFormAdv dialog(Options, nullptr);
        TTemplateEditor& editor = *dialog.TemplateEditor;
        QVERIFY((editor.Rows() == TTemplateRows{{"number", "[0-9]+"}}));
        // A faulty expression is refused with the engine's own message.
        QVERIFY(!editor.AcceptCell(0, 1, "(unclosed"));
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QVERIFY(!boxes.Shown[0].Text.empty());
        // AcceptCell() only judges a proposed text and leaves the grid alone: this expression is
        // accepted, yet the row is saved as [0-9]+ at the end.
        QVERIFY(editor.AcceptCell(0, 1, "[a-z]+"));
        // Names are unique, whatever their case, and make a settings key.
        editor.AddButton()->click();
        QCOMPARE(editor.Grid()->rowCount(), 2);
        QVERIFY(!editor.AcceptCell(1, 0, "NUMBER"));
        QCOMPARE(boxes.Shown.back().Text, LangTextFmt(TextTemplateNameTaken, {"NUMBER"}));
        // In a settings file "=" ends the key and a leading "[" opens a section, so such names
        // could not be read back.
        QVERIFY(!editor.AcceptCell(1, 0, "a=b"));
        QVERIFY(!editor.AcceptCell(1, 0, "[x"));
        QVERIFY(editor.AcceptCell(1, 0, "letters"));
        // An expression without a name cannot be saved.
        editor.Grid()->item(1, 1)->setText("[a-z]+");
        // The name accepted above was not put in the grid, so row 1 now has an expression but no
        // name.
        QCOMPARE(editor.RowWithoutName(), 1);
        QVERIFY(!dialog.ApplyAndSave());
        QCOMPARE(boxes.Shown.back().Text, LangText(TextTemplateNeedsName));
        QCOMPARE(dialog.Pages()->currentIndex(), int(TFormAdv::PageTemplate));
        editor.Grid()->item(1, 0)->setText("letters");
        // An empty row is dropped; the rest is written in grid order.
        editor.AddButton()->click();
        QVERIFY(dialog.ApplyAndSave());
        // Three rows were in the grid; the last, with neither name nor expression, leaves no key
        // behind.
        QCOMPARE(SettingsFile->ReadSectionValues("Regular Expression Template"),
                 (std::vector<std::string>{"number=[0-9]+", "letters=[a-z]+"}));
    }

    void TheLanguageListNamesEachFileThatNamesItsLanguage() {
        OptionsFolder program;
        {
            TFormAdv dialog(Options, nullptr);
            auto files = ListedLanguages(dialog);
            // The order in which a folder lists its files is not fixed, so the names are sorted
            // before comparing.
            std::sort(files.begin(), files.end());
            QCOMPARE(files, (std::vector<std::string>{"langeng.ini", "langtest.ini"}));
            // No language set: the first listed file.
            QCOMPARE(dialog.ComboBox_Lang->currentIndex(), 0);
            dialog.ComboBox_Lang->setCurrentText("langeng.ini");
            QCOMPARE(dialog.Label_Lang->text(), QString("English"));
            dialog.ComboBox_Lang->setCurrentText("langtest.ini");
            QCOMPARE(dialog.Label_Lang->text(), QString("Testsprache"));
            dialog.Pages()->setCurrentIndex(TFormAdv::PageSearch);
        }
        // A language file that is set but not there selects nothing; only an unset language falls
        // back to the first entry.
        SettingsFile->WriteString("Option", "Language", "gone.ini");
        TFormAdv dialog(Options, nullptr);
        QCOMPARE(dialog.ComboBox_Lang->currentIndex(), -1);
        QCOMPARE(dialog.Pages()->currentIndex(), int(TFormAdv::PageSearch));  // remembered
        // The page outlives the dialog, as just seen, so it is put back to the first one.
        dialog.Pages()->setCurrentIndex(0);
    }

    void ControlsCarryTheirHelpContexts() {
        OptionsFolder program;
        TFormAdv dialog(Options, nullptr);
        QCOMPARE(HelpContextOf(dialog.CB_OfficeXP), 5500);
        QCOMPARE(HelpContextOf(dialog.ComboBox_Lang), 5600);
        QCOMPARE(HelpContextOf(dialog.DTAfter), 4400);
        QCOMPARE(HelpContextOf(dialog.CB_ACE), 3513);
        QCOMPARE(HelpContextOf(dialog.Buttons()->ButtonCancel), 4600);
        // A control without a help context of its own reports 0.
        QCOMPARE(HelpContextOf(dialog.CK_FileHidden), 0);
    }

    // The command opens the dialog; its OK re-reads the options and a new language
    // re-translates the main window and the dialogs that are open.
    void TheCommandAppliesANewLanguageAtOnce() {
        OptionsFolder program;
        ScriptedBoxes boxes;
        TMainForm form;
        QVERIFY(form.Action(tagAdvancedOption)->isEnabled());
        // Created before the change, so its English title, checked next, can be seen to turn into
        // the new one.
        TFormAdv open(Options, nullptr);  // stands for another window open meanwhile
        QCOMPARE(open.windowTitle(), QString("Advanced Options"));
        bool shown = false;
        // ActionsExecute() does not return while the modal dialog is open, so the steps are queued
        // first and run from the dialog's own event loop. The captured locals outlive that call.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TFormAdv*>(QApplication::activeModalWidget());
            shown = dialog != nullptr;
            // If no such dialog is active, shown stays false and the test fails on it after the
            // command returns, instead of using a null pointer here.
            if (!dialog) return;
            dialog->ComboBox_Lang->setCurrentText("langtest.ini");
            dialog->CB_Compressed->setChecked(true);
            dialog->Buttons()->ButtonOk->click();
        });
        form.ActionsExecute(tagAdvancedOption);
        QVERIFY(shown);
        QVERIFY(HasFlag(Options.Flags, ofSearchArchives));
        // text() keeps the "&" of the keyboard shortcut, just as the language file has it.
        QCOMPARE(form.InputLabel(0)->text(), QString("&Suchtext:"));
        QCOMPARE(open.windowTitle(), QString("Erweiterte Optionen"));
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(AdvancedOptionsTest)
#include "advanced_options_test.moc"
