// A window message posted to the viewer as a Qt event.
#pragma once

#include <QEvent>
#include <cstdint>

namespace kw {

class TViewerEvent : public QEvent {
  public:
    static QEvent::Type EventType() {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }
    TViewerEvent(uint32_t message, int64_t wParam)
        : QEvent(EventType()), Message(message), WParam(wParam) {}

    const uint32_t Message;
    const int64_t WParam;
};

}  // namespace kw
