/*
 * Builds the viewer dialog: a toolbar of tagged actions, a result tree beside a read-only text
 * view, and a status bar of five labels. The constructor creates the controls first, then applies
 * the stored settings to them, then creates the tree thread and sets the texts. Custom events
 * bring messages to TreeMessage, and a change of the tree's current row reaches TreeView1Change
 * after a short delay. Closing passes through done, which saves settings and terminates the
 * thread; the destructor then releases it before the other resources.
 */
#include "viewer/FormView.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/job/JobController.h"
#include "foundation/LangText.h"
#include "foundation/ResourceLibrary.h"
#include "foundation/Settings.h"
#include "platform/IniFile.h"
#include "textview/ZqCustomEdit.h"
#include "viewer/Palette.h"
#include "viewer/TreeThread.h"
#include "viewer/ViewerEvent.h"

namespace kw {

namespace {

// These are the key names in the settings file; after a renaming, the values users have stored are
// no longer found and the defaults apply.
constexpr const char* KeyFontName = "Font Name";
constexpr const char* KeyFontSize = "Font Size";
constexpr const char* KeyLinesAround = "Lines around Matching";
constexpr const char* DefaultFontName = "Courier New";

QString LangQ(int number) {
    return QString::fromStdString(LangText(number));
}

// Tag is the key in actions_ and the argument of RunAction; Hint is a language text number, and
// Picture a bitmap id in the resource library.
struct TActionRow {
    int Tag;
    bool Checkable;
    int Hint;  // the hint while not checked
    int Picture;
};

// The order here is free, as the toolbar fetches its actions by tag. Each tag used there or in
// CreateActions needs a row, because the result of Action is used without a null test.
constexpr TActionRow ActionRows[] = {
    {acPrevMatch, false, 272, 123}, {acNextMatch, false, 273, 121},
    {acRestore, false, 89, 108},    {acShowLineOnly, true, 269, 119},
    {acToggleList, true, 262, 143}, {acToggleLinePanel, true, 266, 145},
    {acViewBackup, true, 270, 116}, {acFont, false, 275, 125},
    {acColor, false, 263, 144},
};

// A picture of the resource library; its top-left pixel's colour is transparent when
// the picture has no transparency of its own.
QIcon MaskedPicture(const TResourceLibrary* library, int id) {
    // A missing library, a missing bitmap or one that cannot be decoded gives an empty icon, and
    // the action still works by its text and shortcut.
    if (library == nullptr) return {};
    const auto data = library->LoadData(TResourceKind::Bitmap, id);
    QImage image;
    if (!data || !image.loadFromData(reinterpret_cast<const uchar*>(data->data()),
                                     static_cast<int>(data->size()))) {
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    if (!image.hasAlphaChannel()) {
        // Each pixel of the corner's colour becomes transparent, not just the border: with a white
        // corner, white inside the drawing vanishes too.
        pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, 0), Qt::MaskInColor));
    }
    return QIcon(pixmap);
}

}  // namespace

TFormView::TFormView(TThreadManager& controller, const TViewerRows& rows, int initialRow,
                     QWidget* parent)
    : QDialog(parent), Controller(controller), Rows(rows), InitialRow(initialRow), LineMap(true) {
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    CreateControls();
    foundTree_ = std::make_unique<TFoundTree>(*TreeView1);
    ReadViewerSettings();
    // The combo box is already connected and stands at row 0, so a stored value from 1 to 9 runs
    // LinesAroundChanged here, before TreeThread exists. LinesAround_ holds the new value by then.
    ComboBox_LinesAround->setCurrentIndex(LinesAround_);
    RowBatch.reserve(16);
    // The thread object gets this window, so it is created after the controls, the tree wrapper
    // and the settings. A non-null TreeThread also tells changeEvent that the window is complete.
    TreeThread = std::make_unique<TThreadTree>(*this, InitialRow);
    Translate();
    resize(900, 600);
}

