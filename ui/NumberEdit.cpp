// The number box: parsing in the user's locale or the C locale, thousands formatting,
// and the limit check with its message.
#include "ui/NumberEdit.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <cmath>

#include "foundation/LangText.h"
#include "platform/TextFormat.h"

namespace kw {

namespace {

// Group marks must go before the decimal mark becomes a point. With "." as group and "," as
// decimal, "1.234,5" turns into "1234,5" and then "1234.5"; the other way round the decimal point
// would be removed as well.
std::optional<double> ParseWith(QString text, const QString& group, const QString& decimal) {
    if (!group.isEmpty() && group != decimal) text.remove(group);
    text.remove(' ');
    text.remove(QChar(0x00A0));  // the no-break space some locales group with
    text.replace(decimal, ".");
    bool ok = false;
    const double value = text.toDouble(&ok);  // toDouble reads the C form
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QString group = QString::fromStdString(ThousandSeparator());
    const QString decimal = QString::fromStdString(DecimalSeparator());
    if (auto value = ParseWith(trimmed, group, decimal)) return value;
    // Reached only when the locale's reading fails. With a space as group and "," as decimal,
    // "1,234.5" first becomes "1.234.5", which is no number; read the C way it is 1234.5.
    return ParseWith(trimmed, ",", ".");
}

TNumberEdit::TNumberEdit(QWidget* parent, double minimum, double maximum)
    : QLineEdit(parent), minimum_(minimum), maximum_(maximum) {
    // Digits, separators and a sign only; the limits are checked on leaving the box.
    const QRegularExpression pattern("[-+]?[0-9 .,'\\x{00A0}\\x{2019}]*");
    setValidator(new QRegularExpressionValidator(pattern, this));
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::editingFinished, this, [this] { CheckEntry(); });
}

void TNumberEdit::SetLimitTexts(int belowMinimum, int aboveMaximum) {
    belowText_ = belowMinimum;
    aboveText_ = aboveMaximum;
}

void TNumberEdit::SetValue(double value) {
    // Below 9e15 a double holds each whole number exactly and the cast to int64_t fits. Larger
    // values and fractions take the general format.
    if (value == std::floor(value) && std::abs(value) < 9e15) {
        setText(QString::fromStdString(GroupThousands(static_cast<int64_t>(value))));
    } else {
        setText(QString::fromStdString(FormatText("%n", {value})));
    }
}

std::optional<double> TNumberEdit::Value() const {
    return ParseNumber(text());
}

void TNumberEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A refused Enter is not passed to QLineEdit, which would emit editingFinished and run the
    // check again.
    if (enter && !CheckEntry()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool TNumberEdit::CheckEntry() {
    if (checking_) return true;
    const std::optional<double> value = Value();
    // An empty or unreadable entry counts as below the minimum, so it gets that text and
    // InvalidEntry(true).
    const bool below = !value || *value < minimum_;
    if (!below && *value <= maximum_) return true;
    // Set before the signal and the box, because losing the focus to the box can emit
    // editingFinished and come back here. The nested call returns true at once, so one bad entry
    // gives one message.
    checking_ = true;
    emit InvalidEntry(below);
    const int number = below ? belowText_ : aboveText_;
    LangBoxFmt(TitleError, number, MB_OK,
               {static_cast<int64_t>(minimum_), static_cast<int64_t>(maximum_)});
    setFocus(Qt::OtherFocusReason);
    selectAll();
    checking_ = false;
    return false;
}

}  // namespace kw
