// The folder editor: the folder text of the main window as a checkable list (checked:
// a folder to walk, unchecked: an exclusion entry), filled from a folder tree or typed
// into the entry line, and written back as a folder text. Modal; main thread only.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <memory>
#include <string>

#include "ui/FolderRows.h"
#include "ui/FolderTree.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace kw {

class TResourceLibrary;

class TFormFolder : public QDialog {
    Q_OBJECT

  public:
    explicit TFormFolder(QWidget* parent = nullptr);
    // Writes the entry line's history.
    ~TFormFolder() override;

    // One row per entry of `text`, include folders checked; entries the parser refuses
    // are kept as they were typed and the error is shown in the status bar.
    void LoadFolderText(const std::string& text);
    // The rows, in their order, as a folder text.
    std::string BuildFolderText() const;

    // The buttons' commands.
    void AddEntry();
    void ReplaceEntry();
    void RemoveSelected();
    void RemoveAll();
    // Selects the entry line's folder in the tree.
    void Locate();
    // Shows the whole file system (false) or the home folder (true) in the tree.
    void ShowTreeRoot(bool home);
    void ToggleSortDirection();

    QComboBox* EntryBox() const { return ComboBoxFolders; }
    QCheckBox* ExcludeBox() const { return CheckBox_Exclude; }
    QToolButton* LocateButton() const { return SpeedButton_Locate; }
    QTreeView* Tree() const { return folderTree_->View(); }
    QFileSystemModel* TreeModel() const { return folderTree_->Model(); }
    QTreeWidget* List() const { return FolderList; }
    QPushButton* Button(int tag) const;
    QString StatusText() const;
    QString ErrorText() const;
    std::vector<TFolderRow> Rows() const;

    static bool SortAscending();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A language change while the editor is open gives it the new texts at once.
    void changeEvent(QEvent* event) override;

  private:
    // Captions, hints and the status bar from the current language file.
    void Translate();
    // The raw rows' hints hold the parser's complaint.
    void UpdateRawRowHints();
    QWidget* CreateEntryGroup();
    QWidget* CreateListPanel();
    QWidget* CreateButtonPanel();
    QTreeWidgetItem* AddRow(const TFolderRow& row);
    void SetRowState(QTreeWidgetItem* item, bool include);
    void SortRows();
    void UpdateSortIndicator();
    void RowChanged(QTreeWidgetItem* item);
    void CurrentRowChanged(QTreeWidgetItem* item);
    void TreeFolderChosen(const QString& path);
    void UpdateCounts();
    QTreeWidgetItem* RowWithText(const QString& text) const;
    bool CheckEntry(const QString& text);
    void RememberEntry(const QString& text);

    std::unique_ptr<TResourceLibrary> library_;
    QPixmap statePictures_[2];  // unchecked (excluded), checked (included)
    bool Loading = false;
    bool Closing = false;
    bool keepEntry_ = false;  // a row is selected without taking its text into the entry line
    std::string loadedText_;  // its parser's complaint is worded anew on a language change

    QGroupBox* entryGroup_ = nullptr;
    QComboBox* ComboBoxFolders = nullptr;
    QToolButton* SpeedButton_Locate = nullptr;
    QCheckBox* CheckBox_Exclude = nullptr;
    TFolderTree* folderTree_ = nullptr;
    QTreeWidget* FolderList = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* error_ = nullptr;
    QLabel* counts_ = nullptr;
    QPushButton* buttons_[8] = {};  // by Tag
};

// Opens the folder editor on `text`; its result on OK, else `text` unchanged.
std::string EditFolders(const std::string& text, QWidget* parent);

}  // namespace kw
