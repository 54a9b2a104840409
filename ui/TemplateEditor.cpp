// The template grid: its delegate refuses an edit the rules do not allow and opens the
// cell again with the refused text, so nothing typed is lost.
#include "ui/TemplateEditor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "patterns/RegExpr.h"

namespace kw {

namespace {

QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

// Commits pass through setModelData, which asks AcceptCell. A refused text never reaches the
// model: Reopen keeps it with its cell, and the next setEditorData for that cell puts it into the
// new editor. The two remembered fields are mutable because the overridden methods are const.
class TTemplateDelegate : public QStyledItemDelegate {
  public:
    // The grid is the parent and so the owner of the delegate; setItemDelegate does not take
    // ownership.
    TTemplateDelegate(TTemplateEditor& editor, QTableWidget& grid)
        : QStyledItemDelegate(&grid), editor_(editor), grid_(grid) {}

    void setEditorData(QWidget* widget, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(widget);
        if (line && index == refusedIndex_) {
            line->setText(refusedText_);
            // The refused text is used once; later edits of the cell start from the model's text
            // again.
            refusedIndex_ = QModelIndex();
            return;
        }
        QStyledItemDelegate::setEditorData(widget, index);
    }

    void setModelData(QWidget* widget, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(widget);
        if (!line) return;
        const QString text = line->text();
        // An edit that changed nothing is not checked, so opening and leaving a cell brings up no
        // message.
        if (text == index.data().toString()) return;
        if (!editor_.AcceptCell(index.row(), index.column(), text)) {
            Reopen(index, text);
            return;
        }
        // Names are stored trimmed, while an expression stays as typed in the grid and is trimmed
        // when Rows reads it.
        model->setData(index, index.column() == 0 ? text.trimmed() : text);
    }

  private:
    void Reopen(const QModelIndex& index, const QString& text) const {
        refusedIndex_ = QPersistentModelIndex(index);
        refusedText_ = text;
        QTableWidget* grid = &grid_;
        // The view still has to close the current editor after setModelData returns, so the new
        // one is opened from the event loop. The persistent index follows the cell if rows move
        // and turns invalid if its row is deleted; with the grid as context the call is dropped
        // once the grid is gone.
        QTimer::singleShot(0, grid, [grid, index = QPersistentModelIndex(index)] {
            if (!index.isValid()) return;
            grid->setCurrentCell(index.row(), index.column());
            grid->edit(index);
        });
    }

    TTemplateEditor& editor_;
    QTableWidget& grid_;
    mutable QPersistentModelIndex refusedIndex_;
    mutable QString refusedText_;
};

// A cell without an item counts as empty, so callers need no null test.
QString CellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

TTemplateEditor::TTemplateEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("TemplateEditor");
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName("TemplateGrid");
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setWordWrap(false);
    grid_->setItemDelegate(new TTemplateDelegate(*this, *grid_));
    add_ = new QPushButton(this);
    add_->setObjectName("ButtonAddTemplate");
    delete_ = new QPushButton(this);
    delete_->setObjectName("ButtonDeleteTemplate");
    connect(add_, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteRow(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(grid_, 1);
    column->addLayout(buttons);
    Translate();
}

void TTemplateEditor::Translate() {
    grid_->setHorizontalHeaderLabels({Text(110), Text(111)});
    add_->setText(Text(TextTemplateAdd));
    delete_->setText(Text(TextTemplateDelete));
}

// Replaces the whole content without running AcceptCell, which belongs to edits made through the
// delegate.
void TTemplateEditor::SetRows(const TTemplateRows& rows) {
    grid_->setRowCount(0);
    for (const auto& [name, expression] : rows) {
        const int row = grid_->rowCount();
        grid_->insertRow(row);
        grid_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(name)));
        grid_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(expression)));
    }
    grid_->resizeColumnToContents(0);
}

TTemplateRows TTemplateEditor::Rows() const {
    TTemplateRows rows;
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const QString name = CellText(grid_, row, 0).trimmed();
        const QString expression = CellText(grid_, row, 1).trimmed();
        // A row is dropped when both cells are blank. One with an expression but no name is still
        // returned, with an empty name; RowWithoutName finds such a row beforehand.
        if (name.isEmpty() && expression.isEmpty()) continue;
        rows.emplace_back(name.toStdString(), expression.toStdString());
    }
    return rows;
}

int TTemplateEditor::RowWithoutName() const {
    for (int row = 0; row < grid_->rowCount(); ++row) {
        if (CellText(grid_, row, 0).trimmed().isEmpty() &&
            !CellText(grid_, row, 1).trimmed().isEmpty()) {
            return row;
        }
    }
    return -1;
}

void TTemplateEditor::EditName(int row) {
    // AcceptCell calls this through a timer, and the row may have been deleted by then.
    if (row < 0 || row >= grid_->rowCount()) return;
    // editItem needs an item to work on, so a bare cell gets an empty one first.
    if (!grid_->item(row, 0)) grid_->setItem(row, 0, new QTableWidgetItem);
    grid_->setFocus(Qt::OtherFocusReason);
    grid_->setCurrentCell(row, 0);
    grid_->editItem(grid_->item(row, 0));
}

bool TTemplateEditor::AcceptCell(int row, int column, const QString& text) {
    if (column == 1) {
        // A blank expression is accepted without compiling. Any other is compiled only to learn
        // whether the engine raises an exception; the compiled object is thrown away.
        if (!text.trimmed().isEmpty()) {
            try {
                TRegExpr expression;
                expression.SetExpressionText(text.toStdString());
                expression.CompileExpression();
            } catch (const Exception& error) {
                LangBox(error.what(), TitleError, MB_OK);
                return false;
            }
        }
        // The expression stays; the name it lacks is asked for next (and OK insists).
        if (!text.trimmed().isEmpty() && CellText(grid_, row, 0).trimmed().isEmpty()) {
            LangBoxId(TitleError, TextTemplateNeedsName, MB_OK);
            // The delegate writes the expression only after this method has returned true, so the
            // name cell is opened later, from the event loop.
            QTimer::singleShot(0, this, [this, row] { EditName(row); });
        }
        return true;
    }
    const QString name = text.trimmed();
    // The name is the key of a settings line: "=" would split it, and a leading "[" or
    // ";" would read as a section or a comment.
    if (name.contains('=') || name.startsWith('[') || name.startsWith(';')) {
        LangBoxFmt(TitleError, TextTemplateBadName, MB_OK, {name.toStdString()});
        return false;
    }
    // Names are compared trimmed and without regard to case: with "Date" in row 0, " date " in row
    // 2 is refused. The row itself is skipped, so "Date" can become "date" in place. An empty name
    // passes, since a row may be filled in any order.
    for (int other = 0; other < grid_->rowCount(); ++other) {
        if (other != row && !name.isEmpty() &&
            CellText(grid_, other, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            LangBoxFmt(TitleError, TextTemplateNameTaken, MB_OK, {name.toStdString()});
            return false;
        }
    }
    return true;
}

// The new row starts blank with its name cell open; if it is left that way, Rows leaves it out.
void TTemplateEditor::AddRow() {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    grid_->setItem(row, 0, new QTableWidgetItem);
    grid_->setItem(row, 1, new QTableWidgetItem);
    EditName(row);
}

void TTemplateEditor::DeleteRow() {
    // Without a current cell the row is -1 and nothing is deleted.
    const int row = grid_->currentRow();
    if (row >= 0) grid_->removeRow(row);
}

}  // namespace kw
