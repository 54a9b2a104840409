// TFormFolder: the entry line with its history, the folder tree, the checkable rows and
// their commands, and the folder text in and out.

#include "ui/FormFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "escape/EscapeDecoder.h"
#include "foundation/LangText.h"
#include "foundation/ResourceLibrary.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "platform/TextFormat.h"
#include "ui/DialogSupport.h"
#include "ui/InputHistory.h"

namespace kw {

namespace {

// Turns a folder text into rows that are checked when included and unchecked when excluded, and
// joins them into a text again on OK. The entry line is the hub: the current row and the folder
// picked in the tree are copied into it, and Add and Replace carry it back to the list. Loading,
// Closing and keepEntry_ hold back the signal handlers while the dialog itself changes rows, so
// code that touches the list must set the right one. Rows the parser refused are kept as raw rows,
// and its message stays in the status bar until the last of them is gone.
constexpr const char* SectionSearchFolders = "Search Folders";
constexpr const char* SectionFolderEditor = "Folder Editor";

// RowChanged() compares it with the visible check to tell a tick by the user from other changes to
// the item.
constexpr int IncludeRole = Qt::UserRole;  // the check state the row last showed
// True for a row holding text the parser refused. Such a row is red, may be unticked without a
// check, and loses the mark when ReplaceEntry() gives it new text.
constexpr int RawRole = Qt::UserRole + 1;

// The tags are also indexes into buttons_, and Button() accepts 0 to 7, so a new tag has to stay
// in that range.
enum : int {
    tagAdd = 1,
    tagRemove = 2,
    tagOk = 3,
    tagCancel = 4,
    tagRemoveAll = 5,
    tagReplace = 7
};

// Caption is a language text number, not the text, so Translate() can set the captions again from
// the same table after a language change.
struct TButtonRow {
    int Tag;
    int Caption;
    int HelpContext;
};

// In their order from the top; OK and Cancel sit at the bottom.
constexpr TButtonRow ButtonRows[] = {{tagAdd, 301, 4700},    {tagReplace, 304, 4706},
                                     {tagRemove, 302, 4701}, {tagRemoveAll, 303, 4702},
                                     {tagOk, 402, 4703},     {tagCancel, 403, 4704}};

// Kept while the program runs, as the user left it.
bool sortAscending = true;

bool IsIncluded(const QTreeWidgetItem* item) {
    return item->checkState(0) == Qt::Checked;
}

// Included rows come before excluded ones, whatever their text; within each group the text
// decides, ignoring case. A checked "/b" thus precedes an unchecked "/a". Equal rows give false
// both ways, as the sort requires.
bool RowBefore(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    if (IsIncluded(a) != IsIncluded(b)) return IsIncluded(a);
    return QString::compare(a->text(0), b->text(0), Qt::CaseInsensitive) < 0;
}

THistory ItemsOf(const QComboBox* box) {
    THistory items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

}  // namespace

bool TFormFolder::SortAscending() {
    return sortAscending;
}

TFormFolder::TFormFolder(QWidget* parent) : QDialog(parent) {
    // The pictures come first because the panels built below use them: the list takes its icon
    // size from statePictures_[1], and the locate button its icon from library_. Index 0 is the
    // excluded state, 1 the included one.
    library_ = LoadResourceLibrary();
    statePictures_[0] = LibraryPicture(library_.get(), 151);
    statePictures_[1] = LibraryPicture(library_.get(), 152);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    folderTree_ = new TFolderTree(this);
    connect(folderTree_, &TFolderTree::FolderChosen, this,
            [this](const QString& path) { TreeFolderChosen(path); });
    splitter->addWidget(folderTree_);
    splitter->addWidget(CreateListPanel());
    splitter->setChildrenCollapsible(false);
    auto* left = new QVBoxLayout;
    left->addWidget(CreateEntryGroup());
    left->addWidget(splitter, 1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 4);
    row->addLayout(left, 1);
    row->addWidget(CreateButtonPanel());
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    // The parser's complaint about the loaded text on the left while a refused entry
    // is left; the counts on the right.
    error_ = new QLabel(StatusBar1);
    counts_ = new QLabel(StatusBar1);
    StatusBar1->addWidget(error_, 1);
    StatusBar1->addPermanentWidget(counts_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row, 1);
    column->addWidget(StatusBar1);

    for (const std::string& entry : ReadHistory(*SettingsFile, SectionSearchFolders)) {
        ComboBoxFolders->addItem(QString::fromStdString(entry));
    }
    // Adding the first item to an empty combo box makes it current and puts it in the entry line;
    // this empties the line again.
    ComboBoxFolders->setCurrentIndex(-1);
    // Each call places its second widget after its first, so the calls have to follow the chain in
    // order.
    setTabOrder(ComboBoxFolders, SpeedButton_Locate);
    setTabOrder(SpeedButton_Locate, CheckBox_Exclude);
    setTabOrder(CheckBox_Exclude, folderTree_->RootButton());
    setTabOrder(folderTree_->RootButton(), folderTree_->HomeButton());
    setTabOrder(folderTree_->HomeButton(), folderTree_->View());
    setTabOrder(folderTree_->View(), FolderList);
    setTabOrder(FolderList, buttons_[tagAdd]);
    // Needs every widget and all the buttons in place, since it sets their texts and also fills in
    // the counts.
    Translate();
    resize(700, 460);
    RestoreDialogSize(this, SectionFolderEditor);
    UpdateSortIndicator();
}

TFormFolder::~TFormFolder() {
    // Clearing the list can signal a change of the current row; with Closing set, the handlers no
    // longer touch the entry line.
    Closing = true;
    FolderList->clear();
    try {
        // The history and the size are saved after Cancel as well as after OK. The folder text is
        // not saved here; EditFolders() hands it back.
        WriteHistory(*SettingsFile, SectionSearchFolders, ItemsOf(ComboBoxFolders), 0);
        SaveDialogSize(this, SectionFolderEditor);
        SettingsFile->UpdateFile();
    } catch (const std::exception&) {
        // A settings file that cannot be written must not keep the dialog from closing.
    }
}

// ---- Building

QWidget* TFormFolder::CreateEntryGroup() {
    auto* group = new QGroupBox(this);
    entryGroup_ = group;
    ComboBoxFolders = new QComboBox(group);
    ComboBoxFolders->setObjectName("ComboBoxFolders");
    ComboBoxFolders->setEditable(true);
    // The combo box must not add entries by itself: RememberEntry() keeps the order and the limit
    // of the history.
    ComboBoxFolders->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer, a typed path is not completed to some older history entry.
    ComboBoxFolders->setCompleter(nullptr);
    ComboBoxFolders->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ComboBoxFolders->setMinimumContentsLength(20);
    // Key presses go to the line edit inside the combo box, so that is the object to watch for
    // Enter.
    ComboBoxFolders->lineEdit()->installEventFilter(this);
    SpeedButton_Locate = new QToolButton(group);
    SpeedButton_Locate->setIcon(LibraryPicture(library_.get(), 107));
    SpeedButton_Locate->setAutoRaise(true);
    SpeedButton_Locate->setProperty("HelpContext", 4708);
    CheckBox_Exclude = new QCheckBox(group);
    connect(SpeedButton_Locate, &QToolButton::clicked, this, [this] { Locate(); });

    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(2);
    grid->addWidget(ComboBoxFolders, 0, 0);
    grid->addWidget(SpeedButton_Locate, 0, 1);
    grid->addWidget(CheckBox_Exclude, 1, 0, 1, 2);
    return group;
}

QWidget* TFormFolder::CreateListPanel() {
    FolderList = new QTreeWidget(this);
    FolderList->setObjectName("FolderList");
    FolderList->setColumnCount(1);
    FolderList->setRootIsDecorated(false);
    FolderList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Row text changes only through the entry line and ReplaceEntry(), which checks exclusions
    // first.
    FolderList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FolderList->setTextElideMode(Qt::ElideMiddle);  // a path's last folder stays in sight
    // Falls back to 16 by 16 when the picture could not be loaded.
    FolderList->setIconSize(statePictures_[1].isNull() ? QSize(16, 16) : statePictures_[1].size());
    QHeaderView* header = FolderList->header();
    header->setSectionsClickable(true);
    // The header only shows the arrow. Qt's own sorting stays off, because SortRows() has to group
    // the rows by check state first.
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);
    FolderList->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this, [this] { ToggleSortDirection(); });
    connect(FolderList, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { RowChanged(item); });
    connect(FolderList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { CurrentRowChanged(item); });
    return FolderList;
}

