// bench_textview MODE FILE: the text view control against QPlainTextEdit on one file.
// MODE "view" runs our control, "plain" runs QPlainTextEdit; each run is its own process
// so that its memory is its own. Run with QT_QPA_PLATFORM=offscreen; textview_peers.sh
// runs both side by side and prints the ratios.
//
// Printed, one "name value" per line:
//   load_ms       reading the file into the widget and painting the first screen
//   last_ms       jumping to the last line and painting it
//   pagedown_ms   1,000 Page Down keys from the top, each painted
//   rss_mb        resident memory after the load, less what the process held before it
//   paint_max_ms  (view only) the slowest full-window paint over 200 places in a text
//                 carrying 1,000,000 fragments
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "textview/ZqCustomEdit.h"

namespace {

constexpr int PageDowns = 1000;
constexpr int Fragments = 1000000;
constexpr int PaintPlaces = 200;

double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
    }
    return 0;
}

double Millis(const std::function<void()>& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void PressPageDown(QWidget& target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&target, &release);
}

// Paints the whole widget into an image, as a screen would get it. A widget of an
// offscreen window that is not exposed yet would skip repaint(); render() always paints.
void Paint(QWidget& widget) {
    static QImage frame;
    if (frame.size() != widget.size())
        frame = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&frame);
}

void Report(const char* name, double value) {
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

int RunView(const QString& path) {
    kw::TZqCustomEdit view;
    view.resize(1000, 700);
    view.SetReadOnly(true);
    const double before = ResidentMb();
    Report("load_ms", (Millis([&] {
               view.Lines().LoadFromFile(path);
               view.show();
               Paint(view);
           })));
    Report("rss_mb", ResidentMb() - before);
    Report("last_ms", (Millis([&] {
               view.MoveCaretTo(1, view.LineCount());
               view.ScrollToCaret();
               Paint(view);
           })));
    view.MoveCaretTo(1, 1);
    view.ScrollToCaret();
    Report("pagedown_ms", (Millis([&] {
               for (int i = 0; i < PageDowns; ++i) {
                   PressPageDown(view);
                   Paint(view);
               }
           })));
    Report("pagedown_first_line", view.FirstVisibleLine());
    // One fragment on each of the first million lines (or several a line on a shorter
    // text), then full-window paints spread over the text.
    const int lines = view.LineCount();
    for (int i = 0; i < Fragments; ++i) {
        const int line = lines >= Fragments ? i : i % lines;
        const int start = lines >= Fragments ? 2 : 2 + 4 * (i / lines);
        view.AddFragment(line, start, 3, start == 2, true, i % 3 == 0);
    }
    double slowest = 0;
    for (int place = 0; place < PaintPlaces; ++place) {
        view.MoveCaretTo(
            1, 1 + static_cast<int>(int64_t{std::min(lines, Fragments)} * place / PaintPlaces));
        view.ScrollToCaret();
        slowest = std::max(slowest, Millis([&] { Paint(view); }));
    }
    Report("paint_max_ms", slowest);
    return 0;
}

int RunPlain(const QString& path) {
    QPlainTextEdit edit;
    edit.resize(1000, 700);
    edit.setReadOnly(true);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const double before = ResidentMb();
    Report("load_ms", (Millis([&] {
               QFile file(path);
               if (!file.open(QIODevice::ReadOnly)) return;
               edit.setPlainText(QString::fromUtf8(file.readAll()));
               edit.show();
               Paint(edit);
           })));
    Report("rss_mb", ResidentMb() - before);
    Report("last_ms", (Millis([&] {
               edit.moveCursor(QTextCursor::End);
               edit.ensureCursorVisible();
               Paint(edit);
           })));
    edit.moveCursor(QTextCursor::Start);
    Report("pagedown_ms", (Millis([&] {
               for (int i = 0; i < PageDowns; ++i) {
                   PressPageDown(edit);
                   Paint(edit);
               }
           })));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_textview view|plain FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == "view") return RunView(path);
    if (mode == "plain") return RunPlain(path);
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
