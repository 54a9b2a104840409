// The replace prompt: before each replacement of a prompted replace, the found text in
// its lines and the same lines as they would read afterwards, with eight answers. Made
// once with the main window and asked again for every occurrence. Main thread only:
// the replace worker reaches it through the message port's Synchronize.
#pragma once

#include <QDialog>
#include <string>

#include "engine/replace/ReplaceWorker.h"

class QLabel;
class QPushButton;
class QStatusBar;

namespace kw {

class TZqCustomEdit;

class TFormPrompt : public QDialog, public IReplacePrompt {
    Q_OBJECT

  public:
    explicit TFormPrompt(QWidget* parent = nullptr);

    // Fills both views, shows the dialog modally and returns the TReplaceAnswer.
    int Ask(const TReplaceQuestion& question) override;

    void SetPromptFile(const std::string& fileName);
    // The views without showing the dialog (Ask fills them first).
    void ShowQuestion(const TReplaceQuestion& question);
    // What a click on the button of `answer` does: Yes and No close at once, the others
    // ask first whether the user means it.
    void AnswerClick(int answer);

    int Answer() const { return answer_; }
    TZqCustomEdit& FindView() const { return *ZqCustomEditFindText; }
    TZqCustomEdit& ReplaceView() const { return *ZqCustomEditReplaceWith; }
    QPushButton* Button(int answer) const { return buttons_[answer]; }

    void reject() override;  // Escape: the Cancel button

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QWidget* CreateButtonPanel();
    TZqCustomEdit* CreateView();

    QLabel* LabelFindText = nullptr;
    TZqCustomEdit* ZqCustomEditFindText = nullptr;
    QLabel* LabelReplaceWith = nullptr;
    TZqCustomEdit* ZqCustomEditReplaceWith = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* buttons_[8] = {};
    std::string titleFormat_;
    std::string fileName_;
    int answer_ = raYes;
};

// Shows Before + Middle + After in `view` with Middle marked line by line as one match;
// the window's first line is line `firstLine` (0-based) of its file.
void ShowMarkedWindow(TZqCustomEdit& view, const std::string& before, const std::string& middle,
                      const std::string& after, int64_t firstLine);

}  // namespace kw
