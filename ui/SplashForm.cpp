// The splash window: its pictures, the version image, the link and the close button,
// the countdown of the start picture and the About box's versions and licences.
#include "ui/SplashForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/job/ResultLog.h"
#include "foundation/LangText.h"
#include "foundation/ResourceLibrary.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "platform/KwException.h"
#include "ui/FileVersion.h"
#include "ui/LibraryPictures.h"
#include "ui/Sounds.h"

namespace kw {

namespace {

// The pictures and sounds are resource numbers, and each must be asked for under the right kind:
// the splash picture is a Bitmap, the glyph strip and both close pictures are Jpeg, and the sounds
// are loaded as Wave by TSound.
constexpr int kSplashPicture = 148;
constexpr int kGlyphStrip = 106;
constexpr int kCloseUp = 113;
constexpr int kCloseDown = 114;
constexpr int kClickSound = 101;
constexpr int kHoverSound = 102;
constexpr int kGap = 6;
// Pixels by which digits, dots and the B sit below the brackets in the version image.
constexpr int kLowered = 2;
const QColor kBackground(53, 105, 157);

// An image button: one picture, another while pressed.
class TImageButton : public QAbstractButton {
  public:
    TImageButton(const QPixmap& up, const QPixmap& down, QWidget* parent)
        : QAbstractButton(parent), up_(up), down_(down) {
        // The size is fixed here rather than taken from the pictures, so paintEvent scales either
        // picture into 80 by 23 pixels.
        setFixedSize(80, 23);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(rect(), isDown() ? down_ : up_);
        if (hasFocus()) {
            painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
            // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
            // height, so 3 is taken off the right and bottom to leave the same two-pixel margin on
            // all four sides.
            painter.drawRect(rect().adjusted(2, 2, -3, -3));
        }
    }

