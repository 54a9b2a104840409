// Pixel tests of the text view: the view is rendered offscreen into an image and its
// cells are read back: gutter numbers, fragment, selection and focus colours, tab
// expansion and the rows below the text.
#include <QFontDatabase>
#include <QPainter>
#include <QtTest>

#include "TextViewFixture.h"

using namespace kw;
using namespace kwtest;

// The darkness of the pixels of `rect` and its horizontal centre.
std::pair<double, double> InkOf(const QImage& image, const QRect& rect) {
    // Darkness is 255 minus the grey value, so white adds nothing. The centre is the mean x
    // weighted by darkness: two black pixels at x 10 and 12 give ink 510, moment 5610 and centre
    // 11.
    double ink = 0, moment = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const double dark = 255 - qGray(image.pixel(x, y));
            ink += dark;
            moment += dark * x;
        }
    }
    // A blank rectangle has no centre; 0 is returned instead of dividing by zero, so callers must
    // look at the ink before they trust the centre.
    return {ink, ink > 0 ? moment / ink : 0};
}

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the rows its
// twin fetches. Carets, selections and cells are given 1-based, points as (column, line), while
// AddFragment takes a 0-based line and column and then a length. The last flag of AddFragment
// marks a replaced match.
class PaintingTest : public QObject {
    Q_OBJECT

    // Gutter cell k (0-based) of display line n.
    static QRect GutterCell(const TZqCustomEdit& view, int k, int n) {
        return QRect(view.Gutter().LeftOffset() + k * view.CellWidth(),
                     (n - view.FirstVisibleLine()) * view.LineHeight(), view.CellWidth(),
                     view.LineHeight());
    }
    // Which of the gutter's DigitCount cells on line n show ink: "..###" style.
    static QString GutterInk(const QImage& image, const TZqCustomEdit& view, int n) {
        // The marks run from the leftmost digit cell to the rightmost, so a right-aligned 5 in six
        // cells reads ".....#".
        QString marks;
        for (int k = 0; k < view.Gutter().DigitCount(); ++k)
            marks += HasPixel(image, GutterCell(view, k, n), kGutterInk) ? '#' : '.';
        return marks;
    }

