// The help offscreen: every help context the windows carry (ours and the editors') leads
// to a page and an anchor that exist and has a What's This text; the map holds nothing
// that leads nowhere; F1 on three controls of three windows opens three pages; What's
// This answers in windows that set no texts; Help Contents opens the index.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>
#include <map>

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
    }
};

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

QString PageText(const QString& page) {
    QFile file(QString::fromStdString(HelpFolder) + page);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Whether "page.html#anchor" names a page that exists and an anchor in it.
bool TopicExists(const QString& topic) {
    const QString text = PageText(topic.section('#', 0, 0));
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
