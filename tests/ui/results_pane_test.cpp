// The results list driven by a real job controller over fixture trees: rows and their
// columns, batches of 16, statuses after replaces and restores, sorting, the status
// bar, the job-end steps and the relative-folder display.
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include "engine/replace/Backups.h"
#include "tests/ui/ResultsFixture.h"
#include "ui/ResultColumns.h"
#include "ui/ResultPictures.h"
#include "ui/StatusPanels.h"

using namespace kw;
using namespace kw::test;

namespace {

// The panels and captions under test are QString while LangText gives a std::string, so the
// conversion lets QCOMPARE see the same type on both sides and print both texts when they differ.
QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

// The date column's text for a file, read independently of the engine.
QString ShownDate(const std::string& path) {
    // The pattern stops at minutes, so two times within the same minute give the same text. A test
    // that expects a changed date has to put the old one further away, which is what SetOld is
    // for.
    return QFileInfo(QString::fromStdString(path)).lastModified().toString("yyyy-MM-dd hh:mm");
}

// Moves a file's modification time 400 days back (24 * 400 = 9600 hours), far enough for a later
// write to change the date column at its minute precision. The call without an error_code throws
// if the time can't be set, so such a failure ends the test instead of leaving a recent date
// behind.
void SetOld(const std::string& path) {
    using namespace std::chrono;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - hours(24 * 400));
}

}  // namespace

// Drives the results list with real jobs over small trees of files. A test builds its own
// ResultsJob, writes files into its Tree, runs a job and then compares the pane's cells, model,
// hints and status panels with what the files should give. Two hooks reach into the message
// stream: Before sees a message ahead of the pane, and Transform can put another message in its
// place. Hooks have to be set before Run, because the checks after it look at the finished job.
class ResultsPaneTest : public QObject {
    Q_OBJECT
  private slots:
    void SearchShowsTheSixColumns();
    void JobEndStepsRunInOrder();
    // QtTest treats a slot whose name ends in _data as the table for the slot named without that
    // ending: it is not run as a test of its own, and the test runs once for every row it adds.
    // The two names must therefore change together.
    void RowsArriveInBatchesOf16_data();
    void RowsArriveInBatchesOf16();
    void StatusesReachRowsNotYetShown_data();
    void StatusesReachRowsNotYetShown();
    void SortingBySizeAndHitsIsNumeric();
    void ReplaceAllShowsTemplateAndRefreshesFacts();
    void ReplaceSelectedTouchesOnlyTheSelection();
    void RestoreShowsRestoredAndFailed();
    void AbortedSearchReportsAbort();
    void StatusBarPanels();
    void SelectionHint();
    void SlowSearchShowsItsRowsBeforeTheEnd();
    void NameAndFolderShareTheListsWidth();
    void CountsTakeTheirWordForm_data();
    void CountsTakeTheirWordForm();
    void RelativeFolderDisplay();
    void ArchiveCopyIsDeletedAfterItsRow();
    void RetranslateRewordsCaptionsAndPanels();
};

