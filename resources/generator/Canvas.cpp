// Rasterising point-test shapes with 4 x 4 supersampling, and the stroke font.

#include "resources/generator/Canvas.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kw::gen {

// Channel bytes 0..255 are scaled to 0..1, so 51 becomes 0.2; `a` is already in 0..1 and passes
// through unscaled.
TColor Rgb(int r, int g, int b, double a) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

TColor Mix(TColor a, TColor b, double t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t,
            a.A + (b.A - a.A) * t};
}

TShape Rect(double x0, double y0, double x1, double y1) {
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so two
    // rectangles sharing an edge never both claim a point on it.
    return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

TShape RoundRect(double x0, double y0, double x1, double y1, double r) {
    return [=](double x, double y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        // (cx, cy) is the nearest point of the box inset by `r`. Along the straight sides one
        // difference is zero, so only the corners are cut. For a 0..10 box with r = 3, the point
        // (1, 1) clamps to (3, 3) and 8 <= 9 keeps it, while (0.5, 0.5) gives 12.5 and falls
        // outside. `r` must not exceed half the shorter side, because std::clamp needs its lower
        // bound below or equal to its upper one.
        double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}

TShape Ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        // Dividing by the radii turns the ellipse into a unit circle around the origin, so both
        // radii must be non-zero.
        double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

TShape Circle(double cx, double cy, double r) {
    return Ellipse(cx, cy, r, r);
}

TShape Polygon(std::vector<TPoint> p) {
    return [p = std::move(p)](double x, double y) {
        bool inside = false;
        // `j` trails `i` by one and starts at the last point, so the closing edge is tested
        // without repeating the first point. For an empty list `j` wraps around, but the body
        // never runs and every point is outside.
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            // Toggles for each edge crossed by a ray going right from (x, y). Comparing with > at
            // both ends counts a corner shared by two edges consistently, and skips horizontal
            // edges, so the division never has a zero divisor.
            if ((p[i].Y > y) != (p[j].Y > y) &&
                x < (p[j].X - p[i].X) * (y - p[i].Y) / (p[j].Y - p[i].Y) + p[i].X)
                inside = !inside;
        }
        return inside;
    };
}

static double SegmentDistance(TPoint a, TPoint b, double x, double y) {
    double dx = b.X - a.X, dy = b.Y - a.Y, len = dx * dx + dy * dy;
    // `t` is the position of the nearest point along the segment, 0 at `a` and 1 at `b`. Clamping
    // it is what gives lines their round caps: from (0, 0) to (4, 0), the point (6, 0) yields 24 /
    // 16 = 1.5, clamped to 1, hence distance 2. A segment of zero length keeps t = 0 and measures
    // the distance to `a`.
    double t = len == 0 ? 0 : std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / len, 0.0, 1.0);
    double px = a.X + t * dx - x, py = a.Y + t * dy - y;
    return std::sqrt(px * px + py * py);
}

TShape Line(TPoint a, TPoint b, double width) {
    return [=](double x, double y) { return SegmentDistance(a, b, x, y) <= width / 2; };
}

TShape Polyline(std::vector<TPoint> p, double width) {
    return [p = std::move(p), width](double x, double y) {
        // A single point has no segment for the loop below, so it is tested as a zero-length one
        // and becomes a round dot. The glyphs for the full stop, '?' and '!' rely on this.
        if (p.size() == 1) return SegmentDistance(p[0], p[0], x, y) <= width / 2;
        // Each segment brings its own round caps, which also round the joints. An empty list
        // contains no point.
        for (size_t i = 1; i < p.size(); ++i)
            if (SegmentDistance(p[i - 1], p[i], x, y) <= width / 2) return true;
        return false;
    };
}

TShape Union(TShape a, TShape b) {
    // The lambda holds copies of both shapes, so the result stays valid after the arguments are
    // gone. `b` is only evaluated where `a` does not settle the answer.
    return [=](double x, double y) { return a(x, y) || b(x, y); };
}
TShape Minus(TShape a, TShape b) {
    return [=](double x, double y) { return a(x, y) && !b(x, y); };
}
TShape Intersect(TShape a, TShape b) {
    return [=](double x, double y) { return a(x, y) && b(x, y); };
}
TShape Grown(TShape a, double d) {
    return [=](double x, double y) {
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                // Diagonal steps are shortened by 1 / sqrt(2), so all eight outer points lie on a
                // circle of radius `d`; i = j = 0 tests the point itself. One test can cost nine
                // calls of `a`, which multiplies when grown shapes are nested.
                double s = (i != 0 && j != 0) ? d * 0.7071 : d;
                if (a(x + i * s, y + j * s)) return true;
            }
        return false;
    };
}

