// Mouse handling of the text view: click, shift-click, double-click word selection,
// drag-selecting with automatic scrolling past the edges, the mouse cursor, dragging
// a selection out and files dropped from the desktop.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "textview/ZqCustomEdit.h"

namespace kw {

void TZqCustomEdit::PointToCaret(int x, int y) {
    // Halves round away from zero: a click on the right half of a character puts the
    // caret after it.
    const double column = firstVisibleColumn_ + double(x - gutterWidth_ - 2) / cellWidth_;
    const int line = firstVisibleLine_ + y / lineHeight_;
    MoveCaretTo(static_cast<int>(std::lround(column)), line);
}

bool TZqCustomEdit::OverTextArea(QPoint pos) const {
    return pos.x() >= gutterWidth_ && pos.x() < viewport()->width() && pos.y() >= 0 &&
           pos.y() < viewport()->height();
}

void TZqCustomEdit::mousePressEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    if (!left && event->button() != Qt::RightButton) return;
    const bool hasMenu = contextMenuPolicy() == Qt::CustomContextMenu ||
                         (contextMenuPolicy() == Qt::ActionsContextMenu && !actions().isEmpty());
    if (!left && event->modifiers() == Qt::NoModifier && HasSelection() && hasMenu)
        return;  // the pop-up menu acts on the selection
    const bool hadSelection = HasSelection();
    const QPoint pos = event->position().toPoint();
    PointToCaret(pos.x(), pos.y());
    pressPoint_ = lastMousePos_ = pos;
    leftHeld_ = left;
    // Only text that could be moved waits for a drag; in a read-only view a press in
    // the selection starts a new one, as anywhere else.
    if (left && hadSelection && CanDragSelection() && InsideSelection(caretColumn_, caretLine_)) {
        waitForDrag_ = true;
    } else if (!wordJustSelected_) {
        if (event->modifiers() & Qt::ShiftModifier)
            ExtendSelection(CaretXY());
        else
            AnchorSelection(CaretXY());
    }
    setFocus(Qt::MouseFocusReason);
}

void TZqCustomEdit::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    lastMousePos_ = pos;
    UpdateMouseCursor(pos);
    if (!leftHeld_ || !(event->buttons() & Qt::LeftButton)) return;
    if (waitForDrag_) {
        const int distance = QApplication::startDragDistance();
        if (std::abs(pos.x() - pressPoint_.x()) < distance &&
            std::abs(pos.y() - pressPoint_.y()) < distance)
            return;
        waitForDrag_ = false;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(SelectionText());
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        return;
    }
    if (dragSelecting_) return;  // the scrolling pass takes the pointer from here
    if (OverTextArea(pos)) PointToCaret(pos.x(), pos.y());
    ExtendSelection(CaretXY());
    if (!OverTextArea(pos) || pos.x() < gutterWidth_ + 2) DragSelectPass();
}

// One pass of drag-selecting while the pointer is outside the text: scroll towards it
// and extend the selection, then come back after a pause (none when it is far away).
// A timer instead of a loop keeps the event loop free and cannot be re-entered.
void TZqCustomEdit::DragSelectPass() {
    const QPoint at = lastMousePos_;
    if (!leftHeld_ || (OverTextArea(at) && at.x() >= gutterWidth_ + 2)) {
        dragSelecting_ = false;
        return;
    }
    dragSelecting_ = true;
    BeginBatch();
    int farthest = 0;
    if (at.x() < gutterWidth_ + 2) {
        const int d = gutterWidth_ + 2 - at.x();
        farthest = std::max(farthest, d);
        SetFirstVisibleColumn(firstVisibleColumn_ - (d > 9 ? 8 : 1));
        MoveCaretTo(firstVisibleColumn_, caretLine_);
    } else if (at.x() >= viewport()->width()) {
        const int d = at.x() - viewport()->width() + 1;
        farthest = std::max(farthest, d);
        SetFirstVisibleColumn(firstVisibleColumn_ + (d > 9 ? 8 : 1));
        MoveCaretTo(firstVisibleColumn_ + visibleColumns_, caretLine_);
    }
    if (at.y() < 0) {
        const int d = -at.y();
        farthest = std::max(farthest, d);
        SetFirstVisibleLine(firstVisibleLine_ - (d > 9 ? visibleLines_ : 1));
        MoveCaretTo(caretColumn_, firstVisibleLine_);
    } else if (at.y() >= viewport()->height()) {
        const int d = at.y() - viewport()->height() + 1;
        farthest = std::max(farthest, d);
        SetFirstVisibleLine(firstVisibleLine_ + (d < 10 ? 1 : visibleLines_));
        MoveCaretTo(caretColumn_, firstVisibleLine_ + visibleLines_ - 1);
    }
    ExtendSelection(CaretXY());
    EndBatch();
    viewport()->update();
    dragScrollTimer_.start(farthest < 42 ? 100 : 0);
}

void TZqCustomEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftHeld_ = false;
    dragScrollTimer_.stop();
    dragSelecting_ = false;
    if (waitForDrag_ && !wordJustSelected_) {
        const QPoint pos = event->position().toPoint();
        PointToCaret(pos.x(), pos.y());
        AnchorSelection(CaretXY());
    }
    waitForDrag_ = false;
    wordJustSelected_ = false;
}

void TZqCustomEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    SelectWordAt(CaretXY());
    wordJustSelected_ = true;
}

void TZqCustomEdit::UpdateMouseCursor(QPoint pos) {
    if (pos.x() < gutterWidth_) {
        viewport()->setCursor(gutter_.Cursor());
        return;
    }
    const int column = static_cast<int>(
        (static_cast<long long>(firstVisibleColumn_) * cellWidth_ + pos.x() - gutterWidth_ - 2) /
        cellWidth_);
    const int line = firstVisibleLine_ + pos.y() / lineHeight_;
    const bool overSelection = CanDragSelection() && InsideSelection(column, line);
    viewport()->setCursor(overSelection ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void TZqCustomEdit::dragEnterEvent(QDragEnterEvent* event) {
    if ((options_ & eoDropFiles) && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TZqCustomEdit::dragMoveEvent(QDragMoveEvent* event) {
    if ((options_ & eoDropFiles) && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TZqCustomEdit::dropEvent(QDropEvent* event) {
    if (!(options_ & eoDropFiles) || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    event->acceptProposedAction();
    const QPoint pos = event->position().toPoint();
    if (OnDropFiles && !files.isEmpty()) OnDropFiles(*this, pos.x(), pos.y(), files);
}

}  // namespace kw