  private:
    QPixmap up_;
    QPixmap down_;
};

void SetLinkColour(QLabel* label, const QColor& colour) {
    // Starts from the label's own palette so that its other colours stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

// Gives the left edge and width, in pixels, of a character's picture in the glyph strip; '7', for
// instance, is the 12 pixels from 109 on. These numbers belong to the strip's artwork and must
// change together with it.
TGlyph GlyphOf(char c) {
    static const TGlyph digits[] = {{0, 11},  {16, 9},  {31, 12},  {47, 12},  {62, 12},
                                    {78, 12}, {94, 12}, {109, 12}, {125, 12}, {141, 12}};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    switch (c) {
        case '.':
            return {156, 6};
        case '(':
            return {166, 8};
        case ')':
            return {178, 8};
        case 'B':
            return {189, 42};
        default:
            return {0, 0};
    }
}

// Composes the version, then the build in brackets after a B, by copying glyphs from the strip.
// Width is computed first because the image can't grow while it is painted.
QImage VersionImage(const QImage& strip, const std::string& version, const std::string& build) {
    int glyphs = 0;
    for (char c : version + build) {
        if (c != '.') glyphs += GlyphOf(c).Width;
    }
    // Dots are left out of `glyphs`; the 12 at the end and the third gap, which is never drawn,
    // make room for up to three of them. For version 7.5 and build 123 the digits take 57, so the
    // width is 1 + 57 + 18 + 42 + 28 = 146, while drawing ends at 134.
    const int width = 1 + glyphs + 3 * kGap + GlyphOf('B').Width + 8 + 8 + 12;
    // A strip that failed to load has height 0; at least one pixel keeps the image valid for the
    // painter.
    QImage image(std::max(width, 1), std::max(strip.height(), 1), QImage::Format_RGB32);
    // The strip's top right pixel serves as background, so the gaps match the glyphs'
    // surroundings.
    image.fill(strip.isNull() ? kBackground : strip.pixelColor(strip.width() - 1, 0));
    QPainter painter(&image);
    int x = 1;
    auto draw = [&](char c, int drop) {
        const TGlyph glyph = GlyphOf(c);
        painter.drawImage(QPoint(x, drop), strip, QRect(glyph.X, 0, glyph.Width, strip.height()));
        x += glyph.Width;
    };
    for (char c : version) draw(c, kLowered);
    x += kGap;
    draw('(', 0);
    draw('B', kLowered);
    x += kGap;
    for (char c : build) draw(c, kLowered);
    draw(')', 0);
    return image;
}

TSplashForm::TSplashForm(TRole role, ILogOpener& desktop, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), role_(role), desktop_(desktop) {
    setObjectName("SplashForm");
    library_ = LoadResourceLibrary();
    // Checked before anything else is built, since the sounds, the pictures and the About text all
    // read from the library. The exception leaves the constructor, so callers must expect it.
    if (!library_) {
        throw Exception("The resource library " + std::string(ResourceLibraryName) +
                        " was not found in " + ProgramFolder + ".");
    }
    clickSound_ = std::make_unique<TSound>(*library_, kClickSound);
    hoverSound_ = std::make_unique<TSound>(*library_, kHoverSound);
    if (role == TRole::StartPicture) setWindowFlag(Qt::WindowStaysOnTopHint);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    ImageSplash = new QLabel(this);
    ImageSplash->setObjectName("ImageSplash");
    ImageSplash->setPixmap(LibraryPicture(*library_, TResourceKind::Bitmap, kSplashPicture));
    ImageVer = new QLabel(this);
    ImageVer->setObjectName("ImageVer");
    const QPixmap strip = LibraryPicture(*library_, TResourceKind::Jpeg, kGlyphStrip);
    const std::string version =
        TFileVersion(QApplication::applicationVersion().toStdString()).GetVersionString(2);
    ImageVer->setPixmap(QPixmap::fromImage(
        VersionImage(strip.toImage(), VersionPart(version), BuildPart(version))));
    Label_Copyright = new QLabel(this);
    Label_Copyright->setObjectName("Label_Copyright");
    QFont link("Arial");
    link.setPixelSize(12);
    link.setBold(true);
    link.setUnderline(true);
    Label_Copyright->setFont(link);
    Label_Copyright->setCursor(Qt::PointingHandCursor);
    SetLinkColour(Label_Copyright, QColor(200, 225, 255));
    // A QLabel has no click signal, so hovering and clicking are handled in eventFilter.
    Label_Copyright->installEventFilter(this);
    ImageButton_Close =
        new TImageButton(LibraryPicture(*library_, TResourceKind::Jpeg, kCloseUp),
                         LibraryPicture(*library_, TResourceKind::Jpeg, kCloseDown), this);
    ImageButton_Close->setObjectName("ImageButton_Close");
    Button_Cancel = new QPushButton(this);
    Button_Cancel->setObjectName("Button_Cancel");
    Button_Cancel->hide();  // Escape and the image button reach it
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    ImageButton_Close->installEventFilter(this);
    // The sound plays to its end before the dialog closes. User input is held back meanwhile, but
    // timers still run.
    connect(ImageButton_Close, &QAbstractButton::clicked, this, [this] {
        clickSound_->Play();
        Button_Cancel->click();
    });
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        // With StartCountdown(3) the ticks leave 2, 1 and 0, and the third one closes the window.
        // The timer stops before the signal, so a slot that runs an event loop can't cause another
        // tick, and listeners hear the signal before the dialog is rejected.
        if (--countdown_ > 0) return;
        Timer1->stop();
        emit CountdownEnded();
        reject();
    });