// Pixels are stored row by row and start fully transparent. The cast comes before the
// multiplication so the product is computed in size_t, not int.
TCanvas::TCanvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

// Source-over for one pixel: the straight colour is premultiplied by its alpha times the coverage,
// then added to what remains of the old pixel. An opaque colour at coverage 0.5 over an opaque
// pixel mixes half and half and leaves alpha at 0.5 + 1 * 0.5 = 1. Coordinates are not checked
// here, so callers must stay inside the canvas.
void TCanvas::Blend(int x, int y, TColor c, double coverage) {
    double a = c.A * coverage;
    TPremultiplied& p = pixels_[static_cast<size_t>(y) * width_ + x];
    p.R = c.R * a + p.R * (1 - a);
    p.G = c.G * a + p.G * (1 - a);
    p.B = c.B * a + p.B * (1 - a);
    p.A = a + p.A * (1 - a);
}

void TCanvas::Fill(const TShape& shape, TColor color) {
    Fill(shape, [color](double, double) { return color; });
}

// Visits the whole canvas whatever the size of the shape, with 16 shape tests per pixel, so the
// cost grows with the canvas area.
void TCanvas::Fill(const TShape& shape, const TPaint& paint) {
    constexpr int N = 4;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            int hits = 0;
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < N; ++j)
                    if (shape(x + (i + 0.5) / N, y + (j + 0.5) / N)) ++hits;
            // The paint is asked once, at the pixel centre, and only for pixels the shape touches;
            // only the coverage is supersampled. With 8 of 16 hits the coverage is 0.5; the double
            // keeps this from being an integer division.
            if (hits > 0) Blend(x, y, paint(x + 0.5, y + 0.5), hits / double(N * N));
        }
}

void TCanvas::FillOutlined(const TShape& shape, TColor fill, TColor line, double border) {
    // The whole shape gets the line colour first and the interior is painted over it, so a
    // translucent `fill` lets the line colour show through.
    Fill(shape, line);
    // Growing the outside of the shape by `border` reaches inward, and what is left is the
    // interior; the border therefore lies within the shape's own edge. In a 0..10 square with
    // border 1, (0.5, 5) has the outside point (-0.5, 5) among its neighbours and stays
    // line-coloured, while (5, 5) is filled.
    Fill(Minus(shape, Grown([shape](double x, double y) { return !shape(x, y); }, border)), fill);
}

void TCanvas::Draw(const TCanvas& source, int left, int top) {
    for (int y = 0; y < source.height_; ++y)
        for (int x = 0; x < source.width_; ++x) {
            int tx = left + x, ty = top + y;
            // Clips pixel by pixel, so `left` and `top` may be negative or the source may reach
            // past the far edges.
            if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
            const TPremultiplied& s = source.pixels_[static_cast<size_t>(y) * source.width_ + x];
            TPremultiplied& d = pixels_[static_cast<size_t>(ty) * width_ + tx];
            // Both sides are premultiplied, so the source colour is added without another
            // multiplication by its alpha.
            d.R = s.R + d.R * (1 - s.A);
            d.G = s.G + d.G * (1 - s.A);
            d.B = s.B + d.B * (1 - s.A);
            d.A = s.A + d.A * (1 - s.A);
        }
}

