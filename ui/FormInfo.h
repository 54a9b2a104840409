// TFormInfo, the statistics: files searched, found and replaced and the backups kept,
// from the counters of the options record. Main thread only.
#pragma once

#include <QDialog>

#include "foundation/OptionsRecord.h"

class QLabel;
class QPushButton;

namespace kw {

class TFormInfo : public QDialog {
    Q_OBJECT
  public:
    TFormInfo(const TOptionsRecord& options, QWidget* parent);

    QLabel* Label(int index) const { return labels_[index]; }  // 0..3
    QPushButton* Button1 = nullptr;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void Translate();

    QLabel* labels_[4] = {};
    int32_t counters_[4] = {};
};

// Shows the statistics of `options` modally (command Statistic).
void ShowStatistics(const TOptionsRecord& options, QWidget* parent);

}  // namespace kw
