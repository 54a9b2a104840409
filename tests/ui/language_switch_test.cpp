// A language change offscreen: after switching to the German file, no caption, hint or
// title of the main window, of the dialogs that are open, of the context viewer and of
// the editors opened from the main window stays English. A text counts as English when
// the English file holds it and the German file words that number differently.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <map>
#include <set>

#include "engine/job/ResultLog.h"
#include "escape/Escapes.h"
#include "foundation/TextIds.h"
#include "platform/IniFile.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/RecordingDesktop.h"
#include "tests/ui/WindowDriving.h"
#include "textview/ZqCustomEdit.h"
#include "ui/CommandTable.h"
#include "ui/FolderRows.h"
#include "ui/FormAdv.h"
#include "ui/FormAsc.h"
#include "ui/FormEditor.h"
#include "ui/FormFilter.h"
#include "ui/FormFolder.h"
#include "ui/FormInfo.h"
#include "ui/FormList.h"
#include "ui/FormTips.h"
#include "ui/MainWindow.h"
#include "ui/QtMessageBoxes.h"
#include "ui/SplashForm.h"
#include "viewer/FormView.h"

using namespace kw;
using namespace kw::test;

namespace {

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

void AddTreeTexts(const QTreeWidgetItem* node, const std::function<void(const QString&)>& add) {
    add(node->text(0));
    add(node->toolTip(0));
    for (int i = 0; i < node->childCount(); ++i) AddTreeTexts(node->child(i), add);
}

// Every text a user can read on `root` and its children: captions, titles, hints, the
// nodes of trees.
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
        // A header the window hides shows nothing (the folder tree's file-system columns).
        if (auto* header = qobject_cast<QHeaderView*>(widget); header && !header->isHidden()) {
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i)) continue;
                add(header, header->model()->headerData(i, header->orientation()).toString());
            }
        }
        if (auto* menu = qobject_cast<QMenu*>(widget)) add(menu, menu->title());
        if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                AddTreeTexts(tree->topLevelItem(i), [&](const QString& text) { add(tree, text); });
        }
        for (const QAction* action : widget->actions()) {
            add(action, action->text());
            add(action, action->toolTip());
            add(action, action->statusTip());
        }
    }
    return shown;
}

// The shown texts of `window` that are still English, each as "owner: text".
QStringList EnglishLeft(const std::set<QString>& english, QWidget* window) {
    QStringList left;
    for (const auto& [owner, text] : ShownTexts(window)) {
        if (english.contains(text)) left << owner + ": " + text;
    }
    return left;
}

void SwitchLanguage(TMainForm& form, const char* file) {
    SettingsFile->WriteString("Option", "Language", file);
    form.ReloadAfterOptions();
}

// A program folder that also holds the German file.
class GermanProgramFolder : public GuiProgramFolder {
  public:
    GermanProgramFolder() {
        std::filesystem::copy_file(std::filesystem::path(KW_SOURCE_DIR) / "lang/langdeu.ini",
                                   Path() / "lang/langdeu.ini");
    }
};

// Two files with "needle": the replace leaves backups of both.
class NeedleTree : public TempFolder {
  public:
    NeedleTree() {
        Write("a.txt", "a needle here\n");
        Write("sub/c.txt", "needle and needle\n");
    }
};

}  // namespace

class LanguageSwitchTest : public QObject {
    Q_OBJECT

  private slots:
    void NoTextStaysEnglishAfterSwitchingToGerman() {
        GermanProgramFolder program;
        ScriptedBoxes boxes;
        RecordingDesktop desktop;
        TMainForm form;
        TFormAdv advanced(Options, &form);
        TFormInfo statistics(Options, &form);
        TFormList list({"x"}, &form);
        TFormTips tips(desktop, {}, &form);
        TSplashForm about(TSplashForm::TRole::AboutBox, desktop, &form);
        const std::set<QString> english = EnglishOnlyTexts(program.Folder());
        QVERIFY(english.contains("Advanced Options"));
        QVERIFY(!english.contains("OK"));  // the same in both

        SwitchLanguage(form, "langdeu.ini");

        QWidget* windows[] = {&form, &advanced, &statistics, &list, &tips, &about};
        QStringList left;
        for (QWidget* window : windows) left << EnglishLeft(english, window);
        QVERIFY2(left.isEmpty(), qPrintable(left.join("\n")));
        QCOMPARE(advanced.windowTitle(), QString("Erweiterte Optionen"));
        QCOMPARE(form.InputLabel(0)->text(), QString("&Suchtext:"));
    }