void ResultsPaneTest::SearchShowsTheSixColumns() {
    ResultsJob job;
    job.Tree.Write("a.txt", "foo");
    job.Tree.Write("sub/b.txt", Content("foo", 3, 1025));
    job.Tree.Write("none.txt", "nothing here");
    QVERIFY(job.Run(JobKind::Search, "foo"));

    QCOMPARE(job.Pane->RowCount(), 2);
    // Rows are looked up by file name, so the test doesn't depend on the order in which the search
    // finds the files.
    const int a = job.RowOf("a.txt");
    const int b = job.RowOf("b.txt");
    QVERIFY(a >= 0 && b >= 0);
    QCOMPARE(job.Cell(a, ColFolder), QString::fromStdString(job.Tree.Folder()));
    QCOMPARE(job.Cell(b, ColFolder), QString::fromStdString(job.Tree.Folder() + "sub/"));
    // Sizes round up to whole KB: the 3 bytes of a.txt show as 1KB, and 1025 bytes, one more than
    // 1024, already show as 2KB.
    QCOMPARE(job.Cell(a, ColSize), QString("1KB"));
    QCOMPARE(job.Cell(b, ColSize), QString("2KB"));
    QCOMPARE(job.Cell(a, ColDate), ShownDate(job.Tree.File("a.txt")));
    QCOMPARE(job.Cell(b, ColDate), ShownDate(job.Tree.File("sub/b.txt")));
    QCOMPARE(job.Cell(a, ColHits), QString("1"));
    QCOMPARE(job.Cell(b, ColHits), QString("3"));
    QCOMPARE(job.Cell(a, ColStatus), QString());
    // A row's number is its place in the list, while Index identifies the result behind it.
    // Sorting changes the first but not the second, so calls to the job manager need the mapped
    // value.
    QCOMPARE(job.Pane->ResultOfRow(a), job.Pane->Model().Row(a).Index);

    // Pictures: a file icon (one picture for both text files), a status picture, and
    // no archive picture for plain files.
    const TResultsModel& model = job.Pane->Model();
    QVERIFY(model.Row(a).Icon >= PicFirstFileIcon);
    QCOMPARE(model.Row(a).Icon, model.Row(b).Icon);
    QVERIFY(!model.index(a, ColName).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!model.index(a, ColStatus).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The folder column answers the picture role with an invalid variant, which is different from
    // a valid variant holding a null icon.
    QVERIFY(!model.index(a, ColFolder).data(Qt::DecorationRole).isValid());
    QCOMPARE(model.index(a, ColSize).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.headerData(ColHits, Qt::Horizontal, Qt::DisplayRole).toString(), Text(5));
    // Dates and sizes fit their columns.
    const QFontMetrics metrics = job.Pane->View()->fontMetrics();
    const QHeaderView* header = job.Pane->View()->horizontalHeader();
    QVERIFY(header->sectionSize(ColDate) > metrics.horizontalAdvance(job.Cell(a, ColDate)));
    // 4294966272 is 2^32 - 1024, the largest multiple of 1024 below 2^32, or 4194303KB. A column
    // with room for that text has room for the size of any file under 4GB in the same font.
    QVERIFY(header->sectionSize(ColSize) > metrics.horizontalAdvance(SizeText(4294966272u)));
}

void ResultsPaneTest::JobEndStepsRunInOrder() {
    ResultsJob job;
    job.Tree.Write("a.txt", "foo foo");
    job.Tree.Write("b.txt", "foo");
    job.Tree.Write("c.txt", "bar");
    Options.StatFilesSearched = 10;
    // This is the top of a signed 32-bit counter. Two more found files would pass it, and the
    // value expected from the options file further down is 2: the counter starts again with the
    // job's own count and does not turn negative.
    Options.StatFilesFound = 2147483647;  // wraps past the top as the counters do
    // The hook records a flag because QVERIFY inside a lambda would return from the lambda alone
    // and the test would run on. The flag also stays false if the job's end message never comes.
    bool busyBeforeEnd = false;
    job.Before = [&](const TMessage& message) {
        if (message.Msg == WM_JOB_END) {
            // The hook runs before the pane handles the end message, so the job must still count
            // as running and panel 3 must still show text 189. Text 190 follows once the message
            // is handled.
            busyBeforeEnd = job.Pane->JobRunning() && job.Pane->StatusText(3) == Text(189);
        }
    };
    QVERIFY(job.Run(JobKind::Search, "foo"));

    QVERIFY(busyBeforeEnd);
    QVERIFY(!job.Pane->JobRunning());
    QCOMPARE(job.Pane->StatusText(3), Text(190));
    // The statistics were added before the options file was written.
    QCOMPARE(job.Host.Stores, 1);
    // The figures are read back from the file on disk, since the Options in memory would look the
    // same if the file had been written too early. 10 files searched before plus the 3 of this job
    // make 13.
    TOptionsRecord stored{};
    LoadOptions(OptionsPath, stored);
    QCOMPARE(stored.StatFilesSearched, 13);
    QCOMPARE(stored.StatFilesFound, 2);
    QCOMPARE(job.Host.Rows, 2);
    QCOMPARE(job.Host.Selected, 0);
    // Summary as the list's hint, the log, then the report box.
    const QString summary = job.Pane->ListHint();
    // a.txt holds two matches and b.txt one, and c.txt counts as searched though nothing was found
    // in it. The time taken stands between the two checked ends and differs from run to run, so
    // the whole line is not compared.
    QVERIFY2(summary.startsWith("3 matches in 2 files"), qPrintable(summary));
    QVERIFY2(summary.endsWith("3 files searched, 0 files replaced"), qPrintable(summary));
    QCOMPARE(job.Pane->View()->statusTip(), summary);
    // The log may still be in the making when the job has ended, so the wait has to come before
    // the file is read.
    job.Pane->WaitForResultLog();
    QVERIFY(job.Program.Read("KWResult.Txt").find("a.txt") != std::string::npos);
    QCOMPARE(job.Boxes.Shown.size(), size_t{1});
    QCOMPARE(job.Boxes.Shown[0].Title, LangText(TitleInformation));
    // The order of the values is matches, files with matches, files searched, files replaced. They
    // are passed as int64_t, the type given for numbers to LangTextFmt throughout these tests.
    QCOMPARE(job.Boxes.Shown[0].Text,
             LangTextFmt(221, {int64_t{3}, int64_t{2}, int64_t{3}, int64_t{0}}));
}

// The three rows stand around the batch size: one short of it, exactly on it and one past it. The
// second column is the number of rows in the list just before the end message is handled.
void ResultsPaneTest::RowsArriveInBatchesOf16_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("rowsBeforeEnd");
    QTest::newRow("15 files wait for the end") << 15 << 0;
    QTest::newRow("the 16th makes 16 appear") << 16 << 16;
    QTest::newRow("the 17th waits for the end") << 17 << 16;
}