  private slots:
    // A span of ASCII drawn in one call puts every glyph where a call per character
    // would; the fonts of a desktop differ, so both the common fixed font and a
    // proportional one (drawn cell by cell) are tried, at odd sizes.
    // An underscore sits below most fonts' stated descent; at 150 % the next row's
    // background used to cover it. Its row must show it, at any scale.
    void UnderscoresShowAtEveryScale_data() {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    void UnderscoresShowAtEveryScale() {
        QFETCH(qreal, scale);
        TZqCustomEdit view;
        // Both rows looked at have an underscore in column 2 and a row below them; the third line
        // is there so that row 2 is also followed by a painted background.
        SetUpView(view, {"a_b", "___", "xyz"});
        view.MoveCaretTo(1, 3);  // no focus colour on the rows looked at
        // The image is sized in device pixels, and the ratio must be set before rendering: it lets
        // the view paint in its own logical coordinates while the painter scales them up to fill
        // the image.
        QImage image(view.viewport()->size() * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::magenta);
        view.viewport()->render(&image);
        for (const int line : {1, 2}) {
            const QRect cell = CellRect(view, 2, line);
            // CellRect answers in logical pixels but the image is read in device pixels. At 150 %
            // a cell of 8 by 17 becomes 12 by 25.5, which toRect rounds to whole pixels.
            const QRectF pixels(QPointF(cell.topLeft()) * scale, QSizeF(cell.size()) * scale);
            QVERIFY2(HasPixel(image, pixels.toRect(), kInk),
                     qPrintable(QString("line %1").arg(line)));
        }
    }

    void AsciiSpansLandOnTheGrid_data() {
        QTest::addColumn<QFont>("font");
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        for (const int size : {9, 10, 13}) {
            fixed.setPixelSize(size);
            // The row stores a copy of the font, so changing the size of the same object in the
            // next round leaves the earlier rows alone.
            QTest::newRow(qPrintable(QString("fixed %1 px").arg(size))) << fixed;
        }
        QFont proportional = QApplication::font();
        proportional.setPixelSize(13);
        QTest::newRow("proportional") << proportional;
    }
    void AsciiSpansLandOnTheGrid() {
        QFETCH(QFont, font);
        const TTextDrawer drawer(font);
        // The text mixes wide letters, narrow ones and operators such as ->, where glyph widths or
        // joined drawing would shift a span away from the grid first.
        const QString text = "int main() { return x->y[0] % 7; } // MW il1";
        // Drawing starts at x = 2 and the width has 4 spare pixels, which leaves 2 on either side
        // for glyphs that reach over the edge of their cell.
        const QSize size(drawer.CharWidth() * int(text.size()) + 4, drawer.CharHeight());
        QImage whole(size, QImage::Format_RGB32), cells(size, QImage::Format_RGB32);
        whole.fill(Qt::white);
        cells.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read; the second painter below
            // is scoped the same way.
            QPainter painter(&whole);
            drawer.DrawRun(painter, 2, 0, whole.rect(), text, int(text.size()));
        }
        {
            // The reference image: each character is placed by hand at 2 + i * CharWidth, so no
            // error can add up along the line.
            QPainter painter(&cells);
            for (int i = 0; i < text.size(); ++i) {
                drawer.DrawRun(painter, 2 + i * drawer.CharWidth(), 0, cells.rect(),
                               QStringView(text).mid(i, 1), 1);
            }
        }
        // Each cell holds the same ink in the same place; a font placed at fractions of a
        // pixel may shade a few edge pixels differently, which no reader sees.
        for (int i = 0; i < text.size(); ++i) {
            const QRect cell(2 + i * drawer.CharWidth(), 0, drawer.CharWidth(), size.height());
            const auto [inkWhole, centreWhole] = InkOf(whole, cell);
            const auto [inkCells, centreCells] = InkOf(cells, cell);
            const double pixel = 255;                 // one pixel of full ink
            // In a nearly empty cell a few grey pixels decide where the centre lies, and a blank
            // one reports 0, so below 765 of ink the centres are not compared.
            const bool faint = inkCells < 3 * pixel;  // a blank cell a neighbour touches
            // The ink may differ by 15 % plus one and a half full pixels. A cell with ink 2000 may
            // be off by 300 + 382.5 = 682.5, a blank one by 382.5, and the centre by half a pixel.
            QVERIFY2(std::abs(inkWhole - inkCells) <= 0.15 * inkCells + 1.5 * pixel &&
                         (faint || std::abs(centreWhole - centreCells) <= 0.5),
                     qPrintable(QString("cell %1 '%2'").arg(i).arg(text[i])));
        }
    }

    void GutterShowsNumbersWithAndWithoutLeadingZeros_data() {
        QTest::addColumn<bool>("leadingZeros");
        QTest::addColumn<bool>("zeroStart");
        QTest::addColumn<QStringList>("expected");  // one mark string per row
        // The map [4, 5, -1, 20] shows 5, 6, a separator and 21.
        QTest::newRow("blanks") << false << false
                                << QStringList{".....#", ".....#", "######", "....##"};
        // With leading zeros every digit cell is filled, so numbers of any length give the same
        // marks, and so does the separator.
        QTest::newRow("leading zeros")
            << true << false << QStringList{"######", "######", "######", "######"};
        // Marks tell which cells hold ink, not which digit, so these equal the first row's; the
        // text compared at the end of the test is what shows the shift by one.
        QTest::newRow("zero start")
            << false << true << QStringList{".....#", ".....#", "######", "....##"};
    }
    void GutterShowsNumbersWithAndWithoutLeadingZeros() {
        QFETCH(bool, leadingZeros);
        QFETCH(bool, zeroStart);
        QFETCH(QStringList, expected);
        TZqCustomEdit view;
        SetUpView(view, {"a", "b", "", "c"});
        view.Gutter().SetLeadingZeros(leadingZeros);
        view.Gutter().SetZeroStart(zeroStart);
        // One entry per display line: 0-based file lines, with -1 for a line that has no number
        // and shows the separator.
        for (int fileLine : {4, 5, -1, 20}) view.LineNumbers().Add(fileLine);
        const QImage image = Render(view);
        for (int n = 1; n <= 4; ++n) QCOMPARE(GutterInk(image, view, n), expected[n - 1]);
        // The number is padded to the six digit cells with zeros or blanks. Leading zeros are
        // tested first here, which is enough because no data row sets both options.
        QCOMPARE(view.Gutter().LineNumberText(1), leadingZeros ? QString("000001")
                                                  : zeroStart  ? QString("     0")
                                                               : QString("     1"));
    }

