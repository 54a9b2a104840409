/*
 * Runs the dialog in which the user picks a colour palette, recolours its elements and sets up the
 * line-number gutter, with a sample text showing the changes at once. The constructor builds the
 * controls, fills them from the settings and only then connects their signals. From there a chosen
 * palette is loaded into colors_, a chosen element puts its colours into the two colour boxes, and
 * a changed colour goes back into colors_ and onto the preview. The settings are written only in
 * accept(), and EditPalettes tells its caller whether the dialog ended that way.
 */
#include "viewer/FormViewColor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/LangText.h"
#include "foundation/Settings.h"
#include "platform/IniFile.h"
#include "textview/ZqCustomEdit.h"
#include "viewer/ColorBox.h"

namespace kw {

namespace {

QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

// Nine lines about the program; the words under the fragments sit at the columns the
// preview marks (1-based): line 1 "Search" 1-6 and "replace" 8-14, line 3 "Search"
// 6-11 and "Replace" 13-19, line 7 "Search" 16-21, line 8 "Replace" 1-7.
const char* const SampleLines[] = {
    "Search replace text in many files at once.", "Every match is shown in the lines around it,",
    "then Search Replace asks you for each one.", "Backups keep the files you change safe, and",
    "restore them with one click if you wish.",   "Selected text shows in colours of its own:",
    "here the words Search and Replace are part", "Replace of the selection, in their colours.",
    "Pick a scheme, an element and its colours.",
};

// One coloured word of the sample text. Last is inclusive, so the length is Last - First + 1.
struct TSampleFragment {
    int Line;   // 1-based
    int First;  // 1-based column
    int Last;
    bool Replaced;
};

// Entries stay sorted by line, because FillPreview finds the first fragment of a line by comparing
// with the entry before it. A change to the sample text needs new columns here.
constexpr TSampleFragment SampleFragments[] = {
    {1, 1, 6, false},  {1, 8, 14, true},   {3, 6, 11, false},
    {3, 13, 19, true}, {7, 16, 21, false}, {8, 1, 7, true},
};

}  // namespace

TFormViewColor::TFormViewColor(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(249));
    CreateControls();
    // The range 1 to 9 is already set in CreateControls, so a stored value outside it is clamped:
    // 12 becomes 9.
    UpDown1->setValue(SettingsFile->ReadInteger(SectionInternalViewer, KeyLineNoWidth, 5));
    CK_LeadingZero->setChecked(
        SettingsFile->ReadBool(SectionInternalViewer, KeyZeroLeading, false));
    CK_ShowLine->setChecked(SettingsFile->ReadBool(SectionInternalViewer, KeyLineNoVisible, true));
    for (const std::string& name : PaletteNames(*SettingsFile)) {
        ComboBoxSpeed->addItem(QString::fromStdString(name));
    }
    ComboBoxSpeed->setCurrentIndex(ComboBoxSpeed->findText(QString::fromStdString(
        SettingsFile->ReadString(SectionInternalViewer, KeyColorPalette, "Defaults"))));
    // The row in the list is the element's index into colors_, so the items must keep this order
    // and must not be sorted.
    for (int e = 0; e < PaletteElementCount; ++e) {
        auto* item = new QListWidgetItem(PaletteElementName(e), HintListBox1);
        item->setToolTip(item->text());
    }
    FillPreview();
    // Called directly because nothing is connected yet; this first call loads the colours, the
    // gutter settings and the two colour boxes.
    PaletteChanged();

    // Connected after the filling, as the calls above would otherwise run these handlers on a
    // half-filled dialog: the first addItem alone moves the combo box from index -1 to 0.
    connect(ComboBoxSpeed, &QComboBox::currentIndexChanged, this, [this] { PaletteChanged(); });
    connect(HintListBox1, &QListWidget::currentRowChanged, this, [this] { ElementClicked(); });
    connect(ColorBox_Background, &TColorBox::ColorChosen, this, [this] { ColorChanged(); });
    connect(ColorBox_Text, &TColorBox::ColorChosen, this, [this] { ColorChanged(); });
    connect(CK_ShowLine, &QCheckBox::toggled, this, [this] { ApplyGutter(); });
    connect(CK_LeadingZero, &QCheckBox::toggled, this, [this] { ApplyGutter(); });
    connect(UpDown1, &QSpinBox::valueChanged, this, [this] { ApplyGutter(); });
}

