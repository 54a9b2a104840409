// The help offscreen: every help context the windows carry (ours and the editors') leads
// to a page and an anchor that exist and has a What's This text; every command in a menu
// or on the tool bar has a topic of its own; the map holds nothing that leads nowhere, in
// English and in German; F1 on three controls of three windows and on a menu entry opens
// their pages; What's This answers in windows that set no texts; Help Contents opens the
// index; after a switch to German, F1 and What's This answer in German, and what the
// German set lacks comes from the English one.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <map>
#include <set>

#include <QDir>
#include <QMenuBar>
#include "foundation/Settings.h"
#include "platform/IniFile.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/CommandTable.h"
#include "ui/FormAdv.h"
#include "ui/FormEditor.h"
#include "ui/FormFilter.h"
#include "ui/FormFolder.h"
#include "ui/FormPrompt.h"
#include "ui/HelpContexts.h"
#include "ui/HelpSystem.h"
#include "ui/MainWindow.h"

using namespace kw;
using namespace kw::test;

namespace {

// The shipped program folder with the shipped help pages.
class HelpFolderFixture : public GuiProgramFolder {
  public:
    HelpFolderFixture() {
        std::filesystem::create_directory_symlink(std::filesystem::path(KW_SOURCE_DIR) / "help",
                                                  Path() / "help");
        std::filesystem::copy_file(std::filesystem::path(KW_SOURCE_DIR) / "lang/langdeu.ini",
                                   Path() / "lang/langdeu.ini");
    }
};

const char* const GermanFolder = "langdeu/";

void SwitchLanguage(TMainForm& form, const char* file) {
    SettingsFile->WriteString("Option", "Language", file);
    form.ReloadAfterOptions();
}

// Every control under `root` that carries a help context, by context.
std::multimap<int, QWidget*> ControlsWithContexts(QWidget* root) {
    std::multimap<int, QWidget*> found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (const int context = HelpContextOf(widget)) found.emplace(context, widget);
    }
    return found;
}

