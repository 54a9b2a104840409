// The text editor: a search text or replacement composed on several real lines, with
// the expression templates and the character table, handed back to the main window as
// the one-line input (escaped line breaks). Modal; main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "ui/EditorText.h"
#include "viewer/StoredColor.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace kw {

class TASCForm;
class TResourceLibrary;

class TFormEditor : public QDialog {
    Q_OBJECT

  public:
    // Search mode offers the expression templates; replace mode does not.
    TFormEditor(bool searchMode, QWidget* parent = nullptr);
    ~TFormEditor() override;

    // Receives the one-line text when Save runs.
    std::function<void(const std::string& text)> OnApply;

    // Shows `input` on its lines, caret at the start, not modified.
    void LoadText(const std::string& input);
    // The memo's lines joined as a one-line input.
    std::string Text() const;
    // Hands the text to OnApply and closes the editor with OK.
    void Save();
    // Replaces the selection (or inserts at the caret) with `text`; a "\n" in it starts
    // a new line. The character table and the templates insert through it.
    void InsertText(const std::string& text);
    void ShowCharacterTable();
    // The memo takes `font`, which is kept in the settings.
    void ApplyFont(const QFont& font);

    QPlainTextEdit* Memo() const { return Memo1; }
    QMenu* TemplateMenu() const { return PopupMenu1; }
    QToolButton* TemplateButton() const { return ToolButton_Template; }
    QAction* SaveAction() const { return ToolButtonSave; }
    QAction* FontAction() const { return ToolButton2; }
    QAction* CharacterTableAction() const { return ToolButtonASC; }
    TASCForm* CharacterTable() const { return asciiForm_; }
    // Panel 1 the caret's line and column, panel 2 the length.
    QString PanelText(int panel) const;

    void reject() override;  // Escape and the title bar: asks first when modified

  protected:
    // A language change while the editor is open gives it the new texts at once.
    void changeEvent(QEvent* event) override;

  private:
    void CreateToolBar(bool searchMode);
    QAction* AddToolAction(int tag, int hint, int picture, const QKeySequence& key);
    // The title, the tool buttons' captions and hints and the status panels from the
    // current language file.
    void Translate();
    void BuildTemplateMenu();
    void ReadFontSettings();
    void WriteFontSettings();
    void ChooseFont();
    void UpdateStatus();

    std::unique_ptr<TResourceLibrary> ResourceLibrary;
    const bool searchMode_;
    TLineBreak lineBreak_ = PlatformLineBreak;
    TStoredColor fontColor_ = clWindowText;

    QToolBar* ToolBar1 = nullptr;
    QAction* ToolButtonSave = nullptr;
    QAction* ToolButton2 = nullptr;
    QToolButton* ToolButton_Template = nullptr;
    QAction* ToolButtonASC = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* caretPanel_ = nullptr;
    QLabel* lengthPanel_ = nullptr;
    QMenu* PopupMenu1 = nullptr;
    TASCForm* asciiForm_ = nullptr;
};

// Opens the editor on `text` (search mode: with templates) and waits for it to close;
// OnApply gets the text when the user saves. True when it closed with OK.
bool OpenEditor(const std::string& text, bool searchMode,
                const std::function<void(const std::string&)>& onApply, QWidget* owner);

}  // namespace kw