static uint8_t Byte(double v) {
    // Rounds to nearest instead of truncating: 0.5 becomes 127.5 and then 128. The clamp keeps
    // out-of-range values from wrapping in the byte.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

std::vector<uint8_t> TCanvas::Rgba(TColor key) const {
    std::vector<uint8_t> out;
    out.reserve(pixels_.size() * 4);
    for (const TPremultiplied& p : pixels_) {
        uint8_t alpha = Byte(p.A);
        // Tests the rounded alpha, so a pixel with alpha 0.001 counts as transparent too. It also
        // keeps a zero alpha away from the division below.
        if (alpha == 0) {
            out.insert(out.end(), {Byte(key.R), Byte(key.G), Byte(key.B), 0});
            continue;
        }
        // Dividing by alpha undoes the premultiplication, giving the straight colour that the
        // output promises.
        out.insert(out.end(), {Byte(p.R / p.A), Byte(p.G / p.A), Byte(p.B / p.A), alpha});
    }
    return out;
}

std::vector<uint8_t> TCanvas::Rgb8(TColor bg) const {
    std::vector<uint8_t> out;
    out.reserve(pixels_.size() * 3);
    // The stored colour already carries its alpha, so only the background is weighted, by the part
    // left uncovered.
    for (const TPremultiplied& p : pixels_)
        out.insert(out.end(), {Byte(p.R + bg.R * (1 - p.A)), Byte(p.G + bg.G * (1 - p.A)),
                               Byte(p.B + bg.B * (1 - p.A))});
    return out;
}

// ---- Stroke font: glyphs on a grid 4 wide (fewer for narrow ones) and 6 high, y down.

namespace {

// Width and points are in grid units, not pixels. Each stroke is a polyline of its own, and one
// with a single point draws a dot. A glyph without strokes, such as the space, only advances the
// pen.
struct TGlyph {
    double Width;
    std::vector<std::vector<TPoint>> Strokes;
};

// The table is built on the first call and then shared. `ring` serves 0, O and Q, and `bowl`
// serves B, P and R, so a change to either alters all three. Some strokes leave the 0..6 grid,
// such as the parentheses from -0.5 to 6.5; DrawText leaves room for that.
const std::map<char, TGlyph>& Glyphs() {
    using S = std::vector<TPoint>;
    const S ring = {{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}};
    const S bowl = {{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}};
    static const std::map<char, TGlyph> glyphs = {
        {'0', {4, {ring}}},
        {'1', {4, {{{1, 1}, {2, 0}, {2, 6}}, {{1, 6}, {3, 6}}}}},
        {'2', {4, {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {0, 6}, {4, 6}}}}},
        {'3',
         {4, {{{0, 0}, {4, 0}, {2, 2.5}, {3, 2.5}, {4, 3.5}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}}},
        {'4', {4, {{{3, 6}, {3, 0}, {0, 4}, {4, 4}}}}},
        {'5', {4, {{{4, 0}, {0, 0}, {0, 2.5}, {3, 2.5}, {4, 3.5}, {4, 5}, {3, 6}, {0, 6}}}}},
        {'6',
         {4,
          {{{3, 0},
            {1, 0},
            {0, 1},
            {0, 5},
            {1, 6},
            {3, 6},
            {4, 5},
            {4, 3.5},
            {3, 2.5},
            {0, 2.5}}}}},
        {'7', {4, {{{0, 0}, {4, 0}, {1.5, 6}}}}},
        {'8',
         {4,
          {{{1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 0}},
           {{1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 4}, {1, 3}}}}},
        {'9',
         {4,
          {{{4, 3.5},
            {1, 3.5},
            {0, 2.5},
            {0, 1},
            {1, 0},
            {3, 0},
            {4, 1},
            {4, 5},
            {3, 6},
            {1, 6}}}}},
        {'.', {0.6, {{{0.3, 6}}}}},
        {'(', {2, {{{2, -0.5}, {0.5, 1.5}, {0.5, 4.5}, {2, 6.5}}}}},
        {')', {2, {{{0, -0.5}, {1.5, 1.5}, {1.5, 4.5}, {0, 6.5}}}}},
        {'-', {3, {{{0, 3}, {3, 3}}}}},
        {'*', {4, {{{2, 1}, {2, 5}}, {{0.3, 2}, {3.7, 4}}, {{0.3, 4}, {3.7, 2}}}}},
        {'?', {4, {{{0.3, 1.2}, {1.2, 0}, {3, 0}, {4, 1}, {4, 2}, {2, 3.3}, {2, 4.2}}, {{2, 6}}}}},
        {'!', {1, {{{0.5, 0}, {0.5, 4}}, {{0.5, 6}}}}},
        {' ', {2.5, {}}},
        {'A', {4, {{{0, 6}, {2, 0}, {4, 6}}, {{0.7, 4}, {3.3, 4}}}}},
        {'B', {4, {bowl, {{0, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}}}}},
        {'C', {4, {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}}},
        {'D', {4, {{{0, 0}, {0, 6}, {2.5, 6}, {4, 4.5}, {4, 1.5}, {2.5, 0}, {0, 0}}}}},
        {'E', {4, {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}}},
        {'F', {4, {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}}},
        {'G',
         {4, {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3}, {2, 3}}}}},
        {'H', {4, {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}}},
        {'I', {2, {{{1, 0}, {1, 6}}, {{0, 0}, {2, 0}}, {{0, 6}, {2, 6}}}}},
        {'J', {4, {{{4, 0}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}}},
        {'K', {4, {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.5}}, {{1.3, 2.6}, {4, 6}}}}},
        {'L', {4, {{{0, 0}, {0, 6}, {4, 6}}}}},
        {'M', {4.5, {{{0, 6}, {0, 0}, {2.25, 3.5}, {4.5, 0}, {4.5, 6}}}}},
        {'N', {4, {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}}},
        {'O', {4, {ring}}},
        {'P', {4, {bowl}}},
        {'Q', {4, {ring, {{2.5, 4.5}, {4, 6.2}}}}},
        {'R', {4, {bowl, {{2, 3}, {4, 6}}}}},
        {'S',
         {4,
          {{{4, 1},
            {3, 0},
            {1, 0},
            {0, 1},
            {0, 2},
            {1, 3},
            {3, 3},
            {4, 4},
            {4, 5},
            {3, 6},
            {1, 6},
            {0, 5}}}}},
        {'T', {4, {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}}},
        {'U', {4, {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}}},
        {'V', {4, {{{0, 0}, {2, 6}, {4, 0}}}}},
        {'W', {5, {{{0, 0}, {1.2, 6}, {2.5, 2}, {3.8, 6}, {5, 0}}}}},
        {'X', {4, {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}}},
        {'Y', {4, {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}}},
        {'Z', {4, {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}}},
    };
    return glyphs;
}

