// The folder editor's tree of the file system: folders only, hidden ones too, shown
// from the root of the file system or with the home folder as its one top folder; a
// located folder is kept in sight while the tree lists the folders around it in the
// background. Main thread only.
#pragma once

#include <QString>
#include <QWidget>

class QFileSystemModel;
class QLabel;
class QToolButton;
class QTreeView;

namespace kw {

class TFolderTree : public QWidget {
    Q_OBJECT

  public:
    explicit TFolderTree(QWidget* parent = nullptr);

    // The whole file system (false) or the home folder (true).
    void ShowRoot(bool home);
    bool ShowsHome() const { return homeRoot_; }
    // Selects the absolute folder `path`, showing the whole file system when it lies
    // outside the home folder; false when it is no folder.
    bool Locate(const QString& path);
    bool IsInHome(const QString& path) const;

    QTreeView* View() const { return ShellTreeView1; }
    QFileSystemModel* Model() const { return model_; }
    QToolButton* RootButton() const { return rootButton_; }
    QToolButton* HomeButton() const { return homeButton_; }

  signals:
    // The user moved to a folder in the tree (a Locate does not count).
    void FolderChosen(const QString& path);

  protected:
    void showEvent(QShowEvent* event) override;
    // A language change while the tree is shown gives it the new texts at once.
    void changeEvent(QEvent* event) override;

  private:
    QToolButton* CreateRootButton(int picture);
    // The title and the two buttons' hints from the current language file.
    void Translate();
    void CurrentChanged();
    void HideHomeSiblings();
    void ScrollToLocated();

    QString homePath_;
    bool homeRoot_ = false;
    bool locating_ = false;
    QString located_;  // the folder Locate chose, brought back into sight as the tree fills
    bool scrollQueued_ = false;

    QLabel* title_ = nullptr;
    QToolButton* rootButton_ = nullptr;
    QToolButton* homeButton_ = nullptr;
    QTreeView* ShellTreeView1 = nullptr;
    QFileSystemModel* model_ = nullptr;
};

}  // namespace kw
