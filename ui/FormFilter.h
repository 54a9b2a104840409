// The filter editor: the named default filters of the settings file (name and masks),
// which the main window offers first in its file-filter box. Modal; main thread only.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QDialogButtonBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace kw {

class TFilterForm : public QDialog {
    Q_OBJECT

  public:
    explicit TFilterForm(QWidget* parent = nullptr);
    ~TFilterForm() override;

    // A new row, its name ready for typing; and the current row removed.
    void AddFilter();
    void RemoveFilter();
    // The filters as the grid holds them (names trimmed, blank rows left out).
    std::vector<std::pair<std::string, std::string>> Filters() const;

    // Checks every row and writes the section; stays open on a row it refuses.
    void accept() override;

    QTableWidget* Grid() const { return FilterEdit; }
    QPushButton* AddButton() const { return addButton_; }
    QPushButton* RemoveButton() const { return removeButton_; }

  protected:
    // A language change while the editor is open gives it the new texts at once.
    void changeEvent(QEvent* event) override;

  private:
    // The title, the column headers and the buttons from the current language file.
    void Translate();
    void ItemChanged(QTableWidgetItem* item);
    bool NameRefused(int row, const QString& name);
    bool RowRefused(int row);
    void ShowCellError(int row, int column, const std::string& message);

    QTableWidget* FilterEdit = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QDialogButtonBox* ButtonFrame1 = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool filling_ = false;
};

// Opens the filter editor. Nothing on Cancel; on OK the index of the current row among
// the filters written, or -1 when no filter row is current.
std::optional<int> EditFilters(QWidget* parent);

}  // namespace kw
