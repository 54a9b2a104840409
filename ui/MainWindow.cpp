// TMainForm: building the window (actions, pictures, menus, tool bar, input panel),
// translating it, laying out the inputs, and the input histories. The commands are in
// MainWindowCommands.cpp.

#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/job/JobController.h"
#include "engine/replace/ReplaceWorker.h"
#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/ResourceLibrary.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "ui/DropDownButton.h"
#include "ui/FormPrompt.h"
#include "ui/HelpContexts.h"
#include "ui/HelpSystem.h"
#include "ui/MenuStyle.h"
#include "ui/PaneViewerRows.h"
#include "ui/QtDesktop.h"
#include "ui/QtMessagePort.h"
#include "viewer/FormView.h"

namespace kw {

namespace {

constexpr int kLabelGap = 15;     // between the widest label and the combo boxes
constexpr int kPanelMargin = 10;  // right of the option box, and before it
constexpr int kHistoryRows = 4;
constexpr const char* SectionMainWindow = "Main Window";  // its place and column widths

QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

// A picture of the resource library; its top-left pixel's colour is transparent when
// the picture has no transparency of its own (the bitmaps' masking rule).
QPixmap MaskedPicture(const std::string& data) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(data.data()),
                            static_cast<int>(data.size()))) {
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    if (!image.hasAlphaChannel() && !image.isNull()) {
        pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, 0), Qt::MaskInColor));
    }
    return pixmap;
}

