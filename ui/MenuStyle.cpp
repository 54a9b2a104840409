// The flat menu look: Fusion with a light style sheet for menus and tool bars.

#include "ui/MenuStyle.h"

#include <QApplication>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

namespace kw {

namespace {

// The style the application started with, to go back to when flat menus are off.
QString& PlatformStyleName() {
    static QString name;
    return name;
}

constexpr const char* kFlatSheet = R"(
QMenuBar { border: none; }
QMenu { border: 1px solid palette(mid); padding: 2px; }
QMenu::item { padding: 3px 24px 3px 24px; }
QMenu::item:selected { background: palette(highlight); color: palette(highlighted-text); }
QMenu::separator { height: 1px; background: palette(midlight); margin: 3px 6px; }
QToolBar { border: none; spacing: 2px; }
QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 2px; }
QToolButton:hover { border-color: palette(mid); background: palette(light); }
QToolButton:checked { border-color: palette(dark); background: palette(midlight); }
)";

bool flatNow = false;

}  // namespace

void ApplyMenuStyle(bool flat) {
    auto* app = qobject_cast<QApplication*>(QApplication::instance());
    if (!app) return;
    if (PlatformStyleName().isEmpty()) PlatformStyleName() = app->style()->name();
    if (flat) {
        if (app->style()->name().compare("fusion", Qt::CaseInsensitive) != 0) {
            QApplication::setStyle(QStyleFactory::create("Fusion"));
        }
        app->setStyleSheet(kFlatSheet);
    } else {
        app->setStyleSheet(QString());
        if (app->style()->name() != PlatformStyleName()) {
            QApplication::setStyle(QStyleFactory::create(PlatformStyleName()));
        }
    }
    flatNow = flat;
}

bool MenuStyleIsFlat() {
    return flatNow;
}

}  // namespace kw