void TFormViewColor::CreateControls() {
    Label1 = new QLabel(Text(253), this);
    ComboBoxSpeed = new QComboBox(this);
    Label1->setBuddy(ComboBoxSpeed);
    Label2 = new QLabel(Text(254), this);
    HintListBox1 = new QListWidget(this);
    Label2->setBuddy(HintListBox1);
    Label3 = new QLabel(Text(255), this);
    ColorBox_Background = new TColorBox(this);
    Label3->setBuddy(ColorBox_Background);
    Label5 = new QLabel(Text(260), this);
    ColorBox_Text = new TColorBox(this);
    Label5->setBuddy(ColorBox_Text);

    GroupBox1 = new QGroupBox(Text(256), this);
    CK_ShowLine = new QCheckBox(Text(257), GroupBox1);
    CK_LeadingZero = new QCheckBox(Text(258), GroupBox1);
    Label4 = new QLabel(Text(259), GroupBox1);
    UpDown1 = new QSpinBox(GroupBox1);
    UpDown1->setRange(1, 9);
    Label4->setBuddy(UpDown1);
    auto* gutter = new QGridLayout(GroupBox1);
    gutter->addWidget(CK_ShowLine, 0, 0, 1, 2);
    gutter->addWidget(CK_LeadingZero, 1, 0, 1, 2);
    gutter->addWidget(Label4, 2, 0);
    gutter->addWidget(UpDown1, 2, 1);

    ZqCustomEdit1 = new TZqCustomEdit(this);
    ZqCustomEdit1->SetReadOnly(true);
    // A disabled widget gets no mouse or keyboard input, so the caret and selection that
    // FillPreview sets stay as they are.
    ZqCustomEdit1->setEnabled(false);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    ZqCustomEdit1->SetFont(font);
    // Only a starting value: ApplyGutter replaces it with the spin box's number before the
    // constructor ends.
    ZqCustomEdit1->Gutter().SetDigitCount(6);
    ZqCustomEdit1->Gutter().SetLeftOffset(6);
    ZqCustomEdit1->Gutter().SetRightOffset(4);
    ZqCustomEdit1->Gutter().SetWidth(58);
    ZqCustomEdit1->setMinimumHeight(170);

    ButtonFrame1 = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ButtonFrame1->button(QDialogButtonBox::Ok)->setText(Text(402));
    ButtonFrame1->button(QDialogButtonBox::Cancel)->setText(Text(403));
    connect(ButtonFrame1, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonFrame1, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBoxSpeed, 1, 0);
    grid->addWidget(Label2, 2, 0);
    // The list spans rows 3 to 6, beside the text colour box in row 3 and the group box in rows 4
    // to 6.
    grid->addWidget(HintListBox1, 3, 0, 4, 1);
    grid->addWidget(Label3, 0, 1);
    grid->addWidget(ColorBox_Background, 1, 1);
    grid->addWidget(Label5, 2, 1);
    grid->addWidget(ColorBox_Text, 3, 1);
    grid->addWidget(GroupBox1, 4, 1, 3, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(grid);
    // The stretch factor gives the preview the extra height when the dialog grows.
    column->addWidget(ZqCustomEdit1, 1);
    column->addWidget(ButtonFrame1);
}

// The sample text with its six fragments, a selection from line 6 to line 8 (so line 7
// shows a selected match and line 8 a selected replacement) and the caret on line 1.
void TFormViewColor::FillPreview() {
    TZqCustomEdit& view = *ZqCustomEdit1;
    QStringList lines;
    for (const char* line : SampleLines) lines << QString::fromUtf8(line);
    view.Lines().SetText(lines.join('\n'));
    int previousLine = 0;
    for (const TSampleFragment& f : SampleFragments) {
        view.AddFragment(f.Line - 1, f.First - 1, f.Last - f.First + 1, f.Line != previousLine,
                         true, f.Replaced);
        previousLine = f.Line;
    }
    view.SetSelectionMode(smNormal);
    view.MoveCaretTo(1, 1);
    view.AnchorSelection(QPoint(10, 6));
    view.ExtendSelection(QPoint(15, 8));
}

void TFormViewColor::PaletteChanged() {
    // Reading the palette anew replaces colors_, so colour changes made to the palette shown
    // before and not kept with OK are gone.
    colors_ = ReadPalette(*SettingsFile, ComboBoxSpeed->currentText().toStdString());
    ApplyPalette(*ZqCustomEdit1, colors_);
    ApplyGutter();
    HintListBox1->setCurrentRow(0);
    // When row 0 is current already, setCurrentRow emits nothing, so the colour boxes are
    // refreshed by this direct call.
    ElementClicked();
}

void TFormViewColor::ElementClicked() {
    // currentRow() is -1 when no row is current; element 0 stands in, so the index into colors_ is
    // not negative.
    const int element = std::max(0, HintListBox1->currentRow());
    // A fragment has no background of its own: it shows on the normal one.
    ColorBox_Background->SetValue(HasBackground(element) ? colors_.Background[element]
                                                         : colors_.Background[peNormal]);
    ColorBox_Text->SetValue(colors_.Text[element]);
}

void TFormViewColor::ColorChanged() {
    const int element = std::max(0, HintListBox1->currentRow());
    // Both boxes are read whichever one changed; the other still holds what ElementClicked put
    // there. For an element without a background the box shows the normal one, which must not be
    // stored as the element's own.
    if (HasBackground(element)) colors_.Background[element] = ColorBox_Background->Value();
    colors_.Text[element] = ColorBox_Text->Value();
    ApplyPalette(*ZqCustomEdit1, colors_);
}

// The gutter settings are not part of a palette: they come from the three controls alone and stay
// the same when another palette is picked.
void TFormViewColor::ApplyGutter() {
    TZqGutter& gutter = ZqCustomEdit1->Gutter();
    gutter.SetVisible(CK_ShowLine->isChecked());
    gutter.SetLeadingZeros(CK_LeadingZero->isChecked());
    gutter.SetDigitCount(UpDown1->value());
}

void TFormViewColor::accept() {
    TIniFile& settings = *SettingsFile;
    const std::string palette = ComboBoxSpeed->currentText().toStdString();
    settings.WriteInteger(SectionInternalViewer, KeyLineNoWidth, UpDown1->value());
    settings.WriteBool(SectionInternalViewer, KeyZeroLeading, CK_LeadingZero->isChecked());
    settings.WriteBool(SectionInternalViewer, KeyLineNoVisible, CK_ShowLine->isChecked());
    settings.WriteString(SectionInternalViewer, KeyColorPalette, palette);
    // Only the palette chosen at this moment is written, under its own name.
    WritePalette(settings, palette, colors_);
    settings.UpdateFile();
    // Comes last because it ends exec(): when EditPalettes returns true, the new values have been
    // written.
    QDialog::accept();
}

bool EditPalettes(QWidget* parent) {
    TFormViewColor dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kw
