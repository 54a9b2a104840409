// The four-panel status bar and its busy/idle indicator.
#include "ui/StatusPanels.h"

#include <QLabel>
#include <QPainter>

namespace kw {
namespace {

// Builds a four-panel status bar and routes texts to the panels by number. SetPanelText and
// PanelText switch on the same numbers, so a change to one needs the matching change in the other.
// Panel 0 keeps its whole text and shortens it only for painting, the two length panels get a new
// fixed width after each text change, and the indicator repaints when its busy state flips.
constexpr int LengthPanelWidth = 50;

QLabel* NewPanel(QWidget* parent) {
    auto* panel = new QLabel(parent);
    panel->setTextFormat(Qt::PlainText);
    return panel;
}

}  // namespace

void TElidedPanel::SetWholeText(const QString& text) {
    setText(text);
    UpdateToolTip();
}

// The label's text() stays whole; the shortened form is worked out at each call from the present
// font and width, so PanelText(0) still returns the full line.
QString TElidedPanel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void TElidedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, ShownText());
}

void TElidedPanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // The width decides whether the text is shortened, so the tooltip is set again after a resize.
    UpdateToolTip();
}

void TElidedPanel::UpdateToolTip() {
    setToolTip(ShownText() == text() ? QString() : text());
}

TBusyIndicator::TBusyIndicator(const QImage& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TBusyIndicator::SetBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    update();
}

QRect TBusyIndicator::SourceRect() const {
    const int h = picture_.height();
    // Below three rows, h - 2 leaves no square; the empty rectangle makes paintEvent draw nothing.
    if (picture_.isNull() || h < 3) return {};
    // With h = 18 the side is 16: busy takes columns 0 to 15, idle 16 to 31, both rows 1 to 16.
    return QRect(busy_ ? 0 : h - 2, 1, h - 2, h - 2);
}

QSize TBusyIndicator::sizeHint() const {
    const int side = fontMetrics().height() + 4;
    return {side, side};
}

void TBusyIndicator::paintEvent(QPaintEvent*) {
    const QRect source = SourceRect();
    if (source.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int side = height();
    painter.drawImage(QRect(0, 0, side, side), picture_, source);
}

TStatusPanels::TStatusPanels(const QImage& statusPicture, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    progress_ = new TElidedPanel(this);
    progress_->setTextFormat(Qt::PlainText);
    progress_->setMinimumWidth(0);
    // A label's size hint grows with its whole text; ignoring it lets a long line shrink to the
    // space left instead of widening the bar.
    progress_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    searchLength_ = NewPanel(this);
    replaceLength_ = NewPanel(this);
    indicator_ = new TBusyIndicator(statusPicture, this);
    indicator_->setFixedSize(indicator_->sizeHint());
    // Hints (status tips) replace panel 0 while they show; the other panels stay.
    addWidget(progress_, 1);
    addPermanentWidget(searchLength_);
    addPermanentWidget(replaceLength_);
    addPermanentWidget(indicator_);
    FitPanel(searchLength_);
    FitPanel(replaceLength_);
}

void TStatusPanels::SetPanelText(int panel, const QString& text) {
    switch (panel) {
        case 0:
            progress_->SetWholeText(text);
            break;
        case 1:
            searchLength_->setText(text);
            FitPanel(searchLength_);
            break;
        case 2:
            replaceLength_->setText(text);
            FitPanel(replaceLength_);
            break;
        case 3:
            indicator_->setToolTip(text);
            break;
    }
}

QString TStatusPanels::PanelText(int panel) const {
    switch (panel) {
        case 0:
            return progress_->text();
        case 1:
            return searchLength_->text();
        case 2:
            return replaceLength_->text();
        case 3:
            return indicator_->toolTip();
    }
    // An unknown panel number reads as empty, just as SetPanelText ignores it.
    return {};
}

void TStatusPanels::SetBusy(bool busy) {
    indicator_->SetBusy(busy);
}

// Fifty pixels, or wider when the text (a long translation, a large font) needs it,
// so the count is never cut off.
void TStatusPanels::FitPanel(QLabel* panel) {
    // A text 30 pixels wide needs 38 and gets 50; one 60 wide gets 68.
    const int textWidth = panel->fontMetrics().horizontalAdvance(panel->text()) + 8;
    panel->setFixedWidth(std::max(LengthPanelWidth, textWidth));
}

}  // namespace kw
