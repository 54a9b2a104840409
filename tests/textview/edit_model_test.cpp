// The text view's data: the line list (one-line rule, line breaks, UTF-8 columns,
// notifications), the fragment lookups and the fragment navigation.
#include <QFontDatabase>
#include <QtTest>

#include "TextViewFixture.h"
#include "textview/Utf8Text.h"

using namespace kw;

// Checks the data side of the text view by driving its public calls and comparing the results with
// written-out values. Slots with a partner ending in _data run once per row, and QFETCH picks up
// the row's columns by name. The line list and the fragment list are tried on their own where no
// widget is needed. Where the caret, the selection or the longest line matters, a view is shown
// first and then changed through its list or its fragments. Each slot builds its own objects, so
// no state passes between them.
class EditModelTest : public QObject {
    Q_OBJECT

    static QStringList AllLines(const TZqEditList& list) {
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i) lines << list[i];
        return lines;
    }

  private slots:
    // A break ends a line instead of separating two, so a final break adds no further line: the
    // four breaks around x give four lines, the last one empty. CR LF counts as one break, while
    // in CR CR LF the first CR stands alone and leaves an empty line between a and b.
    void LoadingSplitsAtEveryLineBreak_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty keeps one line") << QByteArray() << QStringList{""};
        QTest::newRow("LF") << QByteArray("a\nb") << QStringList{"a", "b"};
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb") << QStringList{"a", "b"};
        QTest::newRow("empty lines") << QByteArray("\n\nx\n\n") << QStringList{"", "", "x", ""};
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("UTF-8") << QByteArray("gr\xC3\xBC\xC3\x9F\n\xE2\x82\xAC")
                               << QStringList{QString::fromUtf8("grüß"), QString::fromUtf8("€")};
        // 0xFF can't occur in UTF-8, and 0xC3 needs a continuation byte that z is not. Each gives
        // one replacement character and z survives, so four bytes become four columns.
        QTest::newRow("malformed bytes")
            << QByteArray("a\xFF\xC3z") << QStringList{QString("a\uFFFD\uFFFDz")};
    }
    void LoadingSplitsAtEveryLineBreak() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        TZqEditList list;
        list.LoadFromUtf8(text);
        QCOMPARE(AllLines(list), lines);
        // Lengths count UTF-16 units, not bytes: the euro sign takes three bytes and has length 1.
        for (int i = 0; i < list.Count(); ++i) QCOMPARE(list.Length(i), int(lines[i].size()));
    }

    void ColumnsOfUtf8TextAgreeWithTheDecodedText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("hello");
        QTest::newRow("two-byte") << QByteArray("\xC3\xA4\xC3\xB6x");
        // The literal is split because a hex escape takes in any hex digits that follow, and b is
        // one. The emoji becomes a surrogate pair, so the text has four columns.
        QTest::newRow("astral") << QByteArray(
            "a\xF0\x9F\x98\x80"
            "b");
        QTest::newRow("truncated") << QByteArray("a\xE2\x82");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF\xE0\x80\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
    }
    void ColumnsOfUtf8TextAgreeWithTheDecodedText() {
        QFETCH(QByteArray, bytes);
        const QString text = DecodeUtf8(bytes.constData(), bytes.size());
        QCOMPARE(Utf16Length(bytes.constData(), bytes.size()), text.size());
        TZqEditList list;
        list.LoadFromUtf8(bytes);
        // Tries each start up to the end of the text, with counts reaching one column past it. For
        // a text of 4 units, start 4 with count 1 must give an empty string, clipped as
        // QString::mid does. In the astral row some slices cut the surrogate pair in two, and the
        // half must come back unchanged.
        for (int from = 0; from <= text.size(); ++from)
            for (int count = 1; from + count <= text.size() + 1; ++count)
                QCOMPARE(list.Mid(0, from, count), text.mid(from, count));
    }

    void TheListAlwaysKeepsOneLine() {
        TZqEditList list;
        QCOMPARE(list.Count(), 1);
        list.Add("a");
        list.Clear();
        QCOMPARE(AllLines(list), QStringList{""});
        list.Put(0, "only");
        list.Delete(0);
        QCOMPARE(AllLines(list), QStringList{""});
        // Between this call and EndKeepLineCount the one-line rule is suspended, so deleting the
        // last line really leaves a count of 0. The closing call puts an empty line back.
        list.BeginKeepLineCount();
        list.Delete(0);
        QCOMPARE(list.Count(), 0);
        list.EndKeepLineCount();
        QCOMPARE(AllLines(list), QStringList{""});
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Delete(5));
    }

    void LengthsFollowEveryChange() {
        TZqEditList list;
        list.LoadFromUtf8("a\nbbb");
        QCOMPARE(list.Length(0), 1);
        list.Delete(0);
        QCOMPARE(list.Length(0), 3);
        list.Insert(0, "cc");
        QCOMPARE(list.Length(0), 2);
        list.Put(0, "dddd");
        QCOMPARE(list.Length(0), 4);
        list.PutQuietly(0, "e");
        QCOMPARE(list.Length(0), 1);
        list.Clear();
        QCOMPARE(list.Length(0), 0);
    }

    void ChangesAreToldToTheControl() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abc", "a much longer line", "x"});
        // Only the list is changed from here on and only the view is asked, so each new value
        // proves that the change reached the view. Deleting the 18-column line must bring the
        // maximum down to 3, not just let it grow.
        QCOMPARE(view.LongestLine(), 18);
        view.Lines().Delete(1);
        QCOMPARE(view.LongestLine(), 3);
        view.Lines().Insert(0, "1234567");
        QCOMPARE(view.LongestLine(), 7);
        view.Lines().Add("123456789");
        QCOMPARE(view.LongestLine(), 9);
        view.Lines().AddStrings({"0123456789012"});
        QCOMPARE(view.LongestLine(), 13);
        // The caret stands away from both ends of the selection made next. That way BlockBegin at
        // (3, 4) can only come from the caret and not from an old selection end.
        view.MoveCaretTo(3, 4);
        view.AnchorSelection(QPoint(1, 1));
        view.ExtendSelection(QPoint(2, 2));
        view.Lines().Put(0, "changed");
        QVERIFY(!view.HasSelection());  // a change collapses the selection at the caret
        QCOMPARE(view.BlockBegin(), QPoint(3, 4));
        view.ResetContent();
        QCOMPARE(view.LineCount(), 1);
        QCOMPARE(view.CaretXY(), QPoint(1, 1));
        QCOMPARE(view.LongestLine(), 0);
        QCOMPARE(view.FocusLine(), 1);
    }

    void ConstructionValues() {
        TZqCustomEdit view;
        // Theme colours are compared with the view's own palette, so the test doesn't depend on
        // the desktop. The fixed colours are compared with literal values.
        const QPalette palette = view.palette();
        QCOMPARE(view.LineCount(), 1);
        QCOMPARE(view.Lines()[0], QString());
        // The default is checked as a number and again as named flags, so giving a flag another
        // bit breaks the test even if the names still agree.
        QCOMPARE(view.Options(), TEditorOptions(227));
        QCOMPARE(view.Options(), eoAutoIndent | eoDragDropEditing | eoShowScrollHint |
                                     eoTabsToSpaces | eoSmartTabs);
        QCOMPARE(view.TabWidth(), 8);
        QCOMPARE(view.ExtraLineSpacing(), 0);
        QCOMPARE(view.HideSelection(), false);
        QCOMPARE(view.SelectionMode(), smNormal);
        QCOMPARE(view.InsertMode(), true);
        QCOMPARE(view.InsertCaret(), ctVerticalLine);
        QCOMPARE(view.OverwriteCaret(), ctBlock);
        QCOMPARE(view.ReadOnly(), false);
        QCOMPARE(view.WantTabs(), false);
        QCOMPARE(view.ScrollBars(), TScrollStyle::ssBoth);
        QCOMPARE(view.BorderStyle(), TBorderStyle::bsSingle);
        QCOMPARE(view.ScrollInfoFmt(), QString("TopLine: %d"));
        QCOMPARE(view.Keystrokes().Count(), 76);
        QCOMPARE(view.Color(), palette.color(QPalette::Base));
        QCOMPARE(view.FontColor(), palette.color(QPalette::Text));
        QCOMPARE(view.SelectColor(), palette.color(QPalette::Highlight));
        QCOMPARE(view.SelectText(), palette.color(QPalette::HighlightedText));
        QCOMPARE(view.FocusColor(), QColor(255, 255, 0));
        QCOMPARE(view.FocusText(), view.FontColor());
        QCOMPARE(view.FragmentText(), QColor(255, 0, 0));
        QCOMPARE(view.ReplacedFragmentText(), QColor(0, 128, 0));
        QCOMPARE(view.SelectedFragmentText(), QColor(0, 255, 255));
        QCOMPARE(view.SelectedReplacedFragmentText(), QColor(0, 255, 0));
        QCOMPARE(view.Gutter().Color(), palette.color(QPalette::Button));
        QCOMPARE(view.Gutter().TextColor(), QColor(0, 0, 255));
        QCOMPARE(view.Gutter().ShowLineNumbers(), true);
        QCOMPARE(view.Gutter().DigitCount(), 6);
        QCOMPARE(view.Gutter().LeftOffset(), 4);
        QCOMPARE(view.Gutter().RightOffset(), 2);
        QCOMPARE(view.Gutter().Width(), 40);
        QCOMPARE(view.Font().pointSize(), 10);
        QCOMPARE(view.Font().family(),
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QCOMPARE(view.size(), QSize(200, 150));
        QCOMPARE(view.CaretXY(), QPoint(1, 1));
        QCOMPARE(view.Fragments().Current, -1);
        TZqGutter gutter;  // a gutter of its own starts without numbers, four digits
        QCOMPARE(gutter.ShowLineNumbers(), false);
        QCOMPARE(gutter.DigitCount(), 4);
        // The tab width is clamped to 0..16 rather than refused: 20 becomes 16 and -1 becomes 0.
        view.SetTabWidth(20);
        QCOMPARE(view.TabWidth(), 16);
        view.SetTabWidth(-1);
        QCOMPARE(view.TabWidth(), 0);
        // Red sits in the lowest byte, so 0x20 is red, 0x40 green and 0x80 blue.
        QCOMPARE(ColorFromBgr(0x00804020), QColor(0x20, 0x40, 0x80));
    }

    // AddFragment takes a zero-based start and a length, while items hold one-based columns with
    // an exclusive end: start 4 and length 2 give StartCol 5 and EndCol 7. The second argument of
    // the line lookups is a hint for the item index, and the last two arguments of ItemAtColumn
    // are the first and last item to search.
    void FragmentLookups() {
        TColorItemList items;
        items.AddFragment(2, 0, 2, true, true, false);   // line 2: columns 1..2
        items.AddFragment(2, 4, 2, false, true, false);  // line 2: columns 5..6
        items.AddFragment(5, 0, 3, true, true, true);
        items.AddFragment(7, 1, 1, true, true, false);
        QCOMPARE(items[1].StartCol, 5);
        QCOMPARE(items[1].EndCol, 7);
        QCOMPARE(items.FindLineItem(4), -1);
        QCOMPARE(items.LineFirstItem(2, 1), 0);
        QCOMPARE(items.LineLastItem(2, 0), 1);
        QCOMPARE(items.LineFirstItem(2, 99), 0);  // a hint out of range is looked up
        QCOMPARE(items.LineLastItem(5, 0), 2);    // a hint on another line too
        QCOMPARE(items.LineFirstItem(6, -1), -1);
        QCOMPARE(items.ItemAtColumn(1, 0, 1), 0);
        QCOMPARE(items.ItemAtColumn(3, 0, 1), -1);  // between the two
        QCOMPARE(items.ItemAtColumn(6, 0, 1), 1);
        QCOMPARE(items.ItemAtColumn(7, 0, 1), -1);  // the end column is outside
        // A reversed range, or one that runs past the four items, finds nothing, even though
        // column 1 lies inside item 0.
        QCOMPARE(items.ItemAtColumn(1, 1, 0), -1);
        QCOMPARE(items.ItemAtColumn(1, 0, 9), -1);
        items.Current = 2;
        items.Clear();
        QCOMPARE(items.Current, -1);
        QCOMPARE(items.ItemAtColumn(1, 0, 0), -1);
    }

    // A match spread over several lines counts as one stop, placed at its first item. From item 0,
    // two steps go to 1 and then to 4, passing over 2 and 3. Going back from 3 lands on 1. Steps
    // beyond either end stay on the outermost stop.
    void FragmentNavigation_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("current");
        QTest::addColumn<QPoint>("caret");
        // Items: 0 on line 0, 1..3 one match over lines 2..4, 4 on line 6, 5 on line 6.
        QTest::newRow("first show") << -1 << 0 << 0 << QPoint(2, 1);
        QTest::newRow("next lands on the multi-line match") << 0 << 1 << 1 << QPoint(3, 3);
        QTest::newRow("one more skips its other lines") << 1 << 1 << 4 << QPoint(1, 7);
        QTest::newRow("two steps") << 0 << 2 << 4 << QPoint(1, 7);
        QTest::newRow("past the last stays") << 5 << 1 << 5 << QPoint(5, 7);
        QTest::newRow("many past the last") << 0 << 50 << 5 << QPoint(5, 7);
        QTest::newRow("back over the match's lines") << 4 << -1 << 1 << QPoint(3, 3);
        QTest::newRow("before the first stays") << 0 << -1 << 0 << QPoint(2, 1);
        QTest::newRow("back from the middle part") << 3 << -1 << 1 << QPoint(3, 3);
    }
    void FragmentNavigation() {
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(int, current);
        QFETCH(QPoint, caret);
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abc", "", "abcdef", "abcdef", "abcdef", "", "abcdef"});
        view.AddFragment(0, 1, 2, true, true, false);
        view.AddFragment(2, 2, 4, true, true, false);
        view.AddFragment(3, 0, 6, true, false, false);
        view.AddFragment(4, 0, 3, true, false, false);
        view.AddFragment(6, 0, 2, true, true, false);
        view.AddFragment(6, 4, 2, false, true, false);
        // Sets the starting item directly, so each row tests one call and not a chain of them.
        view.Fragments().Current = from;
        QCOMPARE(view.GotoFragment(step), current);
        QCOMPARE(view.CaretXY(), caret);
    }

    void NavigationGoesThroughTheLineNumberMap() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"x", "abc", "", "abcdef"});
        for (int fileLine : {9, 10, -1, 40}) view.LineNumbers().Add(fileLine);
        view.AddFragment(10, 1, 1, true, true, false);
        view.AddFragment(40, 3, 2, true, true, false);
        QCOMPARE(view.GotoFragment(0), 0);
        QCOMPARE(view.CaretXY(), QPoint(2, 2));
        QCOMPARE(view.GotoFragment(1), 1);
        QCOMPARE(view.CaretXY(), QPoint(4, 4));
    }

    void NavigationInAnEmptyListMovesNothing() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abc", "def"});
        view.MoveCaretTo(2, 2);
        // With no items there is no stop to clamp to, so the result is -1 in each direction and
        // the caret stays put.
        for (int step : {0, 1, -1}) {
            QCOMPARE(view.GotoFragment(step), -1);
            QCOMPARE(view.CaretXY(), QPoint(2, 2));
        }
    }

    void AHugeTextIsSharedNotCopied() {
        QByteArray text;
        for (int i = 0; i < 100000; ++i) text += "line " + QByteArray::number(i) + '\n';
        TZqEditList list;
        list.LoadFromUtf8(text);
        QCOMPARE(list.Count(), 100000);
        QCOMPARE(list[99999], QString("line 99999"));
        // A QByteArray is detached when nothing else refers to its buffer. The list is still alive
        // here, so a shared buffer proves that loading made no copy.
        QVERIFY(!text.isDetached());  // the list holds the same buffer
    }
};

QTEST_MAIN(EditModelTest)
#include "edit_model_test.moc"
