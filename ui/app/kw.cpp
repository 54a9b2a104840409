// kw: the program start. Settings and options first, then the application, the main
// window and the message loop; the message boxes live as long as the window.

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <exception>
#include <memory>

#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "ui/CommandTable.h"
#include "ui/FormTips.h"
#include "ui/MainWindow.h"
#include "ui/QtDesktop.h"
#include "ui/QtMessageBoxes.h"
#include "ui/SplashForm.h"

#ifndef KW_VERSION
#define KW_VERSION "0.0.0"
#endif
#ifndef KW_APP_ID
#define KW_APP_ID "io.github.seekwright.Seekwright"
#endif
#ifndef KW_BUILD_NUMBER
#define KW_BUILD_NUMBER "0"
#endif

namespace {

// How long the start picture stays; the main window is up and working meanwhile.
constexpr int kSplashSeconds = 2;

}  // namespace

int main(int argc, char* argv[]) {
    using namespace kw;
    InitSettings();
    LoadOptions();
    int status = 1;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Seekwright");
        QApplication::setApplicationVersion(KW_VERSION "." KW_BUILD_NUMBER);
        // The installed menu entry's name and icon, so the desktop shows the window under
        // them; a portable copy finds no icon in the theme and keeps the default.
        QGuiApplication::setDesktopFileName(KW_APP_ID);
        QApplication::setWindowIcon(QIcon::fromTheme(KW_APP_ID));
        TQtMessageBoxes boxes;
        TMessageBoxesInstalled installed(boxes);
        try {
            TQtDesktop desktop;
            std::unique_ptr<TSplashForm> splash;
            if (SettingsFile->ReadBool("Option", "Show Splash", true)) {
                splash = std::make_unique<TSplashForm>(TSplashForm::TRole::StartPicture, desktop,
                                                       nullptr);
                splash->show();
                splash->repaint();
                QApplication::processEvents();
                splash->StartCountdown(kSplashSeconds);
            }
            TMainForm form;
            boxes.SetParent(&form);
            form.show();
            if (splash) {
                // The window works meanwhile; the start goes on when the picture has gone.
                QEventLoop wait;
                QObject::connect(splash.get(), &TSplashForm::CountdownEnded, &wait,
                                 &QEventLoop::quit);
                if (splash->CountingDown()) wait.exec();
                splash.reset();
            }
            if (form.isVisible()) {
                if (SettingsFile->ReadBool("Option", "Show Tips", true)) {
                    ShowTipOfTheDay(
                        desktop, [&form] { form.ActionsExecute(tagHelpContents); }, &form);
                }
                status = QApplication::exec();
            } else {
                status = 0;
            }
            boxes.SetParent(nullptr);
        } catch (const std::exception& error) {
            QMessageBox::critical(nullptr, "Seekwright", QString::fromStdString(error.what()));
        }
    }
    DoneSettings();
    return status;
}