THistory ItemsOf(const QComboBox* box) {
    THistory items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

void SetItems(QComboBox* box, const THistory& items) {
    const QString text = box->currentText();
    box->clear();
    for (const std::string& item : items) box->addItem(QString::fromStdString(item));
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// The entry the box's text stands for: the current entry when the text still reads as
// it, else the first entry with exactly that text; -1 for a typed text.
int SelectedIndex(const QComboBox* box) {
    const QString text = box->currentText();
    if (box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == text) {
        return box->currentIndex();
    }
    return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void SelectEntry(QComboBox* box, int index) {
    box->setCurrentIndex(index < box->count() ? index : -1);
    if (index >= box->count()) box->setEditText(QString());
}

// Main-menu items that keep their picture in the menu bar's menus.
bool ShowsPictureInMainMenu(int tag) {
    switch (tag) {
        case tagExit:
        case tagSearch:
        case tagDeleteBackup:
        case tagHelpContents:
        case tagWeb:
        case tagMail:
        case tagAbout:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- Creation and teardown

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    // Pictures are part of the program: without the library there is no window. Checked
    // first, so a failed start leaves nothing half made.
    std::unique_ptr<TResourceLibrary> library = LoadResourceLibrary();
    if (!library) {
        throw Exception("The resource library " + std::string(ResourceLibraryName) +
                        " was not found in " + LibraryFolder + ".");
    }
    port_ = std::make_unique<TQtMessagePort>();
    manager_ = std::make_unique<TThreadManager>(*port_, TThreadManager::DefaultMaxFilterWorkers);
    manager_->OnRunningChanged = [this](TThreadManager&, bool running) { SetJobRunning(running); };
    manager_->OnInputError = [this](TThreadManager&, int position, bool inSearchText) {
        ShowInputError(position, inSearchText);
    };
    manager_->OnListError = [this](TThreadManager&, int position, bool inFolderText) {
        MarkCharacter(inFolderText ? ComboBox_Path : ComboBox_Filter, position);
    };
    ownDesktop_ = std::make_unique<TQtDesktop>();
    desktop_ = ownDesktop_.get();
    ownPrompt_ = new TFormPrompt(this);
    ApplyWhatsThis(ownPrompt_);
    SetReplacePrompt(ownPrompt_);
    InstallHelpKeys();
    manager_->SetPasswordRequest(
        [this](const TPasswordQuestion& question) { return AskArchivePassword(question); });

    CreateActions();
    pane_ = new TResultsPane(*manager_, *this, this);
    viewerRows_ = std::make_unique<TPaneViewerRows>(*manager_, *pane_);
    manager_->SetSelectedResults([this] { return pane_->SelectedResultsLastFirst(); });
    port_->SetHandler([this](const TMessage& message) { ForwardMessage(message); });
    port_->SetErrorHandler([this](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
    });

    CreateMenus();
    CreateToolBar();
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(CreateInputPanel());
    column->addWidget(pane_, 1);
    setCentralWidget(central);
    setStatusBar(pane_->StatusBar());
    SetTabOrder();

    LoadHistories();
    if (Options.FilterIndex == -1 || Options.FilterIndex > defaultFilterCount_) {
        Options.FilterIndex = 0;
    }
    SelectEntry(ComboBox_Filter, Options.FilterIndex);
    BuildImages(*library);
    library.reset();
    AlignInputs();
    ApplyMenuStyle(SettingsFile->ReadBool("Option", "Menu Style", true));
    SearchTextChanged();
    ReplaceTextChanged();
    DisableLaterCommands();
    SetJobRunning(false);
    pane_->SelectionChanged();
    ApplyOptionChecks(Options.Flags);
    SetDefaultSize();
    RestoreWindowPlace();
    // The text to find is what a user types first.
    ComboBox_SearchStr->setFocus(Qt::OtherFocusReason);
}

void TMainForm::SetDefaultSize() {
    // Room for the inputs, the options and a dozen rows, within the screen at any scaling.
    QSize size(900, 600);
    if (const QScreen* screen = this->screen()) {
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        size = size.boundedTo(room).expandedTo(minimumSizeHint());
    }
    resize(size);
}

// The window opens where and as large as it was left, with the list's column widths.
// Qt's geometry record also brings a window left on a screen that is gone back onto
// one that is there.
void TMainForm::RestoreWindowPlace() {
    const std::string geometry = SettingsFile->ReadString(SectionMainWindow, "Geometry", "");
    if (!geometry.empty()) {
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
    }
    pane_->SetColumnWidths(SettingsFile->ReadString(SectionMainWindow, "Column Widths", ""));
}

void TMainForm::SaveWindowPlace() {
    SettingsFile->WriteString(SectionMainWindow, "Geometry",
                              saveGeometry().toBase64().toStdString());
    SettingsFile->WriteString(SectionMainWindow, "Column Widths", pane_->ColumnWidths());
}

TMainForm::~TMainForm() {
    try {
        SaveSession();
    } catch (const std::exception&) {
        // A settings file that cannot be written must not keep the program open.
    }
    // The running job ends first, its messages still reaching a living pane; the rest
    // of the queue is dropped with the port, after the pane is gone.
    manager_->AbortAndWait();
    port_->SetHandler({});
    delete pane_;
    pane_ = nullptr;
    manager_.reset();
    port_.reset();
}

void TMainForm::ForwardMessage(const TMessage& message) {
    if (pane_) pane_->HandleMessage(message);
}

void TMainForm::SetDesktop(ILogOpener* desktop) {
    desktop_ = desktop ? desktop : ownDesktop_.get();
}

// The archive worker's password question, asked on the main thread while the worker
// waits. Cancel or an empty answer gives up the archive; the text is never shown.
std::string TMainForm::AskArchivePassword(const TPasswordQuestion& question) {
    bool accepted = false;
    const QString answer = QInputDialog::getText(this, QString::fromStdString(question.Caption),
                                                 QString::fromStdString(question.Prompt),
                                                 QLineEdit::Password, QString(), &accepted);
    return accepted ? answer.toStdString() : std::string();
}

void TMainForm::SetReplacePrompt(IReplacePrompt* prompt) {
    prompt_ = prompt;
    UseReplaceWorker(*manager_, prompt);
}

// ---- Actions

void TMainForm::CreateActions() {
    int count = 0;
    const TActionInfo* infos = ActionInfos(count);
    for (int i = 0; i < count; ++i) {
        const TActionInfo& info = infos[i];
        auto* action = new QAction(this);
        action->setObjectName(info.Name);
        action->setData(info.Tag);
        action->setCheckable(info.Checkable);
        if (*info.Shortcut) action->setShortcut(QKeySequence(QString(info.Shortcut)));
        const int tag = info.Tag;
        connect(action, &QAction::triggered, this, [this, tag] { RunCommand(tag); });
        addAction(action);  // shortcuts work whether or not a menu or bar shows it
        actions_[tag] = action;
    }
    actions_[tagAssociator]->setVisible(false);
    // The hint of Show Relative Folder depends on the current job and the switch: worked
    // out when shown, when switched and once at the start, so no raw "%s" is ever shown.
    connect(actions_[tagRelativeFolder], &QAction::hovered, this,
            [this] { UpdateRelativeFolderHint(); });
}

void TMainForm::UpdateRelativeFolderHint() {
    if (pane_ == nullptr) return;
    QAction* action = actions_[tagRelativeFolder];
    const QString old = action->statusTip();
    const QString hint = QString::fromStdString(pane_->RelativeFolderHint());
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // A tip on show keeps its old words until the mouse moves on: give it the new ones.
    if (!old.isEmpty() && statusBar()->currentMessage() == old) statusBar()->showMessage(hint);
}

QAction* TMainForm::Action(int tag) const {
    const auto found = actions_.find(tag);
    return found == actions_.end() ? nullptr : found->second;
}

void TMainForm::BuildImages(const TResourceLibrary& library) {
    TranslateMainWindow();
    for (const auto& [tag, action] : actions_) {
        const auto row = CommandRowOf(tag);
        if (!row || row->Picture == 0) continue;
        const auto bitmap = library.LoadData(TResourceKind::Bitmap, row->Picture);
        if (bitmap) action->setIcon(QIcon(MaskedPicture(*bitmap)));
    }
    SetCaption();
}

void TMainForm::SetCaption() {
    // The version "a.b.c.build": the version is the text before its last dot.
    const QString version = QApplication::applicationVersion();
    const qsizetype dot = version.lastIndexOf('.');
    QString caption = "Seekwright";
    if (dot > 0) {
        caption += " " + version.left(dot);
        // A build without a number says nothing to the user.
        const QString build = version.mid(dot + 1);
        if (build != "0") caption += " (Build " + build + ")";
    } else if (!version.isEmpty()) {
        caption += " " + version;
    }
    setWindowTitle(caption);
}

void TMainForm::DisableLaterCommands() {
    // The web site and mail address are settings; without one the command has no aim.
    actions_[tagWeb]->setEnabled(!SettingsFile->ReadString("Option", "Web Site", "").empty());
    actions_[tagMail]->setEnabled(!SettingsFile->ReadString("Option", "Support Mail", "").empty());
}

// ---- Menus and tool bar

QAction* TMainForm::AddProxy(QMenu* menu, QAction* action) {
    // The pop-up menu shows pictures the menu bar's menus leave out, so it gets its own
    // items that follow the action's caption, picture and state.
    auto* proxy = menu->addAction(action->icon(), action->text());
    proxy->setVisible(action->isVisible());
    SetHelpContext(proxy, CommandHelpContext(action->data().toInt()));
    auto follow = [proxy, action] {
        proxy->setText(action->text());
        proxy->setIcon(action->icon());
        proxy->setEnabled(action->isEnabled());
        proxy->setVisible(action->isVisible());
        proxy->setStatusTip(action->statusTip());
        proxy->setWhatsThis(action->whatsThis());
    };
    follow();
    connect(action, &QAction::changed, proxy, follow);
    connect(proxy, &QAction::triggered, action, &QAction::trigger);
    return proxy;
}

void TMainForm::CreateMenus() {
    Menu_Replace = new QMenu(this);
    Menu_Replace->addActions(
        {actions_[tagNewReplace], actions_[tagReplaceAll], actions_[tagReplaceSelect]});
    Menu_Replace->addSeparator();
    Menu_Replace->addAction(actions_[tagReplaceList]);
    Menu_Restore = new QMenu(this);
    Menu_Restore->addActions({actions_[tagRestoreAll], actions_[tagRestoreSelected]});

    Menu_File = menuBar()->addMenu(QString());
    Menu_File->addActions({actions_[tagViewContext], actions_[tagAssociator], actions_[tagLogFile],
                           actions_[tagGotoFolder], actions_[tagAdvancedOption]});
    Menu_File->addSeparator();
    Menu_File->addAction(actions_[tagProperties]);
    Menu_File->addSeparator();
    Menu_File->addAction(actions_[tagStatistic]);
    Menu_File->addSeparator();
    Menu_File->addAction(actions_[tagExit]);

    Menu_Action = menuBar()->addMenu(QString());
    Menu_Action->addAction(actions_[tagSelectAll]);
    Menu_Action->addSeparator();
    Menu_Action->addAction(actions_[tagSearch]);
    Menu_Action->addMenu(Menu_Replace)->setData(tagReplace);
    Menu_Action->addSeparator();
    Menu_Action->addMenu(Menu_Restore)->setData(tagRestore);
    Menu_Action->addAction(actions_[tagDeleteBackup]);
    Menu_Action->addSeparator();
    Menu_Action->addAction(actions_[tagAbort]);

    Menu_Help = menuBar()->addMenu(QString());
    Menu_Help->addActions({actions_[tagHelpContents], actions_[tagWhatsThis]});
    Menu_Help->addSeparator();
    Menu_Help->addActions({actions_[tagWeb], actions_[tagMail]});
    Menu_Help->addSeparator();
    Menu_Help->addAction(actions_[tagAbout]);

    PopupMenu1 = new QMenu(this);
    for (int tag : {tagViewContext, tagLogFile, tagGotoFolder, tagGetError}) {
        AddProxy(PopupMenu1, actions_[tag]);
    }
    PopupMenu1->addSeparator();
    for (int tag : {tagReplaceList, tagReplaceAll, tagReplaceSelect}) {
        AddProxy(PopupMenu1, actions_[tag]);
    }
    PopupMenu1->addSeparator();
    for (int tag : {tagRestoreAll, tagRestoreSelected}) AddProxy(PopupMenu1, actions_[tag]);
    PopupMenu1->addSeparator();
    AddProxy(PopupMenu1, actions_[tagProperties]);

    // In the menu bar's menus only a few items show their picture.
    for (const auto& [tag, action] : actions_) {
        action->setIconVisibleInMenu(ShowsPictureInMainMenu(tag));
    }
}

void TMainForm::CreateToolBar() {
    ToolBar3 = new QToolBar(this);
    ToolBar3->setObjectName("ToolBar3");
    ToolBar3->setMovable(false);
    ToolBar3->setIconSize(QSize(16, 16));
    ToolBar3->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ToolBar3);

    auto dropDown = [this](QAction* action, QMenu* menu) {
        auto* button = new TDropDownButton(action, menu, ToolBar3);
        ToolBar3->addWidget(button);
        return button;
    };
    ToolBar3->addAction(actions_[tagSearch]);
    ToolButton_Replace = dropDown(actions_[tagReplace], Menu_Replace);
    ToolButton_Replace->setObjectName("ToolButton_Replace");
    ToolBar3->addAction(actions_[tagAbort]);
    ToolBar3->addSeparator();
    ToolBar3->addActions({actions_[tagAdvancedOption], actions_[tagPromptReplace]});
    ToolBar3->addSeparator();
    ToolBar3->addActions({actions_[tagRelativeFolder], actions_[tagLogFile],
                          actions_[tagViewContext], actions_[tagProperties]});
    ToolBar3->addSeparator();
    ToolButton_Restore = dropDown(actions_[tagRestore], Menu_Restore);
    ToolButton_Restore->setObjectName("ToolButton_Restore");
    ToolBar3->addAction(actions_[tagDeleteBackup]);
    ToolBar3->addSeparator();
    ToolBar3->addActions({actions_[tagWeb], actions_[tagMail], actions_[tagWhatsThis]});
}

// ---- The input panel

QWidget* TMainForm::CreateInputPanel() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(8, 6, kPanelMargin, 6);
    row->setSpacing(kPanelMargin);

    inputGrid_ = new QGridLayout;
    inputGrid_->setHorizontalSpacing(1);  // the edit buttons sit 1 pixel right of their box
    inputGrid_->setVerticalSpacing(4);
    QLabel** labels[kHistoryRows] = {&Label_Search, &Label_Replace, &Label_Path, &Label_Filter};
    QComboBox** boxes[kHistoryRows] = {&ComboBox_SearchStr, &ComboBox_ReplaceStr, &ComboBox_Path,
                                       &ComboBox_Filter};
    const int buttonTags[kHistoryRows] = {tagEditSearch, tagEditReplace, tagEditFolders,
                                          tagEditFilters};
    const char* boxNames[kHistoryRows] = {"ComboBox_SearchStr", "ComboBox_ReplaceStr",
                                          "ComboBox_Path", "ComboBox_Filter"};
    const char* buttonNames[kHistoryRows] = {"TBEditS", "TBEditR", "TBEditFolder", "TBEditFilter"};
    for (int i = 0; i < kHistoryRows; ++i) {
        auto* label = new QLabel(Panel1);
        auto* box = new QComboBox(Panel1);
        box->setObjectName(boxNames[i]);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        box->setMinimumContentsLength(12);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // No inline completion: it would silently turn a typed "nee" into a remembered
        // "needle" and search for that. The history stays one click away in the list.
        box->setCompleter(nullptr);
        label->setBuddy(box);
        auto* button = new QToolButton(Panel1);
        button->setObjectName(buttonNames[i]);
        button->setDefaultAction(actions_[buttonTags[i]]);
        button->setAutoRaise(true);
        inputGrid_->addWidget(label, i, 0);
        inputGrid_->addWidget(box, i, 1);
        inputGrid_->addWidget(button, i, 2);
        *labels[i] = label;
        *boxes[i] = box;
    }
    inputGrid_->setColumnStretch(1, 1);
    connect(ComboBox_SearchStr, &QComboBox::editTextChanged, this, [this] { SearchTextChanged(); });
    // Enter in the text to find starts the search, as F5 does.
    connect(ComboBox_SearchStr->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { actions_[tagSearch]->trigger(); });
    connect(ComboBox_ReplaceStr, &QComboBox::editTextChanged, this,
            [this] { ReplaceTextChanged(); });
    row->addLayout(inputGrid_, 1);
    row->addWidget(CreateOptionBox(), 0, Qt::AlignTop);
    Panel1->installEventFilter(this);
    return Panel1;
}

QGroupBox* TMainForm::CreateOptionBox() {
    GroupBoxBasicOption = new QGroupBox(Panel1);
    GroupBoxBasicOption->setObjectName("GroupBoxBasicOption");
    auto* grid = new QGridLayout(GroupBoxBasicOption);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    // Three rows of two, as high as the four inputs beside them.
    const int tags[] = {tagCaseSensitive,  206, tagWholeWord, 207, tagExpression,
                        tagReplaceReadOnly};
    const char* names[] = {"CheckBox_CaseSenstive",  "CheckBox_SubPath",
                           "CheckBox_WholeWordOnly", "CheckBox_BackupFile",
                           "CheckBox_Expression",    "CheckBox_ReplaceReadOnlyFile"};
    for (int i = 0; i < 6; ++i) {
        auto* box = new QCheckBox(GroupBoxBasicOption);
        box->setObjectName(names[i]);
        QAction* action = actions_[tags[i]];
        // The action is the state: a click runs it, and the box follows it.
        connect(box, &QCheckBox::clicked, action, [box, action] {
            box->setChecked(action->isChecked());
            action->trigger();
        });
        connect(action, &QAction::changed, box, [box, action] {
            box->setChecked(action->isChecked());
            box->setEnabled(action->isEnabled());
            box->setText(action->text());
        });
        grid->addWidget(box, i / 2, i % 2);
        optionBoxes_[tags[i]] = box;
    }
    return GroupBoxBasicOption;
}

// Tab goes as the eye reads: the tool bar's menu buttons, each input and its edit button,
// the options row by row, then the list.
void TMainForm::SetTabOrder() {
    std::vector<QWidget*> order = {ToolButton_Replace, ToolButton_Restore};
    for (int row = 0; row < kHistoryRows; ++row) {
        for (int column : {1, 2})
            order.push_back(inputGrid_->itemAtPosition(row, column)->widget());
    }
    QLayout* options = GroupBoxBasicOption->layout();
    for (int i = 0; i < options->count(); ++i) order.push_back(options->itemAt(i)->widget());
    order.push_back(pane_->View());
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

QLabel* TMainForm::InputLabel(int row) const {
    QLabel* labels[kHistoryRows] = {Label_Search, Label_Replace, Label_Path, Label_Filter};
    return row >= 0 && row < kHistoryRows ? labels[row] : nullptr;
}

QCheckBox* TMainForm::OptionCheckBox(int tag) const {
    const auto found = optionBoxes_.find(tag);
    return found == optionBoxes_.end() ? nullptr : found->second;
}

// ---- Translation and layout

void TMainForm::TranslateMainWindow() {
    QLabel* labels[kHistoryRows] = {Label_Search, Label_Replace, Label_Path, Label_Filter};
    QComboBox* boxes[kHistoryRows] = {ComboBox_SearchStr, ComboBox_ReplaceStr, ComboBox_Path,
                                      ComboBox_Filter};
    for (int i = 0; i < kHistoryRows; ++i) {
        labels[i]->setText(Text(TextLabelSearch + i));
        boxes[i]->setStatusTip(Text(TextComboHintFirst + i));
        boxes[i]->setToolTip(Text(TextComboHintFirst + i));
    }
    SetHelpContexts();
    GroupBoxBasicOption->setTitle(Text(TextGroupOptions));
    GroupBoxBasicOption->setStatusTip(Text(TextOptionsHint));
    for (const auto& [tag, action] : actions_) {
        const auto row = CommandRowOf(tag);
        if (!row) continue;
        action->setText(Text(row->CommandCode));
        const QString hint = row->HintText ? Text(row->HintText) : QString();
        action->setStatusTip(hint);
        action->setToolTip(hint.isEmpty() ? QString(action->text()).remove('&') : hint);
    }
    Menu_File->setTitle(actions_[tagMenuFile]->text());
    Menu_Action->setTitle(actions_[tagMenuAction]->text());
    Menu_Help->setTitle(actions_[tagMenuHelp]->text());
    Menu_Replace->setTitle(actions_[tagReplace]->text());
    Menu_Replace->setIcon(actions_[tagReplace]->icon());
    Menu_Restore->setTitle(actions_[tagRestore]->text());
    pane_->Retranslate();
    ApplyWhatsThis(this);
    UpdateRelativeFolderHint();  // its text holds the search folder
    SearchTextChanged();
    ReplaceTextChanged();
}

// F1 and What's This find a control's topic by these numbers.
void TMainForm::SetHelpContexts() {
    constexpr int kInputContexts[kHistoryRows] = {2101, 2102, 2103, 2104};
    constexpr int kButtonContexts[kHistoryRows] = {6401, 6402, 6403, 6404};
    for (int row = 0; row < kHistoryRows; ++row) {
        SetHelpContext(inputGrid_->itemAtPosition(row, 1)->widget(), kInputContexts[row]);
        SetHelpContext(inputGrid_->itemAtPosition(row, 2)->widget(), kButtonContexts[row]);
    }
    for (const auto& [tag, box] : optionBoxes_) SetHelpContext(box, CommandRowOf(tag)->HelpContext);
    // Every command carries its topic for F1 in a menu, and its What's This text, which
    // menus and tool buttons take from the action.
    for (const auto& [tag, action] : actions_) {
        const int context = CommandHelpContext(tag);
        SetHelpContext(action, context);
        action->setWhatsThis(WhatsThisTextOf(context));
        if (QWidget* button = ToolBar3->widgetForAction(action)) SetHelpContext(button, context);
    }
    for (QMenu* menu : {Menu_Replace, Menu_Restore}) {
        const int context = CommandHelpContext(menu->menuAction()->data().toInt());
        SetHelpContext(menu->menuAction(), context);
        menu->menuAction()->setWhatsThis(WhatsThisTextOf(context));
    }
    SetHelpContext(ToolButton_Replace, CommandHelpContext(tagReplace));
    SetHelpContext(ToolButton_Restore, CommandHelpContext(tagRestore));
}

void TMainForm::AlignInputs() {
    int widest = 0;
    for (int i = 0; i < kHistoryRows; ++i) {
        widest = std::max(widest, InputLabel(i)->sizeHint().width());
    }
    inputGrid_->setColumnMinimumWidth(0, widest + kLabelGap);
    Panel1Resize();
}

void TMainForm::Panel1Resize() {
    // The layout places the option box and sizes the inputs; what is left is to show
    // each input's text from its start.
    for (QComboBox* box :
         {ComboBox_SearchStr, ComboBox_ReplaceStr, ComboBox_Path, ComboBox_Filter}) {
        if (box->hasFocus()) continue;
        box->lineEdit()->deselect();
        box->lineEdit()->setCursorPosition(0);
    }
}

void TMainForm::changeEvent(QEvent* event) {
    // Qt may send its own before the window is complete.
    if (event->type() == QEvent::LanguageChange && Menu_Help && GroupBoxBasicOption) {
        TranslateMainWindow();
        AlignInputs();
    }
    QMainWindow::changeEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::Resize) Panel1Resize();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::SearchTextChanged() {
    const int length = static_cast<int>(ComboBox_SearchStr->currentText().size());
    pane_->SetSearchTextLength(length);
    ComboBox_SearchStr->setToolTip(QString::fromStdString(LangTextFmt(TextLengthHint, {length})));
}

void TMainForm::ReplaceTextChanged() {
    const int length = static_cast<int>(ComboBox_ReplaceStr->currentText().size());
    pane_->SetReplaceTextLength(length);
    ComboBox_ReplaceStr->setToolTip(QString::fromStdString(LangTextFmt(TextLengthHint, {length})));
}

// ---- Options

void TMainForm::ApplyOptionChecks(uint32_t flags) {
    for (int tag = tagCaseSensitive; tag <= tagReplaceReadOnly; ++tag) {
        actions_[tag]->setChecked(HasFlag(flags, 1u << OptionBitOf(tag)));
    }
    actions_[tagPromptReplace]->setChecked(HasFlag(flags, ofPromptReplace));
    actions_[tagWholeWord]->setEnabled(!actions_[tagExpression]->isChecked());
}

void TMainForm::OptionToggled(int tag, bool checked) {
    if (tag == tagExpression) actions_[tagWholeWord]->setEnabled(!checked);
    Options.Flags = WithFlag(Options.Flags, 1u << OptionBitOf(tag), checked);
}

void TMainForm::ReloadAfterOptions() {
    LoadOptions();
    ApplyMenuStyle(SettingsFile->ReadBool("Option", "Menu Style", true));
    std::string language = SettingsFile->ReadString("Option", "Language", "");
    if (language.empty()) language = DefaultLanguageFile;
    const std::string current = LanguagePath.substr(LanguagePath.find_last_of('/') + 1);
    if (language != current) {
        OpenLanguageFile(language);
        // Every open window and its children hear of it and take their new texts.
        QEvent change(QEvent::LanguageChange);
        for (QWidget* window : QApplication::topLevelWidgets())
            QApplication::sendEvent(window, &change);
    }
    HistoryLimit = SettingsFile->ReadInteger("Option", "History Records", HistoryLimit);
    ApplyOptionChecks(Options.Flags);
}

// ---- Histories

void TMainForm::LoadHistories() {
    const std::pair<QComboBox*, const char*> boxes[] = {{ComboBox_SearchStr, SectionSearchString},
                                                        {ComboBox_ReplaceStr, SectionReplaceWith},
                                                        {ComboBox_Path, SectionSearchPath}};
    for (const auto& [box, section] : boxes) {
        SetItems(box, ReadHistory(*SettingsFile, section));
        SelectEntry(box, 0);
    }
    LoadFilterList();
}

void TMainForm::LoadFilterList() {
    THistory items = ReadDefaultFilters(*SettingsFile);
    defaultFilterCount_ = static_cast<int>(items.size());
    const THistory history = ReadHistory(*SettingsFile, SectionFilesFilter);
    items.insert(items.end(), history.begin(), history.end());
    SetItems(ComboBox_Filter, items);
}

bool TMainForm::SaveBoxHistory(QComboBox* box, const char* section) {
    THistory items = ItemsOf(box);
    if (!MoveToFront(items, box->currentText().toStdString(), HistoryLimit, 0)) return false;
    SetItems(box, items);
    WriteHistory(*SettingsFile, section, items, 0);
    SelectEntry(box, 0);
    return true;
}

void TMainForm::SaveHistories() {
    THistory filters = ItemsOf(ComboBox_Filter);
    if (MoveToFront(filters, ComboBox_Filter->currentText().toStdString(), HistoryLimit,
                    defaultFilterCount_)) {
        SetItems(ComboBox_Filter, filters);
        SelectEntry(ComboBox_Filter, defaultFilterCount_);
        Options.FilterIndex = defaultFilterCount_;
        WriteHistory(*SettingsFile, SectionFilesFilter, filters,
                     static_cast<size_t>(defaultFilterCount_));
    }
    Options.FilterIndex = SelectedIndex(ComboBox_Filter);
    SaveBoxHistory(ComboBox_SearchStr, SectionSearchString);
    if (manager_->JobKind != JobKind::Search) {
        SaveBoxHistory(ComboBox_ReplaceStr, SectionReplaceWith);
    }
    SaveBoxHistory(ComboBox_Path, SectionSearchPath);
    SaveWindowPlace();
    SettingsFile->UpdateFile();
}

void TMainForm::StoreFilterIndex() {
    const int selected = SelectedIndex(ComboBox_Filter);
    Options.FilterIndex = selected < 0 ? defaultFilterCount_ : selected;
    SaveOptions();
}

void TMainForm::SaveSession() {
    SaveHistories();
    StoreFilterIndex();
}

// ---- Job state and input errors

void TMainForm::SetJobRunning(bool running) {
    actions_[tagSearch]->setEnabled(!running);
    actions_[tagReplace]->setEnabled(!running);
    UpdateViewAction();
}

// The viewer reads the results' matches and states as they stand; a replace rewrites
// them, so the viewer opens while nothing runs or a search only adds results.
void TMainForm::UpdateViewAction() {
    const bool replacing = manager_->IsBusy() && manager_->JobKind != JobKind::Search;
    actions_[tagViewContext]->setEnabled(pane_->HasSelection() && !replacing);
}

void TMainForm::ShowInputError(int position, bool inSearchText) {
    MarkCharacter(inSearchText ? ComboBox_SearchStr : ComboBox_ReplaceStr, position);
}

// Focuses the box and selects the character at the 1-based byte `position` of its
// UTF-8 text, or puts the caret at its end when the position lies past it; position 0
// only focuses it.
void TMainForm::MarkCharacter(QComboBox* box, int position) {
    box->setFocus(Qt::OtherFocusReason);
    if (position <= 0) return;
    // The engine counts bytes of the UTF-8 text; the edit counts UTF-16 units.
    const QByteArray bytes = box->currentText().toUtf8();
    const qsizetype byteStart = std::clamp<qsizetype>(position - 1, 0, bytes.size());
    const qsizetype start = QString::fromUtf8(bytes.left(byteStart)).size();
    if (start >= box->currentText().size()) {
        // Something left open at the end (a '[', a group): the caret goes there.
        box->lineEdit()->setCursorPosition(static_cast<int>(start));
        return;
    }
    qsizetype length = 1;
    if (start + 1 < box->currentText().size() && box->currentText()[start].isHighSurrogate()) {
        length = 2;
    }
    box->lineEdit()->setSelection(static_cast<int>(start), static_cast<int>(length));
}

void TMainForm::UpdateResultActions(int selectedRows, int rowCount) {
    const bool selected = selectedRows > 0;
    for (int tag : {tagRestoreSelected, tagReplaceSelect, tagGetError, tagProperties}) {
        actions_[tag]->setEnabled(selected);
    }
    UpdateViewAction();
    for (int tag : {tagRestoreAll, tagReplaceAll}) actions_[tag]->setEnabled(rowCount > 0);
}

void TMainForm::ViewCurrentRow() {
    // Enter and a double-click come here as View Context does, so they follow its state.
    if (!actions_[tagViewContext]->isEnabled() || viewerWindow_) return;
    OpenViewer(*manager_, *viewerRows_, pane_->RowCount(), pane_->CurrentRow(), this,
               &viewerWindow_);
}

TFormView* TMainForm::Viewer() const {
    return viewerWindow_.data();
}

void TMainForm::RowCountChanged(int rowCount) {
    if (viewerWindow_) viewerWindow_->RowCountChanged(rowCount);
}

void TMainForm::ShowResultsMenu(const QPoint& globalPos) {
    PopupMenu1->popup(globalPos);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing while a job runs stops the job and waits for it, without its end report:
    // a box shown now would outlive the window and keep the program running. The
    // session is saved when the window is destroyed.
    pane_->SetClosing();
    if (manager_->IsBusy()) manager_->AbortAndWait();
    event->accept();
}

}  // namespace kw
