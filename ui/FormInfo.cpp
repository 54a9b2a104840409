// The statistics dialog: four counter lines above an OK button.
#include "ui/FormInfo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/LangText.h"

namespace kw {

namespace {

constexpr int kTitleText = 364;
constexpr int kFirstLineText = 365;  // 365..368, one per counter

}  // namespace

// Copies the four counters, so the texts can be built again after a language change without the
// options record. Their order is that of the caption texts: searched, found, replaced, backups.
TFormInfo::TFormInfo(const TOptionsRecord& options, QWidget* parent)
    : QDialog(parent),
      counters_{options.StatFilesSearched, options.StatFilesFound, options.StatFilesReplaced,
                options.StatBackups} {
    setObjectName("FormInfo");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 10);
    for (int i = 0; i < 4; ++i) {
        labels_[i] = new QLabel(this);
        labels_[i]->setObjectName(QString("Label%1").arg(i + 1));
        column->addWidget(labels_[i]);
    }
    Button1 = new QPushButton(this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Button1);
    column->addSpacing(8);
    column->addLayout(row);
    // Runs only after the labels and the button exist, because it writes to all of them.
    Translate();
    setMinimumWidth(360);
}

void TFormInfo::Translate() {
    setWindowTitle(QString::fromStdString(LangText(kTitleText)));
    Button1->setText(QString::fromStdString(LangText(402)));
    for (int i = 0; i < 4; ++i) {
        // Text number and counter advance together: i = 2 takes text 367 and the replaced counter.
        labels_[i]->setText(
            QString::fromStdString(LangTextFmt(kFirstLineText + i, {int64_t{counters_[i]}})));
    }
}

void TFormInfo::changeEvent(QEvent* event) {
    // Button1 is null until the constructor creates it, after the four labels, so a non-null
    // pointer means that Translate has everything it needs.
    if (event->type() == QEvent::LanguageChange && Button1) Translate();
    QDialog::changeEvent(event);
}

void ShowStatistics(const TOptionsRecord& options, QWidget* parent) {
    TFormInfo dialog(options, parent);
    dialog.exec();
}

}  // namespace kw
