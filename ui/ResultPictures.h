// The small pictures of the results list: the fixed status, sort and archive pictures
// read from the resource library, the file icons found at run time (one picture per
// distinct icon name), and the two-frame busy indicator of the status bar.
// Threads: main thread only (Qt pictures).
#pragma once

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <string>
#include <vector>

namespace kw {

// Picture indexes of the results list.
enum : int {
    PicEmpty = 0,
    PicNoStatus = 15,
    PicReplaced = 16,
    PicOtherOutcome = 17,  // status codes 4 to 9
    PicRestored = 18,
    PicRestoreFailed = 19,
    PicSortAscending = 20,
    PicSortDescending = 21,
    PicZip = 22,
    PicRar = 23,
    PicAce = 24,
    PicFirstFileIcon = 25,  // file icon k of the cache is picture 25 + k
};

// The status picture of a result status code.
int StatusPictureOf(uint8_t status);
// The archive-kind picture of a TArcRec::ArcType; 0 for a plain file or another kind.
int ArchivePictureOf(int arcType);

class TResultPictures {
  public:
    // Reads the fixed pictures and the indicator from the resource library in the
    // program folder; a missing library leaves them empty.
    TResultPictures();

    // Picture `index`; an empty icon for an index that holds none.
    QIcon Picture(int index) const;
    int Count() const { return static_cast<int>(pictures_.size()); }
    // The picture of the icon of the file at `path`, added on first sight of its icon
    // name (a link's apart from a regular file's); -1 when no icon can be found (not
    // retried for that name).
    int FileIconIndex(const std::string& path);
    // Bitmap 113: two square frames side by side, busy then idle; null when missing.
    const QImage& StatusPicture() const { return statusPicture_; }

  private:
    void LoadFixedPictures();

    std::vector<QIcon> pictures_;
    QHash<QString, int> iconKeyCache_;  // icon name -> picture; -1 for none
    QImage statusPicture_;
    QMimeDatabase mimeTypes_;
    QFileIconProvider iconProvider_;
};

// A copy of `image` whose area of the top-left pixel's colour connected to (0, 0) is
// transparent, so the indicator sits on any status bar colour.
QImage ClearBackground(const QImage& image);

}  // namespace kw
