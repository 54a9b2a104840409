// The drawings: 16 x 16 tool pictures on a transparent background (the top-left pixel
// is the mask colour, except the RAR picture, whose background shows at (15, 15)),
// the status indicator, the tip and splash pictures, the splash's JPEG glyph strip and
// close button, and two short generated tones.

#include "resources/generator/Pictures.h"

#include <cmath>
#include <functional>
#include <numbers>

#include "resources/generator/Canvas.h"

namespace kw::gen {
namespace {

// Draws the application's pictures in code, synthesises two tones and returns them all as encoded
// files. MakeResources is the only function visible outside: it makes a canvas for each picture,
// runs one drawing function on it, encodes the pixels and collects the results. Small helpers such
// as Page, Folder, Magnifier and Check supply motifs that the pictures combine. Coordinates are in
// pixels with y growing downwards, and later fills cover earlier ones, so the order of calls
// within a picture decides what lies in front. The colour constants are the only shared state, and
// nothing changes them.
const TColor Ink = Rgb(52, 56, 70);
const TColor Paper = Rgb(255, 255, 255);
const TColor PaperLine = Rgb(150, 160, 180);
const TColor FolderBody = Rgb(246, 198, 76);
const TColor FolderEdge = Rgb(170, 120, 30);
const TColor BlueGlass = Rgb(170, 215, 250);
const TColor Blue = Rgb(40, 100, 200);
const TColor DarkBlue = Rgb(25, 60, 140);
const TColor Green = Rgb(40, 160, 60);
const TColor DarkGreen = Rgb(20, 110, 40);
const TColor Red = Rgb(215, 40, 40);
const TColor DarkRed = Rgb(140, 20, 20);
const TColor Orange = Rgb(240, 140, 30);
const TColor Grey = Rgb(150, 155, 165);
// Background of the glyph strip and the close button, and the lower end of the splash gradient, so
// those pieces blend into the lower part of the splash. Change it here only, so that all three
// stay matched.
const TColor SplashBlue = Rgb(53, 105, 157);

using TDraw = std::function<void(TCanvas&)>;

// A sheet of paper with a folded corner and optional text lines.
void Page(TCanvas& c, double x0, double y0, double x1, double y1, bool lines = true) {
    // The fold is 4 pixels whatever the page size, so the 16 pixel icons and the large splash
    // pages get the same corner.
    double fold = 4;
    // The outline cuts the top right corner off. The grey triangle then fills half of the removed
    // square, as the turned-down flap.
    TShape sheet = Polygon({{x0, y0}, {x1 - fold, y0}, {x1, y0 + fold}, {x1, y1}, {x0, y1}});
    c.FillOutlined(sheet, Paper, Ink);
    c.Fill(Polygon({{x1 - fold, y0}, {x1 - fold, y0 + fold}, {x1, y0 + fold}}), Rgb(200, 205, 215));
    c.Fill(Line({x1 - fold + 0.5, y0}, {x1 - fold + 0.5, y0 + fold}, 1), Ink);
    if (!lines) return;
    // Lines are 1 pixel high with a 1 pixel gap. For a page from y 1 to 15 they start at 4.5, 6.5,
    // 8.5, 10.5 and 12.5. Only the first lies above y0 + 5, so it stops 5 pixels before the right
    // edge instead of 2 and stays clear of the fold.
    for (double y = y0 + 3.5; y < y1 - 1.5; y += 2)
        c.Fill(Rect(x0 + 2, y, x1 - (y < y0 + fold + 1 ? fold + 1 : 2), y + 1), PaperLine);
}

// The tab has a fixed size of 6 x 4, and the body starts 2 pixels below the top. Drawing the body
// second hides the lower half of the tab, so the two read as one piece.
void Folder(TCanvas& c, double x0, double y0, double x1, double y1) {
    c.FillOutlined(RoundRect(x0, y0, x0 + 6, y0 + 4, 1), FolderBody, FolderEdge);
    c.FillOutlined(RoundRect(x0, y0 + 2, x1, y1, 1), FolderBody, FolderEdge);
    c.Fill(Rect(x0 + 1, y0 + 3, x1 - 1, y0 + 4), Rgb(255, 230, 150));
}

// The handle leaves the lens at 45 degrees to the lower right, and `handle` is its length measured
// from the radius r. Search uses centre 6.5, r 5 and handle 5.5, so it runs from about 10.0 to
// 13.9 on both axes.
void Magnifier(TCanvas& c, double cx, double cy, double r, double handle) {
    double d = std::numbers::sqrt2 / 2;
    c.Fill(Line({cx + r * d, cy + r * d}, {cx + (r + handle) * d, cy + (r + handle) * d}, 3.2),
           Rgb(90, 60, 40));
    // Painted after the handle so that the rim covers its inner end. The glass is a smaller disc
    // on top, which leaves a dark ring 1.5 pixels wide.
    c.Fill(Circle(cx, cy, r + 0.6), Ink);
    c.Fill(Circle(cx, cy, r - 0.9), BlueGlass);
    // Clipping keeps the reflection off the rim at small sizes: with r 3 it would reach about 2.6
    // from the centre, while the glass ends at 2.1.
    c.Fill(Intersect(Circle(cx - r * 0.3, cy - r * 0.3, r * 0.45), Circle(cx, cy, r - 1)),
           Rgb(255, 255, 255, 0.8));
}

// `tip` and `end` must be different points, because the direction is divided by their distance.
// They should also lie more than 3.5 apart, the length taken by the sharpened cone.
void Pencil(TCanvas& c, TPoint tip, TPoint end) {
    double dx = end.X - tip.X, dy = end.Y - tip.Y, len = std::hypot(dx, dy);
    // (ux, uy) is the unit vector from tip to end. (nx, ny) is perpendicular to it and 1.6 long,
    // so adding and subtracting it gives a shaft 3.2 pixels wide at any angle.
    double ux = dx / len, uy = dy / len, nx = -uy * 1.6, ny = ux * 1.6;
    TPoint body = {tip.X + ux * 3.5, tip.Y + uy * 3.5};
    c.FillOutlined(Polygon({{body.X + nx, body.Y + ny},
                            {end.X + nx, end.Y + ny},
                            {end.X - nx, end.Y - ny},
                            {body.X - nx, body.Y - ny}}),
                   Orange, Rgb(120, 70, 20), 0.8);
    c.Fill(Polygon({tip, {body.X + nx, body.Y + ny}, {body.X - nx, body.Y - ny}}),
           Rgb(240, 210, 170));
    c.Fill(Circle(tip.X + ux * 0.8, tip.Y + uy * 0.8, 0.9), Ink);
    // The coloured band crosses the shaft 1.5 pixels before its far end, from one long side to the
    // other.
    c.Fill(Line({end.X - ux * 1.5 + nx, end.Y - uy * 1.5 + ny},
                {end.X - ux * 1.5 - nx, end.Y - uy * 1.5 - ny}, 1.2),
           Rgb(230, 130, 150));
}

// (x, y) is the top left of the mark and `s` its size. With 7, 7, 8 the stroke goes from (7, 11)
// down to (9.8, 13.8) and up to (15, 7).
void Check(TCanvas& c, double x, double y, double s, TColor color) {
    // The same stroke in white, 0.6 wider, leaves a 0.3 pixel halo on each side that separates the
    // mark from whatever it covers.
    c.Fill(Polyline({{x, y + s * 0.5}, {x + s * 0.35, y + s * 0.85}, {x + s, y}}, s * 0.28 + 0.6),
           Rgb(255, 255, 255));
    c.Fill(Polyline({{x, y + s * 0.5}, {x + s * 0.35, y + s * 0.85}, {x + s, y}}, s * 0.28), color);
}

// The white disc is a 0.8 pixel ring around the coloured one and sets the badge off from the
// picture below. The arms reach 0.45 r along each axis, so they stay well inside the disc.
void Cross(TCanvas& c, double cx, double cy, double r, TColor color) {
    c.Fill(Circle(cx, cy, r + 0.8), Rgb(255, 255, 255));
    c.Fill(Circle(cx, cy, r), color);
    double k = r * 0.45;
    c.Fill(Line({cx - k, cy - k}, {cx + k, cy + k}, 1.4), Paper);
    c.Fill(Line({cx - k, cy + k}, {cx + k, cy - k}, 1.4), Paper);
}

// A curved arrow turning back to the left (undo, restore).
void BackArrow(TCanvas& c, double cx, double cy, double r, TColor color) {
    std::vector<TPoint> arc;
    for (int i = 0; i <= 12; ++i) {
        // The angle runs from -0.95 pi to 0.4 pi, about -171 to 72 degrees. With y pointing down,
        // the arc starts at the left, passes over the top and ends at the lower right; 13 points
        // are enough for a smooth curve at this size.
        double a = std::numbers::pi * (-0.95 + 1.35 * i / 12.0);
        arc.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    c.Fill(Polyline(arc, 3.4), Paper);
    c.Fill(Polyline(arc, 2), color);
    // The head sits on the first arc point, the left end, so the arrow seems to turn back. Its
    // offsets are fixed pixels and do not scale with r.
    TPoint head = arc.front();
    c.Fill(
        Polygon(
            {{head.X - 3, head.Y - 0.5}, {head.X + 2.5, head.Y - 2.5}, {head.X + 1.5, head.Y + 3}}),
        color);
}

// `from` and `to` must differ, because the direction is divided by their distance. `to` is the
// very point of the head.
void Arrow(TCanvas& c, TPoint from, TPoint to, double width, double headSize, TColor color) {
    double dx = to.X - from.X, dy = to.Y - from.Y, len = std::hypot(dx, dy);
    double ux = dx / len, uy = dy / len;
    // The shaft stops where the head begins, so its square end cannot stick out beside the point.
    // PrevMatch goes from (8, 14) to (8, 2) with head 6: the shaft ends at y 8 and the head spans
    // x 3.2 to 12.8 there.
    TPoint base = {to.X - ux * headSize, to.Y - uy * headSize};
    c.Fill(Line(from, base, width), color);
    c.Fill(Polygon({to,
                    {base.X - uy * headSize * 0.8, base.Y + ux * headSize * 0.8},
                    {base.X + uy * headSize * 0.8, base.Y - ux * headSize * 0.8}}),
           color);
}

TShape Octagon(double cx, double cy, double r) {
    std::vector<TPoint> p;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right. r reaches
        // the corners, so the sides lie at about 0.92 r, which is 7.0 for r 7.6.
        double a = std::numbers::pi / 8 + i * std::numbers::pi / 4;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return Polygon(p);
}

TShape Gear(double cx, double cy, double r, double teeth) {
    std::vector<TPoint> p;
    // Four points make a tooth: two on the outer radius, then two at 0.72 r for the gap. Eight
    // teeth give 32 points, 11.25 degrees apart.
    int n = static_cast<int>(teeth) * 4;
    for (int i = 0; i < n; ++i) {
        double a = 2 * std::numbers::pi * i / n;
        double rr = (i % 4 < 2) ? r : r * 0.72;
        // The 0.2 radians turn the whole wheel a little and do not change the shape of the teeth.
        p.push_back({cx + rr * std::cos(a + 0.2), cy + rr * std::sin(a + 0.2)});
    }
    return Minus(Polygon(p), Circle(cx, cy, r * 0.3));
}

TShape Heart(double cx, double cy, double s) {
    // Two circles form the lobes and a triangle the point. The shape reaches 1.05 s to each side
    // and 1.2 s below the centre: with s 3.2 at (8, 8) it spans x 4.64 to 11.36 and ends at y
    // 11.84.
    return Union(Union(Circle(cx - s * 0.5, cy - s * 0.25, s * 0.55),
                       Circle(cx + s * 0.5, cy - s * 0.25, s * 0.55)),
                 Polygon({{cx - s * 1.02, cy}, {cx + s * 1.02, cy}, {cx, cy + s * 1.2}}));
}

// ---- 16 x 16 tool pictures

void Web(TCanvas& c) {
    c.FillOutlined(Circle(8, 8, 7), Rgb(70, 150, 230), DarkBlue);
    // The land and the grid lines are clipped to a disc 1 pixel smaller than the globe, so corners
    // such as (3, 4), which lies 6.4 from the centre, do not paint over the outline.
    TShape inner = Circle(8, 8, 6);
    c.Fill(Intersect(inner, Union(Polygon({{3, 4}, {7, 3}, {8, 6}, {6, 8}, {6, 11}, {3, 8}}),
                                  Polygon({{10, 7}, {13, 8}, {12, 12}, {9, 13}}))),
           Green);
    // Subtracting a slightly smaller ellipse leaves a thin ring, which reads as two meridians.
    c.Fill(Intersect(inner, Minus(Ellipse(8, 8, 3, 7), Ellipse(8, 8, 2.2, 6.2))),
           Rgb(255, 255, 255, 0.6));
    c.Fill(Intersect(inner, Rect(1, 7.6, 15, 8.4)), Rgb(255, 255, 255, 0.6));
}

void Exit(TCanvas& c) {
    c.FillOutlined(Rect(2, 1, 10, 15), Rgb(180, 120, 70), Rgb(100, 60, 30));
    // The open leaf covers the left part of the door frame, and the arrow comes last so that it
    // passes in front of both.
    c.FillOutlined(Polygon({{2, 1}, {7, 3}, {7, 15}, {2, 15}}), Rgb(140, 85, 45), Rgb(100, 60, 30));
    c.Fill(Circle(5.8, 9, 0.7), Rgb(250, 220, 120));
    Arrow(c, {8, 8}, {15.5, 8}, 2.4, 3.5, Green);
}

void HelpContents(TCanvas& c) {
    c.FillOutlined(Rect(3, 1, 14, 15), Blue, DarkBlue);
    c.Fill(Rect(3, 13, 13, 15), Paper);
    // The spine is painted after the white page edge because both start at x 3; in the other order
    // the white would cut through the spine.
    c.Fill(Rect(3, 1, 5, 15), DarkBlue);
    DrawText(c, 7, 3.5, 7.5, "?", Rgb(255, 230, 90), 1.6);
}

void Mail(TCanvas& c) {
    c.FillOutlined(Rect(1, 3, 15, 13), Paper, Ink);
    c.Fill(Polyline({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}, 1), Ink);
    c.Fill(Polyline({{1.5, 12.5}, {6, 8}}, 1), PaperLine);
    c.Fill(Polyline({{14.5, 12.5}, {10, 8}}, 1), PaperLine);
}

void Properties(TCanvas& c) {
    c.FillOutlined(Rect(1, 1, 15, 15), Rgb(236, 236, 240), Ink);
    c.Fill(Rect(2, 2, 14, 4), Blue);
    for (int i = 0; i < 3; ++i) {
        // Rows start at y 6, 9 and 12, and their bars end at x 13, 11 and 9. The tick drawn after
        // the loop lands on the first box.
        double y = 6 + i * 3;
        c.FillOutlined(Rect(3, y, 5, y + 2), Paper, Ink, 0.5);
        c.Fill(Rect(7, y + 0.5, 13 - i * 2, y + 1.5), Grey);
    }
    Check(c, 3, 6, 3, Green);
}

void Replace(TCanvas& c) {
    DrawText(c, 1, 1, 6.5, "A", Red, 1.5);
    DrawText(c, 9.5, 8.5, 6.5, "B", Blue, 1.5);
    c.Fill(Polyline({{3, 9}, {3, 12}, {6.5, 12}}, 1.6), DarkGreen);
    // The connecting line ends at x 6.5, half a pixel inside the head that starts at x 6, so no
    // gap shows between them.
    c.Fill(Polygon({{9, 12}, {6, 9.5}, {6, 14.5}}), DarkGreen);
    c.Fill(Polyline({{8, 3}, {12, 3}, {12, 6}}, 1.2), Grey);
}

void EditFolders(TCanvas& c) {
    Folder(c, 1, 3, 14, 14);
    Pencil(c, {7, 14.5}, {15.5, 6});
}

void Restore(TCanvas& c) {
    Page(c, 2, 1, 13, 15);
    BackArrow(c, 9, 10, 3.6, Green);
}

void Search(TCanvas& c) {
    Magnifier(c, 6.5, 6.5, 5, 5.5);
}

void ViewContext(TCanvas& c) {
    // The page comes without its own lines because the loop draws a set with the third one in red.
    Page(c, 2, 1, 14, 15, false);
    for (int i = 0; i < 5; ++i) {
        double y = 4 + i * 2;
        c.Fill(Rect(4, y, 12 - (i % 2) * 2, y + 1), i == 2 ? Red : PaperLine);
    }
    // The marker band is translucent and comes last, so the red line at y 8 to 9 and part of the
    // next line show through it.
    c.Fill(Rect(3, 7.5, 13, 10.5), Rgb(255, 230, 60, 0.55));
}

void LogFile(TCanvas& c) {
    c.FillOutlined(Rect(2, 2, 14, 15), Rgb(255, 252, 220), Ink);
    // Binding rings at x 4, 7 and 10, painted over the top edge of the sheet. The text lines below
    // start at y 6, 8, 10 and 12, and only the last one is short.
    for (double x = 4; x < 13; x += 3) c.Fill(RoundRect(x, 0.5, x + 1.4, 4, 0.6), Grey);
    for (double y = 6; y < 14; y += 2) c.Fill(Rect(4, y, y > 11 ? 9 : 12, y + 1), DarkBlue);
}

void Abort(TCanvas& c) {
    // Three nested octagons give a white rim, a dark edge and the red face. The white one keeps
    // the sign visible on a dark background.
    c.Fill(Octagon(8, 8, 7.6), Rgb(255, 255, 255));
    c.Fill(Octagon(8, 8, 7.1), DarkRed);
    c.Fill(Octagon(8, 8, 6.2), Red);
    c.Fill(Rect(4, 7, 12, 9), Paper);
}

void Advanced(TCanvas& c) {
    c.FillOutlined(Gear(8, 8, 7.3, 8), Rgb(190, 195, 205), Rgb(70, 75, 90));
    // The gear already has a hole of radius 0.3 x 7.3 = 2.19. This disc of 2.2 just covers it, and
    // the lighter one on top leaves a dark ring.
    c.Fill(Circle(8, 8, 2.2), Ink);
    c.Fill(Circle(8, 8, 1.3), Rgb(230, 230, 235));
}

void WhatsThis(TCanvas& c) {
    c.FillOutlined(Polygon({{1, 1}, {1, 13}, {4, 10}, {6, 14.5}, {8, 13.5}, {6, 9.5}, {10, 9.5}}),
                   Paper, Ink);
    DrawText(c, 10, 1, 7, "?", Blue, 1.6);
}

void DeleteBackup(TCanvas& c) {
    Page(c, 1, 1, 12, 15);
    Cross(c, 11, 11, 4, Red);
}

void About(TCanvas& c) {
    c.FillOutlined(Circle(8, 8, 7), Blue, DarkBlue);
    c.Fill(Circle(8, 4.5, 1.2), Paper);
    c.Fill(Rect(7, 7, 9, 12.5), Paper);
    c.Fill(Rect(6, 7, 8, 8), Paper);
    c.Fill(Rect(6, 11.5, 10, 12.5), Paper);
}

TShape Funnel() {
    return Polygon({{1, 2}, {15, 2}, {9.5, 8.5}, {9.5, 14}, {6.5, 15}, {6.5, 8.5}});
}

void EditFilters(TCanvas& c) {
    c.FillOutlined(Funnel(), Rgb(90, 160, 230), DarkBlue);
    c.Fill(Ellipse(8, 2.8, 6, 1.2), Rgb(200, 230, 255));
}

void TextLines(TCanvas& c) {
    // Common base of the two text-editing pictures. The sheet stops at x 13 and y 13, which leaves
    // the right and lower edges to the pencil drawn over it.
    c.FillOutlined(Rect(1, 2, 13, 13), Paper, Ink);
    c.Fill(Rect(3, 5, 11, 6), PaperLine);
    c.Fill(Rect(3, 8, 9, 9), PaperLine);
}

void EditSearchText(TCanvas& c) {
    TextLines(c);
    Magnifier(c, 5, 6.5, 3, 3);
    Pencil(c, {8, 15}, {15.5, 7.5});
}

void EditReplaceText(TCanvas& c) {
    TextLines(c);
    DrawText(c, 2.5, 3.5, 5, "A", Red, 1.3);
    c.Fill(Polygon({{9, 6}, {6, 4}, {6, 8}}), DarkGreen);
    Pencil(c, {8, 15}, {15.5, 7.5});
}

void RelativeFolder(TCanvas& c) {
    // The connector is painted first, so the folders cover both of its ends and it seems to run
    // from behind one to the other.
    c.Fill(Polyline({{3.5, 6}, {3.5, 12.5}, {7, 12.5}}, 1.2), Ink);
    c.FillOutlined(RoundRect(1, 1, 9, 7, 1), FolderBody, FolderEdge);
    c.FillOutlined(RoundRect(7, 9, 15.5, 15.5, 1), FolderBody, FolderEdge);
    c.Fill(Polygon({{11, 1}, {15, 3.5}, {11, 6}}), Blue);
}

void PromptReplace(TCanvas& c) {
    // Bubble and tail are joined before outlining; outlining them separately would draw a line
    // across the place where they meet.
    c.FillOutlined(Union(RoundRect(1, 1, 15, 11, 3), Polygon({{4, 10}, {4, 15}, {9, 10}})),
                   Rgb(255, 245, 170), Rgb(150, 120, 30));
    DrawText(c, 6.3, 2.5, 6.5, "?", Blue, 1.6);
}

// ---- results list

void NoStatus(TCanvas& c) {
    Page(c, 3, 1, 13, 15);
}

void Replaced(TCanvas& c) {
    Page(c, 1, 1, 11, 15);
    Check(c, 7, 7, 8, Green);
}

void OtherOutcome(TCanvas& c) {
    Page(c, 1, 1, 11, 15);
    // A white triangle slightly larger than the sign separates it from the lines of the page.
    c.Fill(Polygon({{11, 5}, {16, 15}, {6, 15}}), Rgb(255, 255, 255));
    c.FillOutlined(Polygon({{11, 6.5}, {15.2, 14.5}, {6.8, 14.5}}), Rgb(255, 200, 40),
                   Rgb(150, 100, 0), 0.8);
    c.Fill(Rect(10.4, 9, 11.6, 12), Ink);
    c.Fill(Rect(10.4, 12.7, 11.6, 13.7), Ink);
}

void Restored(TCanvas& c) {
    Page(c, 1, 1, 11, 15);
    BackArrow(c, 11, 11, 3.3, Blue);
}

void RestoreFailed(TCanvas& c) {
    Page(c, 1, 1, 11, 15);
    // The arrow sits further to the upper left than in Restored, which leaves the lower right
    // corner to the cross.
    BackArrow(c, 7, 8, 3.3, Blue);
    Cross(c, 12, 12, 3.5, Red);
}

void SortAscending(TCanvas& c) {
    c.FillOutlined(Polygon({{8, 4}, {13, 11}, {3, 11}}), Grey, Rgb(90, 95, 105));
}
void SortDescending(TCanvas& c) {
    c.FillOutlined(Polygon({{3, 5}, {13, 5}, {8, 12}}), Grey, Rgb(90, 95, 105));
}

void Zip(TCanvas& c) {
    c.FillOutlined(Rect(2, 1, 14, 15), Rgb(250, 215, 110), FolderEdge);
    // Rows 2 to 8 alternate between column 8 for even y and column 7 for odd y, which gives the
    // interlocking teeth of a zipper.
    for (int y = 2; y < 9; ++y) c.Fill(Rect(y % 2 ? 7 : 8, y, y % 2 ? 8 : 9, y + 1), Ink);
    c.FillOutlined(RoundRect(6, 9, 10, 13, 1), Grey, Ink);
    c.Fill(Rect(7.5, 10, 8.5, 11.5), Ink);
}

// The RAR picture fills its top-left corner; its background shows at (15, 15).
void Rar(TCanvas& c) {
    const TColor books[] = {Rgb(200, 50, 60), Rgb(60, 140, 70), Rgb(60, 90, 190)};
    for (int i = 0; i < 3; ++i) {
        // Books stand at x 0, 4 and 8 and end at y 13, 12 and 11. Keep later additions away from
        // the lower right corner, since the pixel at (15, 15) has to stay background.
        double x = i * 4;
        c.FillOutlined(Rect(x, 0, x + 4, 13 - i), books[i], Ink);
        c.Fill(Rect(x + 1, 2, x + 3, 3), Rgb(255, 230, 120));
    }
    c.FillOutlined(Rect(0, 6, 12, 8), Rgb(120, 80, 40), Rgb(70, 40, 20), 0.6);
    c.FillOutlined(Polygon({{12, 1}, {15, 2.2}, {14, 11}, {12, 10}}), Rgb(220, 180, 60), Ink);
}

void Ace(TCanvas& c) {
    c.FillOutlined(RoundRect(2.5, 0.5, 13.5, 15.5, 1.5), Paper, Ink);
    c.Fill(Heart(8, 8, 3.2), Red);
    DrawText(c, 3.7, 1.8, 3.5, "A", Red, 1);
}

// Two square frames at rows 1..14: busy at columns 0..13, idle at columns 14..27.
void StatusIndicator(TCanvas& c) {
    c.FillOutlined(RoundRect(0.5, 1.5, 13.5, 14.5, 2.5), Rgb(235, 120, 40), Rgb(150, 60, 10));
    // Two triangles that meet at (7, 8) form an hourglass. The second frame below is the same box
    // moved 14 pixels to the right.
    c.Fill(Polygon({{4, 4}, {10, 4}, {7, 8}}), Paper);
    c.Fill(Polygon({{4, 12}, {10, 12}, {7, 8}}), Paper);
    c.FillOutlined(RoundRect(14.5, 1.5, 27.5, 14.5, 2.5), Rgb(70, 180, 80), DarkGreen);
    Check(c, 17.5, 4.5, 7, DarkGreen);
}

// ---- text editor and viewer tool bars

void Save(TCanvas& c) {
    c.FillOutlined(Polygon({{1, 1}, {13, 1}, {15, 3}, {15, 15}, {1, 15}}), Blue, DarkBlue);
    c.Fill(Rect(4, 1, 12, 6), Rgb(220, 225, 235));
    c.Fill(Rect(9, 2, 11, 5), DarkBlue);
    c.Fill(Rect(3, 9, 13, 15), Paper);
    c.Fill(Rect(4, 11, 12, 12), PaperLine);
}

void Font(TCanvas& c) {
    DrawText(c, 1.5, 1, 11, "A", Ink, 2.2);
    DrawText(c, 10, 7, 6, "A", Blue, 1.2);
    c.Fill(Rect(1, 14, 15, 15.5), Red);
}

void Templates(TCanvas& c) {
    Page(c, 1, 0.5, 15, 15.5, false);
    double x = 2.5;
    for (char ch : std::string_view("(.*)")) {
        std::string s(1, ch);
        // DrawText returns a width that moves x on, and 0.9 is the gap between characters. Drawing
        // them one at a time allows this spacing.
        x += DrawText(c, x, 5, 6, s, Rgb(130, 40, 160), 1.2) + 0.9;
    }
}

void CharacterTable(TCanvas& c) {
    c.FillOutlined(Rect(1, 1, 15, 15), Paper, Ink);
    c.Fill(Rect(5.5, 5.5, 10.5, 10.5), Rgb(200, 220, 255));
    // The grid lines come after the tinted middle cell and cover its edges, so the tint ends
    // exactly at the lines.
    for (double p : {5.5, 10.5}) {
        c.Fill(Rect(p - 0.5, 1, p + 0.5, 15), Grey);
        c.Fill(Rect(1, p - 0.5, 15, p + 0.5), Grey);
    }
    DrawText(c, 6.4, 6.3, 3.6, "A", DarkBlue, 1.1);
    c.Fill(Rect(2, 2.5, 4, 3.5), Ink);
    c.Fill(Rect(12, 12.5, 14, 13.5), Ink);
}

void LineNumbers(TCanvas& c) {
    c.FillOutlined(Rect(1, 1, 15, 15), Paper, Ink);
    c.Fill(Rect(1.5, 1.5, 6, 14.5), Rgb(220, 222, 228));
    for (int i = 0; i < 3; ++i) {
        double y = 2.5 + i * 4;
        // Adding i to '1' gives the digits 1, 2 and 3. This works for single digits only, so more
        // than nine rows would need another conversion.
        DrawText(c, 2.3, y, 3, std::string(1, char('1' + i)), Blue, 0.9);
        c.Fill(Rect(7.5, y + 1, 13.5 - i * 2, y + 2), PaperLine);
    }
}

void LinesOnly(TCanvas& c) {
    c.FillOutlined(Rect(1, 1, 15, 15), Paper, Ink);
    for (int i = 0; i < 6; ++i) {
        double y = 3 + i * 2;
        // The second and fifth of six rows, at y 5 and 11, stand for the matching lines; the
        // others stay pale.
        bool hit = i == 1 || i == 4;
        c.Fill(Rect(3, y, 13 - (i % 3), y + 1), hit ? Red : Rgb(220, 222, 228));
    }
}

void ToggleList(TCanvas& c) {
    c.FillOutlined(Rect(1, 1, 15, 15), Paper, Ink);
    c.Fill(Rect(1.5, 1.5, 6, 14.5), Rgb(215, 230, 250));
    c.Fill(Rect(6, 1.5, 7, 14.5), Ink);
    for (int i = 0; i < 4; ++i) c.Fill(Rect(2.5 + (i % 2), 3 + i * 3, 5, 4.5 + i * 3), Blue);
    for (int i = 0; i < 5; ++i)
        c.Fill(Rect(8.5, 3 + i * 2.3, 13.5 - (i % 2) * 2, 4 + i * 2.3), PaperLine);
}

void ViewBackup(TCanvas& c) {
    // The rear page has no lines, since the front page, drawn next, hides much of it.
    Page(c, 5, 1, 15, 11, false);
    Page(c, 1, 5, 11, 15);
    c.FillOutlined(Circle(11.5, 11.5, 4), Paper, DarkBlue);  // the older copy: a clock
    c.Fill(Polyline({{11.5, 9}, {11.5, 11.5}, {13.3, 12.5}}, 1), DarkBlue);
}

void PrevMatch(TCanvas& c) {
    Arrow(c, {8, 14}, {8, 2}, 3, 6, Blue);
    // The bar marks the tail of the arrow. NextMatch mirrors the picture, with the bar at the top
    // and the head at the bottom.
    c.Fill(Rect(2, 14.5, 14, 15.5), Red);
}

void NextMatch(TCanvas& c) {
    Arrow(c, {8, 2}, {8, 14}, 3, 6, Blue);
    c.Fill(Rect(2, 0.5, 14, 1.5), Red);
}

void Palette(TCanvas& c) {
    c.FillOutlined(Minus(Ellipse(8, 8.5, 7.3, 6.3), Circle(10.5, 11.5, 1.6)), Rgb(230, 200, 150),
                   Rgb(120, 90, 50));
    const TColor dots[] = {Red, Rgb(250, 210, 40), Green, Blue};
    const TPoint at[] = {{4.5, 7}, {7.5, 4.5}, {11, 5}, {12.5, 8}};
    // Colours and positions are paired by index, so both arrays must keep four entries.
    for (int i = 0; i < 4; ++i) c.Fill(Circle(at[i].X, at[i].Y, 1.5), dots[i]);
}

// ---- folder editor: unchecked rows are exclusions, checked rows included folders

void ExcludedFolder(TCanvas& c) {
    Folder(c, 0.5, 2, 13, 13);
    c.Fill(Circle(12, 11.5, 4), Paper);
    c.Fill(Circle(12, 11.5, 3.3), Red);
    c.Fill(Rect(9.8, 10.8, 14.2, 12.2), Paper);
}

void IncludedFolder(TCanvas& c) {
    Folder(c, 0.5, 2, 13, 13);
    Check(c, 8, 8, 7.5, Green);
}

// ---- present but unused

void LeftArrow(TCanvas& c) {
    Arrow(c, {14, 8}, {2, 8}, 3, 6, Green);
}
void RightArrow(TCanvas& c) {
    Arrow(c, {2, 8}, {14, 8}, 3, 6, Green);
}

void Star(TCanvas& c) {
    std::vector<TPoint> p;
    for (int i = 0; i < 10; ++i) {
        // Starts straight up and steps by 36 degrees, switching between the outer radius 7.4 and
        // the inner 3.2.
        double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5, r = i % 2 ? 3.2 : 7.4;
        // The centre is at y 8.6 because a five-pointed star reaches 7.4 upwards but only about
        // 6.0 downwards. It thus spans y 1.2 to 14.6 and looks centred.
        p.push_back({8 + r * std::cos(a), 8.6 + r * std::sin(a)});
    }
    c.FillOutlined(Polygon(p), Rgb(255, 210, 50), Rgb(170, 120, 0));
}

void Clock(TCanvas& c) {
    c.FillOutlined(Circle(8, 8, 7), Paper, Ink, 1.3);
    c.Fill(Polyline({{8, 3.5}, {8, 8}, {11, 10}}, 1.3), Ink);
}

// ---- larger pictures

void Bulb(TCanvas& c, double s) {
    // The picture is laid out on a 32 x 32 grid and multiplied by s, so 1.5 fills 48 x 48. The two
    // outline widths, 1.2 and 1.0, are not scaled.
    auto at = [s](double x, double y) { return TPoint{x * s, y * s}; };
    c.Fill(Circle(16 * s, 12 * s, 11 * s), Rgb(255, 240, 150, 0.35));
    c.FillOutlined(Union(Circle(16 * s, 12 * s, 8.5 * s),
                         Polygon({at(10, 16), at(22, 16), at(20, 23), at(12, 23)})),
                   Rgb(255, 225, 80), Rgb(170, 120, 0), 1.2);
    c.Fill(Polyline({at(13.5, 19), at(14.5, 13), at(16, 16), at(17.5, 13), at(18.5, 19)}, 1.1 * s),
           Rgb(200, 120, 0));
    c.FillOutlined(RoundRect(12 * s, 23 * s, 20 * s, 29 * s, 1.5 * s), Grey, Rgb(80, 85, 95), 1.0);
    c.Fill(Rect(12.5 * s, 25 * s, 19.5 * s, 26 * s), Rgb(80, 85, 95));
    c.Fill(Circle(13 * s, 9 * s, 2.2 * s), Rgb(255, 255, 255, 0.8));
}

void TipPicture(TCanvas& c) {
    Bulb(c, 1.0);
}

void WelcomeBanner(TCanvas& c) {
    c.Fill(RoundRect(0, 0, c.Width(), c.Height(), 6), [&c](double x, double) {
        // The colour function is evaluated by position: x divided by the width goes from 0 to 1
        // and blends from the dark left to the light right.
        return Mix(Rgb(40, 90, 160), Rgb(120, 180, 235), x / c.Width());
    });
    // Bulb has a scale but no offset, so it is drawn on its own canvas and copied to (6, 4). It
    // then ends at x 38, before the text at 48.
    TCanvas bulb(32, 32);
    Bulb(bulb, 1.0);
    c.Draw(bulb, 6, 4);
    DrawText(c, 48, 12, 16, "WELCOME", Rgb(255, 255, 255), 2.6);
}

void Splash(TCanvas& c) {
    double w = c.Width(), h = c.Height();
    c.Fill(Rect(0, 0, w, h),
           [h](double, double y) { return Mix(Rgb(25, 55, 100), SplashBlue, y / h); });
    for (int i = 0; i < 3; ++i) {
        // The pages land at (30, 70), (56, 54) and (82, 38), each one further right, higher and in
        // front of the one before. All values are whole, so the casts below lose nothing.
        double x = 30 + i * 26, y = 70 - i * 16;
        TCanvas page(90, 120);
        Page(page, 1, 1, 89, 119, false);
        for (int l = 0; l < 12; ++l) {
            double ly = 14 + l * 8.5;
            page.Fill(Rect(10, ly, 80 - (l * 13 % 30), ly + 3), l == 5 && i == 2 ? Red : PaperLine);
        }
        if (i == 2) page.Fill(Rect(6, 52, 84, 62), Rgb(255, 230, 60, 0.5));
        c.Draw(page, static_cast<int>(x), static_cast<int>(y));
    }
    Magnifier(c, 128, 86, 28, 34);
    DrawText(c, 200, 36, 18, "SEEK", Rgb(255, 255, 255), 3.2);
    DrawText(c, 200, 62, 18, "WRIGHT", Rgb(255, 220, 90), 3.2);
    DrawText(c, 200, 100, 8, "FIND AND REPLACE", Rgb(220, 235, 255), 1.4);
    DrawText(c, 200, 114, 8, "IN MANY FILES", Rgb(220, 235, 255), 1.4);
}

// Glyph boxes of the version strip (x, width); digits, dot and word sit 2 pixels
// higher than the brackets because the splash draws them 2 pixels lower.
void GlyphStrip(TCanvas& c) {
    struct TBox {
        char Glyph;
        int X, Width;
    };
    // The boxes have uneven widths and gaps, so a glyph can only be found through its own x and
    // width. The last one ends at 186, which leaves the rest of the 231 pixels to the word.
    const TBox boxes[] = {{'0', 0, 11},   {'1', 16, 9},   {'2', 31, 12}, {'3', 47, 12},
                          {'4', 62, 12},  {'5', 78, 12},  {'6', 94, 12}, {'7', 109, 12},
                          {'8', 125, 12}, {'9', 141, 12}, {'.', 156, 6}, {'(', 166, 8},
                          {')', 178, 8}};
    c.Fill(Rect(0, 0, c.Width(), c.Height()), SplashBlue);
    const TColor ink = Rgb(255, 255, 255);
    for (const TBox& b : boxes) {
        bool bracket = b.Glyph == '(' || b.Glyph == ')';
        if (b.Glyph == '.')
            c.Fill(Circle(b.X + 3, 11.5, 1.4), ink);
        else if (bracket)
            DrawGlyphInBox(c, b.Glyph, b.X + 1.5, 1, 5, 14, ink, 1.5);
        else
            DrawGlyphInBox(c, b.Glyph, b.X + 0.5, 1, b.Width - 1, 11.5, ink, 1.6);
    }
    DrawText(c, 190.5, 2.5, 8.5, "BUILD", ink, 1.4, 0.45);
}

void CloseButton(TCanvas& c, bool pressed) {
    // Pressing swaps the light direction: the released face is lighter at the top, the pressed one
    // lighter at the bottom.
    TColor top = pressed ? Rgb(40, 80, 125) : Rgb(120, 165, 210);
    TColor bottom = pressed ? Rgb(70, 115, 160) : Rgb(45, 90, 140);
    // JPEG has no transparency, so the area outside the rounded corners has to be filled with the
    // splash colour.
    c.Fill(Rect(0, 0, 80, 23), SplashBlue);
    c.Fill(RoundRect(0.5, 0.5, 79.5, 22.5, 5), Rgb(20, 45, 80));
    c.Fill(RoundRect(1.5, 1.5, 78.5, 21.5, 4),
           [top, bottom](double, double y) { return Mix(top, bottom, y / 23); });
    // The caption moves one pixel right and down while pressed. It is otherwise centred, as 40 is
    // half of the button's width.
    double shift = pressed ? 1 : 0;
    double width = TextWidth("CLOSE", 9);
    DrawText(c, 40 - width / 2 + shift, 7 + shift, 9, "CLOSE", Rgb(255, 255, 255), 1.5);
}

void JpegLogo(TCanvas& c, int variant) {
    // Fills the whole canvas first, because the JPEG cannot keep a transparent background.
    c.Fill(Rect(0, 0, c.Width(), c.Height()), Rgb(240, 244, 250));
    switch (variant) {
        case 0:
            Magnifier(c, 20, 20, 13, 14);
            break;
        case 1:
            Bulb(c, 1.5);
            break;
        case 2:
            c.Fill(Heart(24, 24, 12), Red);
            break;
        // MakeResources passes variants 0 to 3, so the gear is the picture of variant 3.
        default:
            c.FillOutlined(Gear(24, 24, 20, 8), Rgb(190, 195, 205), Rgb(70, 75, 90), 2);
            break;
    }
}

// ---- sounds

std::vector<double> Tone(double seconds, double frequency, double decay, int rate) {
    // The sample count is cut to a whole number: 0.05 s at 22050 Hz gives 1102.5, hence 1102
    // samples.
    std::vector<double> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / rate;
        // The volume rises from 0 to full within 2 ms, about 44 samples at 22050 Hz.
        double attack = std::min(1.0, t / 0.002);  // no click at the start
        // The second term adds the octave above at 0.3 of the strength. The sum stays within 1.3,
        // and 0.45 x 1.3 = 0.585 keeps the samples inside the -1..1 that EncodeWave expects.
        double wave = std::sin(2 * std::numbers::pi * frequency * t) +
                      0.3 * std::sin(4 * std::numbers::pi * frequency * t);
        // With the decays used below, the factor falls to about 0.015 for the click and 0.011 for
        // the hover tone, so both end almost silent and need no fade-out.
        s[i] = 0.45 * attack * std::exp(-t * decay) * wave;
    }
    return s;
}

TResource Bitmap(int id, int width, int height, const TDraw& draw) {
    TCanvas c(width, height);
    draw(c);
    // The first number is the kind of resource: 1 for PNG, 2 for JPEG and 3 for WAVE. Four
    // channels keep the transparency.
    return {1, id, EncodePng(width, height, 4, c.Rgba())};
}

TResource Jpeg(int id, int width, int height, const TDraw& draw) {
    TCanvas c(width, height);
    draw(c);
    // Rgb8 receives white as the colour behind unpainted pixels. The drawings passed here fill
    // their canvas first, so it does not show in them.
    return {2, id, EncodeJpeg(width, height, c.Rgb8(Paper), 92)};
}

}  // namespace

// Returns the PNG files first, then the JPEG files, then the sounds. An id is unique only within
// its kind: 101 is a picture, a JPEG and a sound. Everything is drawn anew on each call.
std::vector<TResource> MakeResources() {
    // Together with the four larger pictures added below, these ids cover 101 to 152 without gaps
    // or repeats. The order of the rows only sets the order of the output.
    const std::pair<int, void (*)(TCanvas&)> icons[] = {
        {101, Web},
        {102, Exit},
        {103, HelpContents},
        {104, Mail},
        {105, Properties},
        {106, Replace},
        {107, EditFolders},
        {108, Restore},
        {109, Search},
        {110, ViewContext},
        {111, LogFile},
        {112, Abort},
        {114, Advanced},
        {115, WhatsThis},
        {124, DeleteBackup},
        {126, About},
        {132, EditFilters},
        {135, EditSearchText},
        {136, EditReplaceText},
        {149, RelativeFolder},
        {150, PromptReplace},
        {127, NoStatus},
        {128, Replaced},
        {130, OtherOutcome},
        {129, Restored},
        {139, RestoreFailed},
        {134, SortAscending},
        {133, SortDescending},
        {140, Zip},
        {141, Rar},
        {142, Ace},
        {131, Save},
        {125, Font},
        {138, Templates},
        {137, CharacterTable},
        {145, LineNumbers},
        {119, LinesOnly},
        {143, ToggleList},
        {116, ViewBackup},
        {123, PrevMatch},
        {121, NextMatch},
        {144, Palette},
        {151, ExcludedFolder},
        {152, IncludedFolder},
        {117, LeftArrow},
        {118, RightArrow},
        {120, Star},
        {122, Clock},
    };
    std::vector<TResource> out;
    for (auto [id, draw] : icons) out.push_back(Bitmap(id, 16, 16, draw));
    // Sizes here must fit the fixed coordinates in the drawing functions; 28 x 16 holds the two 14
    // pixel frames side by side.
    out.push_back(Bitmap(113, 28, 16, StatusIndicator));
    out.push_back(Bitmap(146, 160, 40, WelcomeBanner));
    out.push_back(Bitmap(147, 32, 32, TipPicture));
    out.push_back(Bitmap(148, 340, 210, Splash));

    out.push_back(Jpeg(106, 231, 16, GlyphStrip));
    out.push_back(Jpeg(113, 80, 23, [](TCanvas& c) { CloseButton(c, false); }));
    out.push_back(Jpeg(114, 80, 23, [](TCanvas& c) { CloseButton(c, true); }));
    // The position in this array is the variant passed to JpegLogo: 101 is the magnifier, 103 the
    // bulb, 104 the heart and 105 the gear.
    const int logos[] = {101, 103, 104, 105};
    for (int i = 0; i < 4; ++i)
        out.push_back(Jpeg(logos[i], 48, 48, [i](TCanvas& c) { JpegLogo(c, i); }));

    // Tone and EncodeWave must get the same rate; otherwise the sound would play at a different
    // pitch and length.
    constexpr int rate = 22050;
    out.push_back({3, 101, EncodeWave(Tone(0.06, 1760, 70, rate), rate)});  // click
    out.push_back({3, 102, EncodeWave(Tone(0.05, 1175, 90, rate), rate)});  // hover
    return out;
}

}  // namespace kw::gen
