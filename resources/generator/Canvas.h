// A small vector rasteriser for the library's pictures: shapes are point tests,
// sampled 4 x 4 per pixel for anti-aliased edges, composited in premultiplied RGBA.
// Also a stroke font for the few words and digits the pictures carry.
// Thread safety: a canvas belongs to the one thread that draws on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kw::gen {

struct TColor {
    double R = 0, G = 0, B = 0, A = 1;  // straight (not premultiplied), 0..1
};
TColor Rgb(int r, int g, int b, double a = 1.0);
TColor Mix(TColor a, TColor b, double t);  // t = 0 gives a

struct TPoint {
    double X, Y;
};

// A shape answers whether a point lies inside it; pixel (i, j) spans [i, i+1] x [j, j+1].
using TShape = std::function<bool(double x, double y)>;
using TPaint = std::function<TColor(double x, double y)>;

TShape Rect(double x0, double y0, double x1, double y1);
TShape RoundRect(double x0, double y0, double x1, double y1, double radius);
TShape Ellipse(double cx, double cy, double rx, double ry);
TShape Circle(double cx, double cy, double r);
TShape Polygon(std::vector<TPoint> points);     // even-odd rule
TShape Line(TPoint a, TPoint b, double width);  // round caps
TShape Polyline(std::vector<TPoint> points, double width);
TShape Union(TShape a, TShape b);
TShape Minus(TShape a, TShape b);
TShape Intersect(TShape a, TShape b);
// Grows a shape by testing it at the point and at eight points `d` around it (outlines).
TShape Grown(TShape a, double d);

class TCanvas {
  public:
    TCanvas(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    void Fill(const TShape& shape, TColor color);
    void Fill(const TShape& shape, const TPaint& paint);
    // Fills `shape` with `fill` inside a `line`-coloured border of `border` pixels.
    void FillOutlined(const TShape& shape, TColor fill, TColor line, double border = 1.0);
    void Draw(const TCanvas& source, int left, int top);  // source over this

    // Straight RGBA bytes, row by row; fully transparent pixels become `key` with alpha 0.
    std::vector<uint8_t> Rgba(TColor key = Rgb(255, 0, 255, 0)) const;
    // Opaque RGB bytes over `background`.
    std::vector<uint8_t> Rgb8(TColor background) const;

  private:
    struct TPremultiplied {
        double R = 0, G = 0, B = 0, A = 0;
    };
    void Blend(int x, int y, TColor color, double coverage);
    int width_, height_;
    std::vector<TPremultiplied> pixels_;
};

// Stroke text in capitals, digits and a little punctuation; (x, y) is the top left of
// the first glyph, `height` the cap height. Returns the advance width.
double TextWidth(std::string_view text, double height, double spacing = 0.35);
double DrawText(TCanvas& canvas, double x, double y, double height, std::string_view text,
                TColor color, double stroke, double spacing = 0.35);
// One glyph stretched to the box (x, y, width, height), the stroke inside the box.
void DrawGlyphInBox(TCanvas& canvas, char glyph, double x, double y, double width, double height,
                    TColor color, double stroke);

}  // namespace kw::gen
