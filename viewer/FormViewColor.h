// The palette dialog: pick one of the viewer's colour palettes, change its colours and
// the line-number settings on a live preview, and keep them with OK. Cancel changes
// nothing. Main thread only.
#pragma once

#include <QDialog>

#include "viewer/Palette.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace kw {

class TColorBox;
class TZqCustomEdit;

class TFormViewColor : public QDialog {
    Q_OBJECT

  public:
    explicit TFormViewColor(QWidget* parent = nullptr);

    // For tests and the viewer.
    TZqCustomEdit& Preview() const { return *ZqCustomEdit1; }
    QComboBox* PaletteBox() const { return ComboBoxSpeed; }
    QListWidget* ElementList() const { return HintListBox1; }
    TColorBox* BackgroundBox() const { return ColorBox_Background; }
    TColorBox* TextBox() const { return ColorBox_Text; }
    QSpinBox* DigitsBox() const { return UpDown1; }
    QCheckBox* ShowLineBox() const { return CK_ShowLine; }
    QCheckBox* LeadingZeroBox() const { return CK_LeadingZero; }
    const TPaletteColors& Colors() const { return colors_; }

    void accept() override;

  private:
    void CreateControls();
    void FillPreview();
    void PaletteChanged();
    void ElementClicked();
    void ColorChanged();
    void ApplyGutter();

    QLabel* Label1 = nullptr;
    QComboBox* ComboBoxSpeed = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* HintListBox1 = nullptr;
    QLabel* Label3 = nullptr;
    TColorBox* ColorBox_Background = nullptr;
    QLabel* Label5 = nullptr;
    TColorBox* ColorBox_Text = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CK_ShowLine = nullptr;
    QCheckBox* CK_LeadingZero = nullptr;
    QLabel* Label4 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    TZqCustomEdit* ZqCustomEdit1 = nullptr;
    QDialogButtonBox* ButtonFrame1 = nullptr;
    // The colours being edited, in stored form: a theme colour the user leaves alone
    // is written back as the theme colour.
    TPaletteColors colors_;
};

// Shows the dialog; true when it was closed with OK (the settings are written then).
bool EditPalettes(QWidget* parent);

}  // namespace kw
