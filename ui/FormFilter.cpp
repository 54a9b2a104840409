// TFilterForm: the grid of named filters, its checks, and the section it rewrites.

#include "ui/FormFilter.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/LangText.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "patterns/FileMasks.h"
#include "ui/DialogSupport.h"
#include "ui/InputHistory.h"

namespace kw {

namespace {

// Loads the default-filter section of the settings file into a two-column grid, lets the user edit
// it, and rewrites the whole section on OK. While the user edits, ItemChanged checks names through
// NameRefused; masks wait until accept(), which runs RowRefused over the rows before it writes
// anything. The filling_ flag marks changes made by the dialog itself, so that ItemChanged leaves
// them alone. EditFilters runs the dialog and turns the current grid row into an index among the
// filters written, which works only while it and Filters() agree on what a blank row is.
constexpr const char* SectionFilterEditor = "Filter Editor";
constexpr int NameColumn = 0;
constexpr int MasksColumn = 1;
constexpr int AcceptedNameRole = Qt::UserRole;  // the name the row last held

// A cell without an item reads as empty text, so callers need no null check.
QString CellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Spaces alone count as blank. Filters(), RowRefused() and EditFilters() share this test; if one
// of them judged differently, the returned index would point at another filter.
bool IsBlankRow(const QTableWidget* grid, int row) {
    return CellText(grid, row, NameColumn).trimmed().isEmpty() &&
           CellText(grid, row, MasksColumn).trimmed().isEmpty();
}

// A name that cannot be a key of the settings file, or that would break the filter
// box's entry "name (masks)".
bool NameBreaksEntry(const QString& name) {
    // The constructor splits a line at its first "=", so a line "a=b=*.c" would read back as name
    // "a" with masks "b=*.c". A leading "[" or ";" would look like a section header or a comment
    // in the settings file.
    return name.contains('=') || name.contains('(') || name.contains(')') || name.startsWith('[') ||
           name.startsWith(';');
}

}  // namespace

TFilterForm::TFilterForm(QWidget* parent) : QDialog(parent) {
    FilterEdit = new QTableWidget(0, 2, this);
    FilterEdit->setObjectName("FilterEdit");
    FilterEdit->horizontalHeader()->setStretchLastSection(true);
    FilterEdit->horizontalHeader()->setHighlightSections(false);
    FilterEdit->verticalHeader()->hide();
    FilterEdit->verticalHeader()->setDefaultSectionSize(FilterEdit->fontMetrics().height() + 8);
    FilterEdit->setSelectionMode(QAbstractItemView::SingleSelection);
    FilterEdit->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    // Tab leaves the grid (arrows move between cells), so the keyboard reaches the buttons.
    FilterEdit->setTabKeyNavigation(false);
    FilterEdit->setProperty("HelpContext", 5200);

    addButton_ = new QPushButton(this);
    removeButton_ = new QPushButton(this);
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // add or remove a row.
    for (QPushButton* button : {addButton_, removeButton_}) button->setAutoDefault(false);
    connect(addButton_, &QPushButton::clicked, this, [this] { AddFilter(); });
    connect(removeButton_, &QPushButton::clicked, this, [this] { RemoveFilter(); });
    // Buttons of our own: the box would give standard ones Qt's captions on a language
    // change.
    ButtonFrame1 = new QDialogButtonBox(this);
    okButton_ = ButtonFrame1->addButton(QString(), QDialogButtonBox::AcceptRole);
    okButton_->setProperty("HelpContext", 5300);
    cancelButton_ = ButtonFrame1->addButton(QString(), QDialogButtonBox::RejectRole);
    cancelButton_->setProperty("HelpContext", 5400);
    // accept() is virtual, so this connection reaches TFilterForm::accept() with its checks,
    // although it names the base class.
    connect(ButtonFrame1, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonFrame1, &QDialogButtonBox::rejected, this, &QDialog::reject);

    Translate();  // before the rows: the name column fits its header too

    filling_ = true;
    for (const std::string& line : SettingsFile->ReadSectionValues(SectionDefaultFilter)) {
        // A line "Sources=*.cpp" gives name "Sources" and masks "*.cpp". Without "=", find()
        // returns npos, so substr() takes the whole line as the name and the masks stay empty.
        const size_t equals = line.find('=');
        const int row = FilterEdit->rowCount();
        FilterEdit->insertRow(row);
        const QString name = QString::fromStdString(line.substr(0, equals));
        auto* nameItem = new QTableWidgetItem(name);
        // The loaded name counts as accepted without a check, so a refused edit can go back to it.
        // Bad or repeated names from the file come to light in RowRefused().
        nameItem->setData(AcceptedNameRole, name);
        FilterEdit->setItem(row, NameColumn, nameItem);
        FilterEdit->setItem(row, MasksColumn,
                            new QTableWidgetItem(QString::fromStdString(
                                equals == std::string::npos ? "" : line.substr(equals + 1))));
    }
    filling_ = false;
    FilterEdit->resizeColumnToContents(NameColumn);
    // Leaves 16 pixels beyond the widest content, and at least 140 in all, so that short names or
    // an empty grid still give a usable column.
    FilterEdit->setColumnWidth(NameColumn, std::max(FilterEdit->columnWidth(NameColumn) + 16, 140));
    if (FilterEdit->rowCount() > 0) FilterEdit->setCurrentCell(0, NameColumn);
    // Connected after the rows are in, so loading them does not run the name checks or show
    // messages.
    connect(FilterEdit, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { ItemChanged(item); });

    auto* side = new QVBoxLayout;
    side->addWidget(addButton_);
    side->addWidget(removeButton_);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(FilterEdit, 1);
    row->addLayout(side);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row, 1);
    column->addWidget(ButtonFrame1);
    resize(520, 320);
    RestoreDialogSize(this, SectionFilterEditor);
}