QWidget* TFormFolder::CreateButtonPanel() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 6, 0, 0);
    for (const TButtonRow& b : ButtonRows) {
        auto* button = new QPushButton(panel);
        button->setProperty("HelpContext", b.HelpContext);
        button->setAutoDefault(false);
        // The stretch goes in just before OK, which pushes OK and Cancel to the bottom of the
        // panel.
        if (b.Tag == tagOk) column->addStretch(1);
        column->addWidget(button);
        buttons_[b.Tag] = button;
    }
    // The other buttons have auto-default turned off, so Enter outside the entry line means OK
    // even when one of them was used last.
    buttons_[tagOk]->setDefault(true);
    connect(buttons_[tagAdd], &QPushButton::clicked, this, [this] { AddEntry(); });
    connect(buttons_[tagReplace], &QPushButton::clicked, this, [this] { ReplaceEntry(); });
    connect(buttons_[tagRemove], &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(buttons_[tagRemoveAll], &QPushButton::clicked, this, [this] { RemoveAll(); });
    // OK runs no check of its own: exclusions were checked when added, replaced or unticked, and
    // raw rows go out with their flag set.
    connect(buttons_[tagOk], &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons_[tagCancel], &QPushButton::clicked, this, &QDialog::reject);
    return panel;
}

