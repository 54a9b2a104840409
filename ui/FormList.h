// TFormList, the replacement list: one numbered row per replacement text of the current
// results. The number is the one the results list shows in the status column of a file
// replaced with that text. Main thread only.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QTreeWidget;

namespace kw {

class TThreadManager;

class TFormList : public QDialog {
    Q_OBJECT
  public:
    TFormList(const std::vector<std::string>& texts, QWidget* parent);

    QTreeWidget* ListView1 = nullptr;

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Translate();
};

// The replacement texts of the controller's templates, in index order, as typed.
std::vector<std::string> ReplacementTexts(const TThreadManager& manager);

// Shows the list modally (command Replace List).
void ShowReplaceList(const std::vector<std::string>& texts, QWidget* parent);

}  // namespace kw