// `subfolder` is "" for the English pages, or a translation's folder.
QString PageText(const QString& page, const QString& subfolder = {}) {
    QFile file(QString::fromStdString(HelpFolder) + subfolder + page);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Whether "page.html#anchor" names a page that exists and an anchor in it.
bool TopicExists(const QString& topic, const QString& subfolder = {}) {
    const QString text = PageText(topic.section('#', 0, 0), subfolder);
    if (text.isEmpty()) return false;
    const QString anchor = topic.section('#', 1);
    return anchor.isEmpty() || text.contains("name=\"" + anchor + "\"");
}

bool PressF1On(QWidget* control) {
    QWidget* window = control->window();
    window->show();
    QApplication::setActiveWindow(window);
    control->setFocus(Qt::OtherFocusReason);
    if (!QTest::qWaitFor([control] { return QApplication::focusWidget() == control; }, 2000))
        return false;
    QTest::keyClick(control, Qt::Key_F1);
    return true;
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT

  private slots:
    void EveryContextInTheWindowsHasAPageAnAnchorAndAWhatsThisText() {
        HelpFolderFixture program;
        TMainForm form;
        TFormAdv dialog(Options, &form);
        std::multimap<int, QWidget*> controls = ControlsWithContexts(&form);
        controls.merge(ControlsWithContexts(&dialog));
        const std::multimap<int, QWidget*> ours = controls;
        // The editors are made after: as the form's children they would count as ours.
        TFormEditor editor(true, &form);
        TFormFolder folders(&form);
        TFilterForm filters(&form);
        for (QWidget* window : std::initializer_list<QWidget*>{&editor, &folders, &filters})
            controls.merge(ControlsWithContexts(window));
        QVERIFY(controls.size() > ours.size() + 10);
        for (const auto& [context, control] : controls) {
            const QString topic = HelpTopicOf(context);
            QVERIFY2(TopicExists(topic), qPrintable(QString("context %1 (%2): '%3'")
                                                        .arg(context)
                                                        .arg(control->objectName(), topic)));
            QVERIFY2(!WhatsThisTextOf(context).isEmpty(),
                     qPrintable(QString("context %1 has no What's This text").arg(context)));
        }
        for (const auto& [context, control] : ours) QVERIFY(!control->whatsThis().isEmpty());
        for (int tag = FirstCommandTag; tag <= LastCommandTag; ++tag) {
            const auto row = CommandRowOf(tag);
            if (row && row->HelpContext != 0) QVERIFY(TopicExists(HelpTopicOf(row->HelpContext)));
        }
    }

    // Each command a user can reach has its own topic and What's This text, and F1 in a
    // menu opens the highlighted entry's topic.
    void EveryCommandHasATopicOfItsOwn() {
        HelpFolderFixture program;
        TMainForm form;
        std::set<QString> topics;
        int reachable = 0;
        for (int tag = FirstCommandTag; tag <= LastCommandTag; ++tag) {
            QAction* action = form.Action(tag);
            if (!action || !action->isVisible()) continue;
            const QList<QObject*> shownBy = action->associatedObjects();
            if (std::none_of(shownBy.begin(), shownBy.end(), [](QObject* object) {
                    return qobject_cast<QMenu*>(object) || qobject_cast<QToolBar*>(object) ||
                           qobject_cast<QToolButton*>(object);
                }))
                continue;
            ++reachable;
            const int context = HelpContextOf(action);
            QCOMPARE(context, CommandHelpContext(tag));
            const QString topic = HelpTopicOf(context);
            QVERIFY2(TopicExists(topic) && topic.contains('#'),
                     qPrintable(QString("%1: '%2'").arg(action->objectName(), topic)));
            QVERIFY2(topics.insert(topic).second, qPrintable(topic + " is shared"));
            QVERIFY(!action->whatsThis().isEmpty());
            QCOMPARE(action->whatsThis(), WhatsThisTextOf(context));
        }
        QVERIFY(reachable > 20);  // the menus and the tool bar were found
        // The drop-down submenus and tool buttons of Replace and Restore, too.
        QWidget* replaceButton = form.findChild<QWidget*>("ToolButton_Replace");
        QVERIFY(replaceButton);
        QCOMPARE(HelpTopicOf(HelpContextOf(replaceButton)), QString("replace.html#replace"));

        form.show();
        QMenu* menu = form.menuBar()->actions().at(1)->menu();  // the Action menu
        QVERIFY(menu);
        menu->popup(form.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        menu->setActiveAction(form.Action(tagSearch));
        QTest::keyClick(menu, Qt::Key_F1);
        QCOMPARE(THelpViewer::Instance().ShownTopic(), QString("search.html#search"));
        QVERIFY(!menu->isVisible());
    }

    void TheMapLeadsNowhereElse() {
        HelpFolderFixture program;
        const std::vector<int> contexts = MappedHelpContexts();
        QVERIFY(contexts.size() > 40);
        for (int context : contexts) {
            QVERIFY2(context > 0, "a key of the map that is not a number");
            QVERIFY2(TopicExists(HelpTopicOf(context)), qPrintable(QString::number(context)));
            QVERIFY2(!WhatsThisTextOf(context).isEmpty(), qPrintable(QString::number(context)));
        }
        // Every page the index lists exists.
        const QString index = PageText("index.html");
        QRegularExpression link("href=\"([a-z-]+\\.html)\"");
        int pages = 0;
        for (auto match = link.globalMatch(index); match.hasNext(); ++pages)
            QVERIFY(TopicExists(match.next().captured(1)));
        QVERIFY(pages >= 6);
    }

    // The German set has every page and anchor of the map and a text for every context.
    void TheGermanSetCoversTheMap() {
        HelpFolderFixture program;
        const TIniFile german(HelpFolder + GermanFolder + "whatsthis.ini");
        for (int context : MappedHelpContexts()) {
            const QString topic = HelpTopicOf(context);
            QVERIFY2(TopicExists(topic, GermanFolder), qPrintable(topic));
            QVERIFY2(!german.ReadString("WhatsThis", std::to_string(context), "").empty(),
                     qPrintable(QString::number(context)));
        }
        QRegularExpression link("href=\"([a-z-]+\\.html)");
        for (const QString& page :
             QDir(QString::fromStdString(HelpFolder)).entryList({"*.html"}, QDir::Files)) {
            const QString text = PageText(page, GermanFolder);
            QVERIFY2(!text.isEmpty(), qPrintable(page));
            for (auto match = link.globalMatch(text); match.hasNext();) {
                const QString target = match.next().captured(1);
                QVERIFY2(TopicExists(target, GermanFolder), qPrintable(page + " -> " + target));
            }
        }
    }

    void AfterASwitchToGermanHelpAndWhatsThisAreGerman() {
        HelpFolderFixture program;
        TMainForm form;
        const QString english = WhatsThisTextOf(2101);
        SwitchLanguage(form, "langdeu.ini");
        const TIniFile german(HelpFolder + GermanFolder + "whatsthis.ini");
        const QString searchText =
            QString::fromStdString(german.ReadString("WhatsThis", "2101", ""));
        QVERIFY(!searchText.isEmpty() && searchText != english);
        QCOMPARE(WhatsThisTextOf(2101), searchText);
        QCOMPARE(form.SearchBox()->whatsThis(), searchText);
        QCOMPARE(form.Action(tagSearch)->whatsThis(),
                 QString::fromStdString(german.ReadString("WhatsThis", "7200", "")));

        THelpViewer& help = THelpViewer::Instance();
        QVERIFY(PressF1On(form.SearchBox()));
        QCOMPARE(help.ShownTopic(), QString("main-window.html#search-text"));
        QVERIFY(help.Browser()->source().toLocalFile().endsWith("/help/langdeu/main-window.html"));
        form.ActionsExecute(tagHelpContents);
        QVERIFY(help.Browser()->source().toLocalFile().endsWith("/help/langdeu/index.html"));
        QVERIFY(help.Browser()->toPlainText().contains("Seekwright-Hilfe"));

        SwitchLanguage(form, "langeng.ini");
        QCOMPARE(form.SearchBox()->whatsThis(), english);
        QVERIFY(PressF1On(form.SearchBox()));
        QVERIFY(help.Browser()->source().toLocalFile().endsWith("/help/main-window.html"));
    }

    // A translation that lacks a page, an anchor or a text falls back on the English one.
    void WhatTheTranslationLacksComesInEnglish() {
        GuiProgramFolder program;
        std::filesystem::create_directories(program.Path() / "help/langeng");
        program.Write("help/index.html", "<a name=\"top\"></a>index");
        program.Write("help/viewer.html", "<a name=\"colors\"></a>viewer");
        program.Write("help/whatsthis.ini", "[WhatsThis]\n1=one\n2=two\n");
        program.Write("help/langeng/index.html", "<a name=\"top\"></a>translated");
        program.Write("help/langeng/viewer.html", "no anchor here");
        program.Write("help/langeng/whatsthis.ini", "[WhatsThis]\n1=eins\n");
        const QString help = QString::fromStdString(HelpFolder);
        QCOMPARE(HelpPagePath("index.html#top"), help + "langeng/index.html");
        QCOMPARE(HelpPagePath("viewer.html#colors"), help + "viewer.html");
        QCOMPARE(HelpPagePath("viewer.html"), help + "langeng/viewer.html");
        QCOMPARE(HelpPagePath("missing.html"), QString());
        QCOMPARE(HelpPagePath("../index.html"), QString());
        QCOMPARE(WhatsThisTextOf(1), QString("eins"));
        QCOMPARE(WhatsThisTextOf(2), QString("two"));
        OpenLanguageFile("langother.ini");  // no folder of its own: the English set
        QCOMPARE(HelpPagePath("index.html#top"), help + "index.html");
        QCOMPARE(WhatsThisTextOf(1), QString("one"));
    }

    void F1OpensTheTopicOfTheFocusedControl() {
        HelpFolderFixture program;
        TMainForm form;
        THelpViewer& help = THelpViewer::Instance();
        QVERIFY(PressF1On(form.SearchBox()));
        QCOMPARE(help.ShownTopic(), QString("main-window.html#search-text"));

        TFormAdv dialog(Options, &form);
        dialog.Pages()->setCurrentIndex(TFormAdv::PageSearch);
        QVERIFY(PressF1On(dialog.CB_Compressed));
        QCOMPARE(help.ShownTopic(), QString("advanced-options.html#archives"));
        // Above the dialog, so it can be read while the dialog is open.
        QVERIFY(help.Browser());
        dialog.hide();

        QPushButton* yes = form.Prompt().Button(0);
        QVERIFY(PressF1On(yes));
        QCOMPARE(help.ShownTopic(), QString("replace-prompt.html#yes"));
        QVERIFY(help.Browser()->source().toLocalFile().endsWith("replace-prompt.html"));
        form.Prompt().hide();
    }

    // A window that set no What's This texts itself still answers with its contexts' texts.
    void WhatsThisAnswersForEveryControlWithAContext() {
        HelpFolderFixture program;
        InstallHelpKeys();
        TFormFolder folders;
        QWidget* button = nullptr;
        for (QWidget* widget : folders.findChildren<QWidget*>()) {
            if (HelpContextOf(widget) == 4700) button = widget;
        }
        QVERIFY(button);
        QCOMPARE(button->whatsThis(), QString());
        QHelpEvent query(QEvent::QueryWhatsThis, QPoint(1, 1), QPoint(1, 1));
        query.ignore();
        QApplication::sendEvent(button, &query);
        QVERIFY(query.isAccepted());
    }

    void HelpContentsOpensTheIndex() {
        HelpFolderFixture program;
        TMainForm form;
        QVERIFY(form.Action(tagHelpContents)->isEnabled());
        QVERIFY(form.Action(tagWhatsThis)->isEnabled());
        form.ActionsExecute(tagHelpContents);
        QCOMPARE(THelpViewer::Instance().ShownTopic(), QString("index.html"));
        QVERIFY(THelpViewer::Instance().Browser()->toPlainText().contains("Seekwright Help"));
    }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
