// The help window, the context map and the keys that reach them.
#include "ui/HelpSystem.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <filesystem>
#include <string>

#include "foundation/Settings.h"
#include "platform/IniFile.h"
#include "ui/HelpContexts.h"

namespace kw {

namespace {

// Turns a help context number into a page in the help window or a What's This text. An event
// filter on the application catches F1, finds the context of the focused control or the
// highlighted menu command, and has THelpViewer open the topic mapped to it. Pages and texts are
// sought in the chosen language's folder before the main one, but the context map is read only
// from HelpFolder. The help window is destroyed when closed, and the next ShowTopic makes another.
// InstallHelpKeys needs an existing QApplication.
constexpr const char* ContextsFile = "contexts.ini";
constexpr const char* WhatsThisFile = "whatsthis.ini";

// The file name is joined to the folder as it is, so `folder` must end with a slash. Context 0
// means none and gives an empty text before a file is looked at.
QString ReadHelpValue(const std::string& folder, const char* file, const char* section,
                      int context) {
    if (context <= 0 || folder.empty()) return {};
    const TIniFile ini(folder + file);
    return QString::fromStdString(ini.ReadString(section, std::to_string(context), ""));
}

// Opening the file is also the test that the page exists. The anchor is sought as plain text, so
// it counts only when written as name="x" or id="x", with double quotes and in the same case.
bool PageHasAnchor(const QString& path, const QString& anchor) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (anchor.isEmpty()) return true;
    const QByteArray text = file.readAll();
    const QByteArray name = anchor.toUtf8();
    return text.contains("name=\"" + name + "\"") || text.contains("id=\"" + name + "\"");
}

int ContextOfFocusChain(QWidget* control) {
    for (QWidget* widget = control; widget; widget = widget->parentWidget()) {
        if (const int context = HelpContextOf(widget)) return context;
        // The window itself is still asked, but not its parent, so a dialog does not take on the
        // context of the window that owns it.
        if (widget->isWindow()) break;
    }
    return 0;
}

class THelpKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::QueryWhatsThis || event->type() == QEvent::WhatsThis)
            return AnswerWhatsThis(watched, event);
        // Qt first offers a key as ShortcutOverride and, when that is accepted, delivers it as
        // KeyPress instead of running a shortcut. So the first pass only claims F1 and the second
        // acts on it.
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || !watched->isWidgetType()) return false;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            return AnswerF1InMenu(menu, watched, key);
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != QApplication::focusWidget()) return false;  // once per key
        if (key->modifiers() == Qt::ShiftModifier) {
            if (event->type() == QEvent::KeyPress) QWhatsThis::enterWhatsThisMode();
            event->accept();
            return true;
        }
        if (key->modifiers() != Qt::NoModifier || ContextOfFocusChain(widget) == 0) return false;
        // Taking the override keeps the window's own F1 (Help Contents) from running.
        event->accept();
        if (event->type() == QEvent::KeyPress) THelpViewer::Instance().ShowContextOf(widget);
        return true;
    }

  private:
    // F1 on a menu's highlighted command opens the command's topic. Whoever is asked
    // to override the key while the menu is open is told no, so the shortcut that F1
    // otherwise is (Help Contents) does not run instead.
    static bool AnswerF1InMenu(QMenu* menu, QObject* watched, QKeyEvent* key) {
        const QAction* action = menu->activeAction();
        const int context = HelpContextOf(action);
        // A menu with no highlighted command also ends here, as HelpContextOf gives 0 for null.
        if (key->modifiers() != Qt::NoModifier || context == 0) return false;
        key->accept();
        if (key->type() == QEvent::KeyPress && watched == menu) {
            // The window is noted before the menus close, to become the owner of the help window.
            // The loop then closes the open submenus and their parent menus one by one.
            QWidget* over = QApplication::activeWindow();
            while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            THelpViewer::Instance().ShowTopic(HelpTopicOf(context), over);
        }
        return true;
    }

    // What's This for a control that carries a help context but was given no text of its
    // own (windows made without ApplyWhatsThis): the text of its context.
    static bool AnswerWhatsThis(QObject* watched, QEvent* event) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->whatsThis().isEmpty()) return false;
        const QString text = WhatsThisTextOf(HelpContextOf(widget));
        if (text.isEmpty()) return false;
        // QueryWhatsThis only asks whether there is a text, and accepting it is the answer; the
        // text is shown for WhatsThis alone.
        if (event->type() == QEvent::WhatsThis) {
            QWhatsThis::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, widget);
        }
        event->accept();
        return true;
    }
};

}  // namespace

