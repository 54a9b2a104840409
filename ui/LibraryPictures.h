// Pictures of the resource library as Qt pixmaps, for the small windows that load the
// library for their creation. Main thread only (QPixmap).
#pragma once

#include <QPixmap>

#include "foundation/ResourceLibrary.h"

namespace kw {

// Picture `id` of the given kind; a null pixmap when the library lacks it. With
// `transparentCorner` a picture without transparency of its own loses the colour of
// its top-left pixel (the bitmaps' masking rule).
QPixmap LibraryPicture(const TResourceLibrary& library, TResourceKind kind, int id,
                       bool transparentCorner = false);

}  // namespace kw
