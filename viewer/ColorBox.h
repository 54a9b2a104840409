// A drop-down list of colours with their names: the standard and extended colours, the
// desktop's theme colours, and "Custom..." to pick any other. Its value is a colour in
// the settings' stored form, so a theme colour stays one.
#pragma once

#include <QComboBox>

#include "viewer/StoredColor.h"

namespace kw {

class TColorBox : public QComboBox {
    Q_OBJECT

  public:
    explicit TColorBox(QWidget* parent = nullptr);

    TStoredColor Value() const;
    // Selects `value`; a colour the list does not name is added at its top.
    void SetValue(TStoredColor value);

  signals:
    // The user chose a colour (not emitted by SetValue).
    void ColorChosen(TStoredColor value);

  private:
    void AddColor(const QString& name, TStoredColor value, int at = -1);
    void Chosen(int index);

    int customIndex_ = -1;  // the "Custom..." row
    int lastIndex_ = -1;    // the row shown before "Custom..." was chosen
};

}  // namespace kw
