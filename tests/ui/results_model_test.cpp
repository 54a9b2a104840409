// The results list's model on its own: the size format, the comparison rules, rows
// arriving while the list is sorted, and a list of 100 000 rows in a shown view.
#include <QHeaderView>
#include <QTableView>
#include <QtTest>
#include <filesystem>

#include "platform/TextFormat.h"
#include "tests/ui/ResultsFixture.h"
#include "ui/ResultPictures.h"

using namespace kw;
using namespace kw::test;

namespace {

// Folder and the last SetFacts argument are fixed, so two rows differ only in what a test passes.
// Index is the result's number, which stays with the row wherever sorting puts it.
TResultRow Row(int index, const char* name, uint32_t size, int hits, uint8_t status = rsFound) {
    TResultRow row;
    row.Index = index;
    row.Name = name;
    row.Folder = "/f/";
    TResultsModel::SetFacts(row, size, 0);
    row.Hits = hits;
    row.Status = status;
    return row;
}

QStringList Names(const TResultsModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) names << model.Row(row).Name;
    return names;
}

}  // namespace

class ResultsModelTest : public QObject {
    Q_OBJECT
  private slots:
    void SizeText_data();
    void SizeText();
    void Compare_data();
    void Compare();
    void RowsKeepTheChosenOrderUntilCleared();
    void HundredThousandRowsBuildNoRowWidgets();
    void ALinkAndARegularFileKeepTheirOwnIcons();
};

void ResultsModelTest::SizeText_data() {
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    // The separator comes from the program itself, so the expected texts hold whatever
    // ThousandSeparator returns.
    const QString thousands = QString::fromStdString(ThousandSeparator());
    QTest::newRow("empty") << quint64{0} << "0KB";
    QTest::newRow("one byte") << quint64{1} << "1KB";
    QTest::newRow("exactly 1 KB") << quint64{1024} << "1KB";
    QTest::newRow("one byte more") << quint64{1025} << "2KB";
    QTest::newRow("thousands grouped") << quint64{5} * 1024 * 1024 << "5" + thousands + "120KB";
    // 5 GB and one byte is 5242880 KB plus a started one, so 5242881. A size cut to 32 bits would
    // keep only 1 GB and a byte and show 1048577 KB.
    QTest::newRow("past 4 GB, no wrap")
        << (quint64{5} << 30) + 1 << "5" + thousands + "242" + thousands + "881KB";
}

void ResultsModelTest::SizeText() {
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    // The kw:: is needed: inside this class the plain name SizeText means the test slot.
    QCOMPARE(kw::SizeText(bytes), text);
}

// sortState is the column counted from 1 (3 size, 5 hits, 6 status), negative for descending. The
// status casts match the int columns, since QTest checks the type of each value against its
// column.
void ResultsModelTest::Compare_data() {
    QTest::addColumn<int>("sortState");
    QTest::addColumn<int>("aSize");
    QTest::addColumn<int>("aHits");
    QTest::addColumn<int>("aStatus");
    QTest::addColumn<int>("bSize");
    QTest::addColumn<int>("bHits");
    QTest::addColumn<int>("bStatus");
    QTest::addColumn<int>("sign");
    QTest::newRow("9KB before 10KB") << 3 << 9 * 1024 << 0 << 0 << 10 * 1024 << 0 << 0 << -1;
    QTest::newRow("descending flips") << -3 << 9 * 1024 << 0 << 0 << 10 * 1024 << 0 << 0 << 1;
    // 1 byte and 1024 bytes both show as 1KB, so they must compare as equal although the byte
    // counts differ.
    QTest::newRow("sizes by shown KB") << 3 << 1 << 0 << 0 << 1024 << 0 << 0 << 0;
    // Compared as text, "10" would come before "9"; this row and the next fail if hits are not
    // compared as numbers.
    QTest::newRow("9 hits before 10") << 5 << 0 << 9 << 0 << 0 << 10 << 0 << -1;
    QTest::newRow("100 hits after 99") << 5 << 0 << 100 << 0 << 0 << 99 << 0 << 1;
    QTest::newRow("status by picture: found before replaced")
        << 6 << 0 << 0 << int(rsFound) << 0 << 0 << int(rsReplaced) << -1;
    QTest::newRow("status by picture: other outcome before restored")
        << 6 << 0 << 0 << int(rsReadOnly) << 0 << 0 << int(rsRestored) << -1;
    QTest::newRow("status: two other outcomes are equal")
        << 6 << 0 << 0 << int(rsReadOnly) << 0 << 0 << int(rsReplaceError) << 0;
}

void ResultsModelTest::Compare() {
    QFETCH(int, sortState);
    QFETCH(int, aSize);
    QFETCH(int, aHits);
    QFETCH(int, aStatus);
    QFETCH(int, bSize);
    QFETCH(int, bHits);
    QFETCH(int, bStatus);
    QFETCH(int, sign);
    // Both rows are named "a" but have different indexes, so a result of 0 also shows that neither
    // breaks a tie.
    const TResultRow a = Row(0, "a", aSize, aHits, static_cast<uint8_t>(aStatus));
    const TResultRow b = Row(1, "a", bSize, bHits, static_cast<uint8_t>(bStatus));
    const int result = CompareRows(a, b, sortState);
    // Only the sign of CompareRows counts, so the result is reduced to -1, 0 or 1 first.
    QCOMPARE((result > 0) - (result < 0), sign);
}