    void BoldNeverWidensTheGrid() {
        TZqCustomEdit view;
        QFont font = view.Font();
        const int plainWidth = view.CellWidth(), plainHeight = view.LineHeight();
        font.setBold(true);
        view.SetFont(font);
        // The width must be taken while the bold font is set; the font then goes back to plain,
        // which must restore the first width exactly.
        const int boldWidth = view.CellWidth();
        font.setBold(false);
        view.SetFont(font);
        QCOMPARE(view.CellWidth(), plainWidth);
        QCOMPARE(boldWidth, plainWidth);
        view.SetExtraLineSpacing(3);
        QCOMPARE(view.LineHeight(), plainHeight + 3);
        // The digit cells are as wide as text cells, so a wider grid would also show here. With
        // cells of 8 pixels the gutter is 4 + 2 + 48 + 2 = 56.
        QCOMPARE(view.GutterWidth(), 4 + 2 + 6 * plainWidth + 2);
    }

    void GutterWidthFollowsItsSettings() {
        TZqCustomEdit view;
        const int cell = view.CellWidth();
        QCOMPARE(view.GutterWidth(), 4 + 2 + 6 * cell + 2);
        // The digit count is held within 2 to 12: asking for 1 gives 2, and asking for 20 gives
        // 12.
        view.Gutter().SetDigitCount(1);
        QCOMPARE(view.Gutter().DigitCount(), 2);
        view.Gutter().SetDigitCount(20);
        QCOMPARE(view.Gutter().DigitCount(), 12);
        QCOMPARE(view.GutterWidth(), 4 + 2 + 12 * cell + 2);
        // Without numbers the gutter has a fixed width, whatever the digit count, which is still
        // 12 here.
        view.Gutter().SetShowLineNumbers(false);
        QCOMPARE(view.GutterWidth(), 40);
        view.Gutter().SetVisible(false);
        QCOMPARE(view.GutterWidth(), 0);
        // The text starts 2 pixels right of the gutter, and that gap stays when the gutter is
        // hidden.
        QCOMPARE(view.TextOrigin(), 2);
    }

    void FragmentsSelectionAndFocusLineHaveTheirColours() {
        TZqCustomEdit view;
        // Line 1 holds the caret (focus line); line 2 a match, a replaced text and a
        // selected match.
        SetUpView(view, {"xxxx", "xxx ooo nnn uuu vvv"});
        view.AddFragment(1, 4, 3, true, true, false);    // ooo
        view.AddFragment(1, 8, 3, false, true, true);    // nnn
        view.AddFragment(1, 12, 3, false, true, false);  // uuu, selected
        view.AddFragment(1, 16, 3, false, true, true);   // vvv, selected and replaced
        view.AnchorSelection(QPoint(13, 2));
        view.ExtendSelection(QPoint(20, 2));
        const QImage image = Render(view);

        QCOMPARE(CellBack(image, view, 1, 1), kFocusBack);
        QVERIFY(CellInk(image, view, 1, 1, kFocusInk));
        QCOMPARE(CellBack(image, view, 1, 2), kBack);
        QVERIFY(CellInk(image, view, 1, 2, kInk));
        // An unselected match changes the ink and leaves the background as it was.
        for (int col = 5; col <= 7; ++col) {
            QVERIFY(CellInk(image, view, col, 2, view.FragmentText()));
            QCOMPARE(CellBack(image, view, col, 2), kBack);
        }
        for (int col = 9; col <= 11; ++col)
            QVERIFY(CellInk(image, view, col, 2, view.ReplacedFragmentText()));
        for (int col = 13; col <= 15; ++col) {
            QCOMPARE(CellBack(image, view, col, 2), kSelectBack);
            QVERIFY(CellInk(image, view, col, 2, view.SelectedFragmentText()));
        }
        QCOMPARE(CellBack(image, view, 16, 2), kSelectBack);  // the blank between
        for (int col = 17; col <= 19; ++col)
            QVERIFY(CellInk(image, view, col, 2, view.SelectedReplacedFragmentText()));
        // The highlight stops where the text ends.
        QCOMPARE(CellBack(image, view, 20, 2), kBack);
        // The blank just left of the anchor must stay plain, so the highlight neither starts early
        // nor ends late.
        QCOMPARE(CellBack(image, view, 12, 2), kBack);
    }

