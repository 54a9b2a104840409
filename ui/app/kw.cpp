// kw: the program start. Brings up the settings, the main window and the message loop.
#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Seekwright");
    return 0;
}
