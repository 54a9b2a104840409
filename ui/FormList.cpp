// The replacement list: a two-column list on a light grey ground, always on top.
#include "ui/FormList.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/job/JobController.h"
#include "engine/replace/ReplaceTemplate.h"
#include "foundation/LangText.h"

namespace kw {

namespace {

QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

}  // namespace

TFormList::TFormList(const std::vector<std::string>& texts, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("FormList");
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setColumnCount(2);
    ListView1->setRootIsDecorated(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setStretchLastSection(true);
    ListView1->setStyleSheet(
        "QTreeWidget { background: rgb(226, 226, 226); }"
        "QTreeWidget::item { border-right: 1px solid rgb(190, 190, 190);"
        " border-bottom: 1px solid rgb(190, 190, 190); }");
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* item = new QTreeWidgetItem(ListView1);
        // Rows are numbered from 1, so texts[0] is row 1. An empty vector leaves just the header.
        item->setText(0, QString::number(i + 1));
        item->setText(1, QString::fromStdString(texts[i]));
    }
    ListView1->resizeColumnToContents(0);
    // Column 0 was measured before Translate sets the captions, so their length plays no part in
    // its width. 48 pixels is the minimum.
    ListView1->setColumnWidth(0, std::max(ListView1->columnWidth(0), 48));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(ListView1);
    resize(386, 243);
    Translate();
}

void TFormList::Translate() {
    setWindowTitle(Text(152));
    ListView1->setHeaderLabels({Text(153), Text(154)});
}

void TFormList::changeEvent(QEvent* event) {
    // An event that arrives before the list is created must not reach Translate, which writes to
    // its header.
    if (event->type() == QEvent::LanguageChange && ListView1) Translate();
    QDialog::changeEvent(event);
}

void TFormList::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The text column gets what the number column leaves: a viewport of 380 pixels and a number
    // column of 48 give 380 - 48 - 4 = 328. In a very narrow window it stays at 40 instead of
    // shrinking to zero or below.
    ListView1->setColumnWidth(
        1, std::max(40, ListView1->viewport()->width() - ListView1->columnWidth(0) - 4));
}

std::vector<std::string> ReplacementTexts(const TThreadManager& manager) {
    std::vector<std::string> texts;
    const TMapStringList& templates = manager.Templates();
    for (int i = 0; i < templates.Count(); ++i) {
        const TMapString* entry = templates.Items(i);
        // The pointer cast yields null for an entry of another type, which then supplies its
        // Text(). A TMapSubExpr supplies its Source() instead. Each entry adds exactly one string,
        // so template index i becomes row i + 1 in TFormList.
        const auto* parsed = dynamic_cast<const TMapSubExpr*>(entry);
        texts.push_back(parsed ? parsed->Source() : entry->Text());
    }
    return texts;
}

void ShowReplaceList(const std::vector<std::string>& texts, QWidget* parent) {
    TFormList dialog(texts, parent);
    dialog.exec();
}

}  // namespace kw