// Needs the grid and all four buttons to exist. The constructor calls it once they do, and
// changeEvent() calls it again for a new language.
void TFilterForm::Translate() {
    setWindowTitle(LangQText(143));
    FilterEdit->setHorizontalHeaderLabels({LangQText(144), LangQText(145)});
    addButton_->setText(LangQText(301));
    removeButton_->setText(LangQText(302));
    okButton_->setText(LangQText(402));
    cancelButton_->setText(LangQText(403));
}

void TFilterForm::changeEvent(QEvent* event) {
    // Qt may send its own before the editor is complete.
    if (event->type() == QEvent::LanguageChange && ButtonFrame1 != nullptr) Translate();
    QDialog::changeEvent(event);
}

TFilterForm::~TFilterForm() {
    try {
        // Runs however the dialog was closed, so the size is kept after Cancel too.
        SaveDialogSize(this, SectionFilterEditor);
    } catch (const std::exception&) {
        // A settings file that cannot be written must not keep the dialog from closing.
    }
}

void TFilterForm::AddFilter() {
    const int row = FilterEdit->rowCount();
    // Placing items in the grid signals itemChanged; the flag keeps ItemChanged() from treating
    // the half-built row as typed input.
    filling_ = true;
    FilterEdit->insertRow(row);
    auto* name = new QTableWidgetItem;
    // The accepted name starts empty, so a refused first name clears the cell again.
    name->setData(AcceptedNameRole, QString());
    FilterEdit->setItem(row, NameColumn, name);
    FilterEdit->setItem(row, MasksColumn, new QTableWidgetItem);
    filling_ = false;
    FilterEdit->setCurrentCell(row, NameColumn);
    FilterEdit->setFocus(Qt::OtherFocusReason);
    FilterEdit->editItem(name);
}

void TFilterForm::RemoveFilter() {
    const int row = FilterEdit->currentRow();
    // currentRow() is -1 when no cell is current, and then nothing is removed. The settings file
    // keeps the filter until OK.
    if (row >= 0) FilterEdit->removeRow(row);
}

std::vector<std::pair<std::string, std::string>> TFilterForm::Filters() const {
    std::vector<std::pair<std::string, std::string>> filters;
    for (int row = 0; row < FilterEdit->rowCount(); ++row) {
        if (IsBlankRow(FilterEdit, row)) continue;
        const QString name = CellText(FilterEdit, row, NameColumn).trimmed();
        // The masks go out exactly as typed; only the name is trimmed. The rows keep their grid
        // order.
        const QString masks = CellText(FilterEdit, row, MasksColumn);
        filters.emplace_back(name.toStdString(), masks.toStdString());
    }
    return filters;
}

// A name is refused as soon as it is typed, so the grid never holds two rows of one name.
void TFilterForm::ItemChanged(QTableWidgetItem* item) {
    // Masks are not checked here, since a half-finished list is normal while typing; RowRefused()
    // parses them on OK.
    if (filling_ || item->column() != NameColumn) return;
    const QString name = item->text().trimmed();
    if (NameRefused(item->row(), name)) {
        // setText() signals itemChanged again. Without the flag the restored name would go through
        // the checks too, and a bad name loaded from the file would bring up a second message.
        filling_ = true;
        item->setText(item->data(AcceptedNameRole).toString());
        filling_ = false;
        return;
    }
    // The trimmed name is stored, so a later refusal brings it back without its outer spaces.
    item->setData(AcceptedNameRole, name);
}

