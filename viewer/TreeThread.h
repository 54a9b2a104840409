// The thread that feeds the viewer's tree with result rows: first the row selected when
// the viewer opened, then every other row, each as a message posted to the viewer, so
// the tree fills while the window stays responsive. It sleeps between batches and wakes
// when a larger row count arrives.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/MessagePort.h"

class QObject;

namespace kw {

// Messages the tree thread posts to the viewer as Qt events (wParam as noted). Their
// numbers are also the job's messages on the message port, a road these never take.
constexpr uint32_t WM_TREE_BEGIN = WM_USER + 101;  // –
constexpr uint32_t WM_TREE_ROW = WM_USER + 102;    // a results-list row
constexpr uint32_t WM_TREE_FLUSH = WM_USER + 103;  // –
// Sent to the viewer by whoever knows the number of result rows (wParam).
constexpr uint32_t WM_TREE_ROWCOUNT = WM_USER + 104;

class TThreadTree {
  public:
    // Posts TViewerEvents to `view`, which must outlive the thread (its owner frees the
    // thread first). Created asleep; the first Resume starts it.
    TThreadTree(QObject& view, int initialRow);
    ~TThreadTree();  // terminates and waits
    TThreadTree(const TThreadTree&) = delete;
    TThreadTree& operator=(const TThreadTree&) = delete;

    // When the thread sleeps: reports rows up to `rowCount` − 1 and returns true;
    // while it is still reporting the count is dropped (false).
    bool Resume(int rowCount);
    void Terminate();
    int RowCount() const;

  private:
    void Execute();
    void Post(uint32_t message, int64_t wParam = 0);
    bool Terminated() const;

    QObject& view_;
    const int initialRow_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool suspended_ = true;
    bool terminated_ = false;
    int nextRow_ = 0;
    int rowCount_ = 0;
    std::thread thread_;
};

}  // namespace kw
