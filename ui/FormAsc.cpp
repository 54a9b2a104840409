// TASCForm: the grid of the 256 codes, the selected code's name and hex code, and the
// two ways of inserting it.

#include "ui/FormAsc.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/CharacterCodes.h"
#include "ui/DialogSupport.h"

namespace kw {

namespace {

// A code's row is its high hex digit and its column the low one: code 65 is hex 41, so row 4,
// column 1.
constexpr int GridSide = 16;
constexpr int CellPixelFont = 16;  // the characters' size, in the window's face

// Pads to two digits and raises the case, because arg writes lower-case hex: 10 gives 0A.
QString HexDigits(int code) {
    return QString("%1").arg(code, 2, 16, QChar('0')).toUpper();
}

}  // namespace

// The order matters. The grid and the side panel must exist before the tab order and Translate use
// their controls, and SelectCode comes last because it fills the hex field, the name label and the
// state of Btn_Html.
TASCForm::TASCForm(const TResourceLibrary* library, QWidget* owner)
    : QDialog(owner, Qt::Tool), library_(library) {
    CreateGrid();
    LabelASCInfo = new QLabel(this);
    LabelASCInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QGridLayout(this);
    layout->addWidget(ASCGrid, 0, 0);
    layout->addWidget(CreateSidePanel(), 0, 1);
    layout->addWidget(LabelASCInfo, 1, 0, 1, 2);
    // The window follows its layout's size hint and cannot be resized by hand, which suits a grid
    // of fixed size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(ASCGrid, Btn_Insert);
    setTabOrder(Btn_Insert, Btn_Html);
    setTabOrder(Btn_Html, Button3);
    Translate();
    SelectCode(0);
}

void TASCForm::Translate() {
    setWindowTitle(LangQText(64));
    LabelHex->setText(LangQText(28));
    Btn_Insert->setText(LangQText(26));
    Btn_Html->setText(LangQText(76));
    Button3->setText(LangQText(27));
}

void TASCForm::changeEvent(QEvent* event) {
    // Qt can deliver this event before construction is finished. Button3 is created after the
    // other controls that Translate touches, so once it is set they all exist.
    if (event->type() == QEvent::LanguageChange && Button3 != nullptr) Translate();
    QDialog::changeEvent(event);
}

void TASCForm::CreateGrid() {
    ASCGrid = new QTableWidget(GridSide, GridSide, this);
    QFont font = this->font();
    font.setPixelSize(CellPixelFont);
    // The control codes' abbreviations are three letters: small enough for the cell.
    QFont smallFont = this->font();
    // The multiplication comes first: 16 * 9 / 16 gives 9 pixels.
    smallFont.setPixelSize(CellPixelFont * 9 / 16);
    const QFontMetrics metrics(font);
    const QFontMetrics smallMetrics(smallFont);
    int cellWidth = 24;
    // Finds one width that fits all 256 cells, measuring each text in the font it is drawn with
    // and adding 6 pixels. A 15-pixel text needs 21 and leaves the minimum of 24, while a 20-pixel
    // text raises it to 26.
    for (int code = 0; code < 256; ++code) {
        const QFontMetrics& m = IsControlCode(code) ? smallMetrics : metrics;
        cellWidth = std::max(cellWidth, m.horizontalAdvance(CodeCellText(code)) + 6);
    }
    const int cellHeight = std::max(20, metrics.height() + 4);
    QStringList digits;
    for (int i = 0; i < GridSide; ++i) digits << QString::number(i, 16).toUpper();
    ASCGrid->setHorizontalHeaderLabels(digits);
    ASCGrid->setVerticalHeaderLabels(digits);
    for (QHeaderView* header : {ASCGrid->horizontalHeader(), ASCGrid->verticalHeader()}) {
        // Lifts the style's own minimum, which could otherwise be larger than the cell sizes set
        // below.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsClickable(false);
        header->setHighlightSections(true);
        header->setDefaultAlignment(Qt::AlignCenter);
    }
    ASCGrid->horizontalHeader()->setDefaultSectionSize(cellWidth);
    ASCGrid->verticalHeader()->setDefaultSectionSize(cellHeight);
    // The header bands are made exactly one cell wide and one cell high. The fixed size computed
    // further down counts on this.
    ASCGrid->verticalHeader()->setFixedWidth(cellWidth);
    ASCGrid->horizontalHeader()->setFixedHeight(cellHeight);
    const QColor abbreviation = palette().color(QPalette::PlaceholderText);
    for (int code = 0; code < 256; ++code) {
        auto* item = new QTableWidgetItem(CodeCellText(code));
        item->setTextAlignment(Qt::AlignCenter);
        item->setFont(IsControlCode(code) ? smallFont : font);
        if (IsControlCode(code)) item->setForeground(abbreviation);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The names are put into the tool tips once, here; Translate does not touch them. The
        // library pointer may be null, as it is when the editor has none.
        item->setToolTip(QString::fromStdString(CodeName(library_, code)));
        // The table takes ownership of the item.
        ASCGrid->setItem(code / GridSide, code % GridSide, item);
    }
    ASCGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ASCGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ASCGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ASCGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ASCGrid->setCornerButtonEnabled(false);
    // Exactly the headers and the 16 x 16 cells: nothing to scroll, nothing cut off.
    const int frame = 2 * ASCGrid->frameWidth();
    // One header band, sixteen cells and the frame on both sides. With 24-pixel cells and a
    // 1-pixel frame the width is 24 + 384 + 2 = 410.
    ASCGrid->setFixedSize(cellWidth + ASCGrid->horizontalHeader()->length() + frame,
                          cellHeight + ASCGrid->verticalHeader()->length() + frame);
    ASCGrid->setProperty("HelpContext", 0);
    // Covers arrow keys as well as clicks, since both change the current cell.
    connect(ASCGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { CellSelected(row, column); });
    connect(ASCGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // Sets the code from the clicked cell first, so that InsertClick uses it and not an
        // earlier selection.
        CellSelected(row, column);
        InsertClick();
    });
}