void ResultsPaneTest::RowsArriveInBatchesOf16() {
    QFETCH(int, files);
    QFETCH(int, rowsBeforeEnd);
    ResultsJob job;
    for (int i = 0; i < files; ++i) job.Tree.Write("f" + std::to_string(i) + ".txt", "foo");
    std::vector<int> rowCounts;
    job.Before = [&](const TMessage& message) {
        if (message.Msg == WM_FILE_FOUND || message.Msg == WM_JOB_END) {
            // The count is taken before the pane handles the message. With 17 files the first 16
            // found messages see 0 rows, the 17th sees 16 and so does the end message; the last
            // row appears while the end is handled.
            rowCounts.push_back(job.Pane->RowCount());
        }
    };
    QVERIFY(job.Run(JobKind::Search, "foo"));

    QCOMPARE(rowCounts.back(), rowsBeforeEnd);
    // A count between 0 and 16 would mean rows were added one by one. The check relies on the tiny
    // files being found in quick succession, because a pause lets pending rows appear early, as
    // SlowSearchShowsItsRowsBeforeTheEnd checks.
    for (const int count : rowCounts) QVERIFY(count == 0 || count == 16);
    QCOMPARE(job.Pane->RowCount(), files);
    // Each batch told the viewer the row count.
    QCOMPARE(job.Host.RowCounts.back(), files);
}

void ResultsPaneTest::StatusesReachRowsNotYetShown_data() {
    QTest::addColumn<bool>("beforeFound");
    QTest::newRow("status before its found message") << true;
    QTest::newRow("status while the row is pending") << false;
}

// A worker can report a file's status before its row exists; the row shows it when
// it appears. A status for a result nobody found is dropped.
void ResultsPaneTest::StatusesReachRowsNotYetShown() {
    QFETCH(bool, beforeFound);
    ResultsJob job;
    job.Tree.Write("a.txt", "foo");
    job.Tree.Write("b.txt", "foo");
    // The low 16 bits carry the status and the bits above them a number counted from 0. The status
    // column shows that number counted from 1, so the 2 packed here is expected as "3" below.
    const TMessage status{WM_FILE_STATUS, 0, rsReplaced | (2 << 16), {}};
    job.Before = [&](const TMessage& message) {
        // WParam is the result's index. The other file's messages pass untouched, so its row can
        // serve as the one that must stay without a status.
        if (message.Msg != WM_FILE_FOUND || message.WParam != 0) return;
        if (beforeFound) {
            job.Pane->HandleMessage(status);
        } else {
            job.Pane->HandleMessage(message);  // the row is pending now
            job.Pane->HandleMessage(status);
        }
    };
    job.Transform = [&](const TMessage& message) {
        // The pending case already delivered result 0's message.
        if (!beforeFound && message.Msg == WM_FILE_FOUND && message.WParam == 0) {
            // Transform has to return some message, so the found message is swapped for WM_USER.
            // Passing it on would give the pane the same result a second time.
            return TMessage{WM_USER, 0, 0, {}};
        }
        return message;
    };
    QVERIFY(job.Run(JobKind::Search, "foo"));
    // Index 99 lies far beyond the two results of this search, and handling it must add no row and
    // change neither status.
    job.Pane->HandleMessage(TMessage{WM_FILE_STATUS, 99, rsReplaced, {}});

    QCOMPARE(job.Pane->RowCount(), 2);
    const int row = job.Pane->Model().RowOfResult(0);
    QCOMPARE(job.Cell(row, ColStatus), QString("3"));
    QCOMPARE(int(job.Pane->Model().Row(row).Status), int(rsReplaced));
    // With two rows numbered 0 and 1, 1 - row is the other one.
    QCOMPARE(job.Cell(1 - row, ColStatus), QString());
}

