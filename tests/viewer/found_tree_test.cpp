// The viewer's tree of found files: where a path's nodes go, their data values, and the
// order of siblings.
#include <QApplication>
#include <QTreeWidget>
#include <QtTest>

#include "tests/ui/MainWindowFixture.h"
#include "viewer/FoundTree.h"

using namespace kw;
using kw::test::GuiProgramFolder;

namespace {

// Builds a plain file's entry. `folder` is passed with its trailing slash.
TFoundFile File(int result, const std::string& folder, const std::string& name,
                bool replaced = false) {
    TFoundFile file;
    file.Result = result;
    file.Folder = folder;
    file.Name = name;
    file.Replaced = replaced;
    return file;
}

// For a member the folder field holds the archive's own path, without a trailing slash, and the
// name keeps the member's path inside the archive.
TFoundFile Member(int result, const std::string& archive, const std::string& name) {
    TFoundFile file = File(result, archive, name);
    file.Member = true;
    return file;
}

// Only the direct children, in the order the tree shows them, which is what the sorting checks
// compare.
QStringList Children(QTreeWidgetItem* node) {
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i) texts << node->child(i)->text(0);
    return texts;
}

}  // namespace

class FoundTreeTest : public QObject {
    Q_OBJECT

  private slots:
    void PathsFoldersArchivesAndTheirOrder() {
        GuiProgramFolder program;
        QTreeWidget widget;
        TFoundTree tree(widget);
        // The files are added out of order on purpose for the checks: beta before Alpha, and a
        // folder and an archive after the files. The final order must therefore come from the
        // tree.
        QTreeWidgetItem* beta = tree.Add(File(0, "/data/src/", "beta.txt", true));
        tree.Add(File(1, "/data/src/", "Alpha.txt"));
        tree.Add(File(2, "/data/src/", "gamma.txt"));
        tree.Add(File(3, "/data/src/zsub/", "x.txt"));
        QTreeWidgetItem* member = tree.Add(Member(4, "/data/src/pack.zip", "dir/inner.txt"));
        // The second member goes under the archive node made for the first; the children of "src"
        // list pack.zip once.
        tree.Add(Member(5, "/data/src/pack.zip", "a.txt"));
        // A relative path names no place in the tree: the file is left out.
        QCOMPARE(tree.Add(File(6, "data/", "lost.txt")), nullptr);

        QTreeWidgetItem* root = widget.topLevelItem(0);
        QCOMPARE(widget.topLevelItemCount(), 1);
        QCOMPARE(TFoundTree::DataOf(root), ndRoot);
        // The refused relative path left no stray node behind, here or at the top level.
        QCOMPARE(root->childCount(), 1);
        QTreeWidgetItem* slash = root->child(0)->child(0);
        QCOMPARE(TFoundTree::DataOf(slash), ndFileSystemRoot);
        QTreeWidgetItem* src = beta->parent();
        QCOMPARE(src->text(0), QString("src"));
        QCOMPARE(src->parent()->text(0), QString("data"));
        QCOMPARE(src->parent()->parent(), slash);
        // Folders, then archives, then files by name without case and without the "*".
        QCOMPARE(Children(src),
                 (QStringList{"zsub", "pack.zip", "Alpha.txt", "*beta.txt", "gamma.txt"}));
        QCOMPARE(TFoundTree::DataOf(src->child(1)), ndArchive);
        QCOMPARE(member->parent(), src->child(1));
        // "dir/inner.txt" stays one node with its path as text; no folder node is made inside an
        // archive. Members are sorted too, as "a.txt" was added last.
        QCOMPARE(Children(src->child(1)), (QStringList{"a.txt", "dir/inner.txt"}));
        QCOMPARE(TFoundTree::DataOf(member), 4);
    }
};

// The tree is a real widget, so the test needs the QApplication this macro sets up.
QTEST_MAIN(FoundTreeTest)
#include "found_tree_test.moc"