const TGlyph& GlyphOf(char c) {
    auto found = Glyphs().find(c);
    // Characters without a glyph, lower-case letters included, show as '?'. That entry must stay
    // in the table, or at() throws.
    return found != Glyphs().end() ? found->second : Glyphs().at('?');
}

void DrawStrokes(TCanvas& canvas, const TGlyph& glyph, double x, double y, double sx, double sy,
                 TColor color, double stroke) {
    for (const auto& line : glyph.Strokes) {
        std::vector<TPoint> points;
        for (TPoint p : line) points.push_back({x + p.X * sx, y + p.Y * sy});
        // `sx` and `sy` scale the points but not the stroke width, so lines keep an even thickness
        // in a stretched glyph. Strokes are blended one after another, so a translucent colour
        // gets denser where they cross.
        canvas.Fill(Polyline(std::move(points), stroke), color);
    }
}

}  // namespace

double TextWidth(std::string_view text, double height, double spacing) {
    // `s` is the size of one grid unit in pixels, as the cap height spans 6 units; `spacing` is a
    // fraction of a 4-unit glyph.
    double s = height / 6, width = 0;
    for (char c : text) width += (GlyphOf(c).Width + 4 * spacing) * s;
    // Takes off the gap after the last glyph. For "I" at height 12 and spacing 0.35, s is 2, the
    // loop gives (2 + 1.4) * 2 = 6.8, and 4 remains.
    return text.empty() ? 0 : width - 4 * spacing * s;
}

// Text is drawn on a canvas of its own size and then laid over the target, so each
// stroke is sampled over a few pixels rather than over the whole target.
double DrawText(TCanvas& canvas, double x, double y, double height, std::string_view text,
                TColor color, double stroke, double spacing) {
    double s = height / 6, width = TextWidth(text, height, spacing);
    // floor rounds down for negative positions as well, where a plain cast would round towards
    // zero. The stroke and one grid unit above leave room for thick lines and for glyphs that rise
    // over the cap line.
    int left = static_cast<int>(std::floor(x - stroke)) - 1,
        top = static_cast<int>(std::floor(y - stroke - s)) - 1;
    TCanvas patch(static_cast<int>(width + 2 * stroke) + 4,
                  static_cast<int>(height + 2 * stroke + 2 * s) + 4);
    // Keeps the fractional part of `x`, so the text is placed with sub-pixel precision although
    // the patch itself sits on whole pixels.
    double pen = x - left;
    for (char c : text) {
        const TGlyph& g = GlyphOf(c);
        DrawStrokes(patch, g, pen, y - top, s, s, color, stroke);
        pen += (g.Width + 4 * spacing) * s;
    }
    canvas.Draw(patch, left, top);
    // Adds back the gap that TextWidth removes, so a following text can start at `x` plus the
    // result. The "I" above returns 6.8, not 4.
    return width + 4 * spacing * s * (text.empty() ? 0 : 1);
}

void DrawGlyphInBox(TCanvas& canvas, char c, double x, double y, double width, double height,
                    TColor color, double stroke) {
    const TGlyph& g = GlyphOf(c);
    double h = stroke / 2;
    // Only the full stop, 0.6 wide, is at or below 0.7. It is not stretched sideways, and `left`
    // then puts its dot in the middle of the box. Wider glyphs are scaled to the box less one
    // stroke width, half of it on each side.
    double sx = g.Width > 0.7 ? (width - stroke) / g.Width : 1.0;
    double sy = (height - stroke) / 6;
    double left = g.Width > 0.7 ? x + h : x + width / 2 - g.Width * sx / 2;
    DrawStrokes(canvas, g, left, y + h, sx, sy, color, stroke);
}

}  // namespace kw::gen