// The values are chosen so that sorting as text would fail: "10KB" comes before "1KB" and "9KB" as
// text, and "10" comes before "9". Ordered by number, the files must come as one, nine, ten.
void ResultsPaneTest::SortingBySizeAndHitsIsNumeric() {
    ResultsJob job;
    job.Tree.Write("ten.txt", Content("foo", 10, 10 * 1024));
    job.Tree.Write("nine.txt", Content("foo", 9, 9 * 1024));
    job.Tree.Write("one.txt", Content("foo", 1));
    QVERIFY(job.Run(JobKind::Search, "foo"));
    job.Pane->SetCurrentRow(job.RowOf("ten.txt"));
    const int ten = job.Pane->CurrentResult();

    // One click on a header and what must follow. The size of State names the column, counted from
    // 1 (name 1, size 3, hits 5); a minus sign means descending, and 0 means the list is not
    // sorted.
    struct Click {
        int Column;
        int State;
        QStringList Names;
    };
    // The clicks build on one another, so their order matters. A second click on the same column
    // turns the direction round (3, then -3), and a click on another column starts ascending again
    // (-3, then 5).
    const Click clicks[] = {
        {ColSize, 3, {"one.txt", "nine.txt", "ten.txt"}},
        {ColSize, -3, {"ten.txt", "nine.txt", "one.txt"}},
        {ColHits, 5, {"one.txt", "nine.txt", "ten.txt"}},
        {ColHits, -5, {"ten.txt", "nine.txt", "one.txt"}},
        {ColName, 1, {"nine.txt", "one.txt", "ten.txt"}},
    };
    QHeaderView* header = job.Pane->View()->horizontalHeader();
    // Qt reports section -1 when no column carries the sort arrow.
    QCOMPARE(header->sortIndicatorSection(), -1);
    for (const Click& click : clicks) {
        job.Pane->SortByColumn(click.Column);
        QCOMPARE(job.Pane->SortState(), click.State);
        QCOMPARE(job.Column(ColName), click.Names);
        // One arrow, on the sorted column, drawn by the style.
        QCOMPARE(header->sortIndicatorSection(), click.Column);
        QCOMPARE(header->sortIndicatorOrder(),
                 click.State > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The selection follows its row.
        QCOMPARE(job.Pane->CurrentResult(), ten);
        QCOMPARE(job.Pane->SelectedResults(), std::vector<int>{ten});
    }
    // The last click sorted by name, so the sizes now stand in the order nine, one, ten. That they
    // are out of order shows whole rows moved together.
    QCOMPARE(job.Column(ColSize), QStringList({"9KB", "1KB", "10KB"}));

    // A new search lists its rows as found, so the arrow goes and the next click on the
    // name column sorts ascending again.
    QVERIFY(job.Run(JobKind::Search, "foo"));
    QCOMPARE(header->sortIndicatorSection(), -1);
    QCOMPARE(job.Pane->SortState(), 0);
    // The loop ended with the name column at state 1. If that had survived the new search, this
    // click would give -1 instead of 1.
    job.Pane->SortByColumn(ColName);
    QCOMPARE(job.Pane->SortState(), 1);
}

void ResultsPaneTest::ReplaceAllShowsTemplateAndRefreshesFacts() {
    ResultsJob job;
    // 1024 bytes is the last size shown as 1KB. Replacing the one "foo" with "foofoo" adds 3
    // bytes, and 1027 shows as 2KB, so a size that was not refreshed would be noticed.
    job.Tree.Write("a.txt", Content("foo", 1, 1024));
    job.Tree.Write("b.txt", Content("foo", 2));
    // The date has to be set before the search, since the search is what puts it into the row. The
    // replace then writes the file and brings the date to today.
    SetOld(job.Tree.File("a.txt"));
    QVERIFY(job.Run(JobKind::Search, "foo"));
    const int a = job.RowOf("a.txt");
    QCOMPARE(job.Cell(a, ColSize), QString("1KB"));
    const QString oldDate = job.Cell(a, ColDate);
    // The search has shown its own report box already, so the check after the replace compares
    // with this count and not with zero.
    const size_t boxes = job.Boxes.Shown.size();

    QVERIFY(job.Run(JobKind::ReplaceAll, "", "foofoo", ofSubFolders | ofBackup));

    QCOMPARE(job.Pane->RowCount(), 2);  // the rows stay
    QCOMPARE(job.RowOf("a.txt"), a);
    for (int row = 0; row < 2; ++row) {
        // b.txt held two matches and a.txt one, yet both rows show "1": the number in this column
        // is not a count of replacements.
        QCOMPARE(job.Cell(row, ColStatus), QString("1"));
        QCOMPARE(int(job.Pane->Model().Row(row).Status), int(rsReplaced));
    }
    QCOMPARE(job.Cell(a, ColSize), QString("2KB"));
    QVERIFY(job.Cell(a, ColDate) != oldDate);
    QCOMPARE(job.Cell(a, ColDate), ShownDate(job.Tree.File("a.txt")));
    QCOMPARE(job.Boxes.Shown.size(), boxes);  // no report box for a replace of the list
    QCOMPARE(Options.StatFilesReplaced, 2);
    QCOMPARE(Options.StatBackups, 2);

    // Replacing the list again counts only what the new job replaced in total.
    QVERIFY(job.Run(JobKind::ReplaceAll, "", "x", ofSubFolders));
    QCOMPARE(Options.StatFilesReplaced, 2);
}

void ResultsPaneTest::ReplaceSelectedTouchesOnlyTheSelection() {
    ResultsJob job;
    job.Tree.Write("a.txt", "foo");
    job.Tree.Write("b.txt", "foo");
    QVERIFY(job.Run(JobKind::Search, "foo"));
    job.Pane->SetCurrentRow(job.RowOf("b.txt"));
    // Making a row current also selects it, and the host must have heard of that one selected row
    // before the replace job takes the selection.
    QCOMPARE(job.Host.Selected, 1);

    QVERIFY(job.Run(JobKind::ReplaceSelect, "", "bar", ofSubFolders));

    QCOMPARE(job.Cell(job.RowOf("b.txt"), ColStatus), QString("1"));
    QCOMPARE(job.Cell(job.RowOf("a.txt"), ColStatus), QString());
    // The files themselves are read as well, because an empty status cell alone would not prove
    // that the unselected file was left as it was.
    QCOMPARE(job.Tree.Read("a.txt"), std::string("foo"));
    QCOMPARE(job.Tree.Read("b.txt"), std::string("bar"));
}

void ResultsPaneTest::RestoreShowsRestoredAndFailed() {
    ResultsJob job;
    job.Tree.Write("a.txt", "foo");
    job.Tree.Write("b.txt", "foo");
    QVERIFY(job.Run(JobKind::Search, "foo"));
    // ofBackup is needed here: the restore further down takes the old content from the backups
    // this job makes.
    QVERIFY(job.Run(JobKind::ReplaceAll, "", "barbar", ofSubFolders | ofBackup));
    // b.txt no longer holds what the replace left in it, and for such a file the restore is
    // expected to report failure.
    job.Tree.Write("b.txt", "edited after the replace");
    const int a = job.RowOf("a.txt");
    const int b = job.RowOf("b.txt");
    // The six bytes of "barbar" show that the row took over the size after the replace. Without
    // this check the size of 3 at the end could simply be the one from the search.
    QCOMPARE(job.Pane->Model().Row(a).Size, uint64_t{6});

    // The restore reports through the port as the window's Restore command does.
    QVERIFY(RestoreResult(*job.Manager, job.Pane->ResultOfRow(a)));
    QVERIFY(!RestoreResult(*job.Manager, job.Pane->ResultOfRow(b)));

    QCOMPARE(int(job.Pane->Model().Row(a).Status), int(rsRestored));
    QCOMPARE(int(job.Pane->Model().Row(b).Status), int(rsRestoreFailed));
    // The text is the same for a restored and a failed row. What tells them apart is the Status
    // value in the model, which is why that is compared first.
    QCOMPARE(job.Cell(a, ColStatus), QString());
    QCOMPARE(job.Cell(b, ColStatus), QString());
    QCOMPARE(job.Tree.Read("a.txt"), std::string("foo"));
    // The row shows the restored file, not the replaced one.
    QCOMPARE(job.Pane->Model().Row(a).Size, uint64_t{3});
}

void ResultsPaneTest::AbortedSearchReportsAbort() {
    ResultsJob job;
    // Forty folders give the search enough to do that it can still be under way when Abort is
    // called straight after the start.
    for (int i = 0; i < 40; ++i) job.Tree.Write("d" + std::to_string(i) + "/f.txt", "foo");
    // The job is started by hand here instead of through Run, because Abort has to come between
    // the start and the wait for the end.
    job.Manager->JobKind = JobKind::Search;
    job.Manager->JobFlags = ofSubFolders;
    job.Manager->RunJob(job.Tree.Folder(), "*", "foo", "");
    job.Manager->Abort();
    QVERIFY(job.WaitForEnd());

    // An aborted job shows a single box, the warning, and no report of matches besides it. Panel 3
    // must go back to its idle text just as after a finished job.
    QCOMPARE(job.Boxes.Shown.size(), size_t{1});
    QCOMPARE(job.Boxes.Shown[0].Title, LangText(TitleWarning));
    QCOMPARE(job.Boxes.Shown[0].Text, LangText(227));
    QCOMPARE(job.Pane->StatusText(3), Text(190));
}

void ResultsPaneTest::StatusBarPanels() {
    ResultsJob job;
    auto* bar = qobject_cast<TStatusPanels*>(job.Pane->StatusBar());
    QVERIFY(bar != nullptr);
    QVERIFY(!bar->isSizeGripEnabled());

    job.Pane->SetSearchTextLength(12);
    job.Pane->SetReplaceTextLength(0);
    QCOMPARE(job.Pane->StatusText(1), QString::fromStdString(LangTextFmt(139, {int64_t{12}})));
    QCOMPARE(job.Pane->StatusText(2), QString::fromStdString(LangTextFmt(140, {int64_t{0}})));

    // Progress lines reach panel 0 through the port; the newest one wins.
    job.Manager->SetStatusFormats("Searching %s, %d%sB left", "%s in %s");
    // Progress lines go through the port and reach the panel when its messages are processed. Both
    // are sent before that happens, so the panel must end up with the second.
    job.Manager->ReportProgress("first.txt", "", 100);
    job.Manager->ReportProgress("second.txt", "", 50);
    job.Port.WaitAndProcess(std::chrono::milliseconds(1000));
    QVERIFY2(job.Pane->StatusText(0).contains("second.txt"), qPrintable(job.Pane->StatusText(0)));

    // The indicator shows the busy frame (left) while a job runs, the idle one after.
    const TBusyIndicator* indicator = bar->Indicator();
    QVERIFY(!indicator->Busy());
    const QRect idle = indicator->SourceRect();
    QVERIFY(!idle.isEmpty());
    // The two frames are squares side by side in one picture, starting at its second pixel row.
    // The busy frame begins at x = 0 and the idle one at x = its own width, so left equals width
    // here.
    QCOMPARE(idle.top(), 1);
    QCOMPARE(idle.width(), idle.height());
    QCOMPARE(idle.left(), idle.width());
    // The start message is handed to the pane directly and no worker runs, so the busy state stays
    // put while it is checked.
    job.Pane->HandleMessage(TMessage{WM_JOB_START, int(JobKind::Search), 0, {}});
    QVERIFY(indicator->Busy());
    QCOMPARE(indicator->SourceRect().left(), 0);
    QCOMPARE(job.Pane->StatusText(3), Text(189));

    // The bar's panels stay uncut when the main window takes it.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(job.Pane->StatusBar());
    window.resize(400, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The panel is found through its text, so the text set for panel 1 must not be shown by
    // another label of the bar as well.
    const QLabel* searchPanel = nullptr;
    for (const QLabel* label : bar->findChildren<QLabel*>()) {
        if (label->text() == job.Pane->StatusText(1)) searchPanel = label;
    }
    QVERIFY(searchPanel != nullptr);
    QVERIFY(searchPanel->width() >= 50);
    QVERIFY(searchPanel->width() >=
            searchPanel->fontMetrics().horizontalAdvance(searchPanel->text()));

    // A progress line wider than its panel (a long translation, a large font) ends in an
    // ellipsis and can be read whole in the panel's tooltip; one that fits has none.
    const QString longLine = QString("7 Treffer in 5 Dateien; 6 Dateien durchsucht; ").repeated(4);
    const QString shortLine = "3 files";
    const QLabel* progressPanel = nullptr;
    // The long line comes first so that the short one has a tooltip to clear. In the opposite
    // order a tooltip left over from an earlier line would go unnoticed.
    for (const QString& line : {longLine, shortLine}) {
        bar->SetPanelText(0, line);
        // Lets the pending layout and resize events run, since whether a line fits depends on the
        // panel's final width.
        QCoreApplication::processEvents();
        for (const QLabel* label : bar->findChildren<QLabel*>()) {
            // text() holds the whole line even when the panel draws it shortened; the shortened
            // form is what ShownText() returns.
            if (label->text() == line) progressPanel = label;
        }
        QVERIFY(progressPanel != nullptr);
        QCOMPARE(progressPanel->toolTip(), line == longLine ? longLine : QString());
    }
    bar->SetPanelText(0, longLine);
    QVERIFY(bar->ProgressPanel()->ShownText().endsWith(QChar(0x2026)));
    QCOMPARE(bar->ProgressPanel()->toolTip(), longLine);
    // The layout made the bar a child of window, which is destroyed before job and deletes its
    // children. Taking the bar out and clearing its parent keeps it alive for the pane.
    layout->removeWidget(job.Pane->StatusBar());
    job.Pane->StatusBar()->setParent(nullptr);
}

void ResultsPaneTest::SelectionHint() {
    ResultsJob job;
    job.Tree.Write("a.txt", "foo");
    job.Tree.Write("b.txt", "foo");
    QVERIFY(job.Run(JobKind::Search, "foo"));
    const QString summary = QString::fromStdString(job.Pane->LastJobSummary());

    // The mouse rests on the list: its hint shows in panel 0 and follows the selection.
    QStatusBar* bar = job.Pane->StatusBar();
    // Stands for the mouse resting on the list, since Qt shows a widget's status tip as a
    // temporary message in the bar. The pane must then replace that message itself when the
    // selection changes, without a new mouse move.
    bar->showMessage(job.Pane->View()->statusTip());
    QCOMPARE(bar->currentMessage(), summary);
    job.Pane->SelectAll();
    QCOMPARE(job.Host.Selected, 2);
    QCOMPARE(job.Pane->ListHint(), QString::fromStdString(LangTextFmt(292, {int64_t{2}})));
    QCOMPARE(bar->currentMessage(), job.Pane->ListHint());
    QCOMPARE(job.Pane->SelectedRows(), (std::vector<int>{0, 1}));
    job.Pane->View()->clearSelection();
    QCOMPARE(job.Host.Selected, 0);
    QCOMPARE(job.Pane->ListHint(), summary);
    // With nothing selected there is no current row for the pane, so the Enter key pressed next
    // has no row to open.
    QCOMPARE(job.Pane->CurrentRow(), -1);

    // Enter and a double-click open the viewer only on a selected row.
    QTableView* view = job.Pane->View();
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(job.Host.Views, 0);
    job.Pane->SetCurrentRow(1);
    QCOMPARE(job.Pane->CurrentRow(), 1);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(job.Host.Views, 1);
    // Emitting the signal tests the pane's connection to it without having to hit a cell with the
    // mouse.
    emit view->doubleClicked(view->currentIndex());
    QCOMPARE(job.Host.Views, 2);

    // A new search empties the list and its hint.
    job.Pane->HandleMessage(TMessage{WM_JOB_START, int(JobKind::Search), 0, {}});
    QCOMPARE(job.Pane->RowCount(), 0);
    QCOMPARE(job.Pane->ListHint(), QString());
}

// A file found a while before the next one is listed without waiting for 15 more.
void ResultsPaneTest::SlowSearchShowsItsRowsBeforeTheEnd() {
    ResultsJob job;
    job.Tree.Write("only.txt", "foo");
    // Starts at -1, a value RowCount can't give, so the test also fails if the hook never sees the
    // end message.
    int rowsAtEnd = -1;
    job.Before = [&](const TMessage& message) {
        if (message.Msg != WM_JOB_END) return;
        // qWait keeps the event loop running, so the pane can list its pending row on its own
        // while the end message is held back. A plain sleep would block the loop and the row could
        // not appear.
        QTest::qWait(600);  // the search is still busy elsewhere
        rowsAtEnd = job.Pane->RowCount();
    };
    QVERIFY(job.Run(JobKind::Search, "foo"));
    QCOMPARE(rowsAtEnd, 1);
}

void ResultsPaneTest::NameAndFolderShareTheListsWidth() {
    ResultsJob job;
    const std::string longName = std::string(120, 'n') + ".txt";
    job.Tree.Write(longName, "foo");
    QVERIFY(job.Run(JobKind::Search, "foo"));
    job.Pane->resize(1200, 300);
    job.Pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(job.Pane.get()));
    QTableView* view = job.Pane->View();
    QHeaderView* header = view->horizontalHeader();
    // Adds up the widths of all columns, to be compared with the visible width of the table: equal
    // means neither a gap at the right nor a need to scroll sideways.
    const auto columnsWidth = [header] {
        int sum = 0;
        for (int c = 0; c < header->count(); ++c) sum += header->sectionSize(c);
        return sum;
    };
    const int sizeColumn = header->sectionSize(ColSize);
    // The list first shrinks and then grows past its first width, so both giving up and regaining
    // space are checked.
    for (const int width : {1200, 700, 1500}) {
        job.Pane->resize(width, 300);
        QApplication::processEvents();
        QCOMPARE(columnsWidth(), view->viewport()->width());
        QCOMPARE(header->sectionSize(ColSize), sizeColumn);  // only name and folder give way
        QVERIFY(header->sectionSize(ColName) >= MinNameWidth);
    }
    // The long name is cut in its middle, and the tool tip holds the whole path.
    QCOMPARE(view->textElideMode(), Qt::ElideMiddle);
    const QModelIndex name = job.Pane->Model().index(0, ColName);
    QCOMPARE(name.data(Qt::ToolTipRole).toString(),
             QString::fromStdString(job.Tree.File(longName)));
    QCOMPARE(job.Pane->Model().index(0, ColFolder).data(Qt::ToolTipRole),
             name.data(Qt::ToolTipRole));

    // Widths come back from the settings' text; a damaged text changes nothing.
    job.Pane->SetColumnWidths("200, 300,70,120,90,70");
    // Size is checked because its width is kept as given, while name and folder are fitted to the
    // list's width and need not come back as 200 and 300. The blank after the first comma does no
    // harm.
    QCOMPARE(header->sectionSize(ColSize), 70);
    const std::string kept = job.Pane->ColumnWidths();
    // The last two texts begin with five usable widths and go wrong at the sixth. Applying them
    // piece by piece would set the size column to 60 instead of 70, so a text must be checked
    // whole before any width changes.
    for (const char* damaged : {"", "1,2", "100,170,60,110,80,x", "100,170,60,110,80,99999"}) {
        job.Pane->SetColumnWidths(damaged);
        QCOMPARE(job.Pane->ColumnWidths(), kept);
    }
}

// Zero takes the plural, one the singular and two the plural again. The third column is the hint
// once all rows are selected.
void ResultsPaneTest::CountsTakeTheirWordForm_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("selected");
    QTest::newRow("none") << 0 << "0 matches in 0 files"
                          << "";
    QTest::newRow("one") << 1 << "1 match in 1 file"
                         << "1 file selected";
    QTest::newRow("two") << 2 << "2 matches in 2 files"
                         << "2 files selected";
}

