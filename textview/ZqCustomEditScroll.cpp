// Scrolling of the text view: first visible line and column, the scroll bars (the
// vertical one scaled to 32767 steps for long texts), the wheel and the scroll hint.
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "textview/ZqCustomEdit.h"

namespace kw {
namespace {

constexpr int kScaledRange = 32767;

// One hint window for every text view of the process, made on first use.
QPointer<QLabel>& ScrollHintWindow() {
    static QPointer<QLabel> hint;
    return hint;
}

// "%d" becomes the number and "%%" a percent sign; nothing else is interpreted, so
// no format can read arguments that are not there.
QString FormatScrollInfo(const QString& format, int line) {
    QString text;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            if (format[i + 1] == QLatin1Char('d')) {
                text += QString::number(line);
                ++i;
                continue;
            }
            if (format[i + 1] == QLatin1Char('%')) {
                text += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return text.left(255);
}

}  // namespace

void TZqCustomEdit::SetFirstVisibleLine(int line) {
    line = LimitLine(line);
    if (line == firstVisibleLine_) return;
    const int distance = line - firstVisibleLine_;
    firstVisibleLine_ = line;
    RefreshScrollBars();
    if (std::abs(distance) < visibleLines_) {
        viewport()->scroll(0, -distance * lineHeight_);
        // The drawn caret moved with the pixels; its new place must be redrawn too.
        if (!caretPainted_.isNull())
            viewport()->update(caretPainted_.translated(0, -distance * lineHeight_));
    } else
        viewport()->update();
    caretPending_ = true;
    if (batchDepth_ == 0) PlaceCaret();
    ReportStatus(scTopLine);
}

void TZqCustomEdit::SetFirstVisibleColumn(int column) {
    column = std::clamp(column, 1, MaxFirstColumn());
    if (column == firstVisibleColumn_) return;
    firstVisibleColumn_ = column;
    UpdateTextOrigin();
    RefreshScrollBars();
    InvalidateTextRows(-1, -1);
    caretPending_ = true;
    if (batchDepth_ == 0) PlaceCaret();
    ReportStatus(scLeftChar);
}

void TZqCustomEdit::RefreshScrollBars(bool force) {
    if (batchDepth_ > 0 && !force) {
        scrollBarsPending_ = true;
        return;
    }
    scrollBarsPending_ = false;
    if (scrollBars_ == TScrollStyle::ssNone) return;
    syncingBars_ = true;  // our own changes are not scroll requests
    QScrollBar* horizontal = horizontalScrollBar();
    // Qt's maximum is the last position; the range end of a page-sized bar minus page.
    const int hEnd = std::max(longestLine_ + 1, firstVisibleColumn_ + visibleColumns_ - 1);
    horizontal->setPageStep(visibleColumns_);
    horizontal->setRange(1, std::max(1, hEnd - visibleColumns_ + 1));
    horizontal->setValue(firstVisibleColumn_);
    horizontal->setEnabled(longestLine_ + 1 > visibleColumns_ || firstVisibleColumn_ > 1);

    QScrollBar* vertical = verticalScrollBar();
    const long long total = static_cast<long long>(LineCount()) + visibleLines_ - 1;
    if (total > kScaledRange) {
        const int page =
            static_cast<int>(std::llround(kScaledRange * double(visibleLines_) / total));
        vertical->setPageStep(std::max(1, page));
        vertical->setRange(0, kScaledRange - std::max(1, page) + 1);
        vertical->setValue(static_cast<int>(
            std::llround(double(kScaledRange) * firstVisibleLine_ / double(total))));
    } else {
        vertical->setPageStep(visibleLines_);
        vertical->setRange(1, std::max(1, static_cast<int>(total) - visibleLines_ + 1));
        vertical->setValue(firstVisibleLine_);
    }
    vertical->setEnabled(LineCount() > 1 || firstVisibleLine_ > 1);
    syncingBars_ = false;
}

void TZqCustomEdit::scrollContentsBy(int, int) {
    if (syncingBars_) return;
    const int hValue = horizontalScrollBar()->value();
    const int vValue = verticalScrollBar()->value();
    const long long total = static_cast<long long>(LineCount()) + visibleLines_ - 1;
    const int line =
        total > kScaledRange ? static_cast<int>(total * vValue / kScaledRange) : vValue;
    SetFirstVisibleColumn(hValue);
    SetFirstVisibleLine(line);
}

void TZqCustomEdit::OnVerticalAction(int action) {
    if (action == QAbstractSlider::SliderMove && (options_ & eoShowScrollHint)) {
        // The bar's value is updated after this signal; show the line it is going to.
        QMetaObject::invokeMethod(
            this, [this] { ShowScrollHint(); }, Qt::QueuedConnection);
    }
}

void TZqCustomEdit::ShowScrollHint() {
    QPointer<QLabel>& hint = ScrollHintWindow();
    if (!hint) {
        hint = new QLabel(nullptr, Qt::ToolTip);
        // A window without a parent: it goes when the application does.
        qAddPostRoutine([] { delete ScrollHintWindow().data(); });
        hint->setForegroundRole(QPalette::ToolTipText);
        hint->setBackgroundRole(QPalette::ToolTipBase);
        hint->setAutoFillBackground(true);
        hint->setMargin(2);
    }
    hint->setText(FormatScrollInfo(scrollInfoFmt_, firstVisibleLine_));
    hint->adjustSize();
    const QSize size(hint->fontMetrics().horizontalAdvance(hint->text()) + 6,
                     hint->fontMetrics().height() + 4);
    hint->resize(size);
    hint->move(viewport()->mapToGlobal(QPoint(viewport()->width() - size.width() - 4, 10)));
    hint->show();
    hint->repaint();
}

void TZqCustomEdit::HideScrollHint() {
    if (QLabel* hint = ScrollHintWindow()) hint->hide();
}

int TZqCustomEdit::LinesPerWheelNotch(bool ctrl) const {
    int lines = 3;
    if (ctrl) lines = (options_ & eoHalfPageScroll) ? visibleLines_ / 2 : visibleLines_;
    return std::max(1, std::min(lines, visibleLines_));
}

void TZqCustomEdit::wheelEvent(QWheelEvent* event) {
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ %= 120;
    if (notches != 0) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        SetFirstVisibleLine(firstVisibleLine_ - notches * LinesPerWheelNotch(ctrl));
        viewport()->repaint();
    }
    event->accept();
}

}  // namespace kw
