// Decoding the library's picture data (PNG, BMP or JPEG) into pixmaps.
#include "ui/LibraryPictures.h"

#include <QBitmap>
#include <QImage>

namespace kw {

// Decodes a picture's bytes into an image and makes the pixmap from that; data that cannot be
// decoded gives a null pixmap, just as a missing picture does.
QPixmap LibraryPicture(const TResourceLibrary& library, TResourceKind kind, int id,
                       bool transparentCorner) {
    const auto data = library.LoadData(kind, id);
    if (!data) return {};
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(data->data()),
                            static_cast<int>(data->size()))) {
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    if (transparentCorner && !image.hasAlphaChannel()) {
        // MaskInColor makes each pixel of that colour transparent, not just those at the corner.
        pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, 0), Qt::MaskInColor));
    }
    return pixmap;
}

}  // namespace kw
