// Painting of the text view: the gutter, the text rows as runs of equal colours, lazy
// tab expansion and the caret. Only the rows and columns of the paint rectangle are
// looked at, so a paint costs the same in a short file and in a huge one.
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "textview/ZqCustomEdit.h"

namespace kw {

// A paint turns the clip rectangle into ranges of lines and columns, paints gutter, text and caret
// in that order, and lets OnPaint draw on top. TPaintSelection carries the ordered selection to
// PaintLine, which expands the line's tabs and then narrows the selection to one column range.
// CollectRuns gathers column boundaries in colList_ and makes runs_ from neighbouring ones, which
// DrawRuns draws; both are scratch space refilled for each line. Tab expansion changes the stored
// text and the fragment columns while painting, so its effects on scroll bars and caret are queued
// until later.
struct TZqCustomEdit::TPaintSelection {
    bool Active = false;
    QPoint Begin, End;  // earlier and later point; in smColumn Begin.x() ≤ End.x()
};

void TZqCustomEdit::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const int textLeft = gutterWidth_ + 2;
    int firstColumn = firstVisibleColumn_;
    // With textLeft 42, cells 8 wide and a clip starting at 100, (100 - 42) / 8 skips 7 whole
    // columns.
    if (clip.left() > textLeft) firstColumn += (clip.left() - textLeft) / cellWidth_;
    const int span = clip.right() + 1 - textLeft;
    // Rounded up and used as an inclusive end, so a span of 80 pixels with cells 8 wide reaches
    // ten columns past the first, one more than fits. The last line is found likewise, but stops
    // at LineCount().
    const int lastColumn = firstVisibleColumn_ + std::max(0, (span + cellWidth_ - 1) / cellWidth_);
    const int firstLine = firstVisibleLine_ + clip.top() / lineHeight_;
    const int lastLine = std::min(
        firstVisibleLine_ + (clip.bottom() + 1 + lineHeight_ - 1) / lineHeight_, LineCount());

    if (clip.left() < gutterWidth_) PaintGutter(painter, clip, firstLine, lastLine);
    if (clip.right() >= gutterWidth_)
        PaintTextArea(painter, clip, firstLine, lastLine, firstColumn, lastColumn);
    // The caret inverts the pixels beneath it, so the text must already be painted.
    PaintCaret(painter);
    if (OnPaint) {
        painter.setFont(font_);
        painter.setBrush(color_);
        OnPaint(*this, painter);
    }
}

void TZqCustomEdit::PaintGutter(QPainter& painter, const QRect& rect, int firstLine, int lastLine) {
    const QRect gutter = QRect(0, 0, gutterWidth_, viewport()->height()).intersected(rect);
    if (!gutter_.ShowLineNumbers()) {
        painter.fillRect(gutter, gutter_.Color());
    } else {
        QFont plain = font_;  // numbers in the plain style, whatever the text's style
        plain.setBold(false);
        plain.setItalic(false);
        plain.setUnderline(false);
        plain.setStrikeOut(false);
        TTextDrawer numbers(plain, font_.bold());
        numbers.SetForeColor(gutter_.TextColor());
        numbers.SetBackColor(gutter_.Color());
        for (int n = firstLine; n <= lastLine; ++n) {
            const QRect row(0, RowTop(n), gutterWidth_, lineHeight_);
            painter.fillRect(row.intersected(gutter), gutter_.Color());
            QString text;
            // An empty lineNumbers_ means plain numbering by display line. Otherwise an entry
            // holds a file line counted from 0, so 41 shows as 42; a negative entry shows the dash
            // text, and a row beyond the entries stays blank.
            if (lineNumbers_.Count() == 0)
                text = gutter_.LineNumberText(n);
            else if (n - 1 < lineNumbers_.Count())
                text = lineNumbers_[n - 1] < 0 ? gutter_.DashText()
                                               : gutter_.LineNumberText(lineNumbers_[n - 1] + 1);
            numbers.DrawRun(painter, gutter_.LeftOffset(), row.top(), gutter, text,
                            static_cast<int>(text.size()));
        }
        // When the clip starts below the last line, no row was painted: with firstLine 30 and
        // lastLine 10 the fill starts at row 30, not at row 11.
        const int below = RowTop(std::max(lastLine, firstLine - 1) + 1);
        painter.fillRect(
            QRect(0, below, gutterWidth_, viewport()->height() - below).intersected(gutter),
            gutter_.Color());
    }
    // The two edge lines lie inside the gutter's width and come last, because the fills above
    // cover those pixels.
    if (rect.right() >= gutterWidth_ - 2 && gutterWidth_ >= 2) {
        const int height = viewport()->height();
        painter.fillRect(QRect(gutterWidth_ - 2, 0, 1, height).intersected(rect),
                         palette().color(QPalette::Light));
        painter.fillRect(QRect(gutterWidth_ - 1, 0, 1, height).intersected(rect),
                         palette().color(QPalette::Dark));
    }
}

