// Paints text in a fixed grid: every character takes one cell of CharWidth × CharHeight
// pixels whatever its glyph's own advance, so a proportional or fallback glyph never
// moves the characters after it. Fonts themselves are shared by Qt's font cache.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStringView>

class QPainter;

namespace kw {

class TTextDrawer {
  public:
    explicit TTextDrawer(const QFont& font, bool boldCell = true);

    // The font to draw with; the cell is measured on its `boldCell` variant, so that a
    // bold style never widens the grid.
    void SetBaseFont(const QFont& font);
    void SetBaseStyle(bool boldCell);
    void SetCharExtra(int pixels) { charExtra_ = pixels; }

    int CharWidth() const { return cellWidth_ + charExtra_; }
    int CharHeight() const { return cellHeight_; }
    const QFont& Font() const { return font_; }

    void SetForeColor(const QColor& color) { fore_ = color; }
    void SetBackColor(const QColor& color) { back_ = color; }

    // Fills the cells of `text` from (x, y) with the back colour and draws its characters
    // in the fore colour, limited to `clip`.
    void DrawRun(QPainter& painter, int x, int y, const QRect& clip, QStringView text,
                 int cellCount) const;

    // Whether runs of printable ASCII are drawn in one call: the font gives all of them
    // one advance, spaced to exactly one cell, so the glyphs land where the grid puts them.
    bool DrawsAsciiSpans() const { return asciiSpans_ && charExtra_ == 0; }

  private:
    void Measure();
    void DrawCells(QPainter& painter, int x, int baseline, const QRect& area, QStringView text,
                   int from, int to) const;

    QFont font_;
    QFont spanFont_;  // font_ spaced to one cell per character, for ASCII spans
    bool boldCell_ = true;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    int ascent_ = 0;
    bool asciiSpans_ = false;
    int charExtra_ = 0;
    QColor fore_ = Qt::black;
    QColor back_ = Qt::white;
};

}  // namespace kw
