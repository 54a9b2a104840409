// The application icon of the menu entry and the window: the splash picture's motif
// (a page with one found line marked, under a magnifying glass), drawn for any size.
// Thread safety: plain functions, any thread.
#pragma once

#include "resources/generator/Canvas.h"

namespace kw::gen {

// Draws the icon to fill the square canvas `c` on a transparent background.
void DrawAppIcon(TCanvas& c);

}  // namespace kw::gen
