// TSplashForm: the start picture and the About box. The picture of the resource library,
// the version drawn with the glyphs of its strip, a link to the web site and a close
// button. As start picture it closes itself when its countdown ends; as About box it
// also shows the versions and the licences of what the program is built with, and closes
// with its button. Main thread only; the library stays loaded while the window exists.
#pragma once

#include <QDialog>
#include <QImage>
#include <memory>
#include <string>

class QAbstractButton;
class QLabel;
class QPushButton;
class QTimer;

namespace kw {

class ILogOpener;
class TResourceLibrary;
class TSound;

class TSplashForm : public QDialog {
    Q_OBJECT
  public:
    enum class TRole { StartPicture, AboutBox };
    // Raises kw::Exception when the resource library is missing (no picture to show).
    TSplashForm(TRole role, ILogOpener& desktop, QWidget* parent);
    ~TSplashForm() override;

    // Counts `seconds` down once a second and closes with Cancel at 0.
    void StartCountdown(int seconds);
    int Countdown() const { return countdown_; }
    bool CountingDown() const;

    QLabel* ImageSplash = nullptr;
    QLabel* ImageVer = nullptr;
    QLabel* Label_Copyright = nullptr;
    QAbstractButton* ImageButton_Close = nullptr;
    QPushButton* Button_Cancel = nullptr;
    QLabel* Label_About = nullptr;  // About box only: versions and licences

  signals:
    void CountdownEnded();

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Translate();
    void OpenWebSite();
    void CentreOnScreen();

    TRole role_;
    ILogOpener& desktop_;
    std::unique_ptr<TResourceLibrary> library_;
    std::unique_ptr<TSound> clickSound_;
    std::unique_ptr<TSound> hoverSound_;
    QTimer* Timer1 = nullptr;
    int countdown_ = 0;
};

// Glyph positions in the strip: x and width of "0".."9", ".", "(", ")" and the word.
struct TGlyph {
    int X;
    int Width;
};
// The glyph of `c` ('0'..'9', '.', '(', ')'), or of the word for 'B'; width 0 for others.
TGlyph GlyphOf(char c);

// The version image: the version's characters, a gap, "(", the word, a gap, the build's
// digits and ")". Digits, dots and the word sit 2 pixels lower than the brackets.
QImage VersionImage(const QImage& strip, const std::string& version, const std::string& build);

// The About box, shown modally (command About).
void ShowAbout(ILogOpener& desktop, QWidget* parent);

}  // namespace kw
