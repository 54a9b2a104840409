// Pictures, remembered sizes and status tips for the editor dialogs.

#include "ui/DialogSupport.h"

#include <QEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QWidget>

#include "foundation/LangText.h"
#include "foundation/ResourceLibrary.h"
#include "foundation/Settings.h"
#include "ui/LibraryPictures.h"

namespace kw {

QPixmap LibraryPicture(const TResourceLibrary* library, int id) {
    if (library == nullptr) return {};
    return LibraryPicture(*library, TResourceKind::Bitmap, id, true);
}

QString LangQText(int number) {
    return QString::fromStdString(LangText(number));
}

void RestoreDialogSize(QWidget* dialog, const char* section) {
    // The default 0 stands for a size never stored, and the check below then leaves the dialog as
    // it is.
    const int width = SettingsFile->ReadInteger(section, "Width", 0);
    const int height = SettingsFile->ReadInteger(section, "Height", 0);
    if (width <= 0 || height <= 0) return;
    QSize size(width, height);
    if (const QScreen* screen = dialog->screen()) {
        // Each side is limited separately: 3000 x 800 on an available area of 1920 x 1040 becomes
        // 1920 x 800.
        size = size.boundedTo(screen->availableGeometry().size());
    }
    // The minimum is applied last, so it wins over the screen limit when the two conflict.
    dialog->resize(size.expandedTo(dialog->minimumSizeHint()));
}

void SaveDialogSize(const QWidget* dialog, const char* section) {
    SettingsFile->WriteInteger(section, "Width", dialog->width());
    SettingsFile->WriteInteger(section, "Height", dialog->height());
}

TStatusTipRelay::TStatusTipRelay(QWidget* owner, QStatusBar* bar) : QObject(owner), bar_(bar) {
    // Watching the owner alone is enough, since Qt passes a status tip event up from the child
    // widget through its parents.
    owner->installEventFilter(this);
}

bool TStatusTipRelay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        bar_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        // Ends the event here, so the owner does not handle the tip as well.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kw
