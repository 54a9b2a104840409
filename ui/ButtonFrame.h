// TButtonFrame: the OK/Cancel strip at the bottom of the program's dialogs. Cancel sits
// 15 pixels from the right edge and OK 10 pixels left of it, both centred vertically.
// Main thread only.
#pragma once

#include <QWidget>

class QPushButton;

namespace kw {

class TButtonFrame : public QWidget {
    Q_OBJECT
  public:
    // OK is the default button; the dialog connects both buttons to what they do.
    explicit TButtonFrame(QWidget* parent);

    // Captions from the language file (texts 402 and 403).
    void Translate();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QSize ButtonSize() const;
};

}  // namespace kw
