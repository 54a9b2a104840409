// Driving a modal dialog from inside its exec(): the test's steps run once the dialog
// of the expected type is the active modal window; a dialog the steps leave open is
// closed afterwards, so a failed step never hangs the test. Header-only.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace kw::test {

// Shows `window` as the active window with the keyboard, as the desktop does with a
// new window (the offscreen platform leaves that to the test).
inline bool Activate(QWidget& window) {
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    window.activateWindow();
    return QTest::qWaitFor(
        [&window] { return QGuiApplication::focusWindow() == window.windowHandle(); });
}

// Queues `steps` for the next modal dialog of type T; `ran` (if given) tells whether
// they ran at all.
template <class T>
void WhenModal(std::function<void(T&)> steps, bool* ran = nullptr) {
    if (ran) *ran = false;
    QTimer::singleShot(0, [steps, ran] {
        T* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&dialog] {
                dialog = qobject_cast<T*>(QApplication::activeModalWidget());
                return dialog != nullptr;
            },
            5000);
        if (!shown) return;
        steps(*dialog);
        if (ran) *ran = true;
        if (dialog == QApplication::activeModalWidget() && dialog->isVisible()) {
            static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
        }
    });
}

}  // namespace kw::test
