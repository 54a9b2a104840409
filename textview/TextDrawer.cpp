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
    ascent_ = std::max(cell.ascent(), own.ascent());
    // Some fonts draw the underscore and the descenders below their stated descent; the
    // row below would paint its background over them, so the cell reaches a pixel past
    // the deepest of them.
    const int deepest = std::max(cell.boundingRect(QStringLiteral("_gjpqy|")).bottom(),
                                 own.boundingRect(QStringLiteral("_gjpqy|")).bottom());
    cellHeight_ = std::max({1, cell.height(), own.height(), ascent_ + deepest + 2});
    // A span of printable ASCII is drawn in one call when the font gives all of those
    // characters one advance: letter spacing then makes that advance exactly one cell,
    // so each glyph lands where a call of its own would have put it.
    const QFontMetricsF exact(font_);
    const qreal advance = exact.horizontalAdvance(QLatin1Char('M'));
    asciiSpans_ = true;
    for (char c = ' '; c <= '~' && asciiSpans_; ++c) {
        asciiSpans_ = exact.horizontalAdvance(QLatin1Char(c)) == advance;
    }
    spanFont_ = font_;
    spanFont_.setKerning(false);
    spanFont_.setLetterSpacing(QFont::AbsoluteSpacing, cellWidth_ - advance);
}

namespace {

bool IsSpanChar(QChar c) {
    return c.unicode() >= 32 && c.unicode() < 127;
}

}  // namespace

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
    // Only the cells the clip reaches.
    const int first = std::max(0, (area.left() - x) / CharWidth());
    const int last = std::min(count, (area.right() - x) / CharWidth() + 1);
    const int baseline = y + ascent_;
    int i = first;
    while (i < last) {
        if (DrawsAsciiSpans() && IsSpanChar(text[i])) {
            int end = i + 1;
            while (end < last && IsSpanChar(text[end])) ++end;
            painter.setFont(spanFont_);
            painter.drawText(QPoint(x + i * CharWidth(), baseline),
                             text.mid(i, end - i).toString());
            painter.setFont(font_);
            i = end;
        } else {
            int end = i + 1;
            while (end < last && !(DrawsAsciiSpans() && IsSpanChar(text[end]))) ++end;
            DrawCells(painter, x, baseline, area, text, i, end);
            i = end;
        }
    }
    painter.restore();
}

// One character per cell, for glyphs whose own advance may differ from the cell.
void TTextDrawer::DrawCells(QPainter& painter, int x, int baseline, const QRect& area,
                            QStringView text, int from, int to) const {
    for (int i = from; i < to; ++i) {
        const int left = x + i * CharWidth();
        if (left + CharWidth() <= area.left()) continue;
        if (left >= area.right() + 1) break;
        const QChar ch = text[i];
        if (ch.isSpace() || ch.unicode() < 32) continue;
        if (ch.isHighSurrogate() && i + 1 < static_cast<int>(text.size())) {
            painter.drawText(QPoint(left, baseline), text.mid(i, 2).toString());
            continue;
        }
        if (ch.isLowSurrogate()) continue;
        painter.drawText(QPoint(left, baseline), QString(ch));
    }
}

}  // namespace kw