TZqCustomEdit::TPaintSelection TZqCustomEdit::SelectionForPaint(int firstLine, int lastLine) const {
    TPaintSelection selection;
    // Inactive covers three cases: a selection hidden for lack of focus, an empty one, and,
    // further down, one wholly outside the painted lines.
    if ((hideSelection_ && !hasFocus()) || blockBegin_ == blockEnd_) return selection;
    QPoint begin = blockBegin_, end = blockEnd_;
    if (end.y() < begin.y() || (end.y() == begin.y() && end.x() < begin.x())) std::swap(begin, end);
    if (end.y() < firstLine || begin.y() > lastLine) return selection;
    // Sorting by line can leave the columns crossed. A column selection from (10, 2) to (4, 5),
    // given as column and line, becomes (4, 2) to (10, 5), the corners of the same block.
    if (selectionMode_ == smColumn && begin.x() > end.x()) {
        const int left = end.x();
        end.setX(begin.x());
        begin.setX(left);
    }
    selection.Active = true;
    selection.Begin = begin;
    selection.End = end;
    return selection;
}

void TZqCustomEdit::PaintTextArea(QPainter& painter, const QRect& rect, int firstLine, int lastLine,
                                  int firstColumn, int lastColumn) {
    // The two pixels between gutter and first column get the plain background, also beside the
    // focus row, as the rows are painted only to the right of them.
    const QRect strip = QRect(gutterWidth_, rect.top(), 2, rect.height()).intersected(rect);
    if (!strip.isEmpty()) painter.fillRect(strip, color_);
    const QRect textRect =
        QRect(gutterWidth_ + 2, 0, std::max(0, viewport()->width() - gutterWidth_ - 2),
              viewport()->height())
            .intersected(rect);
    const TPaintSelection selection = SelectionForPaint(firstLine, lastLine);
    for (int n = firstLine; n <= lastLine; ++n)
        PaintLine(painter, textRect, n, firstColumn, lastColumn, selection);
    const int below = RowTop(std::max(lastLine, firstLine - 1) + 1);
    painter.fillRect(QRect(textRect.left(), below, textRect.width(), rect.bottom() + 1 - below)
                         .intersected(textRect),
                     color_);
}

void TZqCustomEdit::PaintLine(QPainter& painter, const QRect& rect, int line, int firstColumn,
                              int lastColumn, const TPaintSelection& selection) {
    // Must come first: the line length used below and the fragment columns read in CollectRuns are
    // right only once the tabs are expanded.
    ExpandTabs(line);
    int selStart = 0, selEnd = 0;
    if (selection.Active && line >= selection.Begin.y() && line <= selection.End.y()) {
        bool has = true;
        selStart = firstColumn;
        selEnd = lastColumn + 1;
        const bool column = selectionMode_ == smColumn;
        if (column || (selectionMode_ == smNormal && line == selection.Begin.y())) {
            if (lastColumn < selection.Begin.x()) has = false;
            selStart = std::max(selStart, selection.Begin.x());
        }
        if (column || (selectionMode_ == smNormal && line == selection.End.y())) {
            if (selection.End.x() < firstColumn) has = false;
            // The end column itself is not selected, also at the right edge of the paint.
            selEnd = std::min(selEnd, selection.End.x());
        }
        // The highlight ends with the text in every mode: a line of 10 characters stops it at 11,
        // and an empty line shows none.
        selEnd = std::min(selEnd, lines_.Length(line - 1) + 1);
        if (!has || selEnd <= selStart) selStart = selEnd = 0;
    }
    CollectRuns(line, firstColumn, lastColumn, selStart, selEnd);
    DrawRuns(painter, rect, line, firstColumn, lastColumn);
}

