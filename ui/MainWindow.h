// TMainForm, the one top-level window of kw: the four job inputs with their histories,
// the option check boxes, the menus, the tool bar and every command of the command
// table, over the job controller and its message port. The results list and the
// status bar are TResultsPane's.
#pragma once

#include <QMainWindow>
#include <map>
#include <memory>
#include <string>

#include "ui/CommandTable.h"
#include "ui/InputHistory.h"
#include "ui/ResultsPane.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace kw {

class ILogOpener;
class IReplacePrompt;
class TFormPrompt;
class TFormView;
class TPaneViewerRows;
class TQtMessagePort;
class TResourceLibrary;
class TThreadManager;
struct TPasswordQuestion;

// Threads: main thread only. Workers reach the window only through the port, whose
// handler forwards their messages to the results pane.
// Needs the settings bootstrap (InitSettings) and LoadOptions to have run: the window
// reads its histories, options and language texts from the program folder they set,
// and its pictures from the resource library there (a missing library raises).
class TMainForm : public QMainWindow, public TResultsHost {
    Q_OBJECT
  public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Runs the command of the action with `tag` as its menu item or button would.
    void ActionsExecute(int tag);
    QAction* Action(int tag) const;

    // ---- The controller's two callbacks.
    void SetJobRunning(bool running);
    void UpdateViewAction();
    void ShowInputError(int position, bool inSearchText);
    void UpdateRelativeFolderHint();
    void MarkCharacter(QComboBox* box, int position);

    // ---- Histories and the session.
    void LoadHistories();
    void LoadFilterList();
    void SaveHistories();
    void SaveSession();
    int DefaultFilterCount() const { return defaultFilterCount_; }

    // ---- Options.
    void ApplyOptionChecks(uint32_t flags);
    // After the options or the settings changed outside the window: options, menu
    // style, language (re-translating the window) and history limit.
    void ReloadAfterOptions();
    void TranslateMainWindow();
    void AlignInputs();

    // ---- TResultsHost.
    void UpdateResultActions(int selectedRows, int rowCount) override;
    void StoreFilterIndex() override;
    void ShowResultsMenu(const QPoint& globalPos) override;
    // Opens the context viewer on the current row (View Context, double-click, Enter).
    void ViewCurrentRow() override;
    void RowCountChanged(int rowCount) override;
    // The viewer while it is open, else null.
    TFormView* Viewer() const;

    // ---- Parts tests and later windows reach.
    TThreadManager& Manager() const { return *manager_; }
    TQtMessagePort& Port() const { return *port_; }
    TResultsPane& Results() const { return *pane_; }
    QComboBox* SearchBox() const { return ComboBox_SearchStr; }
    QComboBox* ReplaceBox() const { return ComboBox_ReplaceStr; }
    QComboBox* PathBox() const { return ComboBox_Path; }
    QComboBox* FilterBox() const { return ComboBox_Filter; }
    QLabel* InputLabel(int row) const;
    QCheckBox* OptionCheckBox(int tag) const;
    QMenu* PopupMenu() const { return PopupMenu1; }
    QToolBar* CommandBar() const { return ToolBar3; }
    // Where Log File and Goto Folder open things; the desktop's by default.
    void SetDesktop(ILogOpener* desktop);
    // Who answers the replace questions: the window's own prompt unless another is set
    // (tests hand in a scripted one); null answers every question Cancel.
    void SetReplacePrompt(IReplacePrompt* prompt);
    TFormPrompt& Prompt() const { return *ownPrompt_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::string AskArchivePassword(const TPasswordQuestion& question);
    // ---- Building the window.
    void CreateActions();
    void BuildImages(const TResourceLibrary& library);
    void CreateMenus();
    QAction* AddProxy(QMenu* menu, QAction* action);
    void CreateToolBar();
    QWidget* CreateInputPanel();
    void SetTabOrder();
    void RestoreWindowPlace();
    void SaveWindowPlace();
    QGroupBox* CreateOptionBox();
    void SetCaption();
    void SetHelpContexts();
    void SetDefaultSize();
    void DisableLaterCommands();

    // ---- Commands.
    void RunCommand(int tag);
    void OptionToggled(int tag, bool checked);
    void StartJob(int code);
    bool ConfirmJob(int code);
    void AbortJob();
    void RestoreFiles(bool all);
    void DeleteBackups();
    void ShowFileError();
    void GotoFolder();
    void EditInputText(bool searchText);
    void EditFolderList();
    void EditFilterList();
    void ShowSelectedProperties();
    void OpenLogFile();
    void OpenUrl(const std::string& url);
    void ExitCommand();
    void ShowError(const std::string& message);

    // ---- Helpers.
    void SearchTextChanged();
    void ReplaceTextChanged();
    void Panel1Resize();
    bool SaveBoxHistory(QComboBox* box, const char* section);
    void ForwardMessage(const TMessage& message);

    std::unique_ptr<TQtMessagePort> port_;
    std::unique_ptr<TThreadManager> manager_;
    std::unique_ptr<ILogOpener> ownDesktop_;
    ILogOpener* desktop_ = nullptr;
    IReplacePrompt* prompt_ = nullptr;
    TFormPrompt* ownPrompt_ = nullptr;  // the window's own prompt (a Qt child)
    TResultsPane* pane_ = nullptr;
    std::unique_ptr<TPaneViewerRows> viewerRows_;
    QPointer<TFormView> viewerWindow_;
    std::map<int, QAction*> actions_;
    int defaultFilterCount_ = 0;

    // Controls, named as the window's own.
    QWidget* Panel1 = nullptr;
    QGridLayout* inputGrid_ = nullptr;
    QLabel* Label_Search = nullptr;
    QLabel* Label_Replace = nullptr;
    QLabel* Label_Path = nullptr;
    QLabel* Label_Filter = nullptr;
    QComboBox* ComboBox_SearchStr = nullptr;
    QComboBox* ComboBox_ReplaceStr = nullptr;
    QComboBox* ComboBox_Path = nullptr;
    QComboBox* ComboBox_Filter = nullptr;
    QGroupBox* GroupBoxBasicOption = nullptr;
    std::map<int, QCheckBox*> optionBoxes_;  // by action Tag 203..208
    QMenu* Menu_File = nullptr;
    QMenu* Menu_Action = nullptr;
    QMenu* Menu_Help = nullptr;
    QMenu* Menu_Replace = nullptr;
    QMenu* Menu_Restore = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QToolBar* ToolBar3 = nullptr;
    QToolButton* ToolButton_Replace = nullptr;
    QToolButton* ToolButton_Restore = nullptr;
};

}  // namespace kw
