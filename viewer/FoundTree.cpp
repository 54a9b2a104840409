/*
 * Builds nested tree nodes from a file's folder path and keeps siblings sorted while they are
 * added. Add walks down from the computer node; Child reuses or creates the node of each path
 * part, and Insert finds its position with Compare. Kind and order both rest on the number stored
 * under Qt::UserRole. The root and computer nodes are kept as plain pointers into the widget, so
 * its items must not be cleared while this object is in use.
 */
#include "viewer/FoundTree.h"

#include <QFileIconProvider>
#include <QStyle>
#include <QSysInfo>
#include <QTreeWidget>

#include "foundation/LangText.h"

namespace kw {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The result points into `text` and must not outlive it; Compare uses it within the one expression
// that keeps its strings alive.
QStringView WithoutStar(const QString& text) {
    QStringView view(text);
    return view.startsWith(u'*') ? view.mid(1) : view;
}

}  // namespace

TFoundTree::TFoundTree(QTreeWidget& tree) : tree_(tree) {
    QFileIconProvider icons;
    folderIcon_ = icons.icon(QFileIconProvider::Folder);
    driveIcon_ = icons.icon(QFileIconProvider::Drive);
    computerIcon_ = icons.icon(QFileIconProvider::Computer);
    rootIcon_ = tree.style()->standardIcon(QStyle::SP_DirHomeIcon);
}

int TFoundTree::DataOf(const QTreeWidgetItem* node) {
    return node->data(0, Qt::UserRole).toInt();
}

int TFoundTree::Compare(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    const int dataA = DataOf(a);
    const int dataB = DataOf(b);
    // Two files sort by name, as do two nodes of the same kind. Otherwise the data decides: a
    // folder (-2) against file 5 gives -7, so folders precede files, and archives (-1) fall
    // between.
    if (dataA == dataB || (dataA >= 0 && dataB >= 0)) {
        return WithoutStar(a->text(0)).compare(WithoutStar(b->text(0)), Qt::CaseInsensitive);
    }
    return dataA - dataB;
}

QString TFoundTree::FileText(const std::string& name, bool replaced) {
    return (replaced ? QStringLiteral("*") : QString()) + Q(name);
}

QTreeWidgetItem* TFoundTree::Root() {
    if (root_ == nullptr) {
        root_ = new QTreeWidgetItem(QStringList(Q(LangText(250))));
        root_->setData(0, Qt::UserRole, ndRoot);
        root_->setIcon(0, rootIcon_);
        tree_.addTopLevelItem(root_);
        // Expanding works only once the item belongs to a tree, hence after addTopLevelItem.
        root_->setExpanded(true);
    }
    return root_;
}

void TFoundTree::Retranslate() {
    if (root_ != nullptr) root_->setText(0, Q(LangText(250)));
}

// Siblings stay sorted as they are added, so the tree never needs sorting as a whole.
QTreeWidgetItem* TFoundTree::Insert(QTreeWidgetItem* parent, int data, const QString& text,
                                    const QIcon& icon) {
    auto* node = new QTreeWidgetItem(QStringList(text));
    // Set before the search, because Compare reads the data from the node itself.
    node->setData(0, Qt::UserRole, data);
    node->setIcon(0, icon);
    int low = 0;
    int high = parent->childCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        // Equal nodes stay in order of arrival: adding "b" to a, b, b, c moves low to 3, behind
        // both.
        if (Compare(parent->child(middle), node) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    parent->insertChild(low, node);
    return node;
}

// The child with exactly this data and text, else a new one.
QTreeWidgetItem* TFoundTree::Child(QTreeWidgetItem* parent, int data, const QString& text,
                                   const QIcon& icon) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        // The match is case-sensitive, unlike Compare, so "Src" and "src" sort as equals but
        // remain separate folders.
        if (DataOf(child) == data && child->text(0) == text) return child;
    }
    return Insert(parent, data, text, icon);
}

QTreeWidgetItem* TFoundTree::Add(const TFoundFile& file) {
    const QString folder = Q(file.Folder);
    // Checked before Root() so a rejected file creates no nodes; a negative result would also be
    // read as a folder or archive value.
    if (!folder.startsWith(u'/') || file.Result < 0) return nullptr;
    if (computer_ == nullptr) {
        QString name = QSysInfo::machineHostName();
        if (name.isEmpty()) name = QStringLiteral("localhost");
        computer_ = Insert(Root(), ndComputer, name, computerIcon_);
        computer_->setExpanded(true);
    }
    QTreeWidgetItem* node = Child(computer_, ndFileSystemRoot, QStringLiteral("/"), driveIcon_);
    qsizetype from = 1;
    // "/home/a/" yields "home" (1 to 5) and "a" (6 to 7), leaving nothing. "/home/x.zip" yields
    // "home" and leaves "x.zip", which becomes the archive node of a member.
    for (qsizetype slash = folder.indexOf(u'/', from); slash >= 0;
         from = slash + 1, slash = folder.indexOf(u'/', from)) {
        if (slash == from) continue;  // "//" names no folder
        node = Child(node, ndFolder, folder.mid(from, slash - from), folderIcon_);
    }
    const QString rest = folder.mid(from);
    if (file.Member && !rest.isEmpty()) node = Child(node, ndArchive, rest, file.ArchiveIcon);
    return Insert(node, file.Result, FileText(file.Name, file.Replaced), file.Icon);
}

}  // namespace kw