TFormView::~TFormView() {
    TreeThread.reset();  // no row reaches a window that is going
    DeleteTempCopy();
    LineMap.Close();
}

void TFormView::CreateControls() {
    // The actions must exist before the toolbar is filled, since Action returns null for a tag not
    // yet created.
    CreateActions();
    ToolBarMain = new QToolBar(this);
    ToolBarMain->setIconSize(QSize(16, 16));
    ToolBarMain->addActions({Action(acPrevMatch), Action(acNextMatch)});
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(Action(acRestore));
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({Action(acShowLineOnly), Action(acToggleList),
                             Action(acToggleLinePanel), Action(acViewBackup)});
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({Action(acFont), Action(acColor)});
    ComboBox_LinesAround = new QComboBox(ToolBarMain);
    ComboBox_LinesAround->setEditable(true);
    // Row and number are the same, 0 to 9. That lets the constructor select LinesAround_ as an
    // index and done store the row found as the number of lines.
    for (int i = 0; i <= 9; ++i) ComboBox_LinesAround->addItem(QString::number(i));
    ComboBox_LinesAround->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ToolBarMain->addWidget(ComboBox_LinesAround);

    ZqCustomEditSrc = new TZqCustomEdit(this);
    TZqCustomEdit& edit = *ZqCustomEditSrc;
    edit.SetReadOnly(true);
    edit.SetOptions(eoAutoIndent | eoShowScrollHint | eoTabsToSpaces);
    edit.SetBorderStyle(TBorderStyle::bsNone);
    edit.Gutter().SetDigitCount(6);
    edit.Gutter().SetLeftOffset(6);
    edit.Gutter().SetRightOffset(4);
    edit.Gutter().SetWidth(58);
    edit.Gutter().SetVisible(true);
    edit.OnCaretChange = [this](TZqCustomEdit&) { UpdateCaretPanel(); };

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->addWidget(CreateListPanel());
    Splitter1->addWidget(ZqCustomEditSrc);
    // Extra width goes to the text view while the list keeps its own. The starting sizes, 220 and
    // 680, add up to the 900 of the constructor's resize.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({220, 680});
    Splitter1->setChildrenCollapsible(false);

    CreateStatusBar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBarMain);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(StatusBar1);

    // A choice from the list arrives by the index, a typed number by the end of editing. One entry
    // can raise both signals, so LinesAroundChanged has to cope with a repeated value.
    connect(ComboBox_LinesAround, &QComboBox::currentIndexChanged, this,
            [this] { LinesAroundChanged(); });
    connect(ComboBox_LinesAround->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { LinesAroundChanged(); });
}

QWidget* TFormView::CreateListPanel() {
    Panel1 = new QWidget(this);
    auto* header = new QWidget(Panel1);
    Panel_List = new QLabel(header);
    TB_CloseList = new QToolButton(header);
    TB_CloseList->setAutoRaise(true);
    TB_CloseList->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    TB_CloseList->setFocusPolicy(Qt::NoFocus);
    // Triggering the action, rather than hiding the panel here, flips its check mark and takes the
    // same way through RunAction as the toolbar button.
    connect(TB_CloseList, &QToolButton::clicked, this, [this] { Action(acToggleList)->trigger(); });
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 1, 1, 1);
    headerLayout->addWidget(Panel_List, 1);
    headerLayout->addWidget(TB_CloseList);

    TreeView1 = new QTreeWidget(Panel1);
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setUniformRowHeights(true);
    // Each change of the current row restarts the 50 ms. With an arrow key held down and rows
    // passing every 30 ms, TreeView1Change runs once, for the row where the movement stops.
    changeDelay_ = new QTimer(this);
    changeDelay_->setSingleShot(true);
    changeDelay_->setInterval(50);
    connect(changeDelay_, &QTimer::timeout, this, [this] { TreeView1Change(); });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { changeDelay_->start(); });
    // Long names scroll rather than being cut (the width follows the rows in view).
    TreeView1->header()->setStretchLastSection(false);
    TreeView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(TreeView1, 1);
    return Panel1;
}