    // The buttons of a message box are the language's words, not Qt's English ones, for
    // every group of buttons the program asks for.
    void MessageBoxButtonsAreWordedInTheLanguage() {
        GermanProgramFolder program;
        ScriptedBoxes scripted;
        TMainForm form;
        SwitchLanguage(form, "langdeu.ini");
        TQtMessageBoxes boxes(&form);
        const struct {
            unsigned Flags;
            QStringList Wanted;
        } cases[] = {
            {MB_OK, {"OK"}},
            {MB_OKCANCEL, {"OK", "Abbrechen"}},
            {MB_YESNO, {"&Ja", "&Nein"}},
            {MB_YESNOCANCEL, {"&Ja", "&Nein", "Abbrechen"}},
            {MB_RETRYCANCEL, {"&Wiederholen", "Abbrechen"}},
            {MB_ABORTRETRYIGNORE, {"A&bbrechen", "&Wiederholen", "&Ignorieren"}},
        };
        for (const auto& test : cases) {
            QStringList shown;
            bool ran = false;
            WhenModal<QMessageBox>(
                [&shown](QMessageBox& box) {
                    for (const QAbstractButton* button : box.buttons()) shown << button->text();
                },
                &ran);
            boxes.Show("Text", "Titel", test.Flags | MB_ICONQUESTION);
            QVERIFY(ran);
            QStringList wanted = test.Wanted;
            shown.sort();
            wanted.sort();
            QCOMPARE(shown, wanted);
        }
    }

    // The viewer is modal: the language changes under it the way the main window passes
    // a change on. Shown here on a replaced file's backup, whose title has a text too.
    void TheOpenViewerTakesTheNewLanguage() {
        GermanProgramFolder program;
        ScriptedBoxes boxes;
        NeedleTree tree;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Type(form.SearchBox(), "needle");
        Type(form.ReplaceBox(), "pin");
        Type(form.PathBox(), QString::fromStdString(tree.Folder()));
        Type(form.FilterBox(), "*.txt");
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(WaitForJobEnd(form));
        QTest::keyClick(&form, Qt::Key_F7);
        QVERIFY(WaitForJobEnd(form));
        QCOMPARE(form.Results().RowCount(), 2);
        form.Results().SetCurrentRow(RowNamed(form, "c.txt"));
        QVERIFY(form.Action(tagViewContext)->isEnabled());
        const std::set<QString> english = EnglishOnlyTexts(program.Folder());

        QStringList left;
        QString title;
        QString counts;
        QString caret;
        QString treeHint;
        QString scrollHint;
        QString summary;
        bool ran = false;
        WhenModal<TFormView>(
            [&](TFormView& view) {
                if (!QTest::qWaitFor([&view] { return !view.DisplayFile().empty(); })) return;
                view.Action(acViewBackup)->trigger();
                QVERIFY(view.windowTitle().endsWith(QString::fromStdString(LangText(276))));
                SwitchLanguage(form, "langdeu.ini");
                left = EnglishLeft(english, &view);
                title = view.windowTitle();
                counts = view.PanelText(4);
                caret = view.PanelText(1);
                treeHint = view.Tree()->toolTip();
                scrollHint = view.Text().ScrollInfoFmt();
                summary = QString::fromStdString(form.Results().LastJobSummary());
            },
            &ran);
        form.ActionsExecute(tagViewContext);
        QVERIFY(ran);
        QVERIFY2(left.isEmpty(), qPrintable(left.join("\n")));
        QVERIFY2(title.endsWith("c.txt (Sicherungskopie)"), qPrintable(title));
        QCOMPARE(counts, QString("2 Treffer, 1 Zeile"));
        QVERIFY2(caret.startsWith("Z ") && caret.contains(", Sp "), qPrintable(caret));
        QCOMPARE(treeHint, QString("2 Dateien gefunden"));
        QCOMPARE(scrollHint, QString("Oberste Zeile: %d"));
        // The main window's summary of the job before is worded again too.
        QVERIFY2(
            summary.startsWith("3 Treffer in 2 Dateien") && summary.endsWith("2 Dateien ersetzt"),
            qPrintable(summary));
    }