void TZqCustomEdit::CollectRuns(int line, int firstColumn, int lastColumn, int selStart,
                                int selEnd) {
    // Boundaries outside the painted columns would only make runs that the clip hides.
    auto add = [&](int col) {
        if (col >= firstColumn && col <= lastColumn + 1) colList_.Add(col);
    };
    colList_.Clear();
    add(firstColumn);
    add(lastColumn);
    add(lastColumn + 1);  // so that the last painted cell gets its own run
    if (selEnd > selStart) {
        add(selStart);
        add(selEnd);
    }
    // A row without a file line leaves both item bounds at -1, so the loop below does not run and
    // no fragment boundaries are added.
    const int fileLine = lineNumbers_.FileLine(line);
    const int firstItem = fileLine < 0 ? -1 : fragments_.LineFirstItem(fileLine, -1);
    const int lastItem = fileLine < 0 ? -1 : fragments_.LineLastItem(fileLine, firstItem);
    for (int i = firstItem; i >= 0 && i <= lastItem; ++i) {
        add(fragments_[i].StartCol);
        add(fragments_[i].EndCol);
    }
    // Neighbouring boundaries form a run whose ToCol is exclusive, which relies on colList_
    // keeping them in ascending order. Painting columns 1 to 80 with 5 to 9 selected gives the
    // boundaries 1, 5, 9, 80 and 81, and so four runs.
    runs_.resize(std::max(0, colList_.Count() - 1));
    for (int i = 0; i + 1 < colList_.Count(); ++i) {
        TColorRun& run = runs_[i];
        run.FromCol = colList_[i];
        run.ToCol = colList_[i + 1];
        // Testing the first column is enough for the whole run, since fragment edges within the
        // painted range are run boundaries themselves.
        const int item = fragments_.ItemAtColumn(run.FromCol, firstItem, lastItem);
        run.Fragment = item >= 0;
        run.Replaced = item >= 0 && fragments_[item].Replaced;
        run.Selected = selEnd > selStart && run.FromCol >= selStart && run.ToCol <= selEnd;
        run.FocusRow = line == focusLine_;
    }
}

void TZqCustomEdit::DrawRuns(QPainter& painter, const QRect& rect, int line, int firstColumn,
                             int lastColumn) {
    // One character more than the inclusive range holds: for columns 1 to 80 it asks for 81.
    const QString text = lines_.Mid(line - 1, firstColumn - 1, lastColumn - firstColumn + 2);
    const int top = RowTop(line);
    for (const TColorRun& run : runs_) {
        QColor back, fore;
        if (run.Selected) {
            back = selectColor_;
            fore = !run.Fragment  ? selectText_
                   : run.Replaced ? selectedReplacedFragmentText_
                                  : selectedFragmentText_;
        } else {
            back = run.FocusRow ? focusColor_ : color_;
            fore = run.FocusRow ? focusText_ : fontColor_;
            // A fragment replaces only the text colour, so on the focus row it keeps the focus
            // background.
            if (run.Fragment) fore = run.Replaced ? replacedFragmentText_ : fragmentText_;
        }
        drawer_->SetBackColor(back);
        drawer_->SetForeColor(fore);
        const int offset = run.FromCol - firstColumn;
        // The view runs to the end of the fetched text and is not cut at ToCol. A run starting
        // past the end gets an empty view but is still passed on for drawing.
        const QStringView chars =
            offset < text.size() ? QStringView(text).mid(offset) : QStringView();
        // The count is one above the run's own columns; the extra column is where the next run
        // starts, and that run is drawn afterwards.
        drawer_->DrawRun(painter, ColumnX(run.FromCol), top, rect, chars,
                         run.ToCol - run.FromCol + 1);
    }
}