void TFormView::CreateActions() {
    // The library is needed only during this method: the icons hold decoded pixmaps of their own,
    // so it may be released at the end.
    const std::unique_ptr<TResourceLibrary> library = LoadResourceLibrary();
    for (const TActionRow& row : ActionRows) {
        auto* action = new QAction(this);
        action->setCheckable(row.Checkable);
        action->setIcon(MaskedPicture(library.get(), row.Picture));
        action->setData(row.Hint);  // its caption, and its hint while not checked
        const int tag = row.Tag;
        connect(action, &QAction::triggered, this, [this, tag] { RunAction(tag); });
        actions_[tag] = action;
        // Adding the action to the dialog itself keeps its shortcut working in the window
        // independently of the toolbar.
        addAction(action);
    }
    // setChecked does not emit triggered, so this sets the starting state without running
    // RunAction.
    Action(acToggleList)->setChecked(true);
    // Without a mouse: F3 and Shift+F3 step through the matches, as in the editors.
    Action(acNextMatch)->setShortcut(QKeySequence(Qt::Key_F3));
    Action(acPrevMatch)->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    Action(acShowLineOnly)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    Action(acViewBackup)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    Action(acToggleList)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
}

void TFormView::CreateStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    const int widths[] = {200, 120, 60, 50, 50};
    for (int panel = 0; panel < 5; ++panel) {
        auto* label = new QLabel(StatusBar1);
        // The widths are minimums; only panel 0 has a stretch and takes the remaining room for
        // hints.
        label->setMinimumWidth(widths[panel]);
        label->setFrameShape(QFrame::StyledPanel);
        panels_.push_back(label);
        StatusBar1->addPermanentWidget(label, panel == 0 ? 1 : 0);
    }
    // The two indicators: their label shows normally when on and greyed when off.
    panels_[2]->setEnabled(false);
    panels_[3]->setEnabled(false);
}

void TFormView::Translate() {
    // The text number travels in the action's data, so a language change needs no look at the
    // table.
    for (const auto& [tag, action] : actions_) action->setText(LangQ(action->data().toInt()));
    UpdateHints();
    ComboBox_LinesAround->setToolTip(LangQ(278));
    ComboBox_LinesAround->setStatusTip(LangQ(278));
    ZqCustomEditSrc->SetScrollInfoFmt(LangQ(277));
    Panel_List->setText(" " + LangQ(250));
    TB_CloseList->setToolTip(LangQ(261));
    TB_CloseList->setStatusTip(LangQ(261));
    foundTree_->Retranslate();
    UpdateTreeHint();
    panels_[0]->clear();  // a hint of the old language
    panels_[2]->setText(LangQ(251));
    panels_[3]->setText(LangQ(252));
    // Before a result is available the pointer is null, and the caption, count and caret panels
    // are left alone.
    if (const TMatchList* result = Controller.GetResult(CurrentResult_)) {
        SetCaption(*result);
        UpdateCountPanel(*result);
        UpdateCaretPanel();
    }
}

void TFormView::changeEvent(QEvent* event) {
    // Qt may send its own before the window is complete.
    if (event->type() == QEvent::LanguageChange && TreeThread) Translate();
    QDialog::changeEvent(event);
}

QAction* TFormView::Action(int tag) const {
    const auto found = actions_.find(tag);
    return found == actions_.end() ? nullptr : found->second;
}

// Panels 2 and 3 always carry their label text, so their state is reported instead: "1" when
// enabled, "0" when greyed. The panel number must be from 0 to 4.
QString TFormView::PanelText(int panel) const {
    if (panel == 2 || panel == 3) return panels_[panel]->isEnabled() ? "1" : "0";
    return panels_[panel]->text();
}

int TFormView::ReportedRowCount() const {
    return TreeThread->RowCount();
}