    // Each editor is modal too; each is opened in English and switched while it is open.
    void OpenEditorsTakeTheNewLanguage() {
        GermanProgramFolder program;
        ScriptedBoxes boxes;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Type(form.SearchBox(), "needle");
        Type(form.PathBox(), "/tmp;~[a");  // an entry the folder editor keeps as typed
        const std::set<QString> english = EnglishOnlyTexts(program.Folder());
        const std::string englishError = FolderRowsOf("/tmp;~[a").Error;
        QVERIFY(!englishError.empty());

        // Each case checks its open editor after the switch; English texts are looked for
        // in all of them.
        struct TCase {
            const char* Name;
            int Tag;
            std::function<void()> Check;
        };
        QStringList problems;
        auto expect = [&problems](const char* name, const QString& shown, const QString& wanted) {
            if (shown != wanted)
                problems << QString("%1: \"%2\", not \"%3\"").arg(name, shown, wanted);
        };
        const TCase cases[] = {
            {"text editor", tagEditSearch,
             [&] {
                 auto* editor = qobject_cast<TFormEditor*>(QApplication::activeModalWidget());
                 expect("title", editor->windowTitle(), "Suchtext bearbeiten");
                 expect("caret", editor->PanelText(1), "Z 1, Sp 1");
                 expect("length", editor->PanelText(2), "Länge: 6");
                 expect("table", editor->CharacterTable()->windowTitle(), "Zeichentabelle");
                 expect("insert", editor->CharacterTable()->InsertButton()->text(), "&Einfügen");
             }},
            {"folder editor", tagEditFolders,
             [&] {
                 auto* editor = qobject_cast<TFormFolder*>(QApplication::activeModalWidget());
                 expect("title", editor->windowTitle(), "Suchordner");
                 expect("error", editor->ErrorText(),
                        QString::fromStdString(FolderRowsOf("/tmp;~[a").Error));
                 if (editor->ErrorText().toStdString() == englishError)
                     problems << "error: " + editor->ErrorText();
                 if (!editor->StatusText().contains("zu durchsuchen"))
                     problems << "counts: " + editor->StatusText();
             }},
            {"filter editor", tagEditFilters,
             [&] {
                 auto* editor = qobject_cast<TFilterForm*>(QApplication::activeModalWidget());
                 expect("title", editor->windowTitle(), "Dateifilter");
                 expect("remove", editor->RemoveButton()->text(), "&Entfernen");
             }},
        };
        for (const TCase& test : cases) {
            SwitchLanguage(form, "langeng.ini");
            problems.clear();
            bool ran = false;
            WhenModal<QDialog>(
                [&](QDialog& editor) {
                    if (auto* text = qobject_cast<TFormEditor*>(&editor))
                        text->ShowCharacterTable();  // it floats beside the editor
                    SwitchLanguage(form, "langdeu.ini");
                    problems << EnglishLeft(english, &editor);
                    test.Check();
                },
                &ran);
            form.ActionsExecute(test.Tag);
            QVERIFY2(ran, test.Name);
            QVERIFY2(problems.isEmpty(),
                     qPrintable(QString(test.Name) + ":\n" + problems.join("\n")));
        }
    }
};

QTEST_MAIN(LanguageSwitchTest)
#include "language_switch_test.moc"