// Each tab becomes exactly tabWidth_ spaces, whatever its column: at width 4, a tab between two
// letters gives 6 characters. The result is stored, so the next paint finds no tab and returns at
// once.
bool TZqCustomEdit::ExpandTabs(int line) {
    if (!lines_.Contains(line - 1, '\t')) return false;
    const QString text = lines_.Get(line - 1);
    QString expanded;
    expanded.reserve(text.size() + text.count(QLatin1Char('\t')) * tabWidth_);
    for (QChar ch : text) {
        if (ch == QLatin1Char('\t'))
            expanded.append(QString(tabWidth_, QLatin1Char(' ')));
        else
            expanded.append(ch);
    }
    lines_.PutQuietly(line - 1, expanded);
    if (expanded.size() > longestLine_) {
        longestLine_ = static_cast<int>(expanded.size());
        // Queued because a paint is in progress and new scroll bar ranges could change the view
        // under it. With this as context, Qt drops the call if the control is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { RefreshScrollBars(); }, Qt::QueuedConnection);
    }
    const int fileLine = lineNumbers_.FileLine(line);
    // Takes the text from before the expansion, as the tab positions can no longer be found in the
    // stored line.
    if (fileLine >= 0) ShiftFragmentsForTabs(fileLine, text);
    return true;
}

void TZqCustomEdit::ShiftFragmentsForTabs(int fileLine, const QString& unexpanded) {
    std::vector<int> tabColumns;
    for (int i = 0; i < unexpanded.size(); ++i)
        if (unexpanded[i] == QLatin1Char('\t')) tabColumns.push_back(i + 1);
    // Counts the tabs strictly before a column; each one adds tabWidth_ - 1. With tabs at columns
    // 3 and 6 and width 4, column 3 stays, 5 becomes 8 and 8 becomes 14. The search needs
    // tabColumns ascending, as the loop above fills it.
    auto shifted = [&](int col) {
        const auto before = std::lower_bound(tabColumns.begin(), tabColumns.end(), col);
        return col + static_cast<int>(before - tabColumns.begin()) * (tabWidth_ - 1);
    };
    const int first = fragments_.LineFirstItem(fileLine, -1);
    const int last = fragments_.LineLastItem(fileLine, first);
    for (int i = first; i >= 0 && i <= last; ++i) {
        TColorItem& item = fragments_[i];
        const int oldStart = item.StartCol;
        // Rewritten in place, so a second pass would shift the columns again; ExpandTabs calls
        // this only when it has just removed the line's tabs.
        item.StartCol = shifted(item.StartCol);
        item.EndCol = shifted(item.EndCol);
        // The caret sitting on the current fragment follows it, after this paint.
        const int display = lineNumbers_.DisplayLine(fileLine);
        if (i == fragments_.Current && caretLine_ == display && caretColumn_ == oldStart) {
            // Copied, because the queued call runs later, when the item may have changed.
            const int column = item.StartCol;
            QMetaObject::invokeMethod(
                this, [this, column, display] { MoveCaretTo(column, display); },
                Qt::QueuedConnection);
        }
    }
}

void TZqCustomEdit::PaintCaret(QPainter& painter) {
    // Reset before the early return, so that a null rectangle tells PlaceCaret and the focus code
    // that there is nothing to erase.
    caretPainted_ = QRect();
    if (!caretExists_ || !caretShown_ || !caretBlinkOn_) return;
    const QRect caret = CaretRect();
    painter.save();
    // Exclusive-or with white inverts the pixels, so the caret shows on light and dark backgrounds
    // alike. Doing it twice over the same pixels would remove it, so each drawing needs freshly
    // painted text below.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(caret, Qt::white);
    painter.restore();
    caretPainted_ = caret;
}

}  // namespace kw