std::string TranslatedHelpFolder() {
    if (HelpFolder.empty() || LanguagePath.empty()) return {};
    const std::string stem = std::filesystem::path(LanguagePath).stem().string();
    const std::string folder = HelpFolder + stem + "/";
    std::error_code ec;
    // An empty stem would give HelpFolder itself with one more slash, which can exist, so it is
    // tested separately. The error code keeps is_directory from throwing.
    return !stem.empty() && std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

QString HelpPagePath(const QString& topic) {
    const QString page = topic.section('#', 0, 0);
    if (page.isEmpty() || page.contains('/')) return {};
    const QString anchor = topic.section('#', 1);
    // The translated page goes first, but one that lacks the anchor loses to the main page that
    // has it. For "search.html#paths" the page is "search.html" and the anchor "paths".
    for (const std::string& folder : {TranslatedHelpFolder(), HelpFolder}) {
        if (folder.empty()) continue;
        const QString path = QString::fromStdString(folder) + page;
        if (PageHasAnchor(path, anchor)) return path;
    }
    return {};
}

QString HelpTopicOf(int context) {
    return ReadHelpValue(HelpFolder, ContextsFile, "Contexts", context);
}

QString WhatsThisTextOf(int context) {
    const QString translated =
        ReadHelpValue(TranslatedHelpFolder(), WhatsThisFile, "WhatsThis", context);
    return !translated.isEmpty() ? translated
                                 : ReadHelpValue(HelpFolder, WhatsThisFile, "WhatsThis", context);
}

std::vector<int> MappedHelpContexts() {
    std::vector<int> contexts;
    if (HelpFolder.empty()) return contexts;
    for (const std::string& key : TIniFile(HelpFolder + ContextsFile).ReadSection("Contexts")) {
        try {
            contexts.push_back(std::stoi(key));
        } catch (const std::exception&) {
            contexts.push_back(0);  // shows up as a bad entry in the map's test
        }
    }
    return contexts;
}

void ApplyWhatsThis(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren leaves out `root` itself.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        const int context = HelpContextOf(widget);
        if (context == 0) continue;
        const QString text = WhatsThisTextOf(context);
        // An empty text is set as well, so a control does not keep the words of the language
        // before.
        widget->setWhatsThis(text);
        // A button showing an action takes the action's texts whenever the action changes.
        if (auto* button = qobject_cast<QToolButton*>(widget); button && button->defaultAction())
            button->defaultAction()->setWhatsThis(text);
    }
}

THelpViewer& THelpViewer::Instance() {
    static THelpViewer* viewer = new THelpViewer;  // lives as long as the program
    return *viewer;
}

void THelpViewer::MakeWindow() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName("HelpWindow");
    window->setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(window);
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenExternalLinks(true);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(browser_);
    window->resize(640, 520);
    connect(browser_, &QTextBrowser::sourceChanged, window,
            [window, this] { window->setWindowTitle(browser_->documentTitle()); });
    // Closing deletes the window, and so does the end of its owner. window_ is a QPointer and
    // clears itself; browser_ is a plain pointer and must be reset here, or Browser() would return
    // a deleted object.
    QObject::connect(window, &QObject::destroyed, this, [this] {
        browser_ = nullptr;
        shown_.clear();
    });
    window_ = window;
}

bool THelpViewer::ShowTopic(const QString& topic, QWidget* over) {
    QString path = HelpPagePath(topic);
    // A page whose anchor was lost is still better than nothing.
    if (path.isEmpty()) path = HelpPagePath(topic.section('#', 0, 0));
    if (path.isEmpty()) return false;
    if (!window_) MakeWindow();
    // A window owned by the modal dialog on top stays usable while that dialog is open.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = over ? over->window() : nullptr;
    if (window_->parentWidget() != owner) {
        // setParent hides the window, so it is called only when the owner changes, and show below
        // brings it back. Qt::Window keeps it a separate window instead of a child inside the
        // owner.
        window_->setParent(owner, Qt::Window);
    }
    QUrl url = QUrl::fromLocalFile(path);
    const QString anchor = topic.section('#', 1);
    // The fragment is set apart from the path, as fromLocalFile would take a '#' for a part of the
    // file name.
    if (!anchor.isEmpty()) url.setFragment(anchor);
    browser_->setSource(url);
    // Links followed in the browser do not change shown_; it keeps the topic last asked for.
    shown_ = topic;
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

bool THelpViewer::ShowContextOf(QWidget* control) {
    const QString topic = HelpTopicOf(ContextOfFocusChain(control));
    // A control without a context gives 0, for which the topic is empty, so no window is made.
    return !topic.isEmpty() && ShowTopic(topic, control);
}

void THelpViewer::ShowContents(QWidget* over) {
    ShowTopic("index.html", over);
}

void InstallHelpKeys() {
    static THelpKeys* keys = nullptr;
    // Later calls change nothing. The filter belongs to the application and goes with it.
    if (keys) return;
    keys = new THelpKeys(qApp);
    qApp->installEventFilter(keys);
}

}  // namespace kw
