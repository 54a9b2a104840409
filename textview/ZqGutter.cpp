// Gutter width and line-number texts.
#include "textview/ZqGutter.h"

#include <algorithm>

namespace kw {

void TZqGutter::SetDigitCount(int value) {
    Change(digitCount_, std::clamp(value, 2, 12));
}

int TZqGutter::PixelWidth(int cellWidth) const {
    if (!visible_) return 0;
    if (showLineNumbers_) return leftOffset_ + rightOffset_ + cellWidth * digitCount_ + 2;
    return width_;
}

QString TZqGutter::LineNumberText(int n) const {
    QString text =
        QString::number(zeroStart_ ? n - 1 : n).rightJustified(digitCount_, QLatin1Char(' '));
    if (leadingZeros_) {
        // Only the first DigitCount − 1 characters, so that a lone 0 stays "0".
        for (int i = 0; i < digitCount_ - 1 && i < text.size() && text[i] == QLatin1Char(' '); ++i)
            text[i] = QLatin1Char('0');
    }
    return text;
}

}  // namespace kw