    void TouchingFragmentsAndAPartlySelectedMatch() {
        TZqCustomEdit view;
        // The empty first line holds the caret, which keeps the focus colour off the line under
        // test. There aaa takes columns 1 to 3, bbb 4 to 6 and ccc 7 to 9.
        SetUpView(view, {"", "aaabbbccc"});
        view.AddFragment(1, 0, 3, true, true, false);   // aaa
        view.AddFragment(1, 3, 3, false, true, true);   // bbb touches it
        view.AddFragment(1, 6, 3, false, true, false);  // ccc, selection starts inside
        view.AnchorSelection(QPoint(8, 2));
        view.ExtendSelection(QPoint(10, 2));
        const QImage image = Render(view);
        // Columns 3 and 4 are the two sides of the seam: with no blank between the matches, the
        // colour has to change exactly at the cell border.
        QVERIFY(CellInk(image, view, 3, 2, view.FragmentText()));
        QVERIFY(CellInk(image, view, 4, 2, view.ReplacedFragmentText()));
        QVERIFY(!CellInk(image, view, 4, 2, view.FragmentText()));
        // The selection covers columns 8 and 9, so ccc must be split: its first cell keeps the
        // ordinary match colour, the next takes the selected one.
        QCOMPARE(CellBack(image, view, 7, 2), kBack);
        QVERIFY(CellInk(image, view, 7, 2, view.FragmentText()));
        QCOMPARE(CellBack(image, view, 8, 2), kSelectBack);
        QVERIFY(CellInk(image, view, 8, 2, view.SelectedFragmentText()));
    }

    void FocusColourLiesBehindFragmentsOnTheCaretLine() {
        TZqCustomEdit view;
        SetUpView(view, {"xx ooo"});
        view.AddFragment(0, 3, 3, true, true, false);
        const QImage image = Render(view);
        // The match keeps its own ink but takes the background of the caret line; ordinary text on
        // that line takes the focus ink.
        QCOMPARE(CellBack(image, view, 4, 1), kFocusBack);
        QVERIFY(CellInk(image, view, 4, 1, view.FragmentText()));
        QVERIFY(CellInk(image, view, 1, 1, kFocusInk));
    }

    void TabsExpandToTabWidthAndFragmentsFollow_data() {
        QTest::addColumn<int>("tabWidth");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("startCol");
        // A tab becomes exactly tabWidth blanks and is not aligned to a tab stop. The o moves from
        // column 3 by tabWidth - 1: to 10 for 8, to 5 for 3 and to 2 for 0.
        QTest::newRow("8") << 8 << QString("x        o") << 10;
        QTest::newRow("3") << 3 << QString("x   o") << 5;
        QTest::newRow("0 removes tabs") << 0 << QString("xo") << 2;
    }
    void TabsExpandToTabWidthAndFragmentsFollow() {
        QFETCH(int, tabWidth);
        QFETCH(QString, shown);
        QFETCH(int, startCol);
        TZqCustomEdit view;
        SetUpView(view, {"", "x\to"});
        view.SetTabWidth(tabWidth);
        view.AddFragment(1, 2, 1, true, true, false);  // the o: columns 3..4 before expansion
        // The match is made current and the caret put on its first column, so that the caret has a
        // fragment to follow when the columns shift.
        view.Fragments().Current = 0;
        view.MoveCaretTo(3, 2);
        const QImage image = Render(view);
        QCOMPARE(view.Lines()[1], shown);
        QCOMPARE(view.Fragments()[0].StartCol, startCol);
        QCOMPARE(view.Fragments()[0].EndCol, startCol + 1);
        QVERIFY(CellInk(image, view, startCol, 2, view.FragmentText()));
        // The cell left of the o is a blank from the tab, on the caret line, so it shows bare
        // focus colour. With width 0 the x stands there, hence the exception for column 2.
        QVERIFY(OnlyPixels(image, CellRect(view, startCol - 1, 2), {kFocusBack}) || startCol == 2);
        // QTRY_COMPARE handles events and tries again until its timeout, so the caret may arrive
        // some time after the render.
        QTRY_COMPARE(view.CaretColumn(), startCol);  // the caret follows its fragment
        // A second render must not shift the fragment again; with width 8 another shift of 7 would
        // move it from 10 to 17.
        Render(view);
        QCOMPARE(view.Fragments()[0].StartCol, startCol);  // expanded once only
    }

