// The help: HTML pages in the program's help/ folder shown in one help window, the map
// from help-context numbers to page and anchor (help/contexts.ini), the What's This
// texts (help/whatsthis.ini), F1 on the focused control and Shift+F1 in any window.
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

class QTextBrowser;
class QWidget;

namespace kw {

// Translated help: the pages, and a whatsthis.ini, of the chosen language file
// lang/<name>.ini sit in help/<name>/ under the English pages' names and anchors. Whatever
// is missing there (a page, an anchor, a text) comes from the English set.
//
// The folder of the chosen language's pages; empty when it has none.
std::string TranslatedHelpFolder();
// The file a "page.html#anchor" topic opens: the translated page when it holds the
// anchor, else the English one; empty when neither does.
QString HelpPagePath(const QString& topic);
// "page.html#anchor" for a context; empty when the map has none.
QString HelpTopicOf(int context);
// The What's This text of a context; empty when there is none.
QString WhatsThisTextOf(int context);
// Every context number of the map.
std::vector<int> MappedHelpContexts();

// Gives every control under `root` (and `root`) that carries a help context its What's
// This text.
void ApplyWhatsThis(QWidget* root);

// The one help window of the program, made when first needed. It opens above the window
// that asked for it, so it can be used while a dialog is open.
class THelpViewer : public QObject {
    Q_OBJECT
  public:
    static THelpViewer& Instance();

    // Opens help/<topic> ("page.html#anchor"); false when the page is missing.
    bool ShowTopic(const QString& topic, QWidget* over);
    // F1 on `control`: the topic of the first help context on it or its parents; false
    // when none has one.
    bool ShowContextOf(QWidget* control);
    void ShowContents(QWidget* over);

    // The window and what it shows, for tests; null before the first showing.
    QTextBrowser* Browser() const { return browser_; }
    QString ShownTopic() const { return shown_; }

  private:
    THelpViewer() = default;
    void MakeWindow();

    QPointer<QWidget> window_;
    QTextBrowser* browser_ = nullptr;
    QString shown_;
};

// Installs F1 and Shift+F1 for every window of the program: F1 opens the topic of the
// focused control (or lets the window's own F1 run when the control has none), Shift+F1
// enters What's This mode. Lives with the application.
void InstallHelpKeys();

}  // namespace kw
