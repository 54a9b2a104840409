// The context viewer: a modal window with the found files of the current job as a tree
// on the left and the chosen file's text on the right, every match coloured. The user
// steps from match to match, shows the whole file or only the lines with matches (with
// up to nine lines around each), looks at a replaced file's backup, restores a file,
// and picks the font and the colour palette. Archive members are shown from a temporary
// copy that is deleted when another file is shown or the window goes.
//
// The tree fills from a thread that reports the results-list rows (TreeThread.h); while
// a search runs the main window passes every new row count on (RowCountChanged).
// Main thread only.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/archive/MemberExtract.h"
#include "engine/search/MappedText.h"
#include "viewer/FoundTree.h"

class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kw {

class TThreadManager;
class TThreadTree;
class TViewerRows;
class TZqCustomEdit;
class TMatchList;

// The viewer's actions by their tags.
enum TViewerAction : int {
    acToggleLinePanel = 101,
    acShowLineOnly = 102,
    acToggleList = 103,
    acRestore = 104,
    acViewBackup = 105,
    acPrevMatch = 106,
    acNextMatch = 107,
    acFont = 108,
    acColor = 109,
};

// How ShowResult reloads: a new file, show-line-only toggled, lines around changed,
// backup view toggled, after a restore.
enum TShowMode : int {
    smNewFile = 0,
    smLineOnly = 1,
    smLinesAround = 2,
    smBackup = 3,
    smRestored = 4
};

class TFormView : public QDialog {
    Q_OBJECT

  public:
    // `rows` maps the results list's rows to results; both must outlive the window.
    TFormView(TThreadManager& controller, const TViewerRows& rows, int initialRow,
              QWidget* parent = nullptr);
    ~TFormView() override;

    // The number of result rows (the window message WM_USER+104): taken only while the
    // tree thread sleeps; a count that arrives while it still reports is dropped, the
    // next one catches up. True when taken.
    bool RowCountChanged(int rowCount);

    // Shows the file of a tree node (a node that is no file changes nothing).
    void ShowNode(QTreeWidgetItem* node);
    // Runs an action as its button does; errors are shown, never raised.
    void RunAction(int tag);
    // The font the user chose: used and written to the settings.
    void ApplyFont(const QFont& font);
    void done(int result) override;

    // For the main window's tests and for ours.
    TZqCustomEdit& Text() const { return *ZqCustomEditSrc; }
    QTreeWidget* Tree() const { return TreeView1; }
    QToolButton* CloseListButton() const { return TB_CloseList; }
    QAction* Action(int tag) const;
    QComboBox* LinesAroundBox() const { return ComboBox_LinesAround; }
    QString PanelText(int panel) const;
    int CurrentResult() const { return CurrentResult_; }
    int MatchIndex() const { return MatchIndex_; }
    int LinesAround() const { return LinesAround_; }
    const std::string& DisplayFile() const { return DisplayFile_; }
    bool TempExtracted() const { return TempExtracted_; }
    QTreeWidgetItem* InitialNode() const { return InitialNode_; }
    // The tree thread's row count, for the tree's hint.
    int ReportedRowCount() const;

  protected:
    bool event(QEvent* event) override;
    void customEvent(QEvent* event) override;
    // A language change while the viewer is open gives it the new texts at once.
    void changeEvent(QEvent* event) override;

  private:
    // Creation (FormView.cpp)
    void CreateControls();
    QWidget* CreateListPanel();
    void CreateActions();
    void CreateStatusBar();
    void ReadViewerSettings();
    void ApplyPalette();
    // Every caption, hint and status text from the current language file.
    void Translate();
    // Tree (FormViewTree.cpp)
    void TreeMessage(uint32_t message, int64_t wParam);
    void FlushRows();
    void AddRow(int row);
    void TreeView1Change();
    // Showing a file (FormViewShow.cpp)
    void ShowResult(QTreeWidgetItem* node, int mode);
    void ChooseDisplayFile(const TMatchList& result, int mode);
    void SetCaption(const TMatchList& result);
    void LoadText(const TMatchList& result, int mode);
    void FinishShow(const TMatchList& result);
    void UpdateCountPanel(const TMatchList& result);
    void GotoMatch(int step);
    void UpdateCaretPanel();
    std::string ExtractMember(const TMatchList& result);
    void DeleteTempCopy();
    bool BackupShown() const;
    void SetWindowIconOf(QTreeWidgetItem* node);
    // Actions (FormViewActions.cpp)
    void OnActionExecute(int tag);
    void ToggleLinePanel();
    void Restore();
    void ChooseFont();
    void EditColors();
    void LinesAroundChanged();
    void UpdateHints();
    void UpdateTreeHint();

    TThreadManager& Controller;
    const TViewerRows& Rows;
    const int InitialRow;
    int CurrentResult_ = -1;
    int MatchIndex_ = 0;
    int LinesAround_ = 0;
    std::string DisplayFile_;
    bool TempExtracted_ = false;
    std::string memberError_;  // why the shown member could not be extracted, or empty
    TMapFile LineMap;
    QFont ViewerFont;
    std::vector<int> RowBatch;
    QTreeWidgetItem* InitialNode_ = nullptr;
    std::unique_ptr<TThreadTree> TreeThread;
    TMemberUnpacker Unpacker;  // the viewer's own, so the search's open archive stays open
    qint64 shownIconKey_ = -1;
    bool rowsReported_ = false;  // the tree's hint counts them from the first batch on

    QToolBar* ToolBarMain = nullptr;
    QComboBox* ComboBox_LinesAround = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Panel_List = nullptr;
    QToolButton* TB_CloseList = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    TZqCustomEdit* ZqCustomEditSrc = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::vector<QLabel*> panels_;
    QTimer* changeDelay_ = nullptr;
    std::map<int, QAction*> actions_;
    std::unique_ptr<TFoundTree> foundTree_;
};

// Opens the viewer modally on the results-list row `selectedRow` of a list with
// `rowCount` rows, and returns when the user closed it. While it is open,
// `*viewerWindow` (when given) points at it, so the main window can pass on new row
// counts with RowCountChanged; it is cleared afterwards.
void OpenViewer(TThreadManager& controller, const TViewerRows& rows, int rowCount, int selectedRow,
                QWidget* parent, QPointer<TFormView>* viewerWindow = nullptr);

}  // namespace kw