bool TFilterForm::NameRefused(int row, const QString& name) {
    if (NameBreaksEntry(name)) {
        LangBoxFmt(TitleError, TextFilterNameInvalid, MB_OK, {name.toStdString()});
        return true;
    }
    for (int other = 0; other < FilterEdit->rowCount(); ++other) {
        // The row is not compared with itself, and an empty name is never "taken", so several
        // unfinished rows can coexist. RowRefused() reports a missing name on OK.
        if (other == row || name.isEmpty()) continue;
        const QString taken = CellText(FilterEdit, other, NameColumn).trimmed();
        // Case and outer spaces do not make a name different: "Sources" is refused while another
        // row holds "sources ".
        if (QString::compare(taken, name, Qt::CaseInsensitive) == 0) {
            LangBoxFmt(TitleError, TextFilterNameTaken, MB_OK, {name.toStdString()});
            return true;
        }
    }
    return false;
}

void TFilterForm::ShowCellError(int row, int column, const std::string& message) {
    LangBox(message, TitleError, MB_OK | MB_ICONERROR);
    // Done after the message box has closed, so the focus ends up in the grid on the cell to
    // correct.
    FilterEdit->setCurrentCell(row, column);
    FilterEdit->setFocus(Qt::OtherFocusReason);
}

// Whether the row cannot be written as it stands; says why and goes to the cell.
bool TFilterForm::RowRefused(int row) {
    const QString name = CellText(FilterEdit, row, NameColumn).trimmed();
    const QString masks = CellText(FilterEdit, row, MasksColumn);
    if (IsBlankRow(FilterEdit, row)) return false;  // left out
    if (name.isEmpty()) {
        ShowCellError(row, NameColumn, LangText(TextFilterNeedsName));
        return true;
    }
    if (NameRefused(row, name)) {
        // NameRefused() has already shown its message, so ShowCellError() would show a second one.
        FilterEdit->setCurrentCell(row, NameColumn);
        return true;
    }
    // The box shows "name (masks)" and reads the masks up to the first ")".
    if (masks.contains(')')) {
        // Masks "*.a(1)" under the name "Web" would show as "Web (*.a(1))" and be read back as
        // "*.a(1".
        ShowCellError(row, MasksColumn,
                      LangTextFmt(TextFilterMasksParenthesis, {name.toStdString()}));
        return true;
    }
    try {
        // The two lists are thrown away; the parser is called for the exception it throws on masks
        // it cannot read.
        std::vector<std::string> include;
        std::vector<std::string> exclude;
        ParseFileMaskList(masks.toStdString(), include, exclude);
    } catch (const Exception& error) {
        ShowCellError(row, MasksColumn, error.what());
        return true;
    }
    return false;
}

void TFilterForm::accept() {
    for (int row = 0; row < FilterEdit->rowCount(); ++row) {
        // The first refused row ends the attempt before anything is written, so the section is
        // never rewritten from a partly checked grid.
        if (RowRefused(row)) return;
    }
    try {
        const auto filters = Filters();
        if (filters.empty()) {
            SettingsFile->EraseSection(SectionDefaultFilter);
        } else {
            // Replacing the section as a whole leaves no lines behind for filters that were
            // removed or renamed.
            SettingsFile->ReplaceSection(SectionDefaultFilter, filters);
        }
        SettingsFile->UpdateFile();
    } catch (const Exception& error) {
        // A failed write leaves the dialog open with the rows intact, so the user can try again or
        // cancel.
        LangBox(error.what(), TitleError, MB_OK | MB_ICONERROR);
        return;
    }
    QDialog::accept();
}

std::optional<int> EditFilters(QWidget* parent) {
    TFilterForm dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The current row's place among the rows written (blank rows are not).
    const QTableWidget* grid = dialog.Grid();
    const int current = grid->currentRow();
    if (current < 0 || IsBlankRow(grid, current)) return -1;
    int index = 0;
    // Counts the non-blank rows above the current one. With rows "A", blank, "B" and "B" current,
    // row 0 adds 1 and row 1 adds 0, so the index is 1, matching B's place in Filters().
    for (int row = 0; row < current; ++row) index += IsBlankRow(grid, row) ? 0 : 1;
    return index;
}

}  // namespace kw
