// Caret and selection of the text view: the three selection modes with the text each
// copies, caret moves at line ends and past them, and word moves.
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include "TextViewFixture.h"

using namespace kw;

// QTest columns need a registered type. The macro must stand at global scope after the enum is
// known, hence the full name.
Q_DECLARE_METATYPE(kw::TSelectionMode)

namespace {

using Points = QList<QPoint>;

}  // namespace

// Points are (column, line), both 1-based, and the column after the last character is the line's
// end. The end of a selection is exclusive. Each test builds its own view, but the clipboard is
// shared by all of them, so a test that reads it must first set it.
class SelectionTest : public QObject {
    Q_OBJECT

  private slots:
    void SelectionModesCopyTheirText_data() {
        QTest::addColumn<TSelectionMode>("mode");
        QTest::addColumn<Points>("points");  // the anchor, then each extension in turn
        QTest::addColumn<QString>("text");
        // Lines: hello / world / abcdefgh / ab
        QTest::newRow("normal, one line") << smNormal << Points{{2, 1}, {4, 1}} << "el";
        // Normal mode runs from the anchor to the line's end, adds CR LF, and stops before column
        // 2 of the next line.
        QTest::newRow("normal, two lines") << smNormal << Points{{3, 1}, {2, 2}} << "llo\r\nw";
        QTest::newRow("normal, shrunk") << smNormal << Points{{3, 1}, {4, 3}, {2, 2}} << "llo\r\nw";
        QTest::newRow("normal, reversed") << smNormal << Points{{2, 2}, {3, 1}} << "llo\r\nw";
        QTest::newRow("normal, whole middle line")
            << smNormal << Points{{5, 1}, {2, 3}} << "o\r\nworld\r\na";
        // "hello" ends at column 6, so an anchor at 9 is moved there and what remains is the line
        // break itself, which still counts as a selection.
        QTest::newRow("normal, anchor past the end is limited")
            << smNormal << Points{{9, 1}, {1, 2}} << "\r\n";
        QTest::newRow("normal, collapsed") << smNormal << Points{{2, 1}, {4, 1}, {2, 1}} << "";
        // Columns 3 to 5 are copied from both lines. "ab" ends before column 3, so three blanks
        // stand in for it and the block stays rectangular.
        QTest::newRow("column, padded with blanks")
            << smColumn << Points{{3, 3}, {6, 4}} << "cde\r\n   ";
        QTest::newRow("column, reversed") << smColumn << Points{{6, 4}, {3, 3}} << "cde\r\n   ";
        QTest::newRow("column, shrunk") << smColumn << Points{{3, 3}, {8, 4}, {5, 4}} << "cd\r\n  ";
        // The right edge is held to one past the longest line: column 20 becomes 9, which leaves
        // columns 7 and 8, and the two shorter lines give blanks.
        QTest::newRow("column, past the longest line")
            << smColumn << Points{{7, 1}, {20, 3}} << "  \r\n  \r\ngh";
        // Equal columns make an empty selection even over four lines, so no line breaks are copied
        // either.
        QTest::newRow("column, no width") << smColumn << Points{{3, 1}, {3, 4}} << "";
        // The last line of the text has no line break to copy, so the text ends with "ab"; the
        // rows below end in CR LF because another line follows.
        QTest::newRow("line, last two lines")
            << smLine << Points{{1, 3}, {1, 4}} << "abcdefgh\r\nab";
        QTest::newRow("line, middle lines")
            << smLine << Points{{1, 2}, {1, 3}} << "world\r\nabcdefgh\r\n";
        // Line mode ignores the columns and sorts the lines, so this gives the same text as the
        // row before.
        QTest::newRow("line, reversed")
            << smLine << Points{{4, 3}, {1, 2}} << "world\r\nabcdefgh\r\n";
        QTest::newRow("line, one line") << smLine << Points{{1, 2}, {3, 2}} << "world\r\n";
    }
    void SelectionModesCopyTheirText() {
        QFETCH(TSelectionMode, mode);
        QFETCH(Points, points);
        QFETCH(QString, text);
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"hello", "world", "abcdefgh", "ab"});
        view.SetSelectionMode(mode);
        view.AnchorSelection(points[0]);
        // The extensions are played one after another, as a drag would send them, not just the
        // last one.
        for (int i = 1; i < points.size(); ++i) view.ExtendSelection(points[i]);
        QCOMPARE(view.SelectionText(), text);
        QCOMPARE(view.HasSelection(), !text.isEmpty());

        // A known text is put on the clipboard first, as copying an empty selection must leave the
        // clipboard unchanged.
        QGuiApplication::clipboard()->setText("before");
        view.CopySelection();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->text(), text.isEmpty() ? QString("before") : text);
        if (!text.isEmpty()) {
            // Besides plain text, the copy carries a block that keeps the mode: one byte for the
            // mode, the text in UTF-8 and a zero byte. "el" makes 4 bytes.
            const QByteArray block = data->data("application/x-kw-textview-block");
            QCOMPARE(int(block[0]), int(mode));
            QCOMPARE(block.mid(1), text.toUtf8() + '\0');
        }
    }

    void InsideSelectionFollowsTheMode() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"hello", "world", "abcdefgh"});
        view.AnchorSelection(QPoint(3, 1));
        view.ExtendSelection(QPoint(2, 3));
        QVERIFY(!view.InsideSelection(2, 1));
        QVERIFY(view.InsideSelection(3, 1));
        // Lines between the first and the last belong to a normal selection as a whole, so even a
        // column far past the text is inside.
        QVERIFY(view.InsideSelection(40, 2));
        QVERIFY(view.InsideSelection(1, 3));
        QVERIFY(!view.InsideSelection(2, 3));
        view.SetSelectionMode(smColumn);
        QVERIFY(!view.InsideSelection(3, 2));
        QVERIFY(view.InsideSelection(2, 2));
        view.SetSelectionMode(smLine);
        // In line mode the column no longer matters, but the line still does.
        QVERIFY(view.InsideSelection(40, 3));
        QVERIFY(!view.InsideSelection(1, 4));
    }

    void CaretMoves_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("pastEol");
        QTest::addColumn<QPoint>("to");
        // Lines: hello / (empty) / a b / last line
        QTest::newRow("right at the end wraps")
            << QPoint(6, 1) << int(ecRight) << false << QPoint(1, 2);
        // With the past-EOL option a line has no end to wrap at, so right goes on to column 7, and
        // left in column 1 stays where it is.
        QTest::newRow("right at the end, past EOL")
            << QPoint(6, 1) << int(ecRight) << true << QPoint(7, 1);
        QTest::newRow("left at the start wraps")
            << QPoint(1, 3) << int(ecLeft) << false << QPoint(1, 2);
        QTest::newRow("left into a line's end")
            << QPoint(1, 2) << int(ecLeft) << false << QPoint(6, 1);
        QTest::newRow("left at the start, past EOL")
            << QPoint(1, 2) << int(ecLeft) << true << QPoint(1, 2);
        QTest::newRow("left on the first line")
            << QPoint(1, 1) << int(ecLeft) << false << QPoint(1, 1);
        QTest::newRow("right on an empty line")
            << QPoint(1, 2) << int(ecRight) << false << QPoint(1, 3);
        // An empty line has column 1 only, so the caret is pulled back to it unless the past-EOL
        // option lets it keep column 5.
        QTest::newRow("down onto an empty line")
            << QPoint(5, 1) << int(ecDown) << false << QPoint(1, 2);
        QTest::newRow("down keeps the column, past EOL")
            << QPoint(5, 1) << int(ecDown) << true << QPoint(5, 2);
        QTest::newRow("down on the last line")
            << QPoint(3, 4) << int(ecDown) << false << QPoint(3, 4);
        QTest::newRow("right at the end of the last line")
            << QPoint(10, 4) << int(ecRight) << false << QPoint(10, 4);
        QTest::newRow("up on the first line") << QPoint(5, 1) << int(ecUp) << false << QPoint(5, 1);
        QTest::newRow("line end") << QPoint(1, 4) << int(ecLineEnd) << false << QPoint(10, 4);
        QTest::newRow("line end of an empty line")
            << QPoint(1, 2) << int(ecLineEnd) << false << QPoint(1, 2);
        QTest::newRow("line start from past EOL")
            << QPoint(30, 3) << int(ecLineStart) << true << QPoint(1, 3);
        QTest::newRow("editor top") << QPoint(3, 4) << int(ecEditorTop) << false << QPoint(1, 1);
        // The bottom command goes to the start of the last line, not to its end.
        QTest::newRow("editor bottom")
            << QPoint(3, 1) << int(ecEditorBottom) << false << QPoint(1, 4);
    }
    void CaretMoves() {
        QFETCH(QPoint, from);
        QFETCH(int, command);
        QFETCH(bool, pastEol);
        QFETCH(QPoint, to);
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"hello", "", "a b", "last line"});
        // The option must be set before the caret is placed, or a start such as column 30 on "a b"
        // would be cut back to the line's end. The comparison after the move checks that the start
        // was reached.
        if (pastEol) view.SetOptions(view.Options() | eoScrollPastEol);
        view.MoveCaretTo(from);
        QCOMPARE(view.CaretXY(), from);
        view.RunCommand(TZqEditorCommand(command), QChar(), nullptr);
        QCOMPARE(view.CaretXY(), to);
        QCOMPARE(view.FocusLine(), to.y());
        QVERIFY(!view.HasSelection());
        // The selecting twin moves the same way and selects what it passed.
        view.MoveCaretTo(from);
        view.AnchorSelection(from);
        // Each command used here has a selecting form at a fixed distance in the enum, so new
        // commands in the table need one at the same offset.
        view.RunCommand(TZqEditorCommand(command + ecSelOffset), QChar(), nullptr);
        QCOMPARE(view.CaretXY(), to);
        QCOMPARE(view.BlockEnd().y(), to.y());
    }

    void CaretPastTheEndOfALine() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"0123456789"});
        view.MoveCaretTo(100, 1);
        // Without the option the caret stops after the tenth digit, at column 11.
        QCOMPARE(view.CaretColumn(), 11);
        view.SetOptions(view.Options() | eoScrollPastEol);
        view.MoveCaretTo(100, 1);
        QCOMPARE(view.CaretColumn(), 100);
        view.MoveCaretTo(5000, 7);
        QCOMPARE(view.CaretXY(), QPoint(TZqCustomEdit::ColumnLimit - view.VisibleColumns(), 1));
    }

    void CaretReachesTheEndOfALineLongerThanTheColumnLimit() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {QString(3000, 'x') + "END"});
        view.RunCommand(ecLineEnd, QChar(), nullptr);
        QCOMPARE(view.CaretColumn(), 3004);
        // The view must have scrolled to the caret: with 50 visible columns the first has to be at
        // least 2955 for column 3004 to show.
        QVERIFY(view.FirstVisibleColumn() > 3004 - view.VisibleColumns());
        view.SetOptions(view.Options() | eoScrollPastEol);
        // The caret goes back to the start first, so the second line-end move has to cover the
        // whole way under the other option.
        view.MoveCaretTo(1, 1);
        view.RunCommand(ecLineEnd, QChar(), nullptr);
        QCOMPARE(view.CaretColumn(), 3004);
    }

    void WordMoves_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QPoint>("to");
        // Lines: "foo, bar  baz" / "  grüße wörld" / "" / "end."
        QTest::newRow("punctuation belongs to the word") << QPoint(1, 1) << true << QPoint(6, 1);
        QTest::newRow("over two blanks") << QPoint(6, 1) << true << QPoint(11, 1);
        // The last word of a line is followed by a stop at the line's end, column 14; the next
        // move goes on to the following line.
        QTest::newRow("last word to the line end") << QPoint(11, 1) << true << QPoint(14, 1);
        QTest::newRow("from a blank") << QPoint(5, 1) << true << QPoint(6, 1);
        QTest::newRow("line end to the next line's first word")
            << QPoint(14, 1) << true << QPoint(3, 2);
        // Columns count characters, not bytes: 3 plus five letters plus a blank is 9. Counting the
        // seven UTF-8 bytes of the word would give 11.
        QTest::newRow("over non-ASCII letters") << QPoint(3, 2) << true << QPoint(9, 2);
        QTest::newRow("onto an empty line") << QPoint(14, 2) << true << QPoint(1, 3);
        QTest::newRow("from an empty line") << QPoint(1, 3) << true << QPoint(1, 4);
        QTest::newRow("end of the last line stays") << QPoint(5, 4) << true << QPoint(5, 4);
        QTest::newRow("back over a blank to the word start")
            << QPoint(9, 2) << false << QPoint(3, 2);
        QTest::newRow("back from the middle of a word") << QPoint(12, 1) << false << QPoint(11, 1);
        QTest::newRow("back from inside non-ASCII") << QPoint(12, 2) << false << QPoint(9, 2);
        QTest::newRow("back over leading blanks to the line above")
            << QPoint(3, 2) << false << QPoint(14, 1);
        QTest::newRow("back from an empty line") << QPoint(1, 3) << false << QPoint(14, 2);
        QTest::newRow("back to the start of the last line")
            << QPoint(5, 4) << false << QPoint(1, 4);
        QTest::newRow("back at the very start") << QPoint(1, 1) << false << QPoint(1, 1);
    }
    void WordMoves() {
        QFETCH(QPoint, from);
        QFETCH(bool, right);
        QFETCH(QPoint, to);
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"foo, bar  baz", QString::fromUtf8("  grüße wörld"), "", "end."});
        view.MoveCaretTo(from);
        view.RunCommand(right ? ecWordRight : ecWordLeft, QChar(), nullptr);
        QCOMPARE(view.CaretXY(), to);
    }

    void WordMovesCountColumnsOfCharactersOutsideTheBasicPlane() {
        TZqCustomEdit view;
        // The emoji takes two columns, as it takes two UTF-16 units.
        kwtest::SetUpView(view, {QString::fromUtf8("a\xF0\x9F\x98\x80\xC3\xA9 c\xC3\xA9 d")});
        view.RunCommand(ecWordRight, QChar(), nullptr);
        QCOMPARE(view.CaretXY(), QPoint(6, 1));
        view.RunCommand(ecWordRight, QChar(), nullptr);
        QCOMPARE(view.CaretXY(), QPoint(9, 1));
        view.RunCommand(ecWordLeft, QChar(), nullptr);
        view.RunCommand(ecWordLeft, QChar(), nullptr);
        QCOMPARE(view.CaretXY(), QPoint(1, 1));
        // Column 3 is the second half of the emoji; the word must still be taken whole, without
        // cutting the surrogate pair.
        view.SelectWordAt(QPoint(3, 1));
        QCOMPARE(view.SelectionText(), QString::fromUtf8("a\xF0\x9F\x98\x80\xC3\xA9"));
    }

    void SelectAllSelectsToTheLastLineEnd() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"ab", "cde"});
        view.RunCommand(ecSelectAll, QChar(), nullptr);
        QCOMPARE(view.BlockBegin(), QPoint(1, 1));
        // The end is one past the last character, so "cde" gives column 4, and the caret goes
        // there too.
        QCOMPARE(view.BlockEnd(), QPoint(4, 2));
        QCOMPARE(view.CaretXY(), QPoint(4, 2));
        QCOMPARE(view.SelectionText(), QString("ab\r\ncde"));
    }

    void DoubleClickSelectsAWord_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("word");
        // Line: "  foo.bar   baz  "
        QTest::newRow("inside") << 4 << "foo.bar";
        // The words cover columns 3 to 9 and 13 to 15, and a dot does not split a word. Column 11
        // lies in the gap and takes the word before it.
        QTest::newRow("between words takes the one on the left") << 11 << "foo.bar";
        QTest::newRow("leading blanks take the first word") << 1 << "foo.bar";
        // Column 20 is past the line's 17 characters and still finds the last word.
        QTest::newRow("trailing blanks take the last word") << 20 << "baz";
    }
    void DoubleClickSelectsAWord() {
        QFETCH(int, column);
        QFETCH(QString, word);
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"  foo.bar   baz  "});
        view.SelectWordAt(QPoint(column, 1));
        QCOMPARE(view.SelectionText(), word);
        // The caret lands on the exclusive end of the word: for "foo.bar" in columns 3 to 9 that
        // is column 10.
        QCOMPARE(view.CaretXY(), view.BlockEnd());
    }

    void DoubleClickOnBlanksOrEmptyLinesSelectsNothing() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"    ", ""});
        // With no word on the line to fall back on, neither the blanks nor the empty line may
        // leave a selection.
        view.SelectWordAt(QPoint(2, 1));
        QVERIFY(!view.HasSelection());
        view.SelectWordAt(QPoint(1, 2));
        QVERIFY(!view.HasSelection());
    }
};

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
