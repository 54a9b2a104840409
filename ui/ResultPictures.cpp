// Pictures of the results list: fixed ones from the resource library, file icons through
// the desktop's icon theme keyed by icon name, and the status bar's indicator.
#include "ui/ResultPictures.h"

#include <QFileInfo>
#include <QPixmap>
#include <deque>

#include "engine/job/JobRecords.h"
#include "engine/search/MatchList.h"
#include "foundation/ResourceLibrary.h"

namespace kw {
namespace {

// Bitmaps of the resource library for pictures 15 to 24, in picture order.
constexpr int FixedBitmaps[] = {127, 128, 130, 129, 139, 134, 133, 140, 141, 142};
constexpr int RarBitmap = 141;  // its corner is part of the drawing; its key colour sits inside
constexpr int StatusBitmap = 113;

QImage LoadBitmap(const TResourceLibrary* library, int id) {
    if (library == nullptr) return {};
    const auto data = library->LoadData(TResourceKind::Bitmap, id);
    if (!data) return {};
    return QImage::fromData(reinterpret_cast<const uchar*>(data->data()),
                            static_cast<int>(data->size()));
}

// Every pixel of the key colour becomes transparent.
QIcon MaskedIcon(const QImage& bitmap, QPoint keyPixel) {
    if (bitmap.isNull() || !bitmap.rect().contains(keyPixel)) return {};
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(keyPixel);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

int StatusPictureOf(uint8_t status) {
    switch (status) {
        case rsFound:
            return PicNoStatus;
        case rsReplaced:
            return PicReplaced;
        case rsRestored:
            return PicRestored;
        case rsRestoreFailed:
            return PicRestoreFailed;
        default:
            return PicOtherOutcome;
    }
}

int ArchivePictureOf(int arcType) {
    switch (arcType) {
        case atAce:
        case atAceExe:
            return PicAce;
        case atRar:
        case atRarExe:
            return PicRar;
        case atZip:
        case atZipExe:
            return PicZip;
        default:
            return PicEmpty;
    }
}

TResultPictures::TResultPictures() : pictures_(PicFirstFileIcon) {
    LoadFixedPictures();
}

void TResultPictures::LoadFixedPictures() {
    const std::unique_ptr<TResourceLibrary> library = LoadResourceLibrary();
    int index = PicNoStatus;
    for (const int id : FixedBitmaps) {
        const QPoint key = id == RarBitmap ? QPoint(15, 15) : QPoint(0, 0);
        pictures_[index++] = MaskedIcon(LoadBitmap(library.get(), id), key);
    }
    statusPicture_ = ClearBackground(LoadBitmap(library.get(), StatusBitmap));
}

QIcon TResultPictures::Picture(int index) const {
    if (index < 0 || index >= Count()) return {};
    return pictures_[index];
}

int TResultPictures::FileIconIndex(const std::string& path) {
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    // The provider draws a link with an arrow: a link and a regular file of one type
    // must not share a cached icon.
    const QString key =
        mimeTypes_.mimeTypeForFile(name).iconName() + (info.isSymLink() ? "|link" : "");
    if (const auto known = iconKeyCache_.constFind(key); known != iconKeyCache_.cend()) {
        return *known;
    }
    const QIcon icon = iconProvider_.icon(info);
    int index = -1;
    if (!icon.isNull()) {
        index = Count();
        pictures_.push_back(icon);
    }
    iconKeyCache_.insert(key, index);
    return index;
}

QImage ClearBackground(const QImage& image) {
    if (image.isNull()) return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = result.pixel(0, 0);
    const QRgb clear = qRgba(0, 0, 0, 0);
    if (key == clear) return result;
    std::deque<QPoint> open{QPoint(0, 0)};
    result.setPixel(0, 0, clear);
    while (!open.empty()) {
        const QPoint p = open.front();
        open.pop_front();
        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint next = p + step;
            if (!result.rect().contains(next) || result.pixel(next) != key) continue;
            result.setPixel(next, clear);
            open.push_back(next);
        }
    }
    return result;
}

}  // namespace kw
