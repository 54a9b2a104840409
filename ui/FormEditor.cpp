// TFormEditor: the memo, its tool bar (Save, font, templates, character table), the
// status panels, the font settings and the question before unsaved changes are lost.

#include "ui/FormEditor.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/LangText.h"
#include "foundation/ResourceLibrary.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "ui/DialogSupport.h"
#include "ui/FormAsc.h"

namespace kw {

namespace {

// The font values and the dialog size share this section.
constexpr const char* SectionEditor = "Editor";
constexpr const char* SectionTemplates = "Regular Expression Template";

// "Font Style" bits, in the order of the style elements.
enum : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Packs the four styles into one number, so bold and underline give 1 + 4 = 5. ReadFontSettings
// tests the same bits, so their values must not change once stored.
int StyleBits(const QFont& font) {
    return (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
           (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
}

// The number of characters in `text`, a pair of surrogates counting as one.
int CharacterCount(QStringView text) {
    // Only the low half of a pair is skipped: an emoji stored as two units counts as 1. A
    // combining mark still counts as a character of its own.
    int count = 0;
    for (QChar c : text) count += c.isLowSurrogate() ? 0 : 1;
    return count;
}

}  // namespace

// The steps depend on each other: the tool bar needs the library for its pictures and PopupMenu1
// for its template button, and Translate needs the tool bar and the status panels. The signals are
// connected only after the font and the menu are set up.
TFormEditor::TFormEditor(bool searchMode, QWidget* parent)
    : QDialog(parent), searchMode_(searchMode) {
    ResourceLibrary = LoadResourceLibrary();
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    // Without wrapping, one text block is one line on screen, which matches the line number shown
    // in the caret panel.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    PopupMenu1 = new QMenu(this);
    // Qt menus do not show the tool tips of their items by default, and the template items carry
    // their expression there.
    PopupMenu1->setToolTipsVisible(true);
    CreateToolBar(searchMode);

    StatusBar1 = new QStatusBar(this);
    caretPanel_ = new QLabel(StatusBar1);
    caretPanel_->setMinimumWidth(100);
    lengthPanel_ = new QLabel(StatusBar1);
    lengthPanel_->setMinimumWidth(110);
    StatusBar1->addPermanentWidget(caretPanel_);
    StatusBar1->addPermanentWidget(lengthPanel_);
    new TStatusTipRelay(this, StatusBar1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ToolBar1);
    column->addWidget(Memo1, 1);
    column->addWidget(StatusBar1);

    ReadFontSettings();
    BuildTemplateMenu();
    // The table gets a plain pointer and does not own the library, hence the order in the
    // destructor.
    asciiForm_ = new TASCForm(ResourceLibrary.get(), this);
    asciiForm_->OnInsert = [this](const std::string& text) { InsertText(text); };
    // Both signals are needed: the caret can move without a change of text, and deleting the
    // character after the caret changes the text without moving it.
    connect(Memo1, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { UpdateStatus(); });
    resize(514, 275);
    RestoreDialogSize(this, SectionEditor);
    Translate();
    Memo1->setFocus(Qt::OtherFocusReason);
}

TFormEditor::~TFormEditor() {
    // The table reads the library's strings: it goes first.
    delete asciiForm_;
    asciiForm_ = nullptr;
    // An exception must not leave a destructor, or the program ends. If writing the font fails,
    // saving the size is skipped too.
    try {
        WriteFontSettings();
        SaveDialogSize(this, SectionEditor);
    } catch (const std::exception&) {
        // A settings file that cannot be written must not keep the editor from closing.
    }
}

// The action starts without a caption. Its text id is kept in the HintText property, from which
// Translate can set the caption again for each language.
QAction* TFormEditor::AddToolAction(int tag, int hint, int picture, const QKeySequence& key) {
    auto* action = new QAction(LibraryPicture(ResourceLibrary.get(), picture), QString(), this);
    action->setData(tag);
    action->setProperty("HintText", hint);  // caption and hint, set by Translate
    action->setShortcut(key);
    ToolBar1->addAction(action);
    return action;
}

void TFormEditor::Translate() {
    setWindowTitle(LangQText(searchMode_ ? 104 : 105));
    for (QAction* action : ToolBar1->actions()) {
        const int hint = action->property("HintText").toInt();
        // An action without the property yields 0 and is left alone.
        if (hint == 0) continue;
        action->setText(LangQText(hint));
        action->setStatusTip(LangQText(hint));
        action->setToolTip(LangQText(hint) + " (" +
                           action->shortcut().toString(QKeySequence::NativeText) + ")");
    }
    StatusBar1->clearMessage();  // a hint of the old language
    // The panel texts are built from language strings as well, so they have to be made anew.
    UpdateStatus();
}

void TFormEditor::changeEvent(QEvent* event) {
    // Qt may send its own before the editor is complete.
    if (event->type() == QEvent::LanguageChange && asciiForm_ != nullptr) Translate();
    QDialog::changeEvent(event);
}

void TFormEditor::CreateToolBar(bool searchMode) {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setIconSize(QSize(16, 16));
    // Without a library the buttons show their captions instead of icons.
    ToolBar1->setToolButtonStyle(ResourceLibrary ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    ToolButtonSave = AddToolAction(1, 107, 131, QKeySequence(Qt::CTRL | Qt::Key_S));
    ToolButton2 = AddToolAction(2, 275, 125, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QAction* templates = AddToolAction(3, 115, 138, QKeySequence(Qt::CTRL | Qt::Key_T));
    templates->setMenu(PopupMenu1);
    // The button exists only once the action has been added to the tool bar, which AddToolAction
    // has done by now.
    ToolButton_Template = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(templates));
    ToolButton_Template->setPopupMode(QToolButton::InstantPopup);
    // Disabling the action also turns off its shortcut, so outside search mode the template menu
    // cannot be opened from the keyboard either.
    templates->setEnabled(searchMode);
    ToolButtonASC = AddToolAction(4, 113, 137, QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(ToolButtonSave, &QAction::triggered, this, [this] { Save(); });
    connect(ToolButton2, &QAction::triggered, this, [this] { ChooseFont(); });
    // With InstantPopup a click opens the menu without triggering the action. This connection
    // serves the shortcut, which does trigger it.
    connect(templates, &QAction::triggered, this, [this] { ToolButton_Template->showMenu(); });
    connect(ToolButtonASC, &QAction::triggered, this, [this] { ShowCharacterTable(); });
}

// An empty section is given one chance to be filled: DefRegExp is called with the settings path
// and the section is read again. If it is still empty, or there is no library, the menu stays
// empty.
void TFormEditor::BuildTemplateMenu() {
    std::vector<std::string> lines = SettingsFile->ReadSectionValues(SectionTemplates);
    if (lines.empty() && ResourceLibrary) {
        ResourceLibrary->DefRegExp(SettingsPath);
        lines = SettingsFile->ReadSectionValues(SectionTemplates);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // Splits at the first equals sign only, since an expression may contain more: Name=a=b
        // gives Name and a=b. Lines without one are skipped.
        const size_t equals = lines[i].find('=');
        if (equals == std::string::npos) continue;
        const std::string expression = lines[i].substr(equals + 1);
        QAction* item = PopupMenu1->addAction(QString::fromStdString(lines[i].substr(0, equals)));
        item->setToolTip(QString::fromStdString(expression));
        item->setStatusTip(item->toolTip());
        // This is the index in the section, counting skipped lines, so it can differ from the
        // position in the menu.
        item->setData(static_cast<int>(i));
        // The expression is captured by value because the list of lines ends with this function.
        connect(item, &QAction::triggered, this, [this, expression] { InsertText(expression); });
    }
}

// ---- The text

void TFormEditor::LoadText(const std::string& input) {
    const TEditorText text = EditorTextOf(input);
    // Must be set before the text: setPlainText fires textChanged, and UpdateStatus uses the line
    // break for the length.
    lineBreak_ = text.LineBreak;
    QStringList lines;
    for (const std::string& line : text.Lines) lines << QString::fromStdString(line);
    Memo1->setPlainText(lines.join('\n'));
    Memo1->moveCursor(QTextCursor::Start);
    // This flag decides whether reject asks its question, so freshly loaded text must not count as
    // changed.
    Memo1->document()->setModified(false);
    UpdateStatus();
}

std::string TFormEditor::Text() const {
    std::vector<std::string> lines;
    // Takes one entry per block, empty lines included. A document has at least one block, so an
    // empty memo gives a single empty line. The break remembered by LoadText is passed along for
    // joining them.
    for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next()) {
        lines.push_back(block.text().toStdString());
    }
    return InputOfEditorText(lines, lineBreak_);
}

// Hands out the text before clearing the flag, so if OnApply throws, the text still counts as
// unsaved and the dialog stays open. Saving always closes the editor, through accept, and so never
// reaches the question in reject.
void TFormEditor::Save() {
    if (OnApply) OnApply(Text());
    Memo1->document()->setModified(false);
    accept();
}

// Shared by the template menu and the character table. A selection in the memo is replaced by the
// inserted text.
void TFormEditor::InsertText(const std::string& text) {
    Memo1->textCursor().insertText(QString::fromStdString(text));
    Memo1->ensureCursorVisible();
    UpdateStatus();
}

// Escape and the window's close button both arrive here. As long as neither base call nor Save
// runs, the dialog stays open.
void TFormEditor::reject() {
    if (!Memo1->document()->isModified()) {
        QDialog::reject();
        return;
    }
    switch (LangBoxId(TitleWarning, 120, MB_YESNOCANCEL)) {
        case IDYES:
            Save();
            break;
        case IDNO:
            QDialog::reject();  // the caller's text stays as it was
            break;
        default:
            break;  // Cancel: go on editing
    }
}

void TFormEditor::ShowCharacterTable() {
    asciiForm_->ShowTable();
}

// ---- Status panels

void TFormEditor::UpdateStatus() {
    const QTextCursor caret = Memo1->textCursor();
    const QString line = caret.block().text();
    // The caret position counts UTF-16 units, so the part before it is counted again in
    // characters. After a single emoji the position is 2 but the column shown is 2 as well, being
    // 1 character plus 1.
    const int column = CharacterCount(QStringView(line).left(caret.positionInBlock())) + 1;
    caretPanel_->setText(QString::fromStdString(
        LangTextFmt(274, {int64_t{caret.blockNumber() + 1}, int64_t{column}})));
    int64_t length = 0;
    const QTextDocument* document = Memo1->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        length += CharacterCount(block.text());
    }
    // There is one break fewer than there are lines. Lines of 3, 0 and 2 characters with a
    // two-character break give 5 + 2 * 2 = 9.
    length += int64_t{document->blockCount() - 1} * LineBreakLength(lineBreak_);
    lengthPanel_->setText(QString::fromStdString(LangTextFmt(129, {length})));
}

QString TFormEditor::PanelText(int panel) const {
    if (panel == 1) return caretPanel_->text();
    if (panel == 2) return lengthPanel_->text();
    return StatusBar1->currentMessage();
}

// ---- Font

void TFormEditor::ReadFontSettings() {
    // The dialog's own font supplies every value that the settings lack.
    const QFont base = font();
    QFont memoFont = base;
    memoFont.setFamily(QString::fromStdString(
        SettingsFile->ReadString(SectionEditor, "Font Name", base.family().toStdString())));
    const int size = SettingsFile->ReadInteger(SectionEditor, "Font Size", base.pointSize());
    // pointSize is -1 for a font sized in pixels, so a stored -1 is skipped here and the base size
    // stays.
    if (size > 0) memoFont.setPointSize(size);
    const int style = SettingsFile->ReadInteger(SectionEditor, "Font Style", 0);
    memoFont.setBold(base.bold() || (style & fsBold));
    memoFont.setItalic(base.italic() || (style & fsItalic));
    memoFont.setUnderline(base.underline() || (style & fsUnderline));
    memoFont.setStrikeOut(base.strikeOut() || (style & fsStrikeOut));
    // The stored number is kept beside the palette colour made from it. WriteFontSettings writes
    // that number back, so clWindowText stays clWindowText instead of becoming a fixed colour.
    fontColor_ = SettingsFile->ReadInteger(SectionEditor, "Font Color", clWindowText);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Text, ColorOfStored(fontColor_, palette));
    Memo1->setPalette(palette);
    Memo1->setFont(memoFont);
}

void TFormEditor::WriteFontSettings() {
    const QFont memoFont = Memo1->font();
    SettingsFile->WriteString(SectionEditor, "Font Name", memoFont.family().toStdString());
    SettingsFile->WriteInteger(SectionEditor, "Font Size", memoFont.pointSize());
    SettingsFile->WriteInteger(SectionEditor, "Font Color", fontColor_);
    SettingsFile->WriteInteger(SectionEditor, "Font Style", StyleBits(memoFont));
    // Comes last, so that it covers all four values.
    SettingsFile->UpdateFile();
}

// Changes the memo only. A font tried with Apply stays there even if the font dialog is then
// cancelled, and the destructor stores it.
void TFormEditor::ApplyFont(const QFont& font) {
    Memo1->setFont(font);
}

void TFormEditor::ChooseFont() {
    QFontDialog dialog(Memo1->font(), this);
    // The search for the button box below depends on Qt's own dialog; a native one has no such
    // child.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // Apply shows the font in the memo and leaves the dialog open.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* apply = buttons->addButton(QDialogButtonBox::Apply);
        apply->setText(LangQText(TextApply));
        connect(apply, &QPushButton::clicked, this,
                [this, &dialog] { ApplyFont(dialog.currentFont()); });
    }
    if (dialog.exec() != QDialog::Accepted) return;
    // selectedFont is valid only after acceptance, which is why Apply reads currentFont.
    ApplyFont(dialog.selectedFont());
    WriteFontSettings();
}

bool OpenEditor(const std::string& text, bool searchMode,
                const std::function<void(const std::string&)>& onApply, QWidget* owner) {
    // The callback and the text must be in place before exec, which blocks until the editor
    // closes. True means it closed through Save, so onApply, if set, has already run.
    TFormEditor editor(searchMode, owner);
    editor.OnApply = onApply;
    editor.LoadText(text);
    return editor.exec() == QDialog::Accepted;
}

}  // namespace kw
