// What the editor dialogs share: pictures of the resource library, the size a dialog
// was last left at (kept in the settings file), and hints shown in a status bar.
// Main thread only.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

class QStatusBar;
class QWidget;

namespace kw {

class TResourceLibrary;

// Picture `id` of the library; its top-left pixel's colour is transparent when the
// picture has no transparency of its own. Null without a library or picture.
QPixmap LibraryPicture(const TResourceLibrary* library, int id);

// The language text `number` as a QString.
QString LangQText(int number);

// The size `dialog` was left at ("Width" and "Height" of `section`), kept within the
// screen and not below the dialog's own minimum; nothing when none is stored.
void RestoreDialogSize(QWidget* dialog, const char* section);
void SaveDialogSize(const QWidget* dialog, const char* section);

// Shows the status tips of the widgets and actions inside `owner` in `bar`, as a main
// window does with its own; removes itself with the owner.
class TStatusTipRelay : public QObject {
  public:
    TStatusTipRelay(QWidget* owner, QStatusBar* bar);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QStatusBar* bar_;
};

}  // namespace kw