void TFormFolder::Translate() {
    setWindowTitle(LangQText(300));
    entryGroup_->setTitle(LangQText(307));
    SpeedButton_Locate->setToolTip(LangQText(315));
    SpeedButton_Locate->setStatusTip(LangQText(315));
    CheckBox_Exclude->setText(LangQText(308));
    FolderList->setHeaderLabels({LangQText(306)});
    for (const TButtonRow& b : ButtonRows) buttons_[b.Tag]->setText(LangQText(b.Caption));
    StatusBar1->clearMessage();  // a hint of the old language
    if (!error_->text().isEmpty()) {
        // The message was built in the old language, so the loaded text is parsed again to get it
        // in the new one. The rows are left as the user has edited them.
        error_->setText(QString::fromStdString(FolderRowsOf(loadedText_).Error));
        UpdateRawRowHints();
    }
    UpdateCounts();
}

void TFormFolder::changeEvent(QEvent* event) {
    // Qt may send its own before the editor is complete.
    if (event->type() == QEvent::LanguageChange && StatusBar1 != nullptr) Translate();
    QDialog::changeEvent(event);
}

// Gives null for a tag outside 0 to 7 instead of reading past the table.
QPushButton* TFormFolder::Button(int tag) const {
    return tag >= 0 && tag < 8 ? buttons_[tag] : nullptr;
}

bool TFormFolder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad arrives with KeypadModifier and has to count as plain.
        // Combinations such as Ctrl+Enter are passed on.
        const bool plain =
            key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        // Enter in the entry line adds the entry rather than closing the dialog.
        if (watched == ComboBoxFolders->lineEdit() && plain &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            AddEntry();
            return true;
        }
        if (watched == FolderList && plain && key->key() == Qt::Key_Delete) {
            // Returning true afterwards keeps the list from handling the same key as well.
            RemoveSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Rows

QTreeWidgetItem* TFormFolder::AddRow(const TFolderRow& row) {
    auto* item = new QTreeWidgetItem({QString::fromStdString(row.Text)});
    // Without ItemIsUserCheckable the user could not tick the row; ItemNeverHasChildren spares the
    // view looking for children.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable |
                   Qt::ItemNeverHasChildren);
    item->setData(0, RawRole, row.Raw);
    item->setToolTip(0, item->text(0));
    if (row.Raw) {
        item->setForeground(0, QColor(Qt::red));
        // Takes the message from error_, so LoadFolderText() has to set that label before it adds
        // rows.
        item->setToolTip(0, item->text(0) + "\n" + error_->text());
    }
    // The state is set before the item joins the list, so the list does not signal it as a change.
    SetRowState(item, row.Include);
    FolderList->addTopLevelItem(item);
    return item;
}

