/*
 * Posts result rows to the viewer from a worker thread. Resume supplies a row count and starts or
 * wakes Execute, which posts the new rows, a flush, and sleeps again. The counters and flags are
 * shared under lock_.
 */
#include "viewer/TreeThread.h"

#include <QCoreApplication>

#include "viewer/ViewerEvent.h"

namespace kw {

TThreadTree::TThreadTree(QObject& view, int initialRow) : view_(view), initialRow_(initialRow) {}

TThreadTree::~TThreadTree() {
    // Must precede the join, or a sleeping thread would never end.
    Terminate();
    if (thread_.joinable()) thread_.join();
}

void TThreadTree::Terminate() {
    {
        std::lock_guard guard(lock_);
        terminated_ = true;
    }
    wake_.notify_all();
}

bool TThreadTree::Terminated() const {
    std::lock_guard guard(lock_);
    return terminated_;
}

int TThreadTree::RowCount() const {
    std::lock_guard guard(lock_);
    return rowCount_;
}

bool TThreadTree::Resume(int rowCount) {
    {
        std::lock_guard guard(lock_);
        if (!suspended_ || terminated_) return false;
        rowCount_ = rowCount;
        suspended_ = false;
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Execute(); });
    } else {
        wake_.notify_all();
    }
    return true;
}

void TThreadTree::Post(uint32_t message, int64_t wParam) {
    // Qt takes ownership of the event and delivers it in the view's thread.
    QCoreApplication::postEvent(&view_, new TViewerEvent(message, wParam));
}

void TThreadTree::Execute() {
    Post(WM_TREE_BEGIN);
    if (initialRow_ >= 0) Post(WM_TREE_ROW, initialRow_);
    Post(WM_TREE_FLUSH);
    for (;;) {
        int row = 0;
        int count = 0;
        {
            std::lock_guard guard(lock_);
            row = nextRow_;
            count = rowCount_;
        }
        // Posts outside the lock. After a count of 5, nextRow_ is 5, so Resume(8) reports 5 to 7.
        for (; row < count && !Terminated(); ++row) {
            if (row != initialRow_) Post(WM_TREE_ROW, row);
        }
        Post(WM_TREE_FLUSH);
        std::unique_lock guard(lock_);
        nextRow_ = row;
        if (terminated_) return;
        // The lock is held until wait releases it, so no Resume can slip in between and be missed.
        suspended_ = true;
        wake_.wait(guard, [this] { return !suspended_ || terminated_; });
        if (terminated_) return;
    }
}

}  // namespace kw