    auto* strip_row = new QHBoxLayout;
    strip_row->setContentsMargins(6, 2, 6, 4);
    strip_row->addWidget(ImageVer, 0, Qt::AlignVCenter);
    strip_row->addStretch(1);
    strip_row->addWidget(Label_Copyright, 0, Qt::AlignVCenter);
    strip_row->addSpacing(8);
    strip_row->addWidget(ImageButton_Close, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addWidget(ImageSplash);
    column->addLayout(strip_row);
    if (role == TRole::AboutBox) {
        Label_About = new QLabel(this);
        Label_About->setObjectName("Label_About");
        Label_About->setWordWrap(true);
        Label_About->setContentsMargins(8, 4, 8, 8);
        column->addWidget(Label_About);
    } else {
        ImageButton_Close->hide();
    }
    // Keeps the dialog at its size hint, so it follows the texts when a language change makes them
    // longer or shorter.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Needs all the labels and buttons to exist, and must precede centring because the texts
    // affect the size.
    Translate();
    if (role == TRole::StartPicture) CentreOnScreen();
}

// The start picture has no window under it to centre on.
void TSplashForm::CentreOnScreen() {
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TSplashForm::~TSplashForm() = default;

// Runs at construction and again on each language change, so it sets every text afresh instead of
// adding to it.
void TSplashForm::Translate() {
    Label_Copyright->setText(QString::fromStdString(LangText(TextSplashLink)));
    Label_Copyright->setToolTip(
        QString::fromStdString(SettingsFile->ReadString("Option", "Web Site", "")));
    // The text carries a menu-style '&', which a tooltip would show literally. The button has only
    // a picture, so the same text also names it for screen readers.
    ImageButton_Close->setToolTip(QString::fromStdString(LangText(2004)).remove('&'));
    ImageButton_Close->setAccessibleName(ImageButton_Close->toolTip());
    setWindowTitle(QString::fromStdString(LangText(TextAboutCaption)));
    // The start picture has no About label and is finished here.
    if (!Label_About) return;
    const std::string version = QApplication::applicationVersion().toStdString();
    const std::string lines[] = {
        LangTextFmt(TextAboutVersion, {VersionPart(version), BuildPart(version)}),
        LangTextFmt(TextAboutLibrary, {library_->LoadString(1)}),
        LangTextFmt(TextAboutLicences, {std::string(qVersion())}),
    };
    QString text;
    for (const std::string& line : lines) {
        if (!text.isEmpty()) text += "\n";
        text += QString::fromStdString(line);
    }
    Label_About->setText(text);
    // Tied to the picture's width, so long lines wrap below it instead of widening the dialog.
    Label_About->setFixedWidth(ImageSplash->sizeHint().width());
}

void TSplashForm::changeEvent(QEvent* event) {
    // The label check covers a language change that arrives before the constructor has made the
    // widgets.
    if (event->type() == QEvent::LanguageChange && Label_Copyright) Translate();
    QDialog::changeEvent(event);
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label_Copyright) {
        switch (event->type()) {
            case QEvent::Enter:
                // Play returns only when the sound is over, so the link turns red after it.
                hoverSound_->Play();
                SetLinkColour(Label_Copyright, Qt::red);
                break;
            case QEvent::Leave:
                SetLinkColour(Label_Copyright, QColor(200, 225, 255));
                break;
            case QEvent::MouseButtonRelease:
                clickSound_->Play();
                OpenWebSite();
                // The release is consumed here; Enter and Leave go on to the base class.
                return true;
            default:
                break;
        }
    } else if (watched == ImageButton_Close && event->type() == QEvent::Enter &&
               ImageButton_Close->isEnabled()) {
        hoverSound_->Play();
    }
    return QDialog::eventFilter(watched, event);
}

void TSplashForm::OpenWebSite() {
    const std::string site = SettingsFile->ReadString("Option", "Web Site", "");
    // With no site in the settings, a click does nothing beyond its sound.
    if (site.empty()) return;
    try {
        desktop_.OpenDocument(site);
    } catch (const std::exception& error) {
        // Caught here because this runs inside a Qt event handler, which exceptions must not
        // leave.
        LangBox(error.what(), TitleError, MB_OK);
    }
}

// Calling it again restarts the count with a full first second. Zero or less still waits for one
// tick, then closes.
void TSplashForm::StartCountdown(int seconds) {
    countdown_ = seconds;
    Timer1->start();
}

bool TSplashForm::CountingDown() const {
    return Timer1->isActive();
}

// Returns once the box is closed; being modal, it can live on the stack even with a parent.
void ShowAbout(ILogOpener& desktop, QWidget* parent) {
    TSplashForm about(TSplashForm::TRole::AboutBox, desktop, parent);
    about.exec();
}

}  // namespace kw
