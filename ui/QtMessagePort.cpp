// TQtMessagePort: the plain message queue, drained on the Qt main thread by one
// coalesced queued call.

#include "ui/QtMessagePort.h"

#include <QMetaObject>

namespace kw {

TQtMessagePort::TQtMessagePort(QObject* parent) : QObject(parent) {
    queue_.SetWakeUp([this] { Wake(); });
}

void TQtMessagePort::Wake() {
    if (wakePending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, &TQtMessagePort::Drain, Qt::QueuedConnection);
}

void TQtMessagePort::WakeForTheRest() {
    if (queue_.PendingCount() > 0) Wake();
}

void TQtMessagePort::Drain() {
    wakePending_ = false;
    // A fast search can queue thousands of messages at once: handle them in slices so
    // the window keeps painting and taking input between slices.
    try {
        if (queue_.ProcessUntil(std::chrono::steady_clock::now() + kDrainSlice)) Wake();
    } catch (...) {
        WakeForTheRest();
        if (onError_) onError_(std::current_exception());
    }
}

void TQtMessagePort::ProcessMessages() {
    try {
        queue_.ProcessMessages();
    } catch (...) {
        WakeForTheRest();
        throw;
    }
}

}  // namespace kw
