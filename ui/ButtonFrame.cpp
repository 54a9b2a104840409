// The shared OK/Cancel strip: two buttons at least 75 x 22, wider when a caption needs
// it, placed from the right edge on every resize.
#include "ui/ButtonFrame.h"

#include <QPushButton>
#include <algorithm>

#include "foundation/LangText.h"

namespace kw {

namespace {

constexpr int kFrameHeight = 37;
constexpr int kRightGap = 15;
constexpr int kButtonGap = 10;
constexpr QSize kButtonMinimum(75, 22);

}  // namespace

TButtonFrame::TButtonFrame(QWidget* parent) : QWidget(parent) {
    setObjectName("ButtonFrame");
    ButtonOk = new QPushButton(this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(this);
    ButtonCancel->setObjectName("ButtonCancel");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Translate();
}

void TButtonFrame::Translate() {
    ButtonOk->setText(QString::fromStdString(LangText(402)));
    ButtonCancel->setText(QString::fromStdString(LangText(403)));
    updateGeometry();
    resizeEvent(nullptr);
}

// One size for both, so they line up whatever the language's captions.
QSize TButtonFrame::ButtonSize() const {
    return kButtonMinimum.expandedTo(ButtonOk->sizeHint()).expandedTo(ButtonCancel->sizeHint());
}

QSize TButtonFrame::sizeHint() const {
    const QSize button = ButtonSize();
    return {kRightGap + kButtonGap + 2 * button.width() + kRightGap,
            std::max(kFrameHeight, button.height() + 8)};
}

void TButtonFrame::resizeEvent(QResizeEvent*) {
    const QSize button = ButtonSize();
    const int top = (height() - button.height()) / 2;
    const int cancelLeft = width() - kRightGap - button.width();
    ButtonCancel->setGeometry(cancelLeft, top, button.width(), button.height());
    ButtonOk->setGeometry(cancelLeft - kButtonGap - button.width(), top, button.width(),
                          button.height());
}

}  // namespace kw
