// What the viewer needs of the results list it was opened from: which result a row
// stands for and the pictures the row shows. The default serves a list whose row n is
// result n, with the desktop's pictures of the files.
#pragma once

#include <QIcon>

namespace kw {

class TThreadManager;

class TViewerRows {
  public:
    explicit TViewerRows(const TThreadManager& manager) : manager_(manager) {}
    virtual ~TViewerRows() = default;

    // The result index of results-list row `row`, or −1.
    virtual int ResultOfRow(int row) const { return row; }
    // The row's picture, and for an archive member its archive's picture.
    virtual QIcon RowIcon(int row) const;
    virtual QIcon ArchiveIcon(int row) const;

  protected:
    const TThreadManager& manager_;
};

}  // namespace kw