// Setting a tool tip also signals itemChanged. RowChanged() then finds the check equal to
// IncludeRole and does nothing.
void TFormFolder::UpdateRawRowHints() {
    for (int i = 0; i < FolderList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FolderList->topLevelItem(i);
        if (item->data(0, RawRole).toBool())
            item->setToolTip(0, item->text(0) + "\n" + error_->text());
    }
}

void TFormFolder::SetRowState(QTreeWidgetItem* item, bool include) {
    // The old value is put back rather than false, because LoadFolderText() calls this through
    // AddRow() and needs Loading to stay on for the rows that follow.
    const bool loading = Loading;
    Loading = true;  // these are the dialog's own changes, not the user's
    item->setCheckState(0, include ? Qt::Checked : Qt::Unchecked);
    item->setIcon(0, statePictures_[include ? 1 : 0]);
    item->setData(0, IncludeRole, include);
    Loading = loading;
}

void TFormFolder::LoadFolderText(const std::string& text) {
    Loading = true;
    FolderList->clear();
    // Kept so that Translate() can ask the parser for its message again.
    loadedText_ = text;
    const TFolderRows rows = FolderRowsOf(text);
    if (rows.Error.empty()) {
        error_->clear();
    } else {
        error_->setText(QString::fromStdString(rows.Error));
    }
    QTreeWidgetItem* firstRaw = nullptr;
    for (const TFolderRow& row : rows.Rows) {
        QTreeWidgetItem* item = AddRow(row);
        if (row.Raw && firstRaw == nullptr) firstRaw = item;
    }
    SortRows();
    // The first refused row becomes current, so the user lands on what needs correcting; otherwise
    // it is the top row. An empty text leaves no current row.
    if (QTreeWidgetItem* current = firstRaw ? firstRaw : FolderList->topLevelItem(0)) {
        FolderList->setCurrentItem(current);
    }
    // Has to be cleared before the next call: CurrentRowChanged() ignores everything while Loading
    // is set, so the selection above did not reach the entry line.
    Loading = false;
    CurrentRowChanged(FolderList->currentItem());
    UpdateCounts();
    const QString entry = ComboBoxFolders->currentText();
    const bool folder = entry.startsWith('/') && QFileInfo(entry).isDir();
    // The tree starts at home unless the entry is an existing folder outside it. An entry "*.tmp"
    // shows home and locates nothing; "/usr/share", if it exists and lies outside home, switches
    // to the other root and is then located.
    ShowTreeRoot(!folder || folderTree_->IsInHome(entry));
    if (folder) Locate();
}

std::vector<TFolderRow> TFormFolder::Rows() const {
    std::vector<TFolderRow> rows;
    for (int i = 0; i < FolderList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = FolderList->topLevelItem(i);
        rows.push_back(
            {item->text(0).toStdString(), IsIncluded(item), item->data(0, RawRole).toBool()});
    }
    return rows;
}

std::string TFormFolder::BuildFolderText() const {
    return FolderTextOf(Rows());
}

void TFormFolder::SortRows() {
    // Taking the items out of the list loses the current row and the selection, so both are noted
    // first. The pointers stay valid because items are taken, not deleted.
    QTreeWidgetItem* current = FolderList->currentItem();
    const QList<QTreeWidgetItem*> selected = FolderList->selectedItems();
    std::vector<QTreeWidgetItem*> items;
    while (FolderList->topLevelItemCount() > 0) items.push_back(FolderList->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        // Descending order swaps the arguments instead of reversing the result, so equal rows keep
        // their relative order. It also puts the excluded rows first.
        return sortAscending ? RowBefore(a, b) : RowBefore(b, a);
    });
    for (QTreeWidgetItem* item : items) FolderList->addTopLevelItem(item);
    const bool keep = keepEntry_;
    // Making the row current again would otherwise copy it into the entry line. The old value is
    // restored below, since a caller may have set the flag itself.
    keepEntry_ = true;
    if (current) FolderList->setCurrentItem(current);
    // Comes after setCurrentItem(), which reduces the selection to the current row.
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
    keepEntry_ = keep;
}

