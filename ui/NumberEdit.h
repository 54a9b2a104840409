// TNumberEdit: a number box with a minimum, a maximum and thousands separators. An entry
// outside the limits is refused with the box's language text when the user leaves it or
// presses Enter, and the box keeps the focus with its text selected. Main thread only.
#pragma once

#include <QLineEdit>
#include <optional>

namespace kw {

class TNumberEdit : public QLineEdit {
    Q_OBJECT
  public:
    // An entry may hold decimals; callers that need a whole number truncate it.
    TNumberEdit(QWidget* parent, double minimum, double maximum);

    // The language texts shown for an entry below the minimum and above the maximum;
    // both are formatted with the minimum and the maximum.
    void SetLimitTexts(int belowMinimum, int aboveMaximum);
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }

    // Shows `value` with thousands separators (whole numbers without decimals).
    void SetValue(double value);
    // The entry as a number; none when it is not one.
    std::optional<double> Value() const;
    // Whether the entry is a number within the limits; otherwise shows the limit's
    // message, focuses the box and selects its text.
    bool CheckEntry();

  protected:
    // Enter with a refused entry stays in the box instead of reaching the default button.
    void keyPressEvent(QKeyEvent* event) override;

  signals:
    void InvalidEntry(bool belowMinimum);

  private:
    double minimum_;
    double maximum_;
    int belowText_ = 0;
    int aboveText_ = 0;
    bool checking_ = false;  // the message box takes the focus: no second check then
};

// The number in `text` as the user's locale or the C locale writes it, with or without
// thousands separators; none for anything else.
std::optional<double> ParseNumber(const QString& text);

}  // namespace kw
