/*
 * Fills a combo box with named colour swatches and keeps the stored colour value as each colour
 * row's item data, which is what Value reads back. The last row carries no value and opens the
 * colour dialog instead. SetValue and the dialog share one path: a value not in the list gets a
 * row of its own at the top, and the two remembered indexes move with it.
 */
#include "viewer/ColorBox.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

#include "foundation/LangText.h"
#include "foundation/TextIds.h"

namespace kw {

namespace {

// $00BBGGRR values, then the theme colours by their desktop index; each is named by the
// language text TextColorNameFirst + its place here.
constexpr TStoredColor ListedColors[] = {
    0x000000,
    0x000080,
    0x008000,
    0x008080,
    0x800000,
    0x800080,
    0x808000,
    0x808080,
    0xC0C0C0,
    0x0000FF,
    0x00FF00,
    0x00FFFF,
    0xFF0000,
    0xFF00FF,
    0xFFFF00,
    0xFFFFFF,
    0xC0DCC0,
    0xF0CAA6,
    0xF0FBFF,
    0xA4A0A0,
    clWindow,
    clWindowText,
    clBtnFace,
    SystemColorBit | 18,
    clHighlight,
    clHighlightText,
    SystemColorBit | 17,
    SystemColorBit | 23,
    SystemColorBit | 24,
};

QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

}  // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
    // The size must be set before the first AddColor, which makes its swatch from iconSize().
    setIconSize(QSize(24, 14));
    int number = TextColorNameFirst;
    for (const TStoredColor value : ListedColors) AddColor(Text(number++), value);
    addItem(Text(TextCustomColor));
    customIndex_ = count() - 1;
    connect(this, &QComboBox::activated, this, &TColorBox::Chosen);
}

void TColorBox::AddColor(const QString& name, TStoredColor value, int at) {
    QPixmap swatch(iconSize());
    swatch.fill(ColorOfStored(value, palette()));
    QPainter frame(&swatch);
    frame.setPen(palette().color(QPalette::Text));
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, hence the -1:
    // for 24 by 14 the frame ends at column 23, row 13.
    frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    frame.end();
    if (at < 0) {
        addItem(QIcon(swatch), name, value);
    } else {
        insertItem(at, QIcon(swatch), name, value);
    }
}

TStoredColor TColorBox::Value() const {
    return static_cast<TStoredColor>(currentData().toInt());
}

void TColorBox::SetValue(TStoredColor value) {
    int index = findData(value);
    if (index < 0 || index == customIndex_) {
        const QColor shown = ColorOfStored(value, palette());
        AddColor(shown.name(QColor::HexRgb).toUpper(), value, 0);
        // The row inserted at 0 pushes the custom row down by one.
        ++customIndex_;
        index = 0;
    }
    setCurrentIndex(index);
    lastIndex_ = index;
}

// Connected to activated, which Qt emits for the user's choices and not for setCurrentIndex. A
// cancelled dialog goes back to the previous row and emits nothing.
void TColorBox::Chosen(int index) {
    if (index != customIndex_) {
        lastIndex_ = index;
        emit ColorChosen(Value());
        return;
    }
    const QColor picked =
        QColorDialog::getColor(ColorOfStored(itemData(lastIndex_).toInt(), palette()), this);
    if (!picked.isValid()) {
        setCurrentIndex(lastIndex_);
        return;
    }
    SetValue(StoredOfColor(picked));
    emit ColorChosen(Value());
}

}  // namespace kw