QWidget* TASCForm::CreateSidePanel() {
    auto* panel = new QWidget(this);
    LabelHex = new QLabel(panel);
    EditHex = new QLineEdit(panel);
    EditHex->setReadOnly(true);
    // Clicking the field leaves the keyboard with the grid, and the field stays out of the tab
    // order.
    EditHex->setFocusPolicy(Qt::NoFocus);
    EditHex->setAlignment(Qt::AlignCenter);
    EditHex->setFixedWidth(EditHex->fontMetrics().horizontalAdvance("WWW") + 12);
    Btn_Insert = new QPushButton(panel);
    Btn_Insert->setDefault(true);  // Enter in the grid inserts
    Btn_Insert->setProperty("HelpContext", 6301);
    Btn_Html = new QPushButton(panel);
    Btn_Html->setProperty("HelpContext", 6302);
    Button3 = new QPushButton(panel);
    // Without this, the button would become the default one on getting the focus.
    Button3->setAutoDefault(false);
    Button3->setProperty("HelpContext", 6303);
    connect(Btn_Insert, &QPushButton::clicked, this, [this] { InsertClick(); });
    connect(Btn_Html, &QPushButton::clicked, this, [this] { HtmlClick(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);  // hides the table

    auto* hex = new QHBoxLayout;
    hex->addWidget(LabelHex);
    hex->addWidget(EditHex);
    hex->addStretch(1);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(hex);
    column->addSpacing(6);
    column->addWidget(Btn_Insert);
    column->addWidget(Btn_Html);
    column->addStretch(1);
    column->addWidget(Button3);
    return panel;
}

// Codes outside the range go to the nearest end, so 300 selects 255 in row 15, column 15.
// CellSelected is called directly as well, because setCurrentCell sends no signal when that cell
// is already current.
void TASCForm::SelectCode(int code) {
    code = std::clamp(code, 0, 255);
    ASCGrid->setCurrentCell(code / GridSide, code % GridSide);
    CellSelected(code / GridSide, code % GridSide);
}

void TASCForm::CellSelected(int row, int column) {
    // Qt reports -1 when there is no current cell; the last code then stays selected.
    if (row < 0 || column < 0) return;
    selectedCode_ = row * GridSide + column;
    EditHex->setText(HexDigits(selectedCode_));
    LabelASCInfo->setText(QString::fromStdString(CodeName(library_, selectedCode_)));
    // An empty name means that the code has no entity. The button is disabled then, and HtmlClick
    // tests the name again because it can also be called directly.
    entityName_ = CodeEntityName(library_, selectedCode_);
    Btn_Html->setEnabled(!entityName_.empty());
}

void TASCForm::InsertClick() {
    if (OnInsert) OnInsert(CodeInsertText(selectedCode_));
}

void TASCForm::HtmlClick() {
    if (OnInsert && !entityName_.empty()) OnInsert("&" + entityName_ + ";");
}

// The table may already be open behind another window, so show alone is not enough. The grid gets
// the focus, so arrow keys and Enter work at once.
void TASCForm::ShowTable() {
    show();
    raise();
    activateWindow();
    ASCGrid->setFocus(Qt::OtherFocusReason);
}

}  // namespace kw
