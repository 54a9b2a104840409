// TFormTips, the tip of the day: one of the tips (language texts 2007 to 2024) under a
// banner, with the next and the previous tip, the help contents, the web site and
// "don't show tips at start-up". Main thread only.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kw {

class ILogOpener;

constexpr int FirstTip = 2007;
constexpr int LastTip = 2024;

class TFormTips : public QDialog {
    Q_OBJECT
  public:
    // `helpContents` opens the help's contents; the web site opens through `desktop`.
    TFormTips(ILogOpener& desktop, std::function<void()> helpContents, QWidget* parent);

    // Shows tip `number` (2007..2024).
    void ShowTip(int number);
    void NextTip();
    void PreviousTip();
    int TipNumber() const { return tipNumber_; }

    QLabel* Image_Welcome = nullptr;
    QLabel* Image_Tips = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LabelTips = nullptr;
    QPushButton* Button3 = nullptr;  // help
    QPushButton* Button4 = nullptr;  // next tip
    QPushButton* Button6 = nullptr;  // previous tip
    QPushButton* Button5 = nullptr;  // web site
    QPushButton* Button1 = nullptr;  // close
    QCheckBox* CheckBox1 = nullptr;  // don't show at start-up

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void Translate();
    void OpenWebSite();

    ILogOpener& desktop_;
    std::function<void()> helpContents_;
    int tipNumber_ = FirstTip + 1;
};

// The first tip of a showing: 2008 to 2024, never 2007 (as the start has always done).
int RandomFirstTip();

// Shows the tips modally, starting at a random one, and writes "Show Tips" as the
// opposite of "don't show" when it closes.
void ShowTipOfTheDay(ILogOpener& desktop, std::function<void()> helpContents, QWidget* parent);

}  // namespace kw
