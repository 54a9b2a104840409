// The context viewer over a real job controller and a fixture tree: the tree of found
// files, every match as a fragment, stepping with the keyboard, show-line-only rows, a
// replaced file with its backup view and a restore, an archive member's temporary
// copy, and the tree filling while a search still runs.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "platform/IniFile.h"
#include "tests/viewer/ViewerFixture.h"
#include "textview/ZqCustomEdit.h"
#include "viewer/FormView.h"
#include "viewer/FormViewColor.h"

using namespace kw;
using kw::test::ViewerJob;

namespace {

// Visits the node before its children, depth first, so a visitor meets a folder before the files
// in it. The child count is read again on each pass, and a visitor here only looks at nodes; one
// that removed or moved them would upset the index.
void ForEachNode(QTreeWidgetItem* node, const std::function<void(QTreeWidgetItem*)>& visit) {
    visit(node);
    for (int i = 0; i < node->childCount(); ++i) ForEachNode(node->child(i), visit);
}

// Counts the nodes whose data is a result index. Root, computer and folder nodes carry nd...
// values, which have to stay below zero for this test to tell them from files: result 0 is a file
// too.
int FileNodeCount(QTreeWidget* tree) {
    int count = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        ForEachNode(tree->topLevelItem(i), [&](QTreeWidgetItem* node) {
            if (TFoundTree::DataOf(node) >= 0) ++count;
        });
    }
    return count;
}

// The walk does not stop at a hit, so the last matching node would win if two carried the same
// index. Returns null when the result has no node yet; callers that go straight on to parent()
// must first wait until the tree is full.
QTreeWidgetItem* NodeOf(QTreeWidget* tree, int result) {
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        ForEachNode(tree->topLevelItem(i), [&](QTreeWidgetItem* node) {
            if (TFoundTree::DataOf(node) == result) found = node;
        });
    }
    return found;
}

// Each fragment as "line:start-end" (file line 0-based, columns 1-based), "R" when replaced.
QStringList Fragments(TZqCustomEdit& view) {
    QStringList texts;
    for (int i = 0; i < view.Fragments().Count(); ++i) {
        const TColorItem& item = view.Fragments()[i];
        texts << QString("%1:%2-%3%4")
                     .arg(item.Line)
                     .arg(item.StartCol)
                     .arg(item.EndCol)
                     .arg(item.Replaced ? "R" : "");
    }
    return texts;
}

// The file line (0-based) behind each shown row, with -1 for a separator row. The view keeps this
// list only for show-line-only rows, so for a whole file the result is empty.
std::vector<int> RowLines(TZqCustomEdit& view) {
    std::vector<int> rows;
    for (int i = 0; i < view.LineNumbers().Count(); ++i) rows.push_back(view.LineNumbers()[i]);
    return rows;
}

