// A tool-bar button that opens a menu. Tool-bar buttons draw no focus of their own, yet
// these two are reached with Tab, so the button marks its focus itself.
#pragma once

#include <QToolButton>

namespace kw {

class TDropDownButton : public QToolButton {
    Q_OBJECT

  public:
    TDropDownButton(QAction* action, QMenu* menu, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kw
