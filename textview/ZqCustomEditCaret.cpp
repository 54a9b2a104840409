// The caret of the text view: placing it (with the scrolling that keeps it in view),
// its four shapes and blinking, insert and overwrite mode, and relative moves.
#include <QApplication>
#include <QFocusEvent>
#include <QTimerEvent>
#include <algorithm>

#include "textview/ZqCustomEdit.h"

namespace kw {

// A move limits its target, stores it, scrolls it into view and marks the caret as pending before
// its batch closes; the Step methods only compute a target and hand it to MoveCaretAndSelect.
// PlaceCaret decides from CaretRect whether the caret lies in the window and requests repaints,
// while the painting code draws it and records its pixels in caretPainted_. Mode and shape changes
// pass through MakeCaret, which ends in PlaceCaret when the control has focus. Gaining focus
// brings the caret into being, losing it takes the caret away, and the timer flips caretBlinkOn_
// in between.
void TZqCustomEdit::MoveCaretTo(int column, int line) {
    line = LimitLine(line);
    // Past the end of a line only with eoScrollPastEol, and never short of the line's
    // own end, so that the caret reaches every character of a long line.
    const int lineEnd = lines_.Length(line - 1) + 1;
    const int largest =
        (options_ & eoScrollPastEol) ? std::max(ColumnLimit - visibleColumns_, lineEnd) : lineEnd;
    column = std::clamp(column, 1, largest);
    // Compared after the limits are applied, so a request that ends on the current position
    // neither scrolls nor fires an event.
    if (column == caretColumn_ && line == caretLine_) return;
    BeginBatch();
    if (column != caretColumn_) {
        caretColumn_ = column;
        ReportStatus(scCaretX);
    }
    if (line != caretLine_) {
        // The old row must be invalidated before focusLine_ changes, since its number is lost
        // afterwards; the new row follows after the batch.
        InvalidateTextRows(focusLine_, focusLine_);
        caretLine_ = line;
        focusLine_ = line;
        ReportStatus(scCaretY);
    }
    ScrollToCaret();
    caretPending_ = scrollBarsPending_ = true;
    EndBatch();
    InvalidateTextRows(focusLine_, focusLine_);
    DoSelectionChange();
    if (OnCaretChange) OnCaretChange(*this);
}

void TZqCustomEdit::DoSelectionChange() {
    if (OnSelectionChange) OnSelectionChange(*this);
}

void TZqCustomEdit::ScrollToCaret() {
    BeginBatch();
    // The caret may stand one column past the visible ones: with first column 1 and 80 visible,
    // column 81 does not scroll, while column 82 makes column 3 the first. Lines have no such
    // slack.
    if (caretColumn_ < firstVisibleColumn_)
        SetFirstVisibleColumn(caretColumn_);
    else if (caretColumn_ > firstVisibleColumn_ + visibleColumns_)
        SetFirstVisibleColumn(caretColumn_ - visibleColumns_ + 1);
    if (caretLine_ < firstVisibleLine_)
        SetFirstVisibleLine(caretLine_);
    else if (caretLine_ > firstVisibleLine_ + visibleLines_ - 1)
        SetFirstVisibleLine(caretLine_ - visibleLines_ + 1);
    EndBatch();
}

// Computed afresh from position, scrolling and shape, so it tells where the caret belongs now;
// caretPainted_ tells where it was last drawn, and the two differ after a move.
QRect TZqCustomEdit::CaretRect() const {
    // Clamped to a little outside the window, where PlaceCaret hides it.
    const long long column = std::clamp<long long>(caretColumn_, firstVisibleColumn_ - 1,
                                                   firstVisibleColumn_ + visibleColumns_ + 1);
    const int x = ColumnX(static_cast<int>(column)) + caretOffset_.x();
    const int line =
        std::clamp(caretLine_, firstVisibleLine_ - 1, firstVisibleLine_ + visibleLines_ + 1);
    const int y = RowTop(line) + 1 + caretOffset_.y();
    return QRect(QPoint(x, y), caretSize_);
}

void TZqCustomEdit::PlaceCaret() {
    if (batchDepth_ > 0 || !hasFocus()) {
        caretPending_ = true;
        return;
    }
    caretPending_ = false;
    if (!caretExists_) return;
    const QRect caret = CaretRect();
    // Only the top left corner is tested, so a block cut by the right or bottom edge still shows.
    const bool outside = caret.left() < gutterWidth_ || caret.left() >= viewport()->width() ||
                         caret.top() < 0 || caret.top() >= viewport()->height();
    if (!caretPainted_.isNull()) viewport()->update(caretPainted_);
    caretShown_ = !outside;
    // The blink goes back to its visible phase, so a moved caret is seen at once and not only
    // after the next tick.
    caretBlinkOn_ = true;
    if (caretShown_) viewport()->update(caret);
}

void TZqCustomEdit::MakeCaret() {
    const TCaretType type = insertMode_ ? insertCaret_ : overwriteCaret_;
    const int height = std::max(1, lineHeight_ - 2);
    switch (type) {
        case ctVerticalLine:
            caretSize_ = QSize(2, height);
            caretOffset_ = QPoint(-1, 0);
            break;
        case ctHorizontalLine:
            // The bottom two pixels of its own row: the row's top pixel is skipped for
            // every shape, so an offset of LineHeight − 2 would reach into the next row.
            caretSize_ = QSize(cellWidth_, 2);
            // With a line height of 16 the offset is 13; CaretRect adds the skipped pixel, so the
            // bar covers pixels 14 and 15 of the row.
            caretOffset_ = QPoint(0, std::max(0, lineHeight_ - 3));
            break;
        case ctHalfBlock:
            caretSize_ = QSize(cellWidth_, std::max(1, height / 2));
            caretOffset_ = QPoint(0, height / 2);
            break;
        case ctBlock:
            caretSize_ = QSize(cellWidth_, height);
            caretOffset_ = QPoint(0, 0);
            break;
    }
    if (!caretPainted_.isNull()) viewport()->update(caretPainted_);
    // Without focus only size and offset are renewed; focusInEvent calls this method again.
    if (hasFocus()) {
        caretExists_ = true;
        PlaceCaret();
    }
}

void TZqCustomEdit::SetInsertMode(bool insert) {
    if (insert == insertMode_) return;
    insertMode_ = insert;
    MakeCaret();
    ReportStatus(scInsertMode);
}

void TZqCustomEdit::SetInsertCaret(TCaretType type) {
    insertCaret_ = type;
    MakeCaret();
}

void TZqCustomEdit::SetOverwriteCaret(TCaretType type) {
    overwriteCaret_ = type;
    MakeCaret();
}

void TZqCustomEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    caretExists_ = true;
    MakeCaret();
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one full on and off cycle, so 1000 ms gives a tick every 500 ms. At
    // zero or below no timer runs and the caret stays lit.
    if (flash > 0) caretTimer_.start(flash / 2, this);
    if (hideSelection_ && HasSelection()) viewport()->update();
}

void TZqCustomEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    caretTimer_.stop();
    // Cleared before the update, so that the repaint it requests leaves the caret out.
    caretExists_ = caretShown_ = false;
    if (!caretPainted_.isNull()) viewport()->update(caretPainted_);
    if (hideSelection_ && HasSelection()) viewport()->update();
}

void TZqCustomEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() != caretTimer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretBlinkOn_ = !caretBlinkOn_;
    if (caretShown_) viewport()->update(CaretRect());
}

void TZqCustomEdit::StepCaretColumns(int delta, bool extend) {
    const int c = caretColumn_, l = caretLine_;
    const int n = lines_.Length(l - 1);
    const bool pastEol = options_ & eoScrollPastEol;
    QPoint to;
    // Only single steps wrap to a neighbouring line, and only without eoScrollPastEol. Line
    // numbers count from 1 and lines_ from 0, hence l - 2 for the line above.
    if (delta == -1 && c == 1 && l > 1 && !pastEol) {
        to = QPoint(lines_.Length(l - 2) + 1, l - 1);
    } else if (delta == 1 && c > n && !pastEol && l < LineCount()) {
        to = QPoint(1, l + 1);
    } else {
        int column = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(c) + delta, 1, INT32_MAX / 2));
        // In a line of 10 characters, a step of 80 from column 5 stops at column 11, just after
        // the last character.
        if (!pastEol && delta > 0) column = std::min(column, n + 1);
        to = QPoint(column, l);
    }
    MoveCaretAndSelect(CaretXY(), to, extend);
}

void TZqCustomEdit::StepCaretLines(int delta, bool extend) {
    // A sum that overflows counts as past the end.
    const long long line = static_cast<long long>(caretLine_) + delta;
    const int limited = line > LineCount() ? LineCount() : static_cast<int>(std::max(1LL, line));
    MoveCaretAndSelect(CaretXY(), QPoint(caretColumn_, LimitLine(limited)), extend);
}

}  // namespace kw
