// The application icon, drawn in a 48-unit square and scaled. Small sizes keep fewer,
// thicker text lines so that the page still reads as text at 16 pixels.

#include "resources/generator/AppIcon.h"

#include <algorithm>
#include <numbers>

namespace kw::gen {

namespace {

// Paints a page, its text lines and a magnifier back to front, so each step covers part of the one
// before and the order matters. The scale k is pixels per design unit and comes from the canvas
// width alone, so the drawing fits only a square canvas. Minimum stroke widths are in pixels and
// keep thin parts visible when k is small.
const TColor Ink = Rgb(52, 56, 70);
const TColor Paper = Rgb(255, 255, 255);
const TColor Fold = Rgb(200, 205, 215);
const TColor TextLine = Rgb(150, 160, 180);
const TColor Found = Rgb(215, 40, 40);
const TColor Marker = Rgb(255, 222, 60);
const TColor Glass = Rgb(170, 215, 250, 0.45);
const TColor Handle = Rgb(90, 60, 40);

void DrawPage(TCanvas& c, double k) {
    const double x0 = 5 * k, y0 = 2 * k, x1 = 35 * k, y1 = 46 * k, fold = 9 * k;
    const double border = std::max(1.0, 1.6 * k);
    c.FillOutlined(Polygon({{x0, y0}, {x1 - fold, y0}, {x1, y0 + fold}, {x1, y1}, {x0, y1}}), Paper,
                   Ink, border);
    c.FillOutlined(Polygon({{x1 - fold, y0}, {x1 - fold, y0 + fold}, {x1, y0 + fold}}), Fold, Ink,
                   border * 0.8);
}

// Text lines, the third one found: marked and written in red.
void DrawLines(TCanvas& c, double k) {
    // Below 32 pixels the rows start at 12, 21, 30 and 39, and the second is the found one;
    // otherwise five rows run from 13 to 37.
    const bool small = c.Width() < 32;
    const double step = small ? 9 : 6, height = std::max(1.0, (small ? 3.0 : 2.2) * k);
    const double left = 10 * k;
    int line = 0;
    for (double y = small ? 12 : 13; y + 2 < 43; y += step, ++line) {
        const double top = y * k;
        const double right = (line % 3 == 1 ? 25 : 30) * k;
        const bool found = line == (small ? 1 : 2);
        // The marker goes down before its line, or it would hide the text.
        if (found) c.Fill(Rect(left - 2.5 * k, top - 2 * k, 33 * k, top + height + 2 * k), Marker);
        c.Fill(Rect(left, top, right, top + height), found ? Found : TextLine);
    }
}

void DrawMagnifier(TCanvas& c, double k) {
    const double cx = 31 * k, cy = 27 * k, r = 11 * k;
    const double d = std::numbers::sqrt2 / 2;
    const double rim = std::max(1.2, 2.6 * k);
    // The handle starts at the ring's outer edge on the 45-degree diagonal.
    c.Fill(Line({cx + (r + rim * 0.5) * d, cy + (r + rim * 0.5) * d}, {44.5 * k, 44.5 * k},
                std::max(2.5, 6 * k)),
           Handle);
    c.Fill(Minus(Circle(cx, cy, r + rim / 2), Circle(cx, cy, r - rim / 2)), Ink);
    c.Fill(Circle(cx, cy, r - rim / 2), Glass);
    // Clipping matters: unclipped, the highlight would reach about 0.9 r from the centre and touch
    // the rim.
    c.Fill(Intersect(Circle(cx - r * 0.35, cy - r * 0.35, r * 0.4), Circle(cx, cy, r - rim)),
           Rgb(255, 255, 255, 0.7));
}

}  // namespace

void DrawAppIcon(TCanvas& c) {
    const double k = c.Width() / 48.0;
    DrawPage(c, k);
    DrawLines(c, k);
    DrawMagnifier(c, k);
}

}  // namespace kw::gen
