// The folder editor, offscreen: folder texts as rows and back (as tables of awkward
// entries), a list of folders and exclusions built in the editor and honoured by a
// search, malformed entries kept as typed, the questions, the refused exclusions, the
// tree, and the entry line's history.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include "escape/EscapeDecoder.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "patterns/FileMasks.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/WindowDriving.h"
#include "ui/CommandTable.h"
#include "ui/FolderRows.h"
#include "ui/FormFolder.h"
#include "ui/InputHistory.h"
#include "ui/MainWindow.h"

using namespace kw;
using namespace kw::test;

namespace {

QStringList ToList(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    return list;
}

// The include and exclusion lists the job reads from a folder text.
std::pair<QStringList, QStringList> ListsOf(const std::string& text) {
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    ParseFolderList(text, include, exclude, false, false);
    return {ToList(include), ToList(exclude)};
}

// The same, each list sorted: the order of exclusions means nothing to the job.
std::pair<QStringList, QStringList> SortedListsOf(const std::string& text) {
    auto lists = ListsOf(text);
    lists.first.sort();
    lists.second.sort();
    return lists;
}

QStringList RowTexts(const TFormFolder& dialog) {
    QStringList texts;
    for (const TFolderRow& row : dialog.Rows()) {
        texts << (row.Include ? "+" : "-") + QString::fromStdString(row.Text);
    }
    return texts;
}

void TypeEntry(TFormFolder& dialog, const QString& text, bool exclude) {
    dialog.EntryBox()->setEditText(text);
    dialog.ExcludeBox()->setChecked(exclude);
}

}  // namespace

class FolderEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // ---- Rows and folder texts

    // Rows written out read back as the same two lists, and load as the same rows.
    void RowsReadBackAsTheSameLists_data() {
        QTest::addColumn<QStringList>("include");
        QTest::addColumn<QStringList>("exclude");
        QTest::newRow("plain") << QStringList{"/data/a", "/data/b"} << QStringList{"tmp"};
        QTest::newRow("blanks inside and at the end")
            << QStringList{"/data/my folder", "/data/trail "} << QStringList{"old copies"};
        QTest::newRow("semicolons")
            << QStringList{"/data/a;b", "/data/;"} << QStringList{"x;y", ";"};
        QTest::newRow("quotes") << QStringList{R"(/data/"quoted")", "/data/'single'"}
                                << QStringList{R"("q")"};
        QTest::newRow("leading tilde")
            << QStringList{"~/notes", "/data/~x"} << QStringList{"~backup", "a~b"};
        QTest::newRow("non-ASCII")
            << QStringList{"/data/Ärger", "/data/日本語"} << QStringList{"écrits"};
        QTest::newRow("backslashes") << QStringList{R"(/data/a\b)"} << QStringList{R"(c\d)"};
        QTest::newRow("sets in exclusions, one holding ;")
            << QStringList{"/data"} << QStringList{"[ab]c", "x[;~]y", "*.bak?"};
        QTest::newRow("only exclusions") << QStringList{} << QStringList{"tmp"};
        QTest::newRow("empty list") << QStringList{} << QStringList{};
    }
    void RowsReadBackAsTheSameLists() {
        QFETCH(QStringList, include);
        QFETCH(QStringList, exclude);
        TestProgramFolder program;
        std::vector<TFolderRow> rows;
        for (const QString& entry : include) rows.push_back({entry.toStdString(), true, false});
        for (const QString& entry : exclude) rows.push_back({entry.toStdString(), false, false});
        const std::string text = FolderTextOf(rows);
        if (rows.empty()) QCOMPARE(text, std::string());
        QCOMPARE(ListsOf(text), std::make_pair(include, exclude));
        const TFolderRows back = FolderRowsOf(text);
        QCOMPARE(QString::fromStdString(back.Error), QString());
        QCOMPARE(FolderTextOf(back.Rows), text);
    }

    // Text the parser refuses opens without losing any of it: each refused entry is a
    // row of its own, as typed, and goes back as typed.
    void MalformedEntriesAreKeptAsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("selected");  // the first refused entry, ready to be put right
        QTest::addColumn<QString>("back");
        QTest::addColumn<int>("error");
        const QString stars = QString("*a").repeated(31);
        QTest::newRow("unclosed bracket")
            << "/f/a;~[tmp;/f/b" << QStringList{"+/f/a", "+/f/b", "-[tmp"} << 2 << "/f/a;/f/b;~[tmp"
            << int{TextFolderUnclosedBracket};
        QTest::newRow("two of them") << "~[a;/f/b;~[c" << QStringList{"+/f/b", "-[a", "-[c"} << 1
                                     << "/f/b;~[a;~[c" << int{TextFolderUnclosedBracket};
        QTest::newRow("a mask too long for the matcher")
            << "/f/a;~" + stars << QStringList{"+/f/a", "-" + stars} << 1 << "/f/a;~" + stars
            << int{TextFolderExcludeInvalid};
        QTest::newRow("escapes kept beside a refused entry")
            << R"(/f/a\;b;~[x;~c\;d)" << QStringList{"+/f/a;b", "-[x", "-c;d"} << 1
            << R"(/f/a\;b;~[x;~c\;d)" << int{TextFolderUnclosedBracket};
    }
    void MalformedEntriesAreKeptAsTyped() {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(int, selected);
        QFETCH(QString, back);
        QFETCH(int, error);
        GuiProgramFolder program;
        std::string expectedError;
        try {
            ListsOf(text.toStdString());
        } catch (const EFilterException& e) {
            expectedError = e.what();
        }
        QVERIFY(expectedError.find(LangText(error).substr(0, 10)) != std::string::npos);

        TFormFolder dialog;
        dialog.LoadFolderText(text.toStdString());
        QCOMPARE(RowTexts(dialog), rows);
        QCOMPARE(dialog.ErrorText().toStdString(), expectedError);
        QCOMPARE(QString::fromStdString(dialog.BuildFolderText()), back);
        QCOMPARE(dialog.List()->currentItem(), dialog.List()->topLevelItem(selected));
        QCOMPARE(dialog.EntryBox()->currentText(), rows[selected].mid(1));
        QVERIFY(dialog.ExcludeBox()->isChecked());
        // Put right, the row is a plain one again.
        dialog.EntryBox()->setEditText("tmp[0-9]");
        dialog.ReplaceEntry();
        const auto replaced = dialog.List()->findItems("tmp[0-9]", Qt::MatchExactly);
        QCOMPARE(replaced.size(), qsizetype{1});
        QCOMPARE(replaced[0]->checkState(0), Qt::Unchecked);
        QCOMPARE(int(rows.size()), dialog.List()->topLevelItemCount());
        for (const TFolderRow& row : dialog.Rows()) {
            if (row.Text == "tmp[0-9]") QVERIFY(!row.Raw);
        }
    }

    // The three rows of "/c/a;~temp;/d/b", checked ones first by name; OK as it stands
    // gives the folders first; the header turns the order round.
    void RowsOpenSortedAndGoBackIncludesFirst() {
        GuiProgramFolder program;
        TFormFolder dialog;
        dialog.LoadFolderText("/d/b;~temp;/c/a");
        QVERIFY(TFormFolder::SortAscending());
        QCOMPARE(RowTexts(dialog), (QStringList{"+/c/a", "+/d/b", "-temp"}));
        QCOMPARE(dialog.BuildFolderText(), std::string("/c/a;/d/b;~temp"));
        QCOMPARE(dialog.StatusText().toStdString(), LangTextFmt(314, {3, 2, 1}));
        QCOMPARE(dialog.EntryBox()->currentText(), QString("/c/a"));
        emit dialog.List()->header()->sectionClicked(0);
        QVERIFY(!TFormFolder::SortAscending());
        QCOMPARE(RowTexts(dialog), (QStringList{"-temp", "+/d/b", "+/c/a"}));
        dialog.ToggleSortDirection();
        QVERIFY(TFormFolder::SortAscending());
    }

    // ---- Built in the editor, honoured by the search

    void AListBuiltInTheEditorIsHonouredByTheSearch() {
        GuiProgramFolder program;
        TempFolder tree;
        for (const char* file : {"a/x.txt", "a/old/x.txt", "b/x.txt", "b/tmp/x.txt", "c/x.txt",
                                 "c/deep/tmp/x.txt", "d/x.txt"}) {
            tree.Write(file, "needle\n");
        }
        const QString root = QString::fromStdString(tree.Path().string());
        ScriptedBoxes boxes;
        Options.Flags |= ofSubFolders;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        bool ran = false;
        WhenModal<TFormFolder>(
            [&](TFormFolder& dialog) {
                QVERIFY(Activate(dialog));
                // One folder picked in the tree, two typed; Enter in the entry line adds.
                const QModelIndex a = dialog.TreeModel()->index(root + "/a");
                QVERIFY(a.isValid());
                dialog.Tree()->setCurrentIndex(a);
                QCOMPARE(dialog.EntryBox()->currentText(), root + "/a");
                QVERIFY(!dialog.ExcludeBox()->isChecked());
                QTest::mouseClick(dialog.Button(1), Qt::LeftButton);
                for (const QString& folder : {root + "/b", root + "/c"}) {
                    TypeEntry(dialog, folder, false);
                    QTest::keyClick(dialog.EntryBox()->lineEdit(), Qt::Key_Return);
                }
                TypeEntry(dialog, "tmp", true);
                QTest::keyClick(dialog.EntryBox()->lineEdit(), Qt::Key_Return);
                TypeEntry(dialog, root + "/a/old", true);
                QTest::keyClick(dialog.EntryBox()->lineEdit(), Qt::Key_Return);
                QCOMPARE(dialog.StatusText().toStdString(), LangTextFmt(314, {5, 3, 2}));
                QVERIFY(dialog.isVisible());  // Enter added, it did not close the dialog
                QTest::mouseClick(dialog.Button(3), Qt::LeftButton);  // OK
            },
            &ran);
        form.Action(tagEditFolders)->trigger();
        QVERIFY(ran);

        const std::string built = form.PathBox()->currentText().toStdString();
        const std::string typed =
            (root + "/a;" + root + "/b;" + root + "/c;~tmp;~" + root + "/a/old").toStdString();
        QCOMPARE(SortedListsOf(built), SortedListsOf(typed));

        Type(form.SearchBox(), "needle");
        Type(form.FilterBox(), "*.txt");
        form.Action(tagSearch)->trigger();
        QVERIFY(WaitForJobEnd(form));
        QStringList found;
        for (int row = 0; row < form.Results().RowCount(); ++row) {
            found << Cell(form, row, ColFolder).mid(root.size() + 1) + Cell(form, row, ColName);
        }
        found.sort();
        QCOMPARE(found, (QStringList{"a/x.txt", "b/x.txt", "c/x.txt"}));
    }

    // A malformed entry typed in the main window's box opens in the editor and comes
    // back as typed after OK; Cancel gives the box's text back untouched.
    void TheMainWindowsTextSurvivesTheEditor() {
        GuiProgramFolder program;
        ScriptedBoxes boxes;
        TMainForm form;
        Type(form.PathBox(), "/f/a;~[tmp;/f/b");
        QStringList rows;
        WhenModal<TFormFolder>([&rows](TFormFolder& dialog) {
            rows = RowTexts(dialog);
            dialog.accept();
        });
        form.Action(tagEditFolders)->trigger();
        QCOMPARE(rows, (QStringList{"+/f/a", "+/f/b", "-[tmp"}));
        QCOMPARE(form.PathBox()->currentText(), QString("/f/a;/f/b;~[tmp"));

        WhenModal<TFormFolder>([](TFormFolder& dialog) {
            dialog.RemoveAll();
            QCOMPARE(dialog.List()->topLevelItemCount(), 0);
            dialog.reject();
        });
        form.Action(tagEditFolders)->trigger();
        QCOMPARE(form.PathBox()->currentText(), QString("/f/a;/f/b;~[tmp"));
        QCOMPARE(boxes.Shown.size(), size_t{1});  // Remove All asked first
        QCOMPARE(boxes.Shown[0].Text, LangText(312));
        QVERIFY(boxes.Shown.empty() || boxes.Shown[0].Title == LangText(TitleQuestion));
    }

    // ---- The questions and refusals

    void AddingAnEntryTwiceAsksToReplaceIt_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("yes") << int{IDYES} << QStringList{"+/f/b", "-/F/A"};
        QTest::newRow("no") << int{IDNO} << QStringList{"+/f/a", "+/f/b"};
    }
    void AddingAnEntryTwiceAsksToReplaceIt() {
        QFETCH(int, answer);
        QFETCH(QStringList, rows);
        GuiProgramFolder program;
        ScriptedBoxes boxes;
        boxes.Answer(answer);
        TFormFolder dialog;
        dialog.LoadFolderText("/f/a;/f/b");
        TypeEntry(dialog, "/F/A", true);
        dialog.AddEntry();
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, LangText(313));
        QCOMPARE(boxes.Shown[0].Title, LangText(TitleInformation));
        QCOMPARE(RowTexts(dialog), rows);
    }

    // An exclusion entry the job would refuse never becomes one: unchecking its row is
    // undone, and adding it is refused, with the entry and the position.
    void ExclusionsTheJobRefusesAreRefused() {
        GuiProgramFolder program;
        ScriptedBoxes boxes;
        TFormFolder dialog;
        dialog.LoadFolderText("/f/[a");
        QTreeWidgetItem* row = dialog.List()->topLevelItem(0);
        row->setCheckState(0, Qt::Unchecked);
        QCOMPARE(row->checkState(0), Qt::Checked);
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, LangTextFmt(451, {std::string("/f/[a"), int64_t{6}}));
        QCOMPARE(boxes.Shown[0].Title, LangText(TitleError));

        TypeEntry(dialog, "old[x", true);
        dialog.AddEntry();
        QCOMPARE(boxes.Shown.size(), size_t{2});
        QCOMPARE(boxes.Shown[1].Text, LangTextFmt(451, {std::string("old[x"), int64_t{6}}));
        QCOMPARE(dialog.List()->topLevelItemCount(), 1);

        // Unchecking a row that may be an exclusion makes it one.
        dialog.LoadFolderText("/f/a");
        row = dialog.List()->topLevelItem(0);
        row->setCheckState(0, Qt::Unchecked);
        QCOMPARE(boxes.Shown.size(), size_t{2});
        QVERIFY(dialog.ExcludeBox()->isChecked());
        QCOMPARE(dialog.BuildFolderText(), std::string("~/f/a"));
    }

    // The rows by keyboard: Space turns the current row's check, Delete removes the
    // selected rows.
    void SpaceAndDeleteWorkOnTheRows() {
        GuiProgramFolder program;
        TFormFolder dialog;
        dialog.LoadFolderText("/f/a;/f/b;/f/c");
        dialog.show();
        QVERIFY(Activate(dialog));
        dialog.List()->setFocus();
        dialog.List()->setCurrentItem(dialog.List()->topLevelItem(1));
        QTest::keyClick(dialog.List(), Qt::Key_Space);
        QCOMPARE(RowTexts(dialog), (QStringList{"+/f/a", "-/f/b", "+/f/c"}));
        QVERIFY(dialog.ExcludeBox()->isChecked());
        dialog.List()->clearSelection();
        dialog.List()->topLevelItem(0)->setSelected(true);
        dialog.List()->topLevelItem(2)->setSelected(true);
        QTest::keyClick(dialog.List(), Qt::Key_Delete);
        QCOMPARE(RowTexts(dialog), QStringList{"-/f/b"});
    }

    // ---- The tree and the history

    void TheTreeFillsTheEntryLineAndLocateFindsAFolder() {
        GuiProgramFolder program;
        TempFolder tree;
        tree.Write("one/two/file.txt", "");
        tree.Write(".hidden/file.txt", "");
        const QString root = QString::fromStdString(tree.Path().string());
        TFormFolder dialog;
        dialog.LoadFolderText("");
        QFileSystemModel& model = *dialog.TreeModel();
        // Folders only, hidden ones too.
        QVERIFY(model.index(root + "/.hidden").isValid());
        TypeEntry(dialog, "skip", true);
        dialog.Tree()->setCurrentIndex(model.index(root + "/one"));
        QCOMPARE(dialog.EntryBox()->currentText(), root + "/one");
        QVERIFY(!dialog.ExcludeBox()->isChecked());

        dialog.EntryBox()->setEditText(root + "/one/two");
        QTest::mouseClick(dialog.LocateButton(), Qt::LeftButton);
        QCOMPARE(model.filePath(dialog.Tree()->currentIndex()), root + "/one/two");
        // Outside the home folder the tree shows the whole file system.
        QCOMPARE(dialog.Tree()->rootIndex(), QModelIndex());
        dialog.ShowTreeRoot(true);
        QCOMPARE(model.filePath(dialog.Tree()->rootIndex()),
                 QFileInfo(QDir::homePath()).absolutePath());
    }

    // The entry line's history: newest first, at most HistoryLimit entries, written
    // when the dialog closes, OK or Cancel.
    void TheHistoryKeepsTheNewestEntries() {
        GuiProgramFolder program;
        const int limit = HistoryLimit;
        HistoryLimit = 4;
        WriteHistory(*SettingsFile, "Search Folders", {"/h/1", "/h/2", "/h/3", "/h/4"}, 0);
        {
            TFormFolder dialog;
            QCOMPARE(dialog.EntryBox()->count(), 4);
            TypeEntry(dialog, "/h/new", false);
            dialog.AddEntry();
            TypeEntry(dialog, "/H/3", false);
            dialog.AddEntry();
            dialog.reject();
        }
        QCOMPARE(ToList(ReadHistory(*SettingsFile, "Search Folders")),
                 (QStringList{"/h/3", "/h/new", "/h/1", "/h/2"}));
        TFormFolder again;
        QCOMPARE(again.EntryBox()->itemText(0), QString("/h/3"));
        HistoryLimit = limit;
    }

    // The folder of the selected row is selected and in sight in the tree once the
    // tree has listed the folders above it.
    void TheRowsFolderIsInSightInTheTree() {
        GuiProgramFolder program;
        TempFolder tree;
        tree.Write("project/docs/a.txt", "");
        const QString docs = QString::fromStdString(tree.Path().string()) + "/project/docs";
        TFormFolder dialog;
        dialog.LoadFolderText(docs.toStdString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTreeView* view = dialog.Tree();
        QCOMPARE(dialog.TreeModel()->filePath(view->currentIndex()), docs);
        QVERIFY(QTest::qWaitFor([view] {
            return view->viewport()->rect().contains(view->visualRect(view->currentIndex()));
        }));
    }

    void TheDialogKeepsItsSize() {
        GuiProgramFolder program;
        {
            TFormFolder dialog;
            dialog.resize(780, 520);
        }
        TFormFolder again;
        QCOMPARE(again.size(), QSize(780, 520));
    }
};

QTEST_MAIN(FolderEditorTest)
#include "folder_editor_test.moc"
