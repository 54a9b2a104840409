// The character table: a 16 x 16 grid of the 256 byte codes beside the text editor,
// with each code's name and HTML entity, inserting the code or its entity into the
// editor. Not modal: it floats above the editor, which owns it. Main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kw {

class TResourceLibrary;

class TASCForm : public QDialog {
    Q_OBJECT

  public:
    // `library` (the editor's, or none) gives the names; it must outlive the table.
    TASCForm(const TResourceLibrary* library, QWidget* owner);

    // Receives the text Insert or Insert as HTML hands out.
    std::function<void(const std::string& text)> OnInsert;

    // Selects the cell of `code` (0..255), as a click on it does.
    void SelectCode(int code);
    int SelectedCode() const { return selectedCode_; }
    const std::string& EntityName() const { return entityName_; }
    // Insert and Insert as HTML; a double-click on a character cell inserts too.
    void InsertClick();
    void HtmlClick();
    // Shows the table above its owner and gives it the keyboard.
    void ShowTable();

    QTableWidget* Grid() const { return ASCGrid; }
    QLabel* InfoLabel() const { return LabelASCInfo; }
    QLineEdit* HexEdit() const { return EditHex; }
    QPushButton* InsertButton() const { return Btn_Insert; }
    QPushButton* HtmlButton() const { return Btn_Html; }
    QPushButton* CloseButton() const { return Button3; }

  protected:
    // A language change while the table is open gives it the new captions at once.
    void changeEvent(QEvent* event) override;

  private:
    void CreateGrid();
    // The title and the captions from the current language file (the codes' names come
    // from the resource library).
    void Translate();
    QWidget* CreateSidePanel();
    void CellSelected(int row, int column);

    const TResourceLibrary* library_;
    int selectedCode_ = 0;
    std::string entityName_;

    QTableWidget* ASCGrid = nullptr;
    QLabel* LabelASCInfo = nullptr;
    QLabel* LabelHex = nullptr;
    QLineEdit* EditHex = nullptr;
    QPushButton* Btn_Insert = nullptr;
    QPushButton* Btn_Html = nullptr;
    QPushButton* Button3 = nullptr;
};

}  // namespace kw
