#include "ui/DropDownButton.h"

#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace kw {

TDropDownButton::TDropDownButton(QAction* action, QMenu* menu, QWidget* parent)
    : QToolButton(parent) {
    setDefaultAction(action);
    setMenu(menu);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
}

void TDropDownButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // Only Tab gives these buttons the focus (a click does not), so the mark is always due.
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.rect = rect().adjusted(1, 1, -1, -1);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

}  // namespace kw