void ResultsPaneTest::CountsTakeTheirWordForm() {
    QFETCH(int, files);
    QFETCH(QString, summary);
    QFETCH(QString, selected);
    ResultsJob job;
    for (int i = 0; i < files; ++i) job.Tree.Write("f" + std::to_string(i) + ".txt", "foo");
    // This file has no match but is searched, so the searched count is one above the found count.
    // The row "none" thus expects "0 files" found and "1 file searched" in the same line, each
    // count with its own word form.
    job.Tree.Write("other.txt", "bar");
    QVERIFY(job.Run(JobKind::Search, "foo"));

    const QString hint = job.Pane->ListHint();
    QVERIFY2(hint.startsWith(summary + ", time:"), qPrintable(hint));
    const QString searched = QString("; %1 %2 searched, 0 files replaced")
                                 .arg(files + 1)
                                 .arg(files + 1 == 1 ? "file" : "files");
    QVERIFY2(hint.endsWith(searched), qPrintable(hint));
    // Without matches the list has no rows, and there is no selection to word.
    if (files == 0) return;
    job.Pane->SelectAll();
    QCOMPARE(job.Pane->ListHint(), selected);
}

void ResultsPaneTest::RelativeFolderDisplay() {
    ResultsJob job;
    job.Tree.Write("top/a.txt", "foo");
    job.Tree.Write("top/sub/b.txt", "foo");
    job.Tree.Write("other/c.txt", "foo");
    const std::string base = job.Tree.Folder() + "top/";
    QVERIFY(job.Run(JobKind::Search, "foo", "", ofSubFolders, base));
    const int b = job.RowOf("b.txt");
    QCOMPARE(job.Cell(b, ColFolder), QString::fromStdString(base + "sub/"));
    // Text 201 goes with full folders and text 202 with relative ones; both are filled in with the
    // folder that was searched.
    QCOMPARE(job.Pane->RelativeFolderHint(), LangTextFmt(201, {base}));

    job.Pane->SetRelativeFolders(true);
    // The searched folder is replaced by "./": base + "sub/" shows as "./sub/", and a file
    // directly in base shows as "./". Switching rewords the rows already listed, with no new
    // search.
    QCOMPARE(job.Cell(b, ColFolder), QString("./sub/"));
    QCOMPARE(job.Cell(job.RowOf("a.txt"), ColFolder), QString("./"));
    QCOMPARE(job.Pane->RelativeFolderHint(), LangTextFmt(202, {base}));
    // New rows come in relative too.
    QVERIFY(job.Run(JobKind::Search, "foo", "", ofSubFolders, base));
    // The row is looked up again because a new search fills the list anew and may find the files
    // in another order.
    QCOMPARE(job.Cell(job.RowOf("b.txt"), ColFolder), QString("./sub/"));
    job.Pane->SetRelativeFolders(false);
    QCOMPARE(job.Cell(job.RowOf("b.txt"), ColFolder), QString::fromStdString(base + "sub/"));

    // Two folders: full folders either way, and the hint names no folder.
    QVERIFY(job.Run(JobKind::Search, "foo", "", ofSubFolders,
                    base + ";" + job.Tree.Folder() + "other/"));
    job.Pane->SetRelativeFolders(true);
    // With two folders joined by ";" there is no single base to shorten against, so the full
    // folder stays even though relative display is on.
    QCOMPARE(job.Cell(job.RowOf("c.txt"), ColFolder),
             QString::fromStdString(job.Tree.Folder() + "other/"));
    QCOMPARE(job.Pane->RelativeFolderHint(), LangTextFmt(201, {std::string()}));
}

