// A language change offscreen: after switching to the German file, no caption, hint or
// title of the main window and of the dialogs that are open stays English. A text counts
// as English when the English file holds it and the German file words that number
// differently.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>
#include <map>
#include <set>

#include "engine/job/ResultLog.h"
#include "escape/Escapes.h"
#include "platform/IniFile.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/FormAdv.h"
#include "ui/FormInfo.h"
#include "ui/FormList.h"
#include "ui/FormTips.h"
#include "ui/MainWindow.h"
#include "ui/SplashForm.h"

using namespace kw;
using namespace kw::test;

namespace {

class NoDesktop : public ILogOpener {
  public:
    void StartProgram(const std::string&, const std::vector<std::string>&) override {}
    void OpenDocument(const std::string&) override {}
};

QString Plain(QString text) {
    return text.remove('&').trimmed();
}

std::map<std::string, std::string> Texts(const std::string& path) {
    std::map<std::string, std::string> texts;
    for (const std::string& line : TIniFile(path).ReadSectionValues("String")) {
        const size_t equals = line.find('=');
        std::string value = line.substr(equals + 1);
        if (value.find('\\') != std::string::npos) value = DecodeEscapes(value, false);
        texts[line.substr(0, equals)] = value;
    }
    return texts;
}

// English texts the German file words differently and never uses itself; formats are
// left out (what a window shows of them holds values).
std::set<QString> EnglishOnlyTexts(const std::string& folder) {
    const auto english = Texts(folder + "lang/langeng.ini");
    const auto german = Texts(folder + "lang/langdeu.ini");
    std::set<QString> germanTexts;
    for (const auto& [key, value] : german)
        germanTexts.insert(Plain(QString::fromStdString(value)));
    std::set<QString> texts;
    for (const auto& [key, value] : english) {
        const auto found = german.find(key);
        const QString text = Plain(QString::fromStdString(value));
        if (text.size() < 2 || text.contains('%')) continue;
        if (found != german.end() && Plain(QString::fromStdString(found->second)) == text) continue;
        if (germanTexts.contains(text)) continue;  // "Archive" is also a German word
        texts.insert(text);
    }
    return texts;
}

// Every text a user can read on `root` and its children: captions, titles, hints.
std::vector<std::pair<QString, QString>> ShownTexts(QWidget* root) {
    std::vector<std::pair<QString, QString>> shown;
    auto add = [&shown](const QObject* owner, const QString& text) {
        if (!text.isEmpty()) shown.emplace_back(owner->objectName(), Plain(text));
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->isWindow()) add(widget, widget->windowTitle());
        add(widget, widget->toolTip());
        add(widget, widget->statusTip());
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget)) add(group, group->title());
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) add(tabs, tabs->tabText(i));
        }
        if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            for (int i = 0; i < header->count(); ++i)
                add(header, header->model()->headerData(i, header->orientation()).toString());
        }
        if (auto* menu = qobject_cast<QMenu*>(widget)) add(menu, menu->title());
        for (const QAction* action : widget->actions()) {
            add(action, action->text());
            add(action, action->toolTip());
            add(action, action->statusTip());
        }
    }
    return shown;
}

}  // namespace

class LanguageSwitchTest : public QObject {
    Q_OBJECT

  private slots:
    void NoTextStaysEnglishAfterSwitchingToGerman() {
        GuiProgramFolder program;
        std::filesystem::copy_file(std::filesystem::path(KW_SOURCE_DIR) / "lang/langdeu.ini",
                                   program.Path() / "lang/langdeu.ini");
        ScriptedBoxes boxes;
        NoDesktop desktop;
        TMainForm form;
        TFormAdv advanced(Options, &form);
        TFormInfo statistics(Options, &form);
        TFormList list({"x"}, &form);
        TFormTips tips(desktop, {}, &form);
        TSplashForm about(TSplashForm::TRole::AboutBox, desktop, &form);
        const std::set<QString> english = EnglishOnlyTexts(program.Folder());
        QVERIFY(english.contains("Advanced Options"));
        QVERIFY(!english.contains("OK"));  // the same in both

        SettingsFile->WriteString("Option", "Language", "langdeu.ini");
        form.ReloadAfterOptions();

        QWidget* windows[] = {&form, &advanced, &statistics, &list, &tips, &about};
        QStringList left;
        for (QWidget* window : windows) {
            for (const auto& [owner, text] : ShownTexts(window)) {
                if (english.contains(text)) left << owner + ": " + text;
            }
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join("\n")));
        QCOMPARE(advanced.windowTitle(), QString("Erweiterte Optionen"));
        QCOMPARE(form.InputLabel(0)->text(), QString("&Suchtext:"));
    }
};

QTEST_MAIN(LanguageSwitchTest)
#include "language_switch_test.moc"
