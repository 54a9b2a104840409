// kw: the program start. Settings and options first, then the application, the main
// window and the message loop; the message boxes live as long as the window.

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>

#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "ui/MainWindow.h"
#include "ui/QtMessageBoxes.h"

#ifndef KW_VERSION
#define KW_VERSION "0.0.0"
#endif
#ifndef KW_BUILD_NUMBER
#define KW_BUILD_NUMBER "0"
#endif

int main(int argc, char* argv[]) {
    using namespace kw;
    InitSettings();
    LoadOptions();
    int status = 1;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Seekwright");
        QApplication::setApplicationVersion(KW_VERSION "." KW_BUILD_NUMBER);
        TQtMessageBoxes boxes;
        TMessageBoxesInstalled installed(boxes);
        try {
            TMainForm form;
            boxes.SetParent(&form);
            form.show();
            status = QApplication::exec();
            boxes.SetParent(nullptr);
        } catch (const std::exception& error) {
            QMessageBox::critical(nullptr, "Seekwright", QString::fromStdString(error.what()));
        }
    }
    DoneSettings();
    return status;
}
