// textview-demo FILE WORD: opens FILE in a text view with every WORD coloured as a
// match. F3 and Shift+F3 step to the next and previous match; Ctrl+C copies.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMainWindow>
#include <QShortcut>
#include <QStatusBar>
#include <cstdio>

#include "textview/ZqCustomEdit.h"

namespace {

// Adds one fragment per occurrence of `word`; returns how many there are.
int MarkWord(kw::TZqCustomEdit& view, const QString& word) {
    int found = 0;
    // An empty word has to be kept out: indexOf finds it at every position, and moving on by a
    // size of 0 would repeat the same match forever.
    for (int line = 0; line < view.LineCount() && !word.isEmpty(); ++line) {
        const QString text = view.Lines().Get(line);
        bool first = true;
        // The search resumes behind the whole match, so overlapping occurrences count once: "aa"
        // in "aaa" is found at 0 only, in "aaaa" at 0 and 2.
        for (qsizetype at = text.indexOf(word); at >= 0;
             at = text.indexOf(word, at + word.size())) {
            // The fourth argument is true for the leftmost match of each line and false for the
            // others on it.
            view.AddFragment(line, static_cast<int>(at), static_cast<int>(word.size()), first, true,
                             false);
            first = false;
            ++found;
        }
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: textview-demo FILE [WORD]\n");
        return 2;
    }
    QMainWindow window;
    // The window is the parent and deletes the view, so nothing here frees it.
    auto* view = new kw::TZqCustomEdit(&window);
    view->SetReadOnly(true);
    window.setCentralWidget(view);
    QElapsedTimer clock;
    clock.start();
    try {
        view->Lines().LoadFromFile(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    // Read before the words are marked, so the time in the status bar covers loading alone.
    const qint64 loaded = clock.elapsed();
    const int matches = argc > 2 ? MarkWord(*view, QString::fromLocal8Bit(argv[2])) : 0;
    window.statusBar()->showMessage(QStringLiteral("%1 lines loaded in %2 ms, %3 matches")
                                        .arg(view->LineCount())
                                        .arg(loaded)
                                        .arg(matches));
    auto* next = new QShortcut(QKeySequence(Qt::Key_F3), &window);
    // Passing the view as context drops the connection when the view is destroyed, so the lambda
    // cannot run with a dangling pointer.
    QObject::connect(next, &QShortcut::activated, view, [view] { view->GotoFragment(1); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), &window);
    QObject::connect(previous, &QShortcut::activated, view, [view] { view->GotoFragment(-1); });
    view->GotoFragment(0);
    window.resize(900, 600);
    window.show();
    view->setFocus();
    return app.exec();
}
