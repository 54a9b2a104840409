// Selection of the text view in its three modes (stream, column block, whole lines):
// its two points, the cells inside it, its text and the copy to the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "textview/ZqCustomEdit.h"

namespace kw {
namespace {

// Keeps the selection as two 1-based points, x the column and y the line: blockBegin_ stays where
// the selection started and blockEnd_ follows the caret, so either may come first in the text.
// Anchoring sets both points and extending moves only the second; each limits its point to the
// text and invalidates the affected rows. Readers of the selection sort local copies and leave the
// members alone. Copying puts plain text and a private form on the clipboard together.
const QString kBlockFormat = QStringLiteral("application/x-kw-textview-block");

}  // namespace

bool TZqCustomEdit::HasSelection() const {
    // In column mode only a difference in columns counts: a block from (4,2) to (4,6) spans five
    // lines but has no width, so it is no selection.
    return blockBegin_.x() != blockEnd_.x() ||
           (blockBegin_.y() != blockEnd_.y() && selectionMode_ != smColumn);
}

QPoint TZqCustomEdit::LimitSelectionPoint(QPoint point) const {
    const int line = LimitLine(point.y());
    int column = std::clamp(point.x(), 1, std::max(1, longestLine_ + 1));
    // Only stream mode stops at the end of the line itself; the other modes may stand past it, up
    // to one column after the longest line.
    if (selectionMode_ == smNormal) column = std::min(column, lines_.Length(line - 1) + 1);
    return QPoint(column, line);
}

void TZqCustomEdit::AnchorSelection(QPoint point) {
    point = LimitSelectionPoint(point);
    if (HasSelection()) {
        // The rows of the old selection are included, so this must run before both points are
        // overwritten.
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
        // The anchor is the caret position before the move, and is set only when no selection is
        // open; otherwise each further step would restart it.
        if (!HasSelection() && !openColumn) AnchorSelection(from);
        ExtendSelection(to);
    } else {
        AnchorSelection(to);
    }
    MoveCaretTo(to);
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
    // Sorting goes by line first, so in a column block b may still hold the larger column; hence
    // the min and abs below.
    if (e.y() < b.y() || (e.y() == b.y() && e.x() < b.x())) std::swap(b, e);
    const QString breakText = QStringLiteral("\r\n");
    QString text;
    if (selectionMode_ == smNormal) {
        // The end column is exclusive: columns 3 to 6 give Mid(..., 2, 3), the characters in
        // columns 3, 4 and 5.
        if (b.y() == e.y()) return lines_.Mid(b.y() - 1, b.x() - 1, e.x() - b.x());
        text = lines_.Get(b.y() - 1).mid(b.x() - 1);
        for (int line = b.y() + 1; line < e.y(); ++line) text += breakText + lines_.Get(line - 1);
        return text + breakText + lines_.Mid(e.y() - 1, 0, e.x() - 1);
    }
    if (selectionMode_ == smColumn) {
        const int left = std::min(b.x(), e.x()), width = std::abs(b.x() - e.x());
        for (int line = b.y(); line <= e.y(); ++line) {
            if (line > b.y()) text += breakText;
            // Short lines are padded with spaces, so every row of the block has the same width.
            text += lines_.Mid(line - 1, left - 1, width).leftJustified(width, QLatin1Char(' '));
        }
        return text;
    }
    for (int line = b.y(); line <= e.y(); ++line) {
        text += lines_.Get(line - 1);
        // The last line of the text has no break after it, so none is added there.
        if (line < LineCount()) text += breakText;
    }
    return text;
}

void TZqCustomEdit::CopySelection() {
    if (!HasSelection()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Thrown before the mime object is allocated, so nothing leaks; keyPressEvent turns it into a
    // beep.
    if (!clipboard) throw EZqEditError("Clipboard copy operation failed");
    const QString text = SelectionText();
    auto* mime = new QMimeData;
    mime->setText(text);
    // The private form carries the selection mode ahead of the text, so that a paste
    // into a text view can rebuild a column or line selection.
    QByteArray block;
    // Layout: one byte for the mode, the text in UTF-8, then a closing zero byte.
    block.append(static_cast<char>(selectionMode_));
    block.append(text.toUtf8());
    block.append('\0');
    mime->setData(kBlockFormat, block);
    clipboard->setMimeData(mime);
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
    // On every line before the last, the stream selection also covers the space past the line's
    // end.
    if (line < e.y()) return true;
    return column < e.x();
}

}  // namespace kw