// Works without a settings object by using the defaults. The controls must exist, as the font and
// palette are applied to the text view at once.
void TFormView::ReadViewerSettings() {
    const TIniFile* settings = SettingsFile.get();
    const std::string name =
        settings ? settings->ReadString(SectionInternalViewer, KeyFontName, DefaultFontName)
                 : DefaultFontName;
    const int size = settings ? settings->ReadInteger(SectionInternalViewer, KeyFontSize, 10) : 10;
    // The stored default names the face of another desktop: the fixed font stands in.
    ViewerFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (name != DefaultFontName) ViewerFont.setFamily(QString::fromStdString(name));
    // A size of 0 or less keeps the size of the system's fixed font.
    if (size > 0) ViewerFont.setPointSize(size);
    ZqCustomEditSrc->SetFont(ViewerFont);
    const int around =
        settings ? settings->ReadInteger(SectionInternalViewer, KeyLinesAround, 0) : 0;
    // Values outside the list's 0 to 9 become 0: a stored 12 or -1 both select row 0.
    LinesAround_ = around >= 0 && around <= 9 ? around : 0;
    ApplyPalette();
}

void TFormView::ApplyPalette() {
    const TIniFile* settings = SettingsFile.get();
    if (settings == nullptr) return;
    LoadPalette(*ZqCustomEditSrc,
                settings->ReadString(SectionInternalViewer, KeyColorPalette, "Defaults"),
                settings->ReadInteger(SectionInternalViewer, KeyLineNoWidth, 5),
                settings->ReadBool(SectionInternalViewer, KeyLineNoVisible, true),
                settings->ReadBool(SectionInternalViewer, KeyZeroLeading, false));
    // The gutter decides and the action follows, so the check mark matches what LoadPalette has
    // set.
    Action(acToggleLinePanel)->setChecked(ZqCustomEditSrc->Gutter().Visible());
}

// QDialog comes here for accept, reject and the window's close button alike, so the settings are
// saved whichever way the user leaves.
void TFormView::done(int result) {
    if (TIniFile* settings = SettingsFile.get()) {
        settings->WriteBool(SectionInternalViewer, KeyLineNoVisible,
                            ZqCustomEditSrc->Gutter().Visible());
        // The typed text is looked up in the list; a text not found gives -1, which
        // ReadViewerSettings reads back as 0.
        const int index = ComboBox_LinesAround->findText(ComboBox_LinesAround->currentText());
        settings->WriteInteger(SectionInternalViewer, KeyLinesAround, index);
    }
    TreeThread->Terminate();
    QDialog::done(result);
}

bool TFormView::event(QEvent* event) {
    // Status tips climb from the widget under the mouse to its parents. Returning true stops them
    // here, so they show in this window's panel 0 and not in the parent's; an empty tip clears the
    // panel.
    if (event->type() == QEvent::StatusTip) {
        panels_[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TFormView::customEvent(QEvent* event) {
    // The type is tested before the cast below, because other custom events may arrive here too.
    if (event->type() != TViewerEvent::EventType()) return;
    const auto* message = static_cast<TViewerEvent*>(event);
    try {
        TreeMessage(message->Message, message->WParam);
    } catch (const std::exception& error) {
        // Qt does not support exceptions passing through its event loop, so an error ends here as
        // a message box and the window stays open.
        LangBox(error.what(), TitleError, MB_OK);
    }
}

// Runs the viewer modally and returns when it is closed. The caller's pointer is set just before
// exec and cleared right after it, so it refers to the window only while that is in use. The row
// count is passed on before the window shows.
void OpenViewer(TThreadManager& controller, const TViewerRows& rows, int rowCount, int selectedRow,
                QWidget* parent, QPointer<TFormView>* viewerWindow) {
    TFormView view(controller, rows, selectedRow, parent);
    view.RowCountChanged(rowCount);
    if (viewerWindow) *viewerWindow = &view;
    view.exec();
    if (viewerWindow) *viewerWindow = nullptr;
}

}  // namespace kw