// Former bug: once a link had been listed, regular files of its type showed the link's
// arrow for the rest of the session, since the cache knew only the type.
void ResultsModelTest::ALinkAndARegularFileKeepTheirOwnIcons() {
    ResultsProgramFolder program;
    test::TempFolder tree;
    tree.Write("plain.txt", "x");
    tree.Write("other.txt", "y");
    // The link ends in .txt like its target, so a cache that looks only at the type cannot tell
    // them apart.
    std::filesystem::create_symlink(tree.File("plain.txt"), tree.File("link.txt"));
    TResultPictures pictures;
    // The link has to be asked for first: its picture must already be cached when the regular file
    // of the same type is looked up.
    const int link = pictures.FileIconIndex(tree.File("link.txt"));
    const int plain = pictures.FileIconIndex(tree.File("plain.txt"));
    // A negative index means there is no icon, and comparing two of those would prove nothing.
    if (link < 0 || plain < 0) QSKIP("no file icons on this platform");
    QVERIFY(link != plain);
    // other.txt was not asked for before, so it must share the cached picture of its type, while
    // the link still gets its own.
    QCOMPARE(pictures.FileIconIndex(tree.File("other.txt")), plain);
    QCOMPARE(pictures.FileIconIndex(tree.File("link.txt")), link);
}

// Rows added after the user sorted go to their place in that order; a cleared list
// appends again.
void ResultsModelTest::RowsKeepTheChosenOrderUntilCleared() {
    ResultsProgramFolder program;
    TResultPictures pictures;
    TResultsModel model(pictures);
    model.AddRows({Row(0, "c", 0, 10), Row(1, "a", 0, 2)});
    QCOMPARE(Names(model), QStringList({"c", "a"}));
    model.Sort(5);
    QCOMPARE(Names(model), QStringList({"a", "c"}));
    // With hits 2 and 10 already sorted, 9 goes between them and 100 to the end, which gives a, b,
    // c, d.
    model.AddRows({Row(2, "b", 0, 9), Row(3, "d", 0, 100)});
    QCOMPARE(Names(model), QStringList({"a", "b", "c", "d"}));
    // Result 0 is "c", added first but now in row 2. A number that is not in the list gives -1.
    QCOMPARE(model.RowOfResult(0), 2);
    QCOMPARE(model.RowOfResult(3), 3);
    QCOMPARE(model.RowOfResult(7), -1);

    // Clear must drop the order as well as the rows: z with 10 hits then stays above y with 2.
    model.Clear();
    QVERIFY(!model.Sorted());
    model.AddRows({Row(0, "z", 0, 10), Row(1, "y", 0, 2)});
    QCOMPARE(Names(model), QStringList({"z", "y"}));
    QCOMPARE(model.RowOfResult(1), 1);
}

// The view paints only what it shows: a shown list of 100 000 rows has no widget per
// row, and sorting and selecting all of it work on the model alone.
void ResultsModelTest::HundredThousandRowsBuildNoRowWidgets() {
    ResultsProgramFolder program;
    TQueueMessagePort port;
    TThreadManager manager(port);
    RecordingHost host;
    TResultsPane pane(manager, host);
    std::vector<TResultRow> rows;
    constexpr int Count = 100000;
    for (int i = 0; i < Count; ++i) {
        // Hits run from 0 to 96 and repeat, so the sort below meets many equal keys and its first
        // and last values are known.
        rows.push_back(Row(i, "f.txt", static_cast<uint32_t>(i), i % 97));
    }
    // Rows go in 16 at a time, the batch size the pane uses for a search, and std::min keeps the
    // last slice inside the vector.
    for (size_t first = 0; first < rows.size(); first += 16) {
        const size_t last = std::min(rows.size(), first + 16);
        pane.Model().AddRows(std::vector<TResultRow>(rows.begin() + first, rows.begin() + last));
    }
    pane.resize(600, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCOMPARE(pane.RowCount(), Count);
    // findChildren searches all levels. The limit of 50 leaves room for the view's own parts, such
    // as headers and scroll bars, but not for widgets that grow with the rows.
    QVERIFY(pane.View()->findChildren<QWidget*>().size() < 50);
    QVERIFY(pane.View()->indexAt(QPoint(5, 390)).row() < 100);

    pane.SortByColumn(ColHits);
    QCOMPARE(pane.Model().Row(0).Hits, 0);
    QCOMPARE(pane.Model().Row(Count - 1).Hits, 96);
    pane.SelectAll();
    QCOMPARE(pane.SelectedCount(), Count);
    QCOMPARE(host.Selected, Count);
}

QTEST_MAIN(ResultsModelTest)
#include "results_model_test.moc"
