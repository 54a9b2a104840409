// TTemplateEditor: the name/expression grid of the regular-expression templates, with
// buttons to add and delete rows. An edited expression is compiled by an expression
// object of the editor's own, so a faulty one is refused with the engine's message; a
// name must be unique and cannot hold "=". Main thread only.
#pragma once

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

class QPushButton;
class QTableWidget;

namespace kw {

using TTemplateRows = std::vector<std::pair<std::string, std::string>>;  // name, expression

class TTemplateEditor : public QWidget {
    Q_OBJECT
  public:
    explicit TTemplateEditor(QWidget* parent);

    void Translate();
    void SetRows(const TTemplateRows& rows);
    // The rows in grid order, names and expressions trimmed, empty rows left out.
    TTemplateRows Rows() const;
    // The first row with an expression but no name, or -1.
    int RowWithoutName() const;
    // Puts the caret into the name cell of `row` and opens it for editing.
    void EditName(int row);

    // Whether `text` may become the cell's text; shows why not. Called when an edit is
    // committed (and by tests).
    bool AcceptCell(int row, int column, const QString& text);

    QTableWidget* Grid() const { return grid_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }

  private:
    void AddRow();
    void DeleteRow();

    QTableWidget* grid_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace kw
