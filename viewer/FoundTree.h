// The viewer's tree of found files. Every node carries a data value that tells what it
// is and how it sorts among its siblings: the root and an archive −1, the computer and
// a folder −2, the file system's root the code of "/" − 100, a file its result index.
// An absolute path's folders hang under the file system's root node below the computer
// node; an archive member hangs under a node of its archive. Main thread only.
#pragma once

#include <QIcon>
#include <QString>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace kw {

inline constexpr int ndRoot = -1;
inline constexpr int ndComputer = -2;
inline constexpr int ndFolder = -2;
inline constexpr int ndArchive = -1;
inline constexpr int ndFileSystemRoot = '/' - 100;

// One found file as the tree shows it.
struct TFoundFile {
    int Result = -1;
    // The absolute folder with its trailing separator, or for an archive member the
    // archive's full path.
    std::string Folder;
    std::string Name;  // the file name, or the member's name within its archive
    bool Member = false;
    bool Replaced = false;  // shown with a "*" before its name
    QIcon Icon;             // the file's picture in the results list
    QIcon ArchiveIcon;      // for a member: its archive's picture
};

class TFoundTree {
  public:
    explicit TFoundTree(QTreeWidget& tree);

    // Adds the file's node below the nodes of its folders (and archive), creating them
    // as needed, each in its sorted place. Returns the file's node, or nullptr for a
    // folder that is not an absolute path (the file is left out).
    QTreeWidgetItem* Add(const TFoundFile& file);
    // The root node, created on first use.
    QTreeWidgetItem* Root();
    // The root node's caption again from the language file (the other nodes are names).
    void Retranslate();

    // The node's data value (see above).
    static int DataOf(const QTreeWidgetItem* node);
    // Negative, zero or positive as `a` sorts before, with or after `b`.
    static int Compare(const QTreeWidgetItem* a, const QTreeWidgetItem* b);
    // A file node's text: "*" before the name of a replaced file.
    static QString FileText(const std::string& name, bool replaced);

  private:
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, int data, const QString& text,
                           const QIcon& icon);
    QTreeWidgetItem* Insert(QTreeWidgetItem* parent, int data, const QString& text,
                            const QIcon& icon);

    QTreeWidget& tree_;
    QTreeWidgetItem* root_ = nullptr;
    QTreeWidgetItem* computer_ = nullptr;
    QIcon folderIcon_, driveIcon_, computerIcon_, rootIcon_;
};

}  // namespace kw