    void ColumnSelectionIsARectangle() {
        TZqCustomEdit view;
        SetUpView(view, {"", "abcdefgh", "abcdefgh", "abcdefgh"});
        view.SetSelectionMode(smColumn);
        view.AnchorSelection(QPoint(6, 2));
        view.ExtendSelection(QPoint(3, 4));
        const QImage image = Render(view);
        for (int line = 2; line <= 4; ++line) {
            QCOMPARE(CellBack(image, view, 2, line), kBack);
            for (int col = 3; col <= 5; ++col)
                QCOMPARE(CellBack(image, view, col, line), kSelectBack);
            QCOMPARE(CellBack(image, view, 6, line), kBack);
        }
        QCOMPARE(view.SelectionText(), QString("cde\r\ncde\r\ncde"));
    }

    void NothingIsPaintedPastTheLastLine() {
        TZqCustomEdit view;
        SetUpView(view, {"abc", "def"}, {300, 200});
        const QImage image = Render(view);
        // Both lines are shown from the top, so the text ends at two line heights and the rest of
        // the viewport belongs to no line.
        const int below = 2 * view.LineHeight();
        const QRect text(view.GutterWidth(), below, view.viewport()->width() - view.GutterWidth(),
                         view.viewport()->height() - below);
        QVERIFY(OnlyPixels(image, text, {kBack}));
        const QRect gutter(0, below, view.GutterWidth() - 2, view.viewport()->height() - below);
        QVERIFY(OnlyPixels(image, gutter, {kGutterBack}));
        QVERIFY(HasPixel(image, GutterCell(view, 5, 2), kGutterInk));
    }

    void ScrolledTextStartsAtTheFirstVisibleColumn() {
        TZqCustomEdit view;
        // The line is 126 characters long, so there is text enough to the right for the view to
        // scroll to column 5.
        SetUpView(view, {"", "abcdefghijklmnopqrstuvwxyz" + QString(100, 'z')});
        view.AddFragment(1, 6, 1, true, true, false);  // the g, column 7
        view.SetFirstVisibleColumn(5);
        const QImage image = Render(view);
        // The first visible column takes the place of column 1, 2 pixels after the gutter; column
        // 7 then lies two cells further right.
        QCOMPARE(CellRect(view, 5, 2).left(), view.GutterWidth() + 2);
        QVERIFY(CellInk(image, view, 7, 2, view.FragmentText()));
        QVERIFY(!CellInk(image, view, 6, 2, view.FragmentText()));
        // Columns left of the first visible one never reach into the gutter.
        const QRect gutter(0, 0, view.GutterWidth() - 2, view.viewport()->height());
        QVERIFY(OnlyPixels(image, gutter, {kGutterBack, kGutterInk}));
    }

    void TextBeyondTheColumnLimitCanBeReached() {
        TZqCustomEdit view;
        SetUpView(view, {QString(3000, 'x') + "match" + QString(20, 'x')});
        view.AddFragment(0, 3000, 5, true, true, false);
        QCOMPARE(view.GotoFragment(0), 0);
        QCOMPARE(view.CaretXY(), QPoint(3001, 1));
        // Going to the match scrolls just far enough to put its first column last in view: with 50
        // visible columns the first is 2952 and the last 3001.
        QCOMPARE(view.FirstVisibleColumn(), 3001 - view.VisibleColumns() + 1);
        // After GotoFragment just the first letter of the match is in view, so the view is
        // scrolled until columns 3001 to 3005 can all be read back.
        view.SetFirstVisibleColumn(2990);
        const QImage image = Render(view);
        for (int col = 3001; col <= 3005; ++col)
            QVERIFY(CellInk(image, view, col, 1, view.FragmentText()));
        QVERIFY(!CellInk(image, view, 3006, 1, view.FragmentText()));
        view.SetFirstVisibleColumn(1000000);
        // Scrolling stops one column past the text of 3025 characters, which leaves room for a
        // caret after the last one. With 50 visible columns the first is at most 2977, and 3026 is
        // the last shown.
        QCOMPARE(view.FirstVisibleColumn(), 3000 + 5 + 20 + 2 - view.VisibleColumns());
    }