void TFormFolder::ToggleSortDirection() {
    // The direction belongs to the program rather than to one dialog, so the next folder editor
    // opens with it.
    sortAscending = !sortAscending;
    SortRows();
    UpdateSortIndicator();
}

void TFormFolder::UpdateSortIndicator() {
    FolderList->header()->setSortIndicator(
        0, sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFormFolder::RowChanged(QTreeWidgetItem* item) {
    if (Loading || Closing) return;
    const bool include = IsIncluded(item);
    if (include == item->data(0, IncludeRole).toBool()) return;  // not the check that changed
    // CheckEntry() marks the faulty place only when the entry line shows the same text, so the
    // text is copied there before the check.
    ComboBoxFolders->setEditText(item->text(0));
    // Only a change from included to excluded needs the check, because exclusions have rules of
    // their own. If it fails, the row is ticked again and the counts stay right.
    if (!include && !item->data(0, RawRole).toBool() && !CheckEntry(item->text(0))) {
        SetRowState(item, true);
        return;
    }
    CheckBox_Exclude->setChecked(!include);
    // Updates the icon and the remembered state to match the new check. The row keeps its place
    // until the next sort, so it does not jump away under the mouse.
    SetRowState(item, include);
    UpdateCounts();
}

void TFormFolder::CurrentRowChanged(QTreeWidgetItem* item) {
    // A null item means that no row is current; the entry line then keeps its text.
    if (item == nullptr || Loading || Closing || keepEntry_) return;
    ComboBoxFolders->setEditText(item->text(0));
    CheckBox_Exclude->setChecked(!IsIncluded(item));
}

// Ignores case, so "/data/Old" finds a row "/data/old". Gives null when no row matches.
QTreeWidgetItem* TFormFolder::RowWithText(const QString& text) const {
    for (int i = 0; i < FolderList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FolderList->topLevelItem(i);
        if (QString::compare(item->text(0), text, Qt::CaseInsensitive) == 0) return item;
    }
    return nullptr;
}

void TFormFolder::UpdateCounts() {
    int checked = 0;
    bool raw = false;
    const int rows = FolderList->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        checked += IsIncluded(FolderList->topLevelItem(i)) ? 1 : 0;
        raw = raw || FolderList->topLevelItem(i)->data(0, RawRole).toBool();
    }
    // The text gets the total, the checked and the unchecked rows: five rows with three checked
    // give 5, 3 and 2.
    counts_->setText(QString::fromStdString(
        LangTextFmt(314, {int64_t{rows}, int64_t{checked}, int64_t{rows - checked}})));
    // Once the last raw row is removed or replaced, the parser's message no longer applies.
    // Translate() relies on the label being empty then.
    if (!raw) error_->clear();
}

QString TFormFolder::StatusText() const {
    return counts_->text();
}

QString TFormFolder::ErrorText() const {
    return error_->text();
}

// ---- Commands

// Whether `text` may be an exclusion entry; if not, says why and marks the place.
bool TFormFolder::CheckEntry(const QString& text) {
    try {
        CheckExclusion(text.toStdString());
        return true;
    } catch (const EFilterException& error) {
        LangBox(error.what(), TitleError, MB_OK | MB_ICONERROR);
        if (ComboBoxFolders->currentText() == text && error.Position > 0) {
            const std::string bytes = text.toStdString();
            // The position starts at 1 and refers to the UTF-8 bytes, while the line edit counts
            // characters from 0; hence the conversion and the minus one.
            const int at = CharacterPosition(bytes, error.Position) - 1;
            ComboBoxFolders->setFocus(Qt::OtherFocusReason);
            // Selects the faulty character. When the fault lies at the end, as with at = 3 in
            // "abc", there is none to select and only the caret is placed.
            ComboBoxFolders->lineEdit()->setSelection(at, at < text.size() ? 1 : 0);
        }
        return false;
    }
}

void TFormFolder::RememberEntry(const QString& text) {
    THistory items = ItemsOf(ComboBoxFolders);
    if (!MoveToFront(items, text.toStdString(), HistoryLimit, 0)) return;
    // clear() empties the entry line along with the drop-down list, so the typed text is saved
    // here and put back at the end.
    const QString typed = ComboBoxFolders->currentText();
    ComboBoxFolders->clear();
    for (const std::string& item : items) ComboBoxFolders->addItem(QString::fromStdString(item));
    ComboBoxFolders->setCurrentIndex(-1);
    ComboBoxFolders->setEditText(typed);
}

void TFormFolder::AddEntry() {
    const QString text = ComboBoxFolders->currentText().trimmed();
    if (text.isEmpty()) return;
    const bool exclude = CheckBox_Exclude->isChecked();
    // An included entry is taken as typed; only an exclusion has to pass the check.
    if (exclude && !CheckEntry(text)) return;
    if (QTreeWidgetItem* same = RowWithText(text)) {
        keepEntry_ = true;  // the entry line keeps what the user typed, for the replace
        // ReplaceEntry() works on the current row, so the match has to be current before the
        // question. Answering yes can turn an included row into an excluded one, or change the
        // case of its text.
        FolderList->setCurrentItem(same);
        keepEntry_ = false;
        if (LangBoxId(TitleInformation, 313, MB_YESNO) == IDYES) ReplaceEntry();
        return;
    }
    QTreeWidgetItem* item = AddRow({text.toStdString(), !exclude, false});
    RememberEntry(text);
    SortRows();
    keepEntry_ = true;
    // The new row is selected after the sort has placed it, again without copying it back into the
    // entry line.
    FolderList->setCurrentItem(item);
    keepEntry_ = false;
    UpdateCounts();
}

void TFormFolder::ReplaceEntry() {
    QTreeWidgetItem* item = FolderList->currentItem();
    // A row can be current without being selected, for example after Ctrl+click; it is then not
    // replaced. With an empty list, Replace acts as Add.
    if (item == nullptr || !item->isSelected()) {
        if (FolderList->topLevelItemCount() == 0) AddEntry();
        return;
    }
    const QString text = ComboBoxFolders->currentText().trimmed();
    if (text.isEmpty()) return;
    const bool exclude = CheckBox_Exclude->isChecked();
    if (exclude && !CheckEntry(text)) return;
    // Each of the next calls signals itemChanged, and RowChanged() must not see the row half
    // updated.
    Loading = true;
    item->setText(0, text);
    item->setData(0, RawRole, false);
    // An empty variant removes the red of a raw row and gives it the list's normal text color
    // again.
    item->setData(0, Qt::ForegroundRole, QVariant());
    item->setToolTip(0, text);
    Loading = false;
    SetRowState(item, !exclude);
    SortRows();
    UpdateCounts();
}

void TFormFolder::RemoveSelected() {
    // Deleting an item also takes it out of the list. The loop runs over a copy of the selection,
    // and no row has children, so no pointer in it goes stale.
    for (QTreeWidgetItem* item : FolderList->selectedItems()) delete item;
    UpdateCounts();
}

void TFormFolder::RemoveAll() {
    // An empty list needs no question.
    if (FolderList->topLevelItemCount() == 0) return;
    if (LangBoxId(TitleQuestion, 312, MB_YESNO) != IDYES) return;
    FolderList->clear();
    UpdateCounts();
}

// ---- The folder tree

void TFormFolder::ShowTreeRoot(bool home) {
    folderTree_->ShowRoot(home);
}

void TFormFolder::Locate() {
    // cleanPath() resolves "." and ".." and drops extra slashes: "/usr/share/../lib/" is looked up
    // as "/usr/lib". The entry line itself is not changed.
    folderTree_->Locate(QDir::cleanPath(ComboBoxFolders->currentText().trimmed()));
}

void TFormFolder::TreeFolderChosen(const QString& path) {
    if (Loading) return;
    ComboBoxFolders->setEditText(path);
    // A folder picked in the tree is offered as an included one. It joins the list only through
    // Add or Replace.
    CheckBox_Exclude->setChecked(false);
}

std::string EditFolders(const std::string& text, QWidget* parent) {
    TFormFolder dialog(parent);
    dialog.LoadFolderText(text);
    // Cancel returns the original text unchanged, whereas OK returns one rebuilt from the rows.
    return dialog.exec() == QDialog::Accepted ? dialog.BuildFolderText() : text;
}

}  // namespace kw
