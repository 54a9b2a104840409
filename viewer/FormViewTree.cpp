// The viewer's tree: rows reported by the tree thread become file nodes in batches.
#include <QTimer>
#include <QTreeWidget>

#include "engine/job/JobController.h"
#include "foundation/LangText.h"
#include "viewer/FormView.h"
#include "viewer/TreeThread.h"
#include "viewer/ViewerRows.h"

namespace kw {

namespace {
// With 20 rows, the sixteenth makes TreeMessage add 16 nodes at once; the other 4 wait for
// WM_TREE_FLUSH.
constexpr size_t RowBatchSize = 16;
}

// False means the thread was still reporting or had been terminated and dropped the count, so a
// caller that still needs it must offer it again.
bool TFormView::RowCountChanged(int rowCount) {
    return TreeThread->Resume(rowCount);
}

void TFormView::TreeMessage(uint32_t message, int64_t wParam) {
    switch (message) {
        case WM_TREE_BEGIN:
            // The root is made before any row arrives, so an empty result still has its caption.
            foundTree_->Root();
            RowBatch.clear();
            break;
        case WM_TREE_ROW:
            RowBatch.push_back(static_cast<int>(wParam));
            if (RowBatch.size() >= RowBatchSize) FlushRows();
            break;
        case WM_TREE_FLUSH:
            FlushRows();
            rowsReported_ = true;
            UpdateTreeHint();
            break;
        default:
            break;
    }
}

// The hint counts the rows reported so far; it shows once the first batch is in.
void TFormView::UpdateTreeHint() {
    if (!rowsReported_) return;
    TreeView1->setToolTip(
        QString::fromStdString(LangTextFmt(264, {int64_t{TreeThread->RowCount()}})));
}

void TFormView::FlushRows() {
    TreeView1->setUpdatesEnabled(false);
    for (int row : RowBatch) AddRow(row);
    TreeView1->setUpdatesEnabled(true);
    RowBatch.clear();
    // InitialNode_ is set by AddRow during the loop above. The test on CurrentResult_ keeps later
    // batches from pulling the view away from a result already on show.
    if (CurrentResult_ == -1 && InitialNode_ != nullptr) {
        ShowResult(InitialNode_, smNewFile);
        const QSignalBlocker quiet(TreeView1);  // shown already; no second showing
        TreeView1->setCurrentItem(InitialNode_);
        TreeView1->scrollToItem(InitialNode_);
    }
}

void TFormView::AddRow(int row) {
    const int result = Rows.ResultOfRow(row);
    const TMatchList* match = Controller.GetResult(result);
    // A row whose result has no match list gets no node; the rest of the batch goes on.
    if (match == nullptr) return;
    TFoundFile file;
    file.Result = result;
    file.Member = match->ArcIndex >= 0;
    file.Folder = Controller.FolderOf(result);
    file.Name = file.Member ? match->FileName : match->FileNamePart();
    file.Replaced = Controller.ResultFacts(result).Status == rsReplaced;
    file.Icon = Rows.RowIcon(row);
    if (file.Member) file.ArchiveIcon = Rows.ArchiveIcon(row);
    QTreeWidgetItem* node = foundTree_->Add(file);
    if (node == nullptr) return;
    // Opens the whole chain above the new node, so it is visible without a click.
    for (QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) {
        up->setExpanded(true);
    }
    // Compares list rows, not result indexes, as ResultOfRow may map one to another.
    if (row == InitialRow) InitialNode_ = node;
}

void TFormView::TreeView1Change() {
    // Caught here because an exception must not escape into Qt's event dispatch.
    try {
        ShowResult(TreeView1->currentItem(), smNewFile);
    } catch (const std::exception& error) {
        LangBox(error.what(), TitleError, MB_OK);
    }
}

void TFormView::ShowNode(QTreeWidgetItem* node) {
    TreeView1->setCurrentItem(node);
    // Stopped after the selection has moved: a delay begun by that change would otherwise show the
    // node a second time.
    changeDelay_->stop();
    TreeView1Change();
}

}  // namespace kw
