// The main window driven as a user drives it, offscreen: typing into the inputs,
// F5 on a fixture tree, the rows, status bar and log that follow; the questions before
// a job, input errors, Replace All, Restore All, closing during a job, the option
// boxes, the histories and a language change.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "engine/job/JobController.h"
#include "engine/job/ResultLog.h"
#include "engine/replace/ReplaceWorker.h"
#include "engine/search/MatchList.h"
#include "foundation/TextIds.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/RecordingDesktop.h"
#include "tests/ui/WindowDriving.h"
#include "textview/ZqCustomEdit.h"
#include "ui/CommandTable.h"
#include "ui/DropDownButton.h"
#include "ui/MainWindow.h"
#include "ui/QtMessagePort.h"
#include "ui/ResultsModel.h"
#include "viewer/FormView.h"

using namespace kw;
using namespace kw::test;

namespace {

// A replace prompt that answers Yes after running a nested event loop, as a modal
// window would, and notes the thread it was asked on.
class NestedLoopPrompt : public IReplacePrompt {
  public:
    // Noting the text before the wait keeps Found in the order the questions were asked, whatever
    // the nested loop delivers meanwhile. The 20 ms wait spins the event loop of the calling
    // thread, so queued signals and timers can reach the window while the question is still open.
    int Ask(const TReplaceQuestion& question) override {
        // The result is and-ed with its earlier value, so one call from another thread turns it
        // false for good, even if later calls come from the main thread.
        OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread();
        Found.push_back(question.Found);
        QTest::qWait(20);
        return raYes;
    }
    // Starts true, so it also holds when nothing was asked. A test has to check Found as well
    // before this says anything.
    bool OnMainThread = true;
    std::vector<std::string> Found;
};

// Three files with "needle" (two of them under *.txt) and one without.
class FixtureTree : public TempFolder {
  public:
    // With the filter *.txt, three files are searched (a.txt, b.txt, sub/c.txt), two of them
    // match, and there are 1 + 2 = 3 matches. Many expected numbers below come from these
    // contents, so a changed line here changes them too. d.log holds the word but must stay out of
    // the results.
    FixtureTree() {
        Write("a.txt", "a needle here\n");
        Write("b.txt", "nothing to see\n");
        Write("sub/c.txt", "needle and needle\n");
        Write("d.log", "needle in a log\n");
    }
};

}  // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the test
// of the same name. The tests declare the program folder first and the form last. Locals are
// destroyed in reverse order, so the window saves its state on destruction while the program
// folder, the tree and the scripted boxes still exist.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> MakeForm() {
        // Hands back null when the window does not get exposed. QVERIFY cannot be used here
        // because it leaves with a plain return, which a function with a result does not allow, so
        // the callers check the pointer before using it.
        auto form = std::make_unique<TMainForm>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
        return form;
    }

    // Types a search over `tree` and presses F5.
    void Search(TMainForm& form, const std::string& tree, const QString& text = "needle") {
        // Does not wait for the job. The caller calls WaitForJobEnd when a job should run, or
        // looks at the boxes at once when the start should be refused. The fixed *.txt mask is
        // what keeps d.log out.
        Type(form.SearchBox(), text);
        Type(form.PathBox(), QString::fromStdString(tree));
        Type(form.FilterBox(), "*.txt");
        // The key goes to the form and not to an input, so it tests the window-wide shortcut
        // wherever the focus is.
        QTest::keyClick(&form, Qt::Key_F5);
    }

  private slots:
    void SearchShowsRowsStatusAndLog() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));

        // b.txt passes the filter but has no match, so it gets no row.
        QCOMPARE(form->Results().RowCount(), 2);
        // Rows are found by name, so the checks do not depend on which file was listed first.
        const int a = RowNamed(*form, "a.txt");
        const int c = RowNamed(*form, "c.txt");
        QVERIFY(a >= 0 && c >= 0);
        QCOMPARE(Cell(*form, a, ColHits), QString("1"));
        QCOMPARE(Cell(*form, c, ColHits), QString("2"));
        // a.txt has 14 bytes and still shows 1KB: the size is rounded up to whole kilobytes.
        QCOMPARE(Cell(*form, a, ColSize), QString("1KB"));
        QCOMPARE(Cell(*form, c, ColFolder), QString::fromStdString(tree.Folder() + "sub/"));
        QVERIFY(!Cell(*form, a, ColDate).isEmpty());
        QVERIFY(Cell(*form, a, ColStatus).isEmpty());

        // Status bar: the search text's length, and the idle state again.
        QCOMPARE(form->Results().StatusText(1), QString::fromStdString(LangTextFmt(139, {6})));
        // The action is disabled while a job runs, so being enabled shows that the window has
        // handled the end of the job.
        QVERIFY(form->Action(tagSearch)->isEnabled());
        // The end report, and the log of this job beside the program.
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Title, LangText(413));
        // The log has a wait of its own. The end of the job is not taken as proof that the file is
        // complete, so reading it without this call could find part of it.
        form->Results().WaitForResultLog();
        const std::string log = ReadFile(ResultLogPath);
        QVERIFY(log.find("a.txt") != std::string::npos);
        QVERIFY(log.find("c.txt") != std::string::npos);
        // b.txt was searched without a match, and the log must list files with matches, not files
        // visited.
        QVERIFY(log.find("b.txt") == std::string::npos);
    }

    // What could not be searched is named with its reason in the end report (a warning
    // then) and in the log, and counted in the list's summary.
    void EndReportNamesWhatCouldNotBeSearched() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        // The missing folder is the second entry of a ';' list. The first entry must still give
        // its two rows, so one bad folder does not spoil the rest of the search.
        const std::string missing = tree.Folder() + "missing";
        Search(*form, tree.Folder() + ";" + missing);
        QVERIFY(WaitForJobEnd(*form));
        QCOMPARE(form->Results().RowCount(), 2);
        QCOMPARE(boxes.Shown.size(), size_t{1});
        // The same report carries the title 413 when everything could be searched; one folder that
        // could not be is enough to make it a warning.
        QCOMPARE(boxes.Shown[0].Title, LangText(TitleWarning));
        // The folder is typed without a closing slash and reported with one. The reason is the
        // system's own wording for a path that does not exist, so this line depends on that text.
        const std::string line =
            LangTextFmt(TextNotSearched, {missing + "/", "No such file or directory"});
        QVERIFY2(boxes.Shown[0].Text.find(line) != std::string::npos, boxes.Shown[0].Text.c_str());
        form->Results().WaitForResultLog();
        QVERIFY(ReadFile(ResultLogPath).find(line) != std::string::npos);
    }

    // After a job the status bar shows what it did, not the last file's progress line.
    void StatusBarShowsTheSummaryAfterTheJob() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        // The elapsed time cannot be predicted, so it is read from the manager that ran the job
        // and put into the expected text. The other values are fixed by the tree: 2 files with
        // matches, 3 files that pass the filter, 0 that could not be searched.
        const TThreadManager& manager = form->Manager();
        QCOMPARE(form->Results().StatusText(0).toStdString(),
                 LangTextFmt(TextJobSummary, {manager.TotalMatches(), int64_t{2},
                                              manager.ElapsedText(), int64_t{3}, int64_t{0}}));
    }

    // The window opens with the text to find ready for typing.
    void TheTextToFindHasTheFocusAtTheStart() {
        GuiProgramFolder program;
        auto form = MakeForm();
        QVERIFY(form);
        // Asks the form for its focus widget, not the application. The form knows it even while
        // the window is not active, so this test needs no activation.
        QCOMPARE(form->focusWidget(), form->SearchBox());
    }

    // Tab walks the window as it reads, and Alt with a label's letter reaches its box.
    void KeyboardReachesEveryInputInReadingOrder() {
        GuiProgramFolder program;
        auto form = MakeForm();
        QVERIFY(form);
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // loop below uses it without a check. The activation therefore has to be complete first.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const auto buttons = form->findChildren<TDropDownButton*>();
        QCOMPARE(buttons.size(), qsizetype{2});
        // The walk starts at the first drop-down button, which the expected list names as the
        // Replace button. The Tab reason makes this count as keyboard focus.
        buttons[0]->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // Seventeen steps for the seventeen names expected below; a control added to the tab order
        // needs a new name there and a higher count here. The name is noted before Tab is pressed,
        // so where the last Tab leads is not checked.
        for (int i = 0; i < 17; ++i) {
            QWidget* focus = QApplication::focusWidget();
            // The results view is recognised by its address and entered as "list", so its object
            // name does not matter.
            visited << (focus == form->Results().View() ? "list" : focus->objectName());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        // Each input is followed by the button of its editor.
        QCOMPARE(
            visited,
            QStringList({"ToolButton_Replace", "ToolButton_Restore", "ComboBox_SearchStr",
                         "TBEditS", "ComboBox_ReplaceStr", "TBEditR", "ComboBox_Path",
                         "TBEditFolder", "ComboBox_Filter", "TBEditFilter", "CheckBox_CaseSenstive",
                         "CheckBox_SubPath", "CheckBox_WholeWordOnly", "CheckBox_BackupFile",
                         "CheckBox_Expression", "CheckBox_ReplaceReadOnlyFile", "list"}));

        // Neighbouring entries lead to different boxes, so a letter that does nothing leaves the
        // focus on the previous box and the comparison fails.
        const std::pair<Qt::Key, QComboBox*> mnemonics[] = {{Qt::Key_P, form->ReplaceBox()},
                                                            {Qt::Key_D, form->PathBox()},
                                                            {Qt::Key_I, form->FilterBox()},
                                                            {Qt::Key_T, form->SearchBox()}};
        for (const auto& [key, box] : mnemonics) {
            QTest::keyClick(form.get(), key, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        }
    }

    // Tool-bar buttons draw no focus; the two that Tab reaches draw their own mark.
    void DropDownButtonsMarkTheirFocus() {
        GuiProgramFolder program;
        auto form = MakeForm();
        QVERIFY(form);
        // Without an active window setFocus would only be remembered, hasFocus would stay false
        // and both pictures would be alike.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto* button = form->findChildren<TDropDownButton*>().at(0);
        // The picture has to be taken before the focus arrives. The test asks that the two differ,
        // not how the mark looks, so the mark can be redrawn freely as long as it is visible.
        const QImage before = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        QVERIFY(button->grab().toImage() != before);
    }

    // Enter in the text to find starts the search, as F5 does.
    void EnterStartsASearch() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        Type(form->PathBox(), QString::fromStdString(tree.Folder()));
        Type(form->FilterBox(), "*.txt");
        Type(form->SearchBox(), "needle");
        // Sent to the line edit inside the combo box, which is where a user's keys arrive, and not
        // to the form as with F5. The folder and the filter must be filled in by then, because
        // this key starts the job.
        QTest::keyClick(form->SearchBox()->lineEdit(), Qt::Key_Return);
        QVERIFY(WaitForJobEnd(*form));
        QCOMPARE(form->Results().RowCount(), 2);
    }

    // Former bug: closing the window during a search showed "The search was aborted"
    // after the window had gone, and the program stayed alive without a window.
    // View Context, Enter and a double-click open the viewer on the selected row, with
    // that file's matches; closing it returns to the list.
    void TheViewerOpensOnTheSelectedRow() {
        GuiProgramFolder program;
        FixtureTree tree;
        auto form = MakeForm();
        QVERIFY(form);
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        // Finishing a search selects no row, so the command has nothing to open until
        // SetCurrentRow below.
        QVERIFY(!form->Action(tagViewContext)->isEnabled());  // nothing selected yet
        const int row = RowNamed(*form, "c.txt");
        form->Results().SetCurrentRow(row);
        QVERIFY(form->Action(tagViewContext)->isEnabled());

        // Runs one way of opening the viewer and returns the file it showed with its match count.
        // The call to open() is expected to block until the viewer closes, so the reading and
        // closing are queued first and run inside the viewer's own event loop. The queued code
        // writes to locals of this lambda, which is a further reason why open() has to block.
        const auto openAndRead = [&form](const std::function<void()>& open) {
            std::string shown;
            // A count no file can have, so a viewer that showed nothing is told apart from one
            // that showed a file with 0 matches.
            int fragments = -1;
            QTimer::singleShot(0, form.get(), [&] {
                // The tree thread reports the rows and the file shows after them.
                const bool shows = QTest::qWaitFor([&form] {
                    return form->Viewer() != nullptr && !form->Viewer()->DisplayFile().empty();
                });
                // If no viewer appeared there is nothing to close; the caller then compares the
                // untouched start values and fails.
                if (form->Viewer() == nullptr) return;
                if (shows) {
                    shown = form->Viewer()->DisplayFile();
                    fragments = form->Viewer()->Text().Fragments().Count();
                }
                // Closes the viewer even when no file was shown in time. Otherwise open() would
                // not return and the test would hang where it should fail.
                form->Viewer()->close();
            });
            open();
            return std::make_pair(shown, fragments);
        };
        // sub/c.txt holds "needle and needle", so two fragments are expected from all three ways
        // of opening.
        const auto expected = std::make_pair(tree.File("sub/c.txt"), 2);
        QCOMPARE(openAndRead([&] { form->Action(tagViewContext)->trigger(); }), expected);
        // The form must drop its viewer on closing. The waiting step above tests this pointer for
        // null, so a leftover one would be taken for the next viewer.
        QVERIFY(form->Viewer() == nullptr);
        QCOMPARE(openAndRead([&] { QTest::keyClick(form->Results().View(), Qt::Key_Return); }),
                 expected);
        QTableView* view = form->Results().View();
        // The signal is emitted directly, without working out mouse positions. It uses the view's
        // current index, so this also needs the row to have stayed current after the two earlier
        // viewers closed.
        QCOMPARE(openAndRead([&] { emit view->doubleClicked(view->currentIndex()); }), expected);
    }

    void ClosingDuringAJobStopsItWithoutABox() {
        GuiProgramFolder program;
        FixtureTree tree;
        tree.Write("slow/big.txt", std::string(2000000, 'a'));  // seconds of backtracking
        ScriptedBoxes boxes;
        // Options is shared by the whole program, so the bit is set before the window is made and
        // taken out again at the end of the test.
        Options.Flags |= ofRegExpr;
        auto form = MakeForm();
        QVERIFY(form);
        // The back-reference keeps it with the backtracker, which takes seconds here.
        Type(form->SearchBox(), "(a).*b.*c\\1");
        Type(form->PathBox(), QString::fromStdString(tree.Folder() + "slow"));
        Type(form->FilterBox(), "*.txt");
        QTest::keyClick(form.get(), Qt::Key_F5);
        // Checked straight after the key, with no event loop in between: the job has to be started
        // within the key press itself.
        QVERIFY(form->Manager().IsBusy());
        // close() returns true only if the window accepted it. The job must be over when it
        // returns, which the next check confirms without any further wait.
        QVERIFY(form->close());
        QVERIFY(!form->Manager().IsBusy());
        QVERIFY(!form->isVisible());
        // The message tests for an empty list first, because in the passing case there is no
        // Shown[0] to read.
        QVERIFY2(boxes.Shown.empty(), boxes.Shown.empty() ? "" : boxes.Shown[0].Text.c_str());
        // A message box is a top-level window of its own and would survive the main window,
        // keeping the program running, so all top-level windows are checked and not just the form.
        for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY(!widget->isVisible());
        Options.Flags &= ~ofRegExpr;
    }

    // The title names the build only when it has a number.
    void TitleShowsABuildNumberOnlyWhenThereIsOne() {
        GuiProgramFolder program;
        // The version belongs to the application object and outlives this test, so it is kept here
        // and put back after the loop.
        const QString oldVersion = QApplication::applicationVersion();
        for (const auto& [version, title] :
             {std::pair<QString, QString>{"1.2.3.0", "Seekwright 1.2.3"},
              std::pair<QString, QString>{"1.2.3.45", "Seekwright 1.2.3 (Build 45)"}}) {
            // Set before the window is made, and a new window is made per version, so the title is
            // built from this value. The last part decides: 0 is left out, 45 becomes the build.
            QApplication::setApplicationVersion(version);
            auto form = MakeForm();
            QVERIFY(form);
            QCOMPARE(form->windowTitle(), title);
        }
        QApplication::setApplicationVersion(oldVersion);
    }

    // The hint of Show Relative Folder is formatted from the start and follows the switch.
    void RelativeFolderHintIsNeverRawAndFollowsTheSwitch() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        QAction* relative = form->Action(tagRelativeFolder);
        // The hint names a folder, and no folder is known before the first search. This checks
        // that the placeholder does not show even then.
        QVERIFY2(!relative->toolTip().contains("%s"), qPrintable(relative->toolTip()));
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        // The expected hints below contain this folder; an empty one would let them pass without
        // naming any folder, so that is ruled out first.
        const std::string base = form->Manager().BaseFolderOrEmpty();
        QVERIFY(!base.empty());
        // Two rounds switch the option over and back, so both texts are checked whichever state it
        // starts in.
        for (int i = 0; i < 2; ++i) {
            form->ActionsExecute(tagRelativeFolder);
            // The hint tells what the next click would do: while relative folders are shown it
            // offers the full ones, and the other way round.
            QCOMPARE(relative->statusTip().toStdString(),
                     LangTextFmt(relative->isChecked() ? TextShowFull : TextShowRelative, {base}));
        }
    }

    void SecondSearchAsksAndNoKeepsEverything() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        // The whole settings file is kept for comparison. After No it must be the same byte for
        // byte, so the refused text has not entered the history.
        const std::string historyBefore = ReadFile(SettingsPath);
        // Drops the end report of the first job, so the count below covers the question alone.
        boxes.Shown.clear();

        // The answer has to be queued before the key, because the question is asked and answered
        // inside the key press.
        boxes.Answer(IDNO);
        Type(form->SearchBox(), "something else");
        QTest::keyClick(form.get(), Qt::Key_F5);
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, LangText(287));
        QCOMPARE(boxes.Shown[0].Title, LangText(414));
        QVERIFY(!form->Manager().IsBusy());
        // The two rows of the first search are still there although the text box now says
        // something else.
        QCOMPARE(form->Results().RowCount(), 2);
        QCOMPARE(ReadFile(SettingsPath), historyBefore);

        // Yes starts the job, which replaces the list.
        boxes.Answer(IDYES);
        // Of the three *.txt files only b.txt ("nothing to see") contains this word. One row with
        // that name shows that the old rows are gone and not merely added to.
        Type(form->SearchBox(), "nothing");
        QTest::keyClick(form.get(), Qt::Key_F5);
        QVERIFY(WaitForJobEnd(*form));
        QCOMPARE(form->Results().RowCount(), 1);
        QCOMPARE(Cell(*form, 0, ColName), QString("b.txt"));

        // An empty text to find is refused before anything offers to discard the list.
        boxes.Shown.clear();
        Type(form->SearchBox(), "");
        QTest::keyClick(form.get(), Qt::Key_F5);
        // Exactly one box: the refusal. A question about the list in front of it would make two.
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, LangText(237));
        QCOMPARE(form->Results().RowCount(), 1);
    }

    void EscapeErrorPutsTheCaretOnItsCharacter_data() {
        // In the plain row the characters are a, b, backslash, q, so q has index 3. In the second
        // row the two leading characters take 2 and 3 bytes in UTF-8, which puts q at byte 6, but
        // they are one UTF-16 unit each, so its index in the text is 3 again.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("badIndex");  // in UTF-16 units of the text
        QTest::newRow("plain") << "ab\\q" << 3;
        // The engine counts bytes; the caret must still land on the same character.
        QTest::newRow("after non-ASCII") << QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\\q") << 3;
    }
    void EscapeErrorPutsTheCaretOnItsCharacter() {
        QFETCH(QString, text);
        QFETCH(int, badIndex);
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        Search(*form, tree.Folder(), text);
        // No wait is needed: the pattern is checked before a job starts, so the error box has
        // already been shown when Search returns.
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Title, LangText(TitleError));
        QVERIFY(!form->Manager().IsBusy());
        QLineEdit* edit = form->SearchBox()->lineEdit();
        QVERIFY(edit->hasFocus());
        // The mark is a selection of one character that starts at the bad one. Both its start and
        // its content are compared, so a selection that is too long fails as well.
        QCOMPARE(edit->selectionStart(), badIndex);
        QCOMPARE(edit->selectedText(), text.mid(badIndex, 1));
        // A failed start saves no history.
        QVERIFY(ReadHistory(*SettingsFile, SectionSearchString).empty());
    }

    // Errors in the filter and the folder list get the caret on their character too: an
    // entry left open ends at the end of the line, a mask with too many stars where it
    // ends.
    void ListErrorPutsTheCaretOnItsCharacter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("folderHead");  // before the fixture's folder and ';'
        QTest::addColumn<bool>("inFolders");
        QTest::addColumn<int>("caret");  // -1: at the end of the text
        // Thirty-one times "a*" is 62 characters in one mask.
        const QString stars = QString("a*").repeated(31);
        // "b*;" takes 3 characters and the long mask 62, so the caret belongs at index 65, on the
        // ';' that ends the mask. The valid masks on both sides show that the position counts from
        // the start of the whole line and not of the entry.
        QTest::newRow("include mask with 31 stars") << "b*;" + stars + ";*.c"
                                                    << "" << false << 3 + 62;
        // The open '[' takes in the ';' and the mask after it, so the entry runs to the end of the
        // line and there is no later character to point at.
        QTest::newRow("exclusion mask open [") << "~x[ab;*.txt"
                                               << "" << false << -1;
        // Here the open bracket swallows the ';' and the fixture's folder. The length of that path
        // is not known in advance, hence -1 in place of an index.
        QTest::newRow("excluded folder open [") << "*.txt"
                                                << "~sub[x" << true << -1;
    }
    void ListErrorPutsTheCaretOnItsCharacter() {
        QFETCH(QString, filter);
        QFETCH(QString, folderHead);
        QFETCH(bool, inFolders);
        QFETCH(int, caret);
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        QString folders = QString::fromStdString(tree.Folder());
        // The faulty entry goes in front of the real folder, so the list has more text after the
        // error, as the open bracket case needs.
        if (!folderHead.isEmpty()) folders = folderHead + ";" + folders;
        Type(form->SearchBox(), "needle");
        Type(form->PathBox(), folders);
        Type(form->FilterBox(), filter);
        // The focus is put on a box that is not at fault, so finding it on the filter or the
        // folder box afterwards proves that the error moved it.
        form->SearchBox()->setFocus();
        QTest::keyClick(form.get(), Qt::Key_F5);
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Title, LangText(TitleError));
        QLineEdit* edit = (inFolders ? form->PathBox() : form->FilterBox())->lineEdit();
        QVERIFY(edit->hasFocus());
        // Past the last character there is nothing to select, so the cursor position is compared;
        // in the other case it is the one selected character.
        if (caret < 0) {
            QCOMPARE(edit->cursorPosition(), edit->text().size());
        } else {
            QCOMPARE(edit->selectionStart(), caret);
            QCOMPARE(edit->selectedText(), edit->text().mid(caret, 1));
        }
    }

    void EmptySearchTextIsRefused() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        // No wait follows, because a refused start leaves no job to end.
        Search(*form, tree.Folder(), "");
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, LangText(237));
        QCOMPARE(form->Results().RowCount(), 0);
    }

    void ReplaceAllAndRestoreAll() {
        GuiProgramFolder program;
        FixtureTree tree;
        // 1020 bytes with one match: the longer replacement takes it past 1KB.
        const std::string filler(1000, 'x');
        // The file has 1013 bytes before the replacement (1000 + 13) and 1037 after it (1000 +
        // 37). The limit of 1024 lies between the two, so the size cell must go from 1KB to 2KB.
        tree.Write("a.txt", filler + " needle here\n");
        // 400 days back, so the date shown before the replacement cannot be the same as the one
        // after it. With a fresh file both could fall in the same displayed time.
        const auto old =
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        // Must happen after the write, which sets the time to now, and before the search, which
        // reads the date into the row.
        std::filesystem::last_write_time(tree.File("a.txt"), old);
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        // This row number is used again after the replacement and after the restore, so the test
        // also relies on neither of them moving rows.
        const int a = RowNamed(*form, "a.txt");
        QVERIFY(a >= 0);
        QCOMPARE(Cell(*form, a, ColSize), QString("1KB"));
        const QString oldDate = Cell(*form, a, ColDate);
        boxes.Shown.clear();

        // No answer is scripted for the question that follows, so the job goes ahead on the
        // default reply of the scripted boxes.
        Type(form->ReplaceBox(), "a much longer replacement text");
        QTest::keyClick(form.get(), Qt::Key_F7);
        QVERIFY(WaitForJobEnd(*form));
        QCOMPARE(boxes.Shown.size(), size_t{1});  // the question only: no report for kind 2
        QCOMPARE(boxes.Shown[0].Text, LangTextFmt(288, {"a much longer replacement text"}));
        QCOMPARE(ReadFile(tree.File("a.txt")), filler + " a much longer replacement text here\n");
        QCOMPARE(ReadFile(tree.File("sub/c.txt")),
                 std::string("a much longer replacement text and a much longer replacement "
                             "text\n"));
        // Replacing keeps the rows in the list although the files no longer contain the text;
        // Restore All below needs them.
        QCOMPARE(form->Results().RowCount(), 2);
        QCOMPARE(Cell(*form, a, ColStatus), QString("1"));
        QCOMPARE(Cell(*form, a, ColSize), QString("2KB"));
        QVERIFY(Cell(*form, a, ColDate) != oldDate);
        // Replaced with the replacement history saved.
        QCOMPARE(ReadHistory(*SettingsFile, SectionReplaceWith),
                 THistory{"a much longer replacement text"});
        boxes.Shown.clear();

        QTest::keyClick(form.get(), Qt::Key_F3);
        // First the question, then the report, which counts files and not matches: 2 files, though
        // 3 matches were put back.
        QCOMPARE(boxes.Shown.size(), size_t{2});
        QCOMPARE(boxes.Shown[0].Text, LangText(283));
        QCOMPARE(boxes.Shown[1].Text, LangTextFmt(233, {2}));
        QCOMPARE(ReadFile(tree.File("a.txt")), filler + " needle here\n");
        QCOMPARE(ReadFile(tree.File("sub/c.txt")), std::string("needle and needle\n"));
        // A restored row has status 2 in the model but an empty status cell, so the cell alone
        // cannot tell it from a row that was never replaced. Both are checked.
        QCOMPARE(form->Results().Model().Row(a).Status, uint8_t{2});
        QVERIFY(Cell(*form, a, ColStatus).isEmpty());
    }

    // A file edited after the search keeps the edit: Replace All and Replace Selected
    // leave it alone with status 9 and say why, and the untouched files are replaced.
    void ReplaceLeavesAFileEditedSinceTheSearch() {
        // Everything is built anew in each round, so the second one starts with files that have
        // not been replaced yet.
        for (const bool selected : {false, true}) {
            GuiProgramFolder program;
            FixtureTree tree;
            ScriptedBoxes boxes;
            auto form = MakeForm();
            QVERIFY(form);
            Search(*form, tree.Folder());
            QVERIFY(WaitForJobEnd(*form));
            const int a = RowNamed(*form, "a.txt");
            QVERIFY(a >= 0);
            // As an editor saves: new bytes before the match, so its offset is stale.
            tree.Write("a.txt", "edited: a needle here\n");
            boxes.Shown.clear();

            Type(form->ReplaceBox(), "pin");
            if (selected) {
                // Ctrl+A has to reach the list, where it selects the rows; in a text box it would
                // select the text. Both rows are selected, so the edited file is among those to
                // replace.
                form->Results().View()->setFocus();
                QTest::keyClick(form->Results().View(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(form.get(), Qt::Key_F8);
            } else {
                QTest::keyClick(form.get(), Qt::Key_F7);
            }
            QVERIFY(WaitForJobEnd(*form));
            // The word stood at offset 2 when it was searched and stands at 10 now. Writing at the
            // old offset would damage the edit, so the file must be exactly as the editor left it.
            QCOMPARE(ReadFile(tree.File("a.txt")), std::string("edited: a needle here\n"));
            QCOMPARE(ReadFile(tree.File("sub/c.txt")), std::string("pin and pin\n"));
            QCOMPARE(form->Results().Model().Row(a).Status, uint8_t{rsReplaceError});
            // One file left alone must not stop the job: the other one is still replaced and
            // marked so.
            QCOMPARE(form->Results().Model().Row(RowNamed(*form, "c.txt")).Status,
                     uint8_t{rsReplaced});

            // Get Error explains the current row, so the edited file is made current first.
            form->Results().SetCurrentRow(a);
            boxes.Shown.clear();
            form->Action(tagGetError)->trigger();
            QCOMPARE(boxes.Shown.size(), size_t{1});
            // Looks for the part that gives the reason and ignores case, so the words around it
            // may change.
            QVERIFY2(QString::fromStdString(boxes.Shown[0].Text)
                         .contains("changed after it was searched", Qt::CaseInsensitive),
                     boxes.Shown[0].Text.c_str());
        }
    }

    void ReplaceSelectedTouchesOnlyTheSelection() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        // With rows listed but none selected the command stays disabled; having results is not
        // enough.
        QVERIFY(!form->Action(tagReplaceSelect)->isEnabled());
        form->Results().SetCurrentRow(RowNamed(*form, "c.txt"));
        QVERIFY(form->Action(tagReplaceSelect)->isEnabled());
        boxes.Shown.clear();

        Type(form->ReplaceBox(), "pin");
        QTest::keyClick(form.get(), Qt::Key_F8);
        QVERIFY(WaitForJobEnd(*form));
        QCOMPARE(boxes.Shown.size(), size_t{1});
        // The question for a selection has its own text, different from the one Replace All uses,
        // and also names the replacement.
        QCOMPARE(boxes.Shown[0].Text, LangTextFmt(289, {"pin"}));
        QCOMPARE(ReadFile(tree.File("sub/c.txt")), std::string("pin and pin\n"));
        QCOMPARE(ReadFile(tree.File("a.txt")), std::string("a needle here\n"));
        // An empty status shows that the row outside the selection was not processed at all, and
        // not processed with an error.
        QVERIFY(Cell(*form, RowNamed(*form, "a.txt"), ColStatus).isEmpty());

        // Select All, then Restore Selected brings the one replaced file back and
        // reports one restore.
        form->Results().View()->setFocus();
        QTest::keyClick(form->Results().View(), Qt::Key_A, Qt::ControlModifier);
        // Two rows are selected but just one of them was replaced, so the report below must say 1:
        // it counts files restored, not rows selected.
        QCOMPARE(form->Results().SelectedCount(), 2);
        boxes.Shown.clear();
        QTest::keyClick(form.get(), Qt::Key_F4);
        QCOMPARE(boxes.Shown.size(), size_t{2});
        QCOMPARE(boxes.Shown[0].Text, LangText(285));
        QCOMPARE(boxes.Shown[1].Text, LangTextFmt(233, {1}));
        QCOMPARE(ReadFile(tree.File("sub/c.txt")), std::string("needle and needle\n"));
    }

    void ReplacePromptIsAskedOnTheMainThread() {
        GuiProgramFolder program;
        FixtureTree tree;
        Options.Flags |= ofPromptReplace;
        ScriptedBoxes boxes;
        NestedLoopPrompt prompt;
        auto form = MakeForm();
        QVERIFY(form);
        // The form is given a pointer to a local. The prompt is declared before the form and so is
        // destroyed after it.
        form->SetReplacePrompt(&prompt);
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        Type(form->ReplaceBox(), "pin");
        QTest::keyClick(form.get(), Qt::Key_F7);
        QVERIFY(WaitForJobEnd(*form));
        // One question per match and not per file: 1 in a.txt and 2 in sub/c.txt. The three texts
        // are equal, so the order in which the files are handled does not matter here.
        QCOMPARE(prompt.Found, (std::vector<std::string>{"needle", "needle", "needle"}));
        // Means something because the list above has shown that the prompt was really asked.
        QVERIFY(prompt.OnMainThread);
        QCOMPARE(ReadFile(tree.File("sub/c.txt")), std::string("pin and pin\n"));
    }

    void GetErrorExplainsASkippedReadOnlyFile() {
        GuiProgramFolder program;
        FixtureTree tree;
        // Takes away the owner's write permission and leaves the other bits alone. The file can
        // still be read, so the search lists it and only the replacement meets the obstacle.
        std::filesystem::permissions(tree.File("a.txt"), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        Type(form->ReplaceBox(), "pin");
        QTest::keyClick(form.get(), Qt::Key_F7);
        QVERIFY(WaitForJobEnd(*form));
        // The skipped file keeps its text. Its row stays in the list and carries the error that
        // the rest of the test asks about.
        QCOMPARE(ReadFile(tree.File("a.txt")), std::string("a needle here\n"));

        const int a = RowNamed(*form, "a.txt");
        form->Results().SetCurrentRow(a);
        QVERIFY(form->Action(tagGetError)->isEnabled());
        boxes.Shown.clear();
        // ActionsExecute calls the command directly. The check before it has shown that a user
        // could reach the command as well.
        form->ActionsExecute(tagGetError);
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, LangTextFmt(242, {tree.File("a.txt")}));
        QCOMPARE(boxes.Shown[0].Title, LangText(TitleError));
        // A replaced file has nothing to explain.
        form->Results().SetCurrentRow(RowNamed(*form, "c.txt"));
        boxes.Shown.clear();
        // Called directly, so the command itself has to cope with a row that has no error,
        // whatever the state of its menu entry.
        form->ActionsExecute(tagGetError);
        QVERIFY(boxes.Shown.empty());
    }

    void DeleteBackupsRemovesThemAndResetsTheCounter() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        // Without a backup list there is nothing to report, and the counter still resets.
        Options.StatBackups = 7;
        form->ActionsExecute(tagDeleteBackup);
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, LangText(284));
        QCOMPARE(Options.StatBackups, 0);

        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        Type(form->ReplaceBox(), "pin");
        QTest::keyClick(form.get(), Qt::Key_F7);
        QVERIFY(WaitForJobEnd(*form));
        QVERIFY(std::filesystem::exists(tree.File("a.txt.Bak")));
        // One backup per replaced file: 2, although sub/c.txt had two matches replaced.
        QCOMPARE(Options.StatBackups, 2);

        // Cancel keeps everything; OK deletes both backups and says so.
        boxes.Shown.clear();
        // One answer serves one question.
        boxes.Answer(IDCANCEL);
        form->ActionsExecute(tagDeleteBackup);
        QVERIFY(std::filesystem::exists(tree.File("a.txt.Bak")));
        QCOMPARE(Options.StatBackups, 2);
        // The scripted Cancel was used up by the call before, so this question gets the default
        // reply and the deletion goes ahead.
        form->ActionsExecute(tagDeleteBackup);
        // The last box is read because the question comes before the report.
        QCOMPARE(boxes.Shown.back().Text, LangTextFmt(236, {2}));
        QVERIFY(!std::filesystem::exists(tree.File("a.txt.Bak")));
        QVERIFY(!std::filesystem::exists(tree.File("sub/c.txt.Bak")));
        QCOMPARE(Options.StatBackups, 0);
    }

    void LogFileAndGotoFolderOpenThroughTheDesktop() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        RecordingDesktop desktop;
        auto form = MakeForm();
        QVERIFY(form);
        // The form gets a pointer to a local, which is taken back at the end of the test.
        form->SetDesktop(&desktop);
        form->ActionsExecute(tagGotoFolder);  // no row selected: nothing to open
        QVERIFY(desktop.Opened.empty());
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        form->Results().SetCurrentRow(RowNamed(*form, "c.txt"));
        form->ActionsExecute(tagGotoFolder);
        form->ActionsExecute(tagLogFile);
        // The folder is the one that holds the selected file, sub/, and not the folder searched.
        // The order follows the two commands above.
        QCOMPARE(desktop.Opened, (std::vector<std::string>{tree.Folder() + "sub/", ResultLogPath}));

        // A configured viewer is started with the log as its one argument.
        SettingsFile->WriteString("Option", "Log Viewer", "/bin/true");
        form->ActionsExecute(tagLogFile);
        // The program comes first and its argument after it, so two entries mean that exactly one
        // argument was passed.
        QCOMPARE(desktop.Started, (std::vector<std::string>{"/bin/true", ResultLogPath}));
        form->SetDesktop(nullptr);
    }

    // Former bug: when the desktop could not open the log or the folder, nothing
    // happened at all. Each command that hands something to the desktop says so.
    void ADesktopThatCannotOpenIsReported() {
        GuiProgramFolder program;
        FixtureTree tree;
        ScriptedBoxes boxes;
        RecordingDesktop desktop;
        // Set before any command runs, so both attempts below fail.
        desktop.Refuse = true;
        auto form = MakeForm();
        QVERIFY(form);
        form->SetDesktop(&desktop);
        Search(*form, tree.Folder());
        QVERIFY(WaitForJobEnd(*form));
        form->Results().SetCurrentRow(RowNamed(*form, "c.txt"));
        // Pairs a command with the target its message has to name, so a message about the wrong
        // thing fails too.
        const std::pair<int, std::string> commands[] = {
            {tagGotoFolder, tree.Folder() + "sub/"},
            {tagLogFile, ResultLogPath},
        };
        for (const auto& [tag, target] : commands) {
            // Cleared in each round; the size check can then ask for one box per command. The
            // message there gives the tag, which tells the two rounds apart.
            boxes.Shown.clear();
            form->ActionsExecute(tag);
            QVERIFY2(boxes.Shown.size() == 1, qPrintable(QString::number(tag)));
            QCOMPARE(boxes.Shown[0].Title, LangText(TitleError));
            QCOMPARE(boxes.Shown[0].Text, LangTextFmt(TextDesktopCannotOpen, {target}));
        }
        form->SetDesktop(nullptr);
    }

    void ClosingDuringAJobAbortsAndWaits() {
        GuiProgramFolder program;
        TempFolder tree;
        // 64 KB before the word, so a file has to be read to its end to find the match. With 400
        // files that is about 26 MB, enough for the job to be still running when the test looks.
        const std::string body(64 * 1024, 'n');
        for (int i = 0; i < 400; ++i) {
            // Spreads the files over the folders d0 to d9, 40 in each; f27.txt goes to d7, for
            // example.
            tree.Write("d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt",
                       body + "needle");
        }
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        Search(*form, tree.Folder());
        // The rest of the test has no meaning unless the job is still running here, so this is a
        // condition and not just a check.
        QVERIFY(form->Manager().IsBusy());
        QVERIFY(!form->Action(tagSearch)->isEnabled());

        // Exit is refused while the job runs; closing the window stops the job.
        form->ActionsExecute(tagExit);
        // Exit and closing the window are treated differently during a job: the command leaves the
        // window open, while close() below stops the job first.
        QVERIFY(form->isVisible());
        QVERIFY(form->close());
        QVERIFY(!form->Manager().IsBusy());
        // Destroys the window here, after it was closed during a job, so that its destructor runs
        // as part of the test while the tree and the boxes exist.
        form.reset();
    }

    void AbortStopsTheJobAndSearchIsEnabledAgain() {
        GuiProgramFolder program;
        TempFolder tree;
        for (int i = 0; i < 400; ++i) {
            tree.Write("f" + std::to_string(i) + ".txt", std::string(64 * 1024, 'n') + "needle");
        }
        ScriptedBoxes boxes;
        auto form = MakeForm();
        QVERIFY(form);
        form->ActionsExecute(tagAbort);  // nothing runs: nothing happens
        QVERIFY(boxes.Shown.empty());
        Search(*form, tree.Folder());
        QVERIFY(form->Manager().IsBusy());
        QTest::keyClick(form.get(), Qt::Key_F5, Qt::ControlModifier);
        // The abort is complete when the key press returns; no event loop runs between the two
        // lines.
        QVERIFY(!form->Manager().IsBusy());
        // The manager is idle already, but the window still has to handle the end of the job. That
        // is what enables Search again and shows the box checked below.
        QVERIFY(WaitForJobEnd(*form));
        QVERIFY(form->Action(tagSearch)->isEnabled());
        QCOMPARE(boxes.Shown.back().Text, LangText(227));
    }

    void OptionBoxesFollowTheFlagBits() {
        GuiProgramFolder program;
        // Set before the window is made, because the boxes take their first state from these bits.
        Options.Flags = ofWholeWord | ofSubFolders;
        auto form = MakeForm();
        QVERIFY(form);
        QCheckBox* wholeWord = form->OptionCheckBox(tagWholeWord);
        QCheckBox* expression = form->OptionCheckBox(tagExpression);
        QCheckBox* caseSensitive = form->OptionCheckBox(tagCaseSensitive);
        QVERIFY(wholeWord->isChecked() && wholeWord->isEnabled());
        QVERIFY(!expression->isChecked());

        QTest::mouseClick(expression, Qt::LeftButton);
        QVERIFY(expression->isChecked());
        // Whole-word search does not go with an expression, so its box is disabled, but its bit
        // stays set, as the next line shows. Switching the expression off can therefore bring the
        // old choice back.
        QVERIFY(!wholeWord->isEnabled());
        QCOMPARE(Options.Flags, uint32_t{ofWholeWord | ofSubFolders | ofRegExpr});
        QTest::mouseClick(expression, Qt::LeftButton);
        QVERIFY(wholeWord->isEnabled());
        QTest::mouseClick(caseSensitive, Qt::LeftButton);
        // The expression bit is gone after the second click and the whole-word bit has come
        // through both clicks unchanged.
        QCOMPARE(Options.Flags, uint32_t{ofWholeWord | ofSubFolders | ofCaseSensitive});

        // Options are stored by the session, not by each click.
        form.reset();
        // Starts with all fields zero, so the flags compared below can only come from the file.
        TOptionsRecord stored{};
        LoadOptions(OptionsPath, stored);
        QCOMPARE(stored.Flags, uint32_t{ofWholeWord | ofSubFolders | ofCaseSensitive});
    }

    void HistoriesAreSavedAndReadBack() {
        // Gives the filter box one default entry, which takes index 0 ahead of the user's own
        // filters. The counts and indexes below build on that.
        GuiProgramFolder program("[Default Filter]\r\nSources=*.cpp;*.h\r\n");
        FixtureTree tree;
        ScriptedBoxes boxes;
        {
            // The inner block ends the first window, so the second one made below has only the
            // saved state to start from.
            auto form = MakeForm();
            QVERIFY(form);
            QCOMPARE(form->FilterBox()->itemText(0), QString("Sources (*.cpp;*.h)"));
            Search(*form, tree.Folder());
            QVERIFY(WaitForJobEnd(*form));
            // The first search has left rows, so the second one asks before it discards them; this
            // is the answer.
            boxes.Answer(IDYES);
            // Blanks at both ends are part of the text to find and must survive the settings file.
            // The text matches nothing in the tree, and a search without results is still
            // remembered.
            Search(*form, tree.Folder(), "  blanks kept  ");
            QVERIFY(WaitForJobEnd(*form));
        }
        // The user's filter after the default block, never the defaults themselves.
        QCOMPARE(ReadHistory(*SettingsFile, SectionFilesFilter), THistory{"*.txt"});
        // The newest text comes first.
        QCOMPARE(ReadHistory(*SettingsFile, SectionSearchString),
                 (THistory{"  blanks kept  ", "needle"}));
        // Reads the options back from the file, so the index checked is the one that was saved and
        // not what was left in memory.
        LoadOptions();
        // Index 0 is the default entry "Sources", so *.txt is at 1.
        QCOMPARE(Options.FilterIndex, 1);

        auto form = MakeForm();
        QVERIFY(form);
        QCOMPARE(form->SearchBox()->currentText(), QString("  blanks kept  "));
        QCOMPARE(form->SearchBox()->count(), 2);
        QCOMPARE(form->PathBox()->currentText(), QString::fromStdString(tree.Folder()));
        // One default and one filter of the user. *.txt was used in two searches and is listed
        // once.
        QCOMPARE(form->FilterBox()->count(), 2);
        QCOMPARE(form->FilterBox()->currentText(), QString("*.txt"));
        QCOMPARE(form->DefaultFilterCount(), 1);
    }

    void WindowComesBackAsItWasLeft() {
        GuiProgramFolder program;
        {
            auto form = MakeForm();
            QVERIFY(form);
            form->resize(1010, 640);
            form->Results().View()->horizontalHeader()->resizeSection(ColSize, 133);
            // Lets Qt deliver the pending resize events before the block ends and the window is
            // destroyed, so that the new size is the one saved.
            QApplication::processEvents();
        }
        auto form = MakeForm();
        QVERIFY(form);
        QCOMPARE(form->size(), QSize(1010, 640));
        QCOMPARE(form->Results().View()->horizontalHeader()->sectionSize(ColSize), 133);
    }

    void LanguageChangeTranslatesAtOnce() {
        GuiProgramFolder program;
        auto form = MakeForm();
        QVERIFY(form);
        QCOMPARE(form->InputLabel(0)->text(), QString("&Text to find:"));
        // Written while the window is already open, and holds just two texts: 0008 is the label
        // checked below and 0012 the Search command.
        program.Write("lang/langtest.ini",
                      "[String]\r\n0008=A much longer caption for the text:\r\n0012=&Find\r\n");
        SettingsFile->WriteString("Option", "Language", "langtest.ini");
        QVERIFY(!qApp->styleSheet().isEmpty());  // flat menus by default
        SettingsFile->WriteBool("Option", "Menu Style", false);
        // One call applies the new language and the menu style to the existing window. Both
        // settings have to be written before it.
        form->ReloadAfterOptions();
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(form->InputLabel(0)->text(), QString("A much longer caption for the text:"));
        QCOMPARE(form->Action(tagSearch)->text(), QString("&Find"));
        // The inputs move right of the now widest label.
        QApplication::processEvents();
        const QLabel* label = form->InputLabel(0);
        // The input must start at least 15 pixels after the width the label asks for, and the line
        // below makes sure that the label really got that width and is not cut off.
        QVERIFY(form->SearchBox()->x() >= label->x() + label->sizeHint().width() + 15);
        QVERIFY(label->width() >= label->sizeHint().width());
    }

    void NoWindowWithoutTheResourceLibrary() {
        TestProgramFolder program;  // language file only
        bool refused = false;
        try {
            // Made directly and not through MakeForm, because it is the constructor that must
            // refuse; nothing is shown.
            TMainForm form;
        } catch (const kw::Exception& error) {
            // The message has to name the library. Any other error of the same type leaves refused
            // false and the test fails.
            refused = std::string(error.what()).find("ZqRes") != std::string::npos;
        }
        QVERIFY(refused);
    }

    void CommandsWithoutTheirWindowsStayDisabled() {
        GuiProgramFolder program;
        auto form = MakeForm();
        QVERIFY(form);
        // Both commands depend on a row, and the window has just opened with an empty list.
        for (int tag : {tagViewContext, tagProperties}) {
            QVERIFY2(!form->Action(tag)->isEnabled(), qPrintable(QString::number(tag)));
        }
        QVERIFY(form->Action(tagPromptReplace)->isEnabled());  // the prompt is there
        // The four editors are there.
        for (int tag : {tagEditSearch, tagEditReplace, tagEditFolders, tagEditFilters}) {
            // The message names the tag, since the loop would otherwise not tell which command
            // failed.
            QVERIFY2(form->Action(tag)->isEnabled(), qPrintable(QString::number(tag)));
        }
        // Nothing listed: nothing to replace, restore or explain.
        for (int tag :
             {tagReplaceAll, tagReplaceSelect, tagRestoreAll, tagRestoreSelected, tagGetError}) {
            QVERIFY2(!form->Action(tag)->isEnabled(), qPrintable(QString::number(tag)));
        }
        // Compares just the beginning, because the version follows it.
        QVERIFY(form->windowTitle().startsWith("Seekwright"));
        QVERIFY(!form->Action(tagSearch)->icon().isNull());
    }
};

// Supplies main(), which creates the application object and runs the slots. The .moc file is
// included below because a class with Q_OBJECT that is defined in a .cpp file needs its generated
// code in the same file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
