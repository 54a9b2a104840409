// Caret and selection of the text view: placing and drawing the caret, the three
// selection modes, relative and word moves, the selected text and its copy.
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QMimeData>
#include <QTimerEvent>
#include <algorithm>

#include "textview/Utf8Text.h"
#include "textview/ZqCustomEdit.h"

namespace kw {
namespace {

const QString kBlockFormat = QStringLiteral("application/x-kw-textview-block");

// Word moves work on the UTF-8 bytes: a blank is one byte of 32 or less, and every
// byte of any other character is above 32, so a move decodes nothing and costs only
// the distance it goes, even in a line of many megabytes.
bool IsBlankByte(char byte) {
    return static_cast<unsigned char>(byte) <= 32;
}

// The column of byte offset `at`, which starts a character.
int ColumnOfByte(QByteArrayView bytes, qsizetype at) {
    return static_cast<int>(Utf16Length(bytes.data(), at)) + 1;
}

qsizetype ByteOfColumn(QByteArrayView bytes, int column) {
    return Utf8OffsetOfUnit(bytes.data(), bytes.size(), column - 1);
}

}  // namespace

void TZqCustomEdit::MoveCaretTo(int column, int line) {
    line = LimitLine(line);
    // Past the end of a line only with eoScrollPastEol, and never short of the line's
    // own end, so that the caret reaches every character of a long line.
    const int lineEnd = lines_.Length(line - 1) + 1;
    const int largest =
        (options_ & eoScrollPastEol) ? std::max(ColumnLimit - visibleColumns_, lineEnd) : lineEnd;
    column = std::clamp(column, 1, largest);
    if (column == caretColumn_ && line == caretLine_) return;
    BeginBatch();
    if (column != caretColumn_) {
        caretColumn_ = column;
        ReportStatus(scCaretX);
    }
    if (line != caretLine_) {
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
    const bool outside = caret.left() < gutterWidth_ || caret.left() >= viewport()->width() ||
                         caret.top() < 0 || caret.top() >= viewport()->height();
    if (!caretPainted_.isNull()) viewport()->update(caretPainted_);
    caretShown_ = !outside;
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
    if (flash > 0) caretTimer_.start(flash / 2, this);
    if (hideSelection_ && HasSelection()) viewport()->update();
}

void TZqCustomEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    caretTimer_.stop();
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

bool TZqCustomEdit::HasSelection() const {
    return blockBegin_.x() != blockEnd_.x() ||
           (blockBegin_.y() != blockEnd_.y() && selectionMode_ != smColumn);
}

QPoint TZqCustomEdit::LimitSelectionPoint(QPoint point) const {
    const int line = LimitLine(point.y());
    int column = std::clamp(point.x(), 1, std::max(1, longestLine_ + 1));
    if (selectionMode_ == smNormal) column = std::min(column, lines_.Length(line - 1) + 1);
    return QPoint(column, line);
}

void TZqCustomEdit::AnchorSelection(QPoint point) {
    point = LimitSelectionPoint(point);
    if (HasSelection()) {
        const int top = std::min({point.y(), blockBegin_.y(), blockEnd_.y()});
        const int bottom = std::max({point.y(), blockBegin_.y(), blockEnd_.y()});
        InvalidateTextRows(top, bottom);
    }
    blockBegin_ = blockEnd_ = point;
}

void TZqCustomEdit::ExtendSelection(QPoint point) {
    point = LimitSelectionPoint(point);
    if (point == blockEnd_) return;
    const QPoint old = blockEnd_;
    blockEnd_ = point;
    if (selectionMode_ == smColumn && point.x() != old.x()) {
        InvalidateTextRows(std::min({blockBegin_.y(), old.y(), point.y()}),
                           std::max({blockBegin_.y(), old.y(), point.y()}));
    } else if (selectionMode_ != smColumn || blockBegin_.x() != point.x()) {
        InvalidateTextRows(old.y(), point.y());
    }
}

void TZqCustomEdit::MoveCaretAndSelect(QPoint from, QPoint to, bool extend) {
    if (extend) {
        // A column block of no width yet (Shift+Down) counts as a selection here: its
        // anchor must survive the next move that gives it a width.
        const bool openColumn = selectionMode_ == smColumn && blockBegin_ != blockEnd_;
        if (!HasSelection() && !openColumn) AnchorSelection(from);
        ExtendSelection(to);
    } else {
        AnchorSelection(to);
    }
    MoveCaretTo(to);
}

void TZqCustomEdit::StepCaretColumns(int delta, bool extend) {
    const int c = caretColumn_, l = caretLine_;
    const int n = lines_.Length(l - 1);
    const bool pastEol = options_ & eoScrollPastEol;
    QPoint to;
    if (delta == -1 && c == 1 && l > 1 && !pastEol) {
        to = QPoint(lines_.Length(l - 2) + 1, l - 1);
    } else if (delta == 1 && c > n && !pastEol && l < LineCount()) {
        to = QPoint(1, l + 1);
    } else {
        int column = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(c) + delta, 1, INT32_MAX / 2));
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

QPoint TZqCustomEdit::NextWordStart() {
    const QByteArrayView text = lines_.Utf8(caretLine_ - 1);
    const int n = lines_.Length(caretLine_ - 1);
    if (caretColumn_ < n) {
        qsizetype at = ByteOfColumn(text, caretColumn_);
        while (at < text.size() && !IsBlankByte(text[at])) ++at;
        while (at < text.size() && IsBlankByte(text[at])) ++at;
        return QPoint(at < text.size() ? ColumnOfByte(text, at) : n + 1, caretLine_);
    }
    if (caretLine_ < LineCount()) {
        const QByteArrayView next = lines_.Utf8(caretLine_);
        qsizetype at = 0;
        while (at < next.size() && IsBlankByte(next[at])) ++at;
        return QPoint(at < next.size() ? ColumnOfByte(next, at) : 1, caretLine_ + 1);
    }
    return CaretXY();
}

QPoint TZqCustomEdit::PrevWordStart() {
    const QByteArrayView text = lines_.Utf8(caretLine_ - 1);
    const int c = std::min(caretColumn_, lines_.Length(caretLine_ - 1) + 1);
    if (c > 1) {
        qsizetype at = ByteOfColumn(text, c) - 1;  // the last byte before the caret
        while (at >= 0 && IsBlankByte(text[at])) --at;
        if (at >= 0) {
            while (at > 0 && !IsBlankByte(text[at - 1])) --at;
            return QPoint(ColumnOfByte(text, at), caretLine_);
        }
    }
    if (caretLine_ > 1) return QPoint(lines_.Length(caretLine_ - 2) + 1, caretLine_ - 1);
    return QPoint(1, caretLine_);
}

void TZqCustomEdit::SelectWholeText() {
    AnchorSelection(QPoint(1, 1));
    const QPoint end(lines_.Length(LineCount() - 1) + 1, LineCount());
    ExtendSelection(end);
    MoveCaretTo(end);
}

QString TZqCustomEdit::SelectionText() const {
    if (!HasSelection()) return {};
    QPoint b = blockBegin_, e = blockEnd_;
    if (e.y() < b.y() || (e.y() == b.y() && e.x() < b.x())) std::swap(b, e);
    const QString breakText = QStringLiteral("\r\n");
    QString text;
    if (selectionMode_ == smNormal) {
        if (b.y() == e.y()) return lines_.Mid(b.y() - 1, b.x() - 1, e.x() - b.x());
        text = lines_.Get(b.y() - 1).mid(b.x() - 1);
        for (int line = b.y() + 1; line < e.y(); ++line) text += breakText + lines_.Get(line - 1);
        return text + breakText + lines_.Mid(e.y() - 1, 0, e.x() - 1);
    }
    if (selectionMode_ == smColumn) {
        const int left = std::min(b.x(), e.x()), width = std::abs(b.x() - e.x());
        for (int line = b.y(); line <= e.y(); ++line) {
            if (line > b.y()) text += breakText;
            text += lines_.Mid(line - 1, left - 1, width).leftJustified(width, QLatin1Char(' '));
        }
        return text;
    }
    for (int line = b.y(); line <= e.y(); ++line) {
        text += lines_.Get(line - 1);
        if (line < LineCount()) text += breakText;
    }
    return text;
}

void TZqCustomEdit::CopySelection() {
    if (!HasSelection()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw EZqEditError("Clipboard copy operation failed");
    const QString text = SelectionText();
    auto* data = new QMimeData;
    data->setText(text);
    // The private form carries the selection mode ahead of the text, so that a paste
    // into a text view can rebuild a column or line selection.
    QByteArray block;
    block.append(static_cast<char>(selectionMode_));
    block.append(text.toUtf8());
    block.append('\0');
    data->setData(kBlockFormat, block);
    clipboard->setMimeData(data);
}

bool TZqCustomEdit::InsideSelection(int column, int line) const {
    QPoint b = blockBegin_, e = blockEnd_;
    if (e.y() < b.y() || (e.y() == b.y() && e.x() < b.x())) std::swap(b, e);
    if (line < b.y() || line > e.y()) return false;
    if (b == e) return false;
    if (selectionMode_ == smLine) return true;
    if (selectionMode_ == smColumn)
        return std::min(b.x(), e.x()) <= column && column < std::max(b.x(), e.x());
    if (line == b.y() && column < b.x()) return false;
    if (line < e.y()) return true;
    return column < e.x();
}

void TZqCustomEdit::SelectWordAt(QPoint point) {
    const int line = LimitLine(point.y());
    const QByteArrayView text = lines_.Utf8(line - 1);
    const int n = lines_.Length(line - 1);
    if (n == 0) return;
    const qsizetype start = ByteOfColumn(text, std::clamp(point.x(), 1, n));
    qsizetype at = start;
    while (at > 0 && IsBlankByte(text[at])) --at;
    if (IsBlankByte(text[at])) {
        at = start;
        while (at < text.size() && IsBlankByte(text[at])) ++at;
        if (at >= text.size()) return;
    }
    qsizetype first = at, end = at;
    while (first > 0 && !IsBlankByte(text[first - 1])) --first;
    while (end < text.size() && !IsBlankByte(text[end])) ++end;
    const int endColumn = ColumnOfByte(text, end);
    AnchorSelection(QPoint(ColumnOfByte(text, first), line));
    ExtendSelection(QPoint(endColumn, line));
    MoveCaretTo(endColumn, line);
    InvalidateTextRows(line, line);
}

}  // namespace kw
