// The line-number panel on the left of a text view: its look and the width it takes.
#pragma once

#include <QColor>
#include <QCursor>
#include <QString>
#include <functional>

namespace kw {

class TZqGutter {
  public:
    // Raised by every setter that changes a value.
    std::function<void()> OnChange;

    QColor Color() const { return color_; }
    void SetColor(const QColor& value) { Change(color_, value); }
    QColor TextColor() const { return textColor_; }
    void SetTextColor(const QColor& value) { Change(textColor_, value); }
    bool Visible() const { return visible_; }
    void SetVisible(bool value) { Change(visible_, value); }
    bool ShowLineNumbers() const { return showLineNumbers_; }
    void SetShowLineNumbers(bool value) { Change(showLineNumbers_, value); }
    int DigitCount() const { return digitCount_; }
    void SetDigitCount(int value);  // limited to 2..12
    bool LeadingZeros() const { return leadingZeros_; }
    void SetLeadingZeros(bool value) { Change(leadingZeros_, value); }
    bool ZeroStart() const { return zeroStart_; }
    void SetZeroStart(bool value) { Change(zeroStart_, value); }
    int LeftOffset() const { return leftOffset_; }
    void SetLeftOffset(int value) { Change(leftOffset_, value < 0 ? 0 : value); }
    int RightOffset() const { return rightOffset_; }
    void SetRightOffset(int value) { Change(rightOffset_, value < 0 ? 0 : value); }
    int Width() const { return width_; }
    void SetWidth(int value) { Change(width_, value < 0 ? 0 : value); }
    Qt::CursorShape Cursor() const { return cursor_; }
    void SetCursor(Qt::CursorShape value) { Change(cursor_, value); }

    // Pixels the gutter takes with cells `cellWidth` wide.
    int PixelWidth(int cellWidth) const;
    // The number shown for display line n, right-aligned in DigitCount characters.
    QString LineNumberText(int n) const;
    QString DashText() const { return QString(digitCount_, QLatin1Char('-')); }

  private:
    template <typename T>
    void Change(T& field, const T& value) {
        if (field == value) return;
        field = value;
        if (OnChange) OnChange();
    }

    QColor color_;
    QColor textColor_ = QColor(0, 0, 255);
    bool visible_ = true;
    bool showLineNumbers_ = false;
    int digitCount_ = 4;
    bool leadingZeros_ = false;
    bool zeroStart_ = false;
    int leftOffset_ = 4;
    int rightOffset_ = 2;
    int width_ = 40;
    Qt::CursorShape cursor_ = Qt::ArrowCursor;
};

}  // namespace kw
