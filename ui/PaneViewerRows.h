// The results list as the context viewer sees it: which result each row stands for and
// the pictures the row shows, straight from the list.
#pragma once

#include "ui/ResultsPane.h"
#include "viewer/ViewerRows.h"

namespace kw {

class TPaneViewerRows : public TViewerRows {
  public:
    TPaneViewerRows(const TThreadManager& manager, const TResultsPane& pane)
        : TViewerRows(manager), pane_(pane) {}

    int ResultOfRow(int row) const override { return pane_.ResultOfRow(row); }
    QIcon RowIcon(int row) const override { return pane_.RowIcon(row); }
    QIcon ArchiveIcon(int row) const override { return pane_.RowArchiveIcon(row); }

  private:
    const TResultsPane& pane_;
};

}  // namespace kw