    void CaretShapes_data() {
        QTest::addColumn<bool>("insertMode");
        QTest::addColumn<int>("type");
        QTest::newRow("insert, vertical line") << true << int(ctVerticalLine);
        QTest::newRow("insert, horizontal line") << true << int(ctHorizontalLine);
        QTest::newRow("overwrite, half block") << false << int(ctHalfBlock);
        QTest::newRow("overwrite, block") << false << int(ctBlock);
    }
    void CaretShapes() {
        QFETCH(bool, insertMode);
        QFETCH(int, type);
        TZqCustomEdit view;
        // The line holds blanks only, so no glyph disturbs the solid colour expected under the
        // caret.
        SetUpView(view, {"", "        "});
        if (insertMode)
            view.SetInsertCaret(TCaretType(type));
        else
            view.SetOverwriteCaret(TCaretType(type));
        view.SetInsertMode(insertMode);
        view.MoveCaretTo(3, 2);
        view.activateWindow();
        view.setFocus();
        // Focus arrives through window events, so the test waits for it before it renders the
        // caret.
        QTRY_VERIFY(view.hasFocus());
        const QImage image = Render(view);
        // The block caret leaves one pixel row free at the top and bottom of the cell: a line of
        // 17 pixels gives a height of 15, starting one below the cell's top.
        const int cell = view.CellWidth(), height = view.LineHeight() - 2;
        const QRect cellRect = CellRect(view, 3, 2);
        const int top = cellRect.top() + 1;
        QRect expected;
        switch (type) {
            case ctVerticalLine:
                // Two pixels wide across the cell border: the last pixel column of the cell before
                // and the first of this one.
                expected = QRect(cellRect.left() - 1, top, 2, height);
                break;
            case ctHorizontalLine:
                // These are the last two pixel rows of the cell: with a line height of 17 they are
                // rows 15 and 16, counted from 0.
                expected = QRect(cellRect.left(), top + view.LineHeight() - 3, cell, 2);
                break;
            case ctHalfBlock:
                // Integer division rounds down: a height of 15 gives 7 rows starting 7 below top,
                // which are rows 8 to 14 of the cell.
                expected = QRect(cellRect.left(), top + height / 2, cell, height / 2);
                break;
            default:
                expected = QRect(cellRect.left(), top, cell, height);
        }
        // The caret inverts what lies under it: the focus row's yellow turns blue.
        const QColor inverted(0, 0, 255);
        QVERIFY(OnlyPixels(image, expected, {inverted}));
        // The check above shows that the expected area is wholly inverted. Counting that colour
        // over the whole text area and finding the same number shows that none of it lies outside.
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = view.GutterWidth(); x < image.width(); ++x)
                count += image.pixelColor(x, y) == inverted;
        QCOMPARE(count, expected.width() * expected.height());
    }

    void HiddenSelectionFollowsTheFocus() {
        TZqCustomEdit view;
        SetUpView(view, {"", "abc"});
        view.SetHideSelection(true);
        view.AnchorSelection(QPoint(1, 2));
        view.ExtendSelection(QPoint(3, 2));
        // The test does not ask for the focus, so with hiding on the selected cell must look
        // plain; the selection itself stays and shows again once hiding is off.
        QCOMPARE(CellBack(Render(view), view, 1, 2), kBack);
        view.SetHideSelection(false);
        QCOMPARE(CellBack(Render(view), view, 1, 2), kSelectBack);
    }
};

// The class is defined in a source file, so the moc output has to be included here for its
// meta-object to be built.
QTEST_MAIN(PaintingTest)
#include "painting_test.moc"
