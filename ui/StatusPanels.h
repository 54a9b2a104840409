// The main window's status bar: panel 0 for hints and progress, panels 1 and 2 for the
// lengths of the search and replacement texts, and panel 3, a square busy/idle
// indicator drawn from a two-frame picture.
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>

namespace kw {

// Panel 3: the left frame of the picture while a job runs, the right one otherwise.
class TBusyIndicator : public QWidget {
    Q_OBJECT
  public:
    TBusyIndicator(const QImage& picture, QWidget* parent = nullptr);
    void SetBusy(bool busy);
    bool Busy() const { return busy_; }
    // The part of the picture shown for the state: a square of side h - 2 from row 1,
    // columns 0 .. h - 3 busy, h - 2 .. 2h - 5 idle (h the picture's height).
    QRect SourceRect() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    bool busy_ = false;
};

// Panel 0: a line longer than the panel ends in an ellipsis, and its whole text is the
// panel's tooltip, instead of being cut off under the panels beside it.
class TElidedPanel : public QLabel {
  public:
    explicit TElidedPanel(QWidget* parent) : QLabel(parent) {}
    void SetWholeText(const QString& text);
    // What the panel shows at its present width.
    QString ShownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void UpdateToolTip();
};

class TStatusPanels : public QStatusBar {
    Q_OBJECT
  public:
    static constexpr int PanelCount = 4;

    TStatusPanels(const QImage& statusPicture, QWidget* parent = nullptr);

    // Panels 0 to 2 show texts; panel 3's text is the indicator's tooltip.
    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    void SetBusy(bool busy);
    TBusyIndicator* Indicator() const { return indicator_; }
    const TElidedPanel* ProgressPanel() const { return progress_; }

  private:
    void FitPanel(QLabel* panel);

    TElidedPanel* progress_ = nullptr;
    QLabel* searchLength_ = nullptr;
    QLabel* replaceLength_ = nullptr;
    TBusyIndicator* indicator_ = nullptr;
};

}  // namespace kw
