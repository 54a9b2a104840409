// Cell measurement and grid drawing.
#include "textview/TextDrawer.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace kw {

TTextDrawer::TTextDrawer(const QFont& font, bool boldCell) : font_(font), boldCell_(boldCell) {
    Measure();
}

void TTextDrawer::SetBaseFont(const QFont& font) {
    font_ = font;
    Measure();
}

void TTextDrawer::SetBaseStyle(bool boldCell) {
    boldCell_ = boldCell;
    Measure();
}

void TTextDrawer::Measure() {
    QFont cellFont = font_;
    cellFont.setBold(boldCell_);
    const QFontMetrics cell(cellFont);
    const QFontMetrics own(font_);
    // The wider of the two advances, so that neither style spills into the next cell.
    cellWidth_ = std::max(
        {1, cell.horizontalAdvance(QLatin1Char('M')), own.horizontalAdvance(QLatin1Char('M'))});
    cellHeight_ = std::max({1, cell.height(), own.height()});
    ascent_ = std::max(cell.ascent(), own.ascent());
}

void TTextDrawer::DrawRun(QPainter& painter, int x, int y, const QRect& clip, QStringView text,
                          int cellCount) const {
    const QRect cells(x, y, cellCount * CharWidth(), CharHeight());
    const QRect area = cells.intersected(clip);
    if (area.isEmpty()) return;
    painter.fillRect(area, back_);
    painter.save();
    painter.setClipRect(area);
    painter.setFont(font_);
    painter.setPen(fore_);
    const int count = std::min<int>(cellCount, static_cast<int>(text.size()));
    for (int i = 0; i < count; ++i) {
        const int left = x + i * CharWidth();
        if (left + CharWidth() <= area.left()) continue;
        if (left >= area.right() + 1) break;
        const QChar ch = text[i];
        if (ch.isSpace() || ch.unicode() < 32) continue;
        if (ch.isHighSurrogate() && i + 1 < count) {
            painter.drawText(QPoint(left, y + ascent_), text.mid(i, 2).toString());
            continue;
        }
        if (ch.isLowSurrogate()) continue;
        painter.drawText(QPoint(left, y + ascent_), QString(ch));
    }
    painter.restore();
}

}  // namespace kw
