// Laying out a result's matches in the text view: the rows of show-line-only mode with
// their lines of context and separator rows, the fragments of every match, and the
// places of the matches of a replaced file.
#include <QApplication>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "engine/search/MappedText.h"
#include "engine/search/MatchList.h"
#include "textview/Utf8Text.h"
#include "textview/ZqCustomEdit.h"
#include "viewer/MatchLayout.h"

using namespace kw;

namespace {

// Forty lines "line 0" .. "line 39".
std::string FortyLines() {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// A match of "line" at the start of each of the given lines.
std::unique_ptr<TMatchList> MatchesOnLines(const TMapString& text, const std::vector<int>& lines) {
    auto matches = std::make_unique<TMatchList>();
    for (int line : lines) matches->AddMatch(MakeMatchRec(text, text.GetLine(line).Start, 4));
    return matches;
}

// A result holding the one match [start, start + length) of `text`.
std::unique_ptr<TMatchList> OneMatch(const TMapString& text, int64_t start, int64_t length) {
    auto matches = std::make_unique<TMatchList>();
    matches->AddMatch(MakeMatchRec(text, start, length));
    return matches;
}

std::vector<int> RowLines(TZqCustomEdit& view) {
    std::vector<int> rows;
    for (int i = 0; i < view.LineNumbers().Count(); ++i) rows.push_back(view.LineNumbers()[i]);
    return rows;
}

std::vector<int> Range(int from, int to) {
    std::vector<int> lines;
    for (int i = from; i <= to; ++i) lines.push_back(i);
    return lines;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<int>)

class MatchLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    // The lines a search counts for its matches (TLineCounter, as the search worker does)
    // go through the result's compact records and come out in the view as the rows the
    // full line index gives, with every kind of break and matches over breaks, past the
    // result's line marks.
    void SearchedLinesReachTheView_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("find");
        QByteArray mixed;
        const char* const breaks[] = {"\n", "\r\n", "\r", "", "\r\r\n", "\n\n"};
        for (int i = 0; i < 900; ++i) mixed += QByteArray("ab") + breaks[i % 6];
        QTest::newRow("LF, CRLF, lone CR, none") << mixed << QByteArray("ab");
        QTest::newRow("matches over CR LF") << mixed << QByteArray("b\r\na");
        QTest::newRow("matches over a lone CR") << mixed << QByteArray("b\ra");
        QTest::newRow("ends with a break") << QByteArray("x\r\nab\r\n") << QByteArray("ab\r\n");
    }
    void SearchedLinesReachTheView() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, find);
        const std::string bytes = text.toStdString();
        TMapString indexed;
        indexed.SetText(bytes);
        TLineCounter counter;
        counter.Reset(indexed.Data(), indexed.Size());
        TMatchList result;
        std::vector<int> rows;
        for (size_t at = bytes.find(find.toStdString()); at != std::string::npos;
             at = bytes.find(find.toStdString(), at + static_cast<size_t>(find.size()))) {
            TFoundMatch match;
            match.Offset = static_cast<int64_t>(at);
            match.Length = find.size();
            match.StartLine = counter.LineOf(match.Offset);
            match.EndLine = counter.LineOf(match.Offset + match.Length);
            result.AddMatch(match);
            const int64_t first = indexed.LineOfOffset(match.Offset);
            const int64_t last = indexed.LineOfOffset(match.Offset + match.Length);
            for (int64_t line = first; line <= last; ++line) {
                if (rows.empty() || rows.back() < line) rows.push_back(static_cast<int>(line));
            }
        }
        result.FinishMatches();
        QVERIFY(result.HeldCount() > 0);
        TZqCustomEdit view;
        view.ResetContent();
        TLayoutMode mode;
        mode.LineOnly = true;
        LayOutMatches(view, indexed, result, mode);
        QCOMPARE(RowLines(view), rows);
    }

    void LineOnlyRows_data() {
        QTest::addColumn<std::vector<int>>("matchLines");
        QTest::addColumn<int>("around");
        QTest::addColumn<std::vector<int>>("rows");  // file lines, -1 a separator
        const std::vector<int> sep{-1};
        QTest::newRow("10,30 around 0")
            << std::vector<int>{10, 30} << 0 << std::vector<int>{10, 30};
        QTest::newRow("10,30 around 2")
            << std::vector<int>{10, 30} << 2 << Join({sep, Range(8, 12), sep, Range(28, 32)});
        QTest::newRow("adjacent blocks keep a separator")
            << std::vector<int>{10, 15} << 2 << Join({sep, Range(8, 12), sep, Range(13, 17)});
        QTest::newRow("overlapping blocks join")
            << std::vector<int>{10, 13} << 2 << Join({sep, Range(8, 15)});
        QTest::newRow("line 2 around 2 starts with a separator")
            << std::vector<int>{2} << 2 << Join({sep, Range(0, 4)});
        QTest::newRow("first two lines around 5: no separator")
            << std::vector<int>{0, 1} << 5 << Range(0, 6);
        QTest::newRow("around 9 stops at the last line")
            << std::vector<int>{35} << 9 << Join({sep, Range(26, 39)});
        QTest::newRow("two matches on one line show it once")
            << std::vector<int>{7, 7} << 0 << std::vector<int>{7};
    }
    void LineOnlyRows() {
        QFETCH(std::vector<int>, matchLines);
        QFETCH(int, around);
        QFETCH(std::vector<int>, rows);
        TMapString text;
        text.SetText(FortyLines());
        TZqCustomEdit view;
        view.ResetContent();
        TLayoutMode mode;
        mode.LineOnly = true;
        mode.LinesAround = around;
        LayOutMatches(view, text, *MatchesOnLines(text, matchLines), mode);
        QCOMPARE(RowLines(view), rows);
        // Rows and line numbers correspond one to one; a separator row is empty.
        QCOMPARE(view.LineCount(), int(rows.size()));
        for (int i = 0; i < view.LineCount(); ++i) {
            const QString expected = rows[i] < 0 ? QString() : QString("line %1").arg(rows[i]);
            QCOMPARE(view.Lines()[i], expected);
        }
        QCOMPARE(view.Fragments().Count(), int(matchLines.size()));
    }

    // "ine 3\nline 4\nli" spans three lines: one fragment per line, one match start.
    void AMultiLineMatchGivesAFragmentPerLine() {
        TMapString text;
        text.SetText(FortyLines());
        const int64_t start = text.GetLine(3).Start + 1;
        const int64_t end = text.GetLine(5).Start + 2;
        TZqCustomEdit view;
        view.ResetContent();
        view.Lines().SetText(QString::fromStdString(FortyLines()));
        LayOutMatches(view, text, *OneMatch(text, start, end - start), {});
        QCOMPARE(view.Fragments().Count(), 3);
        const TColorItem& first = view.Fragments()[0];
        QCOMPARE(first.Line, 3);
        QCOMPARE(first.StartCol, 2);
        QCOMPARE(first.EndCol, 7);  // "ine 3"
        QVERIFY(first.MatchStart);
        QCOMPARE(view.Fragments()[1].StartCol, 1);
        QCOMPARE(view.Fragments()[1].EndCol, 7);  // all of "line 4"
        QVERIFY(!view.Fragments()[1].MatchStart);
        QCOMPARE(view.Fragments()[2].EndCol, 3);  // "li"
    }

    // Columns count characters, not bytes: "é" is two bytes and one column.
    void ColumnsFollowTheDecodedText() {
        TMapString text;
        text.SetText("caf\xC3\xA9 needle\r\n");
        TZqCustomEdit view;
        view.ResetContent();
        LayOutMatches(view, text, *OneMatch(text, 6, 6), {});
        QCOMPARE(view.Fragments()[0].StartCol, 6);
        QCOMPARE(view.Fragments()[0].EndCol, 12);
    }

    // Many matches on one line: each fragment's columns are those a count from the
    // line's start gives, also where a match begins inside a character or next to bytes
    // that are no UTF-8, and where matches overlap.
    void ColumnsOfManyMatchesOnOneLine_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("needle");
        QTest::newRow("plain") << QByteArray("ab ab ab ab") << QByteArray("ab");
        QTest::newRow("two-byte characters")
            << QByteArray("\xC3\xA9x \xC3\xA9x \xC3\xA9\xC3\xA9x") << QByteArray("x");
        QTest::newRow("four-byte characters")
            << QByteArray("\xF0\x9F\x98\x80y\xF0\x9F\x98\x80y") << QByteArray("y");
        QTest::newRow("inside a character")
            << QByteArray("\xC3\xA9\xC3\xA9 \xC3\xA9") << QByteArray("\xA9");
        QTest::newRow("bytes that are no UTF-8")
            << QByteArray("\xFFz\xC3z\xE2\x82z\x80z") << QByteArray("z");
        QTest::newRow("overlapping") << QByteArray("\xC3\xA9") + "aaaa" << QByteArray("aa");
    }

    void ColumnsOfManyMatchesOnOneLine() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, needle);
        TMapString text;
        text.SetText(line.toStdString() + "\n");
        auto matches = std::make_unique<TMatchList>();
        std::vector<std::pair<int, int>> wanted;
        for (qsizetype at = line.indexOf(needle); at >= 0; at = line.indexOf(needle, at + 1)) {
            matches->AddMatch(MakeMatchRec(text, at, needle.size()));
            wanted.emplace_back(int(Utf16Length(line.constData(), at)),
                                int(Utf16Length(line.constData(), at + needle.size())));
        }
        QVERIFY(wanted.size() > 1);
        TZqCustomEdit view;
        view.ResetContent();
        LayOutMatches(view, text, *matches, {});
        QCOMPARE(view.Fragments().Count(), int(wanted.size()));
        for (int i = 0; i < view.Fragments().Count(); ++i) {
            const TColorItem& fragment = view.Fragments()[i];
            QCOMPARE(fragment.StartCol - 1, wanted[i].first);
            QCOMPARE(fragment.EndCol - 1, wanted[i].second);
        }
    }

    // The replaced text "ab" -> "xyz" twice: the second match moves one byte right, and
    // a match that was not replaced keeps its length.
    void AReplacedFileShiftsItsMatches() {
        TMapString searched;
        searched.SetText("ab ab\nab\n");
        std::vector<TFoundMatch> matches{MakeMatchRec(searched, 0, 2), MakeMatchRec(searched, 3, 2),
                                         MakeMatchRec(searched, 6, 2)};
        matches[0].NewLength = 3;
        matches[1].NewLength = 3;
        TMapString current;
        current.SetText("xyz xyz\nab\n");
        TMatchPlaces places(current, true);
        const TMatchPlace a = places.Next(matches[0]);
        const TMatchPlace b = places.Next(matches[1]);
        const TMatchPlace c = places.Next(matches[2]);
        QCOMPARE(a.Start, 0);
        QCOMPARE(a.End, 3);
        QCOMPARE(b.Start, 4);
        QCOMPARE(b.End, 7);
        QVERIFY(b.Replaced);
        QCOMPARE(c.Start, 8);
        QCOMPARE(c.End, 10);
        QCOMPARE(c.FirstLine, 1);
        QVERIFY(!c.Replaced);
    }
};

QTEST_MAIN(MatchLayoutTest)
#include "match_layout_test.moc"
