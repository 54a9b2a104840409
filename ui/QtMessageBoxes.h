// The language-text message boxes (LangBox and friends) shown as QMessageBox:
// application-modal, with the icon and buttons the flags ask for.
#pragma once

#include <string>

#include "foundation/LangText.h"

class QWidget;

namespace kw {

// Main thread only; workers reach it through the port's Synchronize.
class TQtMessageBoxes : public IMessageBoxes {
  public:
    explicit TQtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    int Show(const std::string& text, const std::string& title, unsigned flags) override;

  private:
    QWidget* parent_;
};

// Installs `boxes` for the life of this object and puts the previous "none" back.
class TMessageBoxesInstalled {
  public:
    explicit TMessageBoxesInstalled(IMessageBoxes& boxes) { SetMessageBoxes(&boxes); }
    ~TMessageBoxesInstalled() { SetMessageBoxes(nullptr); }
    TMessageBoxesInstalled(const TMessageBoxesInstalled&) = delete;
    TMessageBoxesInstalled& operator=(const TMessageBoxesInstalled&) = delete;
};

}  // namespace kw