// An archive member's extracted copy belongs to the list: its icon is read from it
// and the copy is deleted once the row exists.
void ResultsPaneTest::ArchiveCopyIsDeletedAfterItsRow() {
    ResultsJob job;
    job.Tree.Write("a.txt", "foo");
    // The copy lies in a folder of its own, outside the searched tree. Inside job.Tree the search
    // would find it as a second file and the row count of 1 would not hold.
    TempFolder temp;
    temp.Write("~KWcopy.txt", "foo");
    const std::string copy = temp.File("~KWcopy.txt");
    job.Transform = [&](const TMessage& message) {
        if (message.Msg != WM_FILE_FOUND) return message;
        // Rewrites the found message into one that carries an extracted copy, so the pane can be
        // tested without an archive. The result index stays, as the row still belongs to the file
        // that was found.
        return TMessage{WM_FILE_FOUND, message.WParam, 1, copy};
    };
    QVERIFY(job.Run(JobKind::Search, "foo"));

    QCOMPARE(job.Pane->RowCount(), 1);
    // The icon can be read only while the copy exists, so this check and the next together require
    // the pane to read first and delete afterwards.
    QVERIFY(job.Pane->Model().Row(0).Icon >= PicFirstFileIcon);
    QVERIFY(!std::filesystem::exists(copy));
}

void ResultsPaneTest::RetranslateRewordsCaptionsAndPanels() {
    ResultsJob job;
    // Set before the language changes: the pane has to remember the 5 and format it again with the
    // new "Texte %d", as the old finished text could not be translated.
    job.Pane->SetSearchTextLength(5);
    // The keys are the text numbers used elsewhere in these tests: 1 for the name column, 139 for
    // the search text's length and 190 for the idle panel. The file must be in place before
    // Retranslate is called.
    job.Program.Write("lang/langeng.ini",
                      "[Language]\r\nName=Other\r\n[String]\r\n0001=Nom\r\n0139=Texte %d\r\n"
                      "0190=Repos\r\n");
    job.Pane->Retranslate();
    QCOMPARE(job.Pane->Model().headerData(ColName, Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("Nom"));
    QCOMPARE(job.Pane->StatusText(1), QString("Texte 5"));
    QCOMPARE(job.Pane->StatusText(3), QString("Repos"));
}

// Creates main() with the QApplication the widgets need. The .moc file has to be included after
// the class, because a Q_OBJECT class declared in a .cpp file gets its generated code that way.
QTEST_MAIN(ResultsPaneTest)
#include "results_pane_test.moc"