// A viewer opened on `result` (its row in a list whose row n is result n).
// Holds the search worker that brings the n-th file into view until Open (or 30 s,
// so a failing test cannot hang); the others pass.
class TSearchGate {
  public:
    explicit TSearchGate(int n) : n_(n) {}
    // Opening here lets a held worker go when a failed check leaves the test early.
    ~TSearchGate() { Open(); }
    void Pass() {
        // Exactly one caller gets the number n_, so at most one worker ever waits; earlier and
        // later ones return without touching the mutex.
        if (++seen_ != n_) return;
        std::unique_lock lock(mutex_);
        holding_ = true;
        // Waiting releases the mutex, which lets Holding and Open in meanwhile. If Open came
        // first, the predicate is already true and there is no wait. A timeout is not reported:
        // the worker simply goes on.
        opened_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
        holding_ = false;
    }
    bool Holding() {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    // May be called repeatedly; the gate never closes again.
    void Open() {
        {
            // The flag changes under the mutex so that a worker between testing the predicate and
            // falling asleep cannot miss the wake-up. The lock ends before the notify, so the
            // woken worker need not wait for it.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

  private:
    const int n_;
    // Atomic because Pass counts before it takes the mutex, and several workers may arrive at
    // once.
    std::atomic<int> seen_{0};
    std::mutex mutex_;
    std::condition_variable opened_;
    bool holding_ = false;
    bool open_ = false;
};

// Stands in for the main window: it creates the viewer and then passes on the number of results so
// far. Tree and text are filled later from the event loop, hence the QTRY_ checks after this call.
// Declare the view after the job, so that it is destroyed before the manager and rows it was
// given.
std::unique_ptr<TFormView> OpenOn(ViewerJob& job, int result) {
    auto view = std::make_unique<TFormView>(*job.Manager, job.Rows, result);
    view->RowCountChanged(job.Manager->ResultCount());
    return view;
}

// Joins line(0) to line(count - 1), each closed by a newline, the last one included.
std::string Lines(int count, const std::function<std::string(int)>& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line(i) + "\n";
    return text;
}

}  // namespace

// Each slot builds its own job over its own temporary tree, runs a search to its end (one test
// leaves it running on purpose) and opens viewers on the results. A failed QVERIFY or QCOMPARE
// returns from the slot at once, so clean-up has to sit in destructors.
class FormViewTest : public QObject {
    Q_OBJECT

  private slots:
    void TheTreeAndTheMatchesOfPlainFiles() {
        ViewerJob job;
        job.Tree.Write("a/first.txt", "needle first\nplain\n");
        job.Tree.Write("a/last.txt", "one\ntwo\nlast needle");
        job.Tree.Write("b/crlf.txt", "a\r\nb needle\r\nc\r\n");
        QVERIFY(job.Run(JobKind::Search, "needle"));
        QCOMPARE(job.Manager->ResultCount(), 3);
        // Results are looked up by name, since the order in which a search reports files is not
        // something to rely on.
        const int crlf = job.ResultOf("crlf.txt");
        auto view = OpenOn(job, crlf);
        // The row selected in the results list comes first and is shown.
        QTRY_COMPARE(view->CurrentResult(), crlf);
        QTRY_COMPARE(FileNodeCount(view->Tree()), 3);
        QCOMPARE(view->Tree()->currentItem(), view->InitialNode());
        // The line break at the end does not open a fourth line, and the check below shows that
        // the carriage return is no part of a line's text.
        QCOMPARE(view->Text().LineCount(), 3);
        QCOMPARE(view->Text().Lines()[1], QString("b needle"));
        QCOMPARE(Fragments(view->Text()), QStringList{"1:3-9"});
        QVERIFY(view->windowTitle().endsWith(" - " +
                                             QString::fromStdString(job.Tree.File("b/crlf.txt"))));
        QCOMPARE(view->PanelText(2), QString("0"));
        QCOMPARE(view->PanelText(3), QString("0"));
        QVERIFY(!view->Action(acRestore)->isEnabled());
        QVERIFY(!view->PanelText(4).isEmpty());

        // Root, computer, "/", then the fixture's folders: a/ before b/, files sorted.
        QTreeWidgetItem* root = view->Tree()->topLevelItem(0);
        QCOMPARE(TFoundTree::DataOf(root), ndRoot);
        QTreeWidgetItem* computer = root->child(0);
        QCOMPARE(TFoundTree::DataOf(computer), ndComputer);
        QCOMPARE(computer->child(0)->text(0), QString("/"));
        QCOMPARE(TFoundTree::DataOf(computer->child(0)), ndFileSystemRoot);
        // Folders are reached through a file's node because they have no result index to search
        // by.
        QTreeWidgetItem* a = NodeOf(view->Tree(), job.ResultOf("first.txt"))->parent();
        QCOMPARE(a->text(0), QString("a"));
        QCOMPARE(TFoundTree::DataOf(a), ndFolder);
        QCOMPARE(a->child(0)->text(0), QString("first.txt"));
        QCOMPARE(a->child(1)->text(0), QString("last.txt"));
        // The two folders must be direct neighbours under one parent, a/ first.
        QCOMPARE(a->parent()->indexOfChild(a) + 1,
                 a->parent()->indexOfChild(NodeOf(view->Tree(), crlf)->parent()));

        // A match on the first line, one on a last line without a final newline.
        view->ShowNode(NodeOf(view->Tree(), job.ResultOf("first.txt")));
        QCOMPARE(Fragments(view->Text()), QStringList{"0:1-7"});
        view->ShowNode(NodeOf(view->Tree(), job.ResultOf("last.txt")));
        QCOMPARE(view->Text().LineCount(), 3);
        // "last " takes columns 1 to 5, so the match runs from 6 up to 12. The missing final
        // newline costs neither the line nor its match.
        QCOMPARE(Fragments(view->Text()), QStringList{"2:6-12"});
        // A folder node changes nothing in the text.
        view->ShowNode(a);
        QCOMPARE(view->CurrentResult(), job.ResultOf("last.txt"));
        QCOMPARE(Fragments(view->Text()), QStringList{"2:6-12"});
    }

    void TheKeyboardStepsThroughMatchesAndEscapeCloses() {
        ViewerJob job;
        job.Tree.Write("many.txt", "needle needle\nx\nneedle\n");
        QVERIFY(job.Run(JobKind::Search, "needle"));
        auto view = OpenOn(job, 0);
        view->show();
        // Without an active window there may be no focus widget, and the key clicks below would
        // have no target.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_COMPARE(view->CurrentResult(), 0);
        QCOMPARE(view->MatchIndex(), 0);
        QVERIFY(!view->Action(acPrevMatch)->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(view->MatchIndex(), 1);
        QCOMPARE(view->Text().CaretXY(), QPoint(8, 1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(view->MatchIndex(), 2);
        QCOMPARE(view->Text().CaretLine(), 3);
        // Stepping does not wrap round: Next is off at the last match, as Previous was at the
        // first.
        QVERIFY(!view->Action(acNextMatch)->isEnabled());
        QCOMPARE(view->PanelText(1), QString("Ln 3, Col 1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(view->MatchIndex(), 1);
        // The list's close button and the list button hide and show the list.
        view->CloseListButton()->click();
        QVERIFY(!view->Tree()->isVisible());
        QVERIFY(!view->Action(acToggleList)->isChecked());
        view->Action(acToggleList)->trigger();
        QVERIFY(view->Tree()->isVisible());
        // The clicks and the hidden list may have moved the focus, so it is put into the text
        // before Escape goes to the focused widget.
        view->Text().setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!view->isVisible());
        QCOMPARE(view->result(), int(QDialog::Rejected));
    }

    // Two matches over three lines each: three fragments apiece, Next skips to the second.
    void AMultiLineMatch() {
        ViewerJob job;
        job.Tree.Write("span.txt", "begin\nmiddle\nend\nnext begin\nmiddle\nend\n");
        // The \s+ has to match line breaks, so the expression is run over the text as a whole and
        // not line by line.
        QVERIFY(job.Run(JobKind::Search, "begin\\s+middle\\s+end", {}, ofSubFolders | ofRegExpr));
        auto view = OpenOn(job, 0);
        QTRY_COMPARE(view->CurrentResult(), 0);
        QCOMPARE(Fragments(view->Text()),
                 (QStringList{"0:1-6", "1:1-7", "2:1-4", "3:6-11", "4:1-7", "5:1-4"}));
        view->RunAction(acNextMatch);
        QCOMPARE(view->Text().CaretXY(), QPoint(6, 4));
        QVERIFY(!view->Action(acNextMatch)->isEnabled());
    }

    void ShowLineOnlyWithLinesAround() {
        ViewerJob job;
        job.Tree.Write("lines.txt", Lines(40, [](int i) {
                           return i == 10 || i == 30 ? "a needle " + std::to_string(i)
                                                     : "line " + std::to_string(i);
                       }));
        QVERIFY(job.Run(JobKind::Search, "needle"));
        auto view = OpenOn(job, 0);
        QTRY_COMPARE(view->CurrentResult(), 0);
        QCOMPARE(view->Text().LineCount(), 40);
        view->Action(acShowLineOnly)->trigger();
        QCOMPARE(RowLines(view->Text()), (std::vector<int>{10, 30}));
        QCOMPARE(view->Text().Lines()[1], QString("a needle 30"));
        QCOMPARE(Fragments(view->Text()), (QStringList{"10:3-9", "30:3-9"}));

        // The box's index is also its value here: entry 2 means two lines on either side.
        view->LinesAroundBox()->setCurrentIndex(2);
        QCOMPARE(view->LinesAround(), 2);
        // 10 - 2 to 10 + 2 gives 8..12, and 30 gives 28..32. A separator stands before a block
        // when lines were left out above it, the first block included; the lines left out after 32
        // get none.
        QCOMPARE(RowLines(view->Text()),
                 (std::vector<int>{-1, 8, 9, 10, 11, 12, -1, 28, 29, 30, 31, 32}));
        QCOMPARE(view->Text().Lines()[0], QString());
        QCOMPARE(view->Text().Lines()[3], QString("a needle 10"));
        // The caret panel counts rows, not file lines.
        QCOMPARE(view->PanelText(1), QString("Ln 4, Col 3"));

        view->LinesAroundBox()->setCurrentIndex(9);
        // Lines 1..19 and 21..39: line 20 lies in neither block, so a separator marks it.
        std::vector<int> nine{-1};
        // 10 - 9 = 1 and 10 + 9 = 19; the second block runs from 30 - 9 = 21 to 39. With two
        // separators that makes 40 rows, as many as the file has lines, so a check of the row
        // count alone would prove nothing.
        for (int i = 1; i <= 19; ++i) nine.push_back(i);
        nine.push_back(-1);
        for (int i = 21; i <= 39; ++i) nine.push_back(i);
        QCOMPARE(RowLines(view->Text()), nine);

        // Out of range: refused with the language text, the value kept.
        view->LinesAroundBox()->setEditText("12");
        // Setting the text does not emit this signal, which normally follows Return or a loss of
        // focus, so the test sends it by hand.
        emit view->LinesAroundBox()->lineEdit()->editingFinished();
        QCOMPARE(view->LinesAround(), 9);
        QVERIFY(job.Boxes.Showed(LangText(279)));

        view->LinesAroundBox()->setCurrentIndex(0);
        // With no lines around, the matching rows stand alone and the separators go too.
        QCOMPARE(RowLines(view->Text()), (std::vector<int>{10, 30}));
        view->Action(acShowLineOnly)->trigger();
        QCOMPARE(view->Text().LineCount(), 40);
        QCOMPARE(view->Text().LineNumbers().Count(), 0);
        // Closing keeps the choice.
        view->LinesAroundBox()->setCurrentIndex(3);
        view->done(QDialog::Accepted);
        // The default of -1 tells a missing entry from a stored one.
        QCOMPARE(SettingsFile->ReadInteger("Internal Viewer", "Lines around Matching", -1), 3);
    }

    void AReplacedFileItsBackupAndARestore() {
        ViewerJob job;
        const std::string original = "a needle b needle\nneedle\n";
        job.Tree.Write("rep.txt", original);
        QVERIFY(job.Run(JobKind::Search, "needle"));
        // This run gets no search text, yet "needle" becomes "pin": it works on what the search
        // before it found, so the two runs cannot be swapped.
        QVERIFY(job.Run(JobKind::ReplaceAll, "", "pin", ofSubFolders | ofBackup));
        QCOMPARE(job.Tree.Read("rep.txt"), std::string("a pin b pin\npin\n"));
        auto view = OpenOn(job, 0);
        QTRY_COMPARE(view->CurrentResult(), 0);
        QCOMPARE(view->InitialNode()->text(0), QString("*rep.txt"));
        QCOMPARE(view->DisplayFile(), job.Tree.File("rep.txt"));
        // "pin" is three characters shorter than "needle", so the second match on the line starts
        // at column 9 here but at 12 in the backup, where it is "needle" again.
        QCOMPARE(Fragments(view->Text()), (QStringList{"0:3-6R", "0:9-12R", "1:1-4R"}));
        QCOMPARE(view->PanelText(2), QString("1"));
        QCOMPARE(view->PanelText(3), QString("1"));
        QVERIFY(view->Action(acRestore)->isEnabled());

        view->Action(acViewBackup)->trigger();
        QCOMPARE(view->DisplayFile(), job.Tree.File("rep.txt.Bak"));
        QVERIFY(view->windowTitle().endsWith(QString::fromStdString(LangText(276))));
        QCOMPARE(Fragments(view->Text()), (QStringList{"0:3-9R", "0:12-18R", "1:1-7R"}));
        QCOMPARE(view->Text().Lines()[0], QString("a needle b needle"));

        // Drops the statuses left by the two jobs, so that the count below covers the restore
        // alone.
        job.Statuses.clear();
        view->Action(acRestore)->trigger();
        QCOMPARE(job.Tree.Read("rep.txt"), original);
        QVERIFY(!std::filesystem::exists(job.Tree.File("rep.txt.Bak")));
        // No messages are pumped between the trigger and this check, so the status has to be
        // delivered before the action returns.
        QCOMPARE(int(job.Statuses.size()), 1);
        QCOMPARE(job.Statuses[0].Result, 0);
        // The status sits in the low 16 bits of the word; the mask keeps anything above them out
        // of the comparison.
        QCOMPARE(job.Statuses[0].Word & 0xFFFF, int(rsRestored));
        QCOMPARE(int(job.Manager->GetResult(0)->Status), int(rsRestored));
        // The backup was on display and is now gone, so the viewer has to switch back to the file
        // itself, with its matches no longer marked as replaced.
        QCOMPARE(view->DisplayFile(), job.Tree.File("rep.txt"));
        QCOMPARE(Fragments(view->Text()), (QStringList{"0:3-9", "0:12-18", "1:1-7"}));
        QVERIFY(!view->Action(acRestore)->isEnabled());
        QVERIFY(!view->Action(acViewBackup)->isEnabled());
        QCOMPARE(view->PanelText(2), QString("0"));
        QCOMPARE(view->PanelText(3), QString("0"));
        QCOMPARE(view->InitialNode()->text(0), QString("rep.txt"));
    }

    void AnArchiveMemberShowsFromATemporaryCopy() {
        if (std::system("command -v zip >/dev/null 2>&1") != 0) QSKIP("no zip tool");
        ViewerJob job;
        job.Tree.Write("src/inner.txt", "first\nneedle inside\n");
        const std::string zip = "cd " + job.Tree.File("src") + " && zip -q ../pack.zip inner.txt";
        QCOMPARE(std::system(zip.c_str()), 0);
        // With the loose file gone, the one inner.txt left to find is the member inside the
        // archive.
        std::filesystem::remove_all(job.Tree.File("src"));
        // Has to be set before the run, and after the job is built, as the fixture may load
        // options of its own.
        Options.ArchiveKinds = 1;  // ZIP
        // The archive is opened, not searched as it is: the filter names only its member.
        QVERIFY(job.Run(JobKind::Search, "needle", {}, ofSubFolders | ofSearchArchives, "*.txt"));
        const int member = job.ResultOf("inner.txt");
        QVERIFY(member >= 0);
        std::string copy;
        {
            auto view = OpenOn(job, member);
            QTRY_COMPARE(view->CurrentResult(), member);
            // Remembered outside the block: the temporary copy lasts as long as the viewer, and
            // its removal is checked once the viewer is destroyed.
            copy = view->DisplayFile();
            QVERIFY(view->TempExtracted());
            QVERIFY(std::filesystem::exists(copy));
            QVERIFY(copy != job.Tree.File("pack.zip"));
            QCOMPARE(view->Text().Lines()[1], QString("needle inside"));
            QCOMPARE(Fragments(view->Text()), QStringList{"1:1-7"});
            QVERIFY(view->windowTitle().contains(
                "inner.txt (" + QString::fromStdString(job.Tree.File("pack.zip"))));
            QTreeWidgetItem* archive = view->InitialNode()->parent();
            QCOMPARE(archive->text(0), QString("pack.zip"));
            QCOMPARE(TFoundTree::DataOf(archive), ndArchive);
            // Show-line-only keeps the same copy.
            view->Action(acShowLineOnly)->trigger();
            QCOMPARE(view->DisplayFile(), copy);
        }
        QVERIFY(!std::filesystem::exists(copy));
    }

    // Two members of one name each show their own bytes; one the archive no longer
    // holds where it was listed shows empty, and a box says why.
    void MembersOfOneNameShowTheirOwnBytes() {
        if (std::system("command -v python3 >/dev/null 2>&1") != 0) QSKIP("no python3");
        ViewerJob job;
        // The script writes "a.txt" once with fixed text and once more for each further argument,
        // which produces an archive with several members of the same name.
        job.Tree.Write("make.py",
                       "import sys, warnings, zipfile\n"
                       "warnings.simplefilter('ignore')\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                       "    z.writestr('a.txt', 'needle one\\n')\n"
                       "    for more in sys.argv[2:]: z.writestr('a.txt', more)\n");
        const std::string make = "cd '" + job.Tree.Folder() + "' && python3 make.py ";
        // The shell's single quotes carry real line breaks into the argument, so the second member
        // has "needle two" on its second line and differs from the first in both text and
        // position.
        QCOMPARE(std::system((make + "pack.zip 'two\nneedle two\n'").c_str()), 0);
        Options.ArchiveKinds = 1;  // ZIP
        QVERIFY(job.Run(JobKind::Search, "needle", {}, ofSubFolders | ofSearchArchives, "*.txt"));
        // The second member of a name is listed with a number after it.
        const int second = job.ResultOf("a.txt (2)");
        QVERIFY(second >= 0);
        {
            auto view = OpenOn(job, second);
            QTRY_COMPARE(view->CurrentResult(), second);
            QVERIFY(view->TempExtracted());
            QCOMPARE(view->Text().Lines()[1], QString("needle two"));
        }
        // Rebuilds the archive with just its first member. The result list still comes from the
        // search before and names a second one that is no longer there.
        QCOMPARE(std::system((make + "pack.zip").c_str()), 0);
        {
            auto view = OpenOn(job, second);
            QTRY_COMPARE(view->CurrentResult(), second);
            // An empty text may count as no line or as one empty line; either will do.
            QCOMPARE(view->Text().LineCount() <= 1, true);
            QVERIFY(!LangText(TextMemberMoved).empty());
            QVERIFY(job.Boxes.Showed(LangText(TextMemberMoved)));
        }
    }

    // The tree takes the rows the window passes on while the search is still running.
    void TheTreeFillsWhileASearchRuns() {
        // Spread by i % 100 over 100 folders of 100 files each.
        constexpr int FileCount = 10000;
        ViewerJob job;
        for (int i = 0; i < FileCount; ++i) {
            job.Tree.Write("d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".txt",
                           "needle\n");
        }
        // The search stops at its middle file until the tree has been looked at: results
        // are handed on in order, so none behind that file arrives meanwhile, however
        // fast the workers run on the machine.
        TSearchGate gate(FileCount / 2);
        // Set before the start, since the workers call it as soon as they bring files into view.
        job.Manager->OnFileInView = [&gate](const std::string&) { gate.Pass(); };
        std::unique_ptr<TFormView> view;
        int nodesWhileRunning = 0;
        // Runs inside WaitAndProcess, on the test's own thread. Messages that arrive before the
        // viewer exists are passed over without loss, because OpenOn hands it the current count.
        job.OnMessage = [&](const TMessage& message) {
            if (message.Msg == WM_FILE_FOUND && view) {
                view->RowCountChanged(job.Manager->ResultCount());
            }
        };
        // Start and not Run, which would return only after the search has ended.
        job.Start(JobKind::Search, "needle");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!job.Ended() && std::chrono::steady_clock::now() < deadline) {
            // Two queues need serving: the port's messages bring in results, and Qt's events let
            // the viewer fill its tree.
            job.Port.WaitAndProcess(std::chrono::milliseconds(5));
            QCoreApplication::processEvents();
            if (!view && job.Manager->ResultCount() > 0) view = OpenOn(job, 0);
            // Counted only while the worker is held, which proves that the search is still
            // unfinished. A count of zero means the tree has not caught up yet, and the next round
            // tries again.
            if (view && gate.Holding() && nodesWhileRunning == 0) {
                nodesWhileRunning = FileNodeCount(view->Tree());
                if (nodesWhileRunning > 0) gate.Open();
            }
        }
        // If the loop ended on its deadline, a worker may still be waiting at the gate.
        gate.Open();
        QVERIFY(job.Ended());
        QVERIFY(view);
        // Some nodes but not all: the tree was filling before the search had delivered its last
        // file.
        QVERIFY(nodesWhileRunning > 0 && nodesWhileRunning < FileCount);
        QCOMPARE(view->CurrentResult(), 0);
        // The last count may have come while the thread was still reporting; the window
        // passes on the final one.
        QTRY_VERIFY(view->RowCountChanged(job.Manager->ResultCount()) ||
                    view->ReportedRowCount() == FileCount);
        QTRY_COMPARE(FileNodeCount(view->Tree()), FileCount);
    }

    void TheChosenFontIsUsedAndKept() {
        ViewerJob job;
        job.Tree.Write("one.txt", "needle\n");
        QVERIFY(job.Run(JobKind::Search, "needle"));
        auto view = OpenOn(job, 0);
        QFont font = view->Text().Font();
        font.setPointSize(17);
        // Changes the text at once and also writes the settings, which is how the viewer opened
        // below comes by the font.
        view->ApplyFont(font);
        QCOMPARE(view->Text().Font().pointSize(), 17);
        QCOMPARE(SettingsFile->ReadInteger("Internal Viewer", "Font Size", 0), 17);
        QCOMPARE(SettingsFile->ReadString("Internal Viewer", "Font Name", ""),
                 font.family().toStdString());
        // A new viewer starts with it.
        auto next = OpenOn(job, 0);
        QCOMPARE(next->Text().Font().pointSize(), 17);
        QCOMPARE(next->Text().Font().family(), font.family());
    }

    // The palette dialog's OK applies its settings to the text at once; the line-number
    // button follows the gutter.
    void ThePaletteDialogAppliesItsChoice() {
        ViewerJob job;
        job.Tree.Write("one.txt", "needle\n");
        QVERIFY(job.Run(JobKind::Search, "needle"));
        auto view = OpenOn(job, 0);
        QVERIFY(view->Text().Gutter().Visible());
        QVERIFY(view->Action(acToggleLinePanel)->isChecked());
        bool dialogSeen = false;
        // Queued before the action runs, because the action blocks in the dialog's own event loop,
        // and that loop fires the timer. Without a dialog the flag stays false and the check after
        // the action fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TFormViewColor*>(QApplication::activeModalWidget());
            dialogSeen = dialog != nullptr;
            if (!dialog) return;
            dialog->ShowLineBox()->setChecked(false);
            dialog->DigitsBox()->setValue(8);
            dialog->accept();
        });
        view->RunAction(acColor);
        QVERIFY(dialogSeen);
        QVERIFY(!view->Text().Gutter().Visible());
        QCOMPARE(view->Text().Gutter().DigitCount(), 8);
        QVERIFY(!view->Action(acToggleLinePanel)->isChecked());
        // The tooltip follows the state: one text while the numbers are hidden, another once they
        // show again.
        QCOMPARE(view->Action(acToggleLinePanel)->toolTip(), QString::fromStdString(LangText(266)));
        // The button shows the numbers again.
        view->Action(acToggleLinePanel)->trigger();
        QVERIFY(view->Text().Gutter().Visible());
        QCOMPARE(view->Action(acToggleLinePanel)->toolTip(), QString::fromStdString(LangText(267)));
    }

    void OpenViewerPublishesTheWindowWhileItIsOpen() {
        ViewerJob job;
        job.Tree.Write("one.txt", "needle\n");
        QVERIFY(job.Run(JobKind::Search, "needle"));
        // A QPointer turns null when its window is destroyed, so it can be tested after the viewer
        // has closed.
        QPointer<TFormView> window;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            seen = window != nullptr;
            if (window) window->reject();
        });
        // Blocks until the viewer closes. The timer queued above runs meanwhile, finds the
        // published window and rejects it; without that the call would not return.
        OpenViewer(*job.Manager, job.Rows, 1, 0, nullptr, &window);
        QVERIFY(seen);
        QVERIFY(window == nullptr);
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in a source file and not in a header.
QTEST_MAIN(FormViewTest)
#include "form_view_test.moc"
