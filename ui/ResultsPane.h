// The results list of the main window with its status bar: turns the job controller's
// messages (found files, statuses, progress, job start and end) into rows, status
// pictures, panel texts, statistics, the result log and the end-of-job report.
// Threads: main thread only. Workers reach it through the main window's message port,
// whose handler forwards every message to HandleMessage.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/job/LogWriter.h"
#include "platform/MessagePort.h"

class QStatusBar;
class QTimer;
class QTableView;

namespace kw {

class TThreadManager;
class TResultsModel;
class TResultPictures;
class TStatusPanels;

// The pane's own messages. HandleMessage reacts to them as to the controller's, but the
// pane runs their steps directly (ClearList, ApplyStatus, RefreshRow), so nothing posts
// them; their numbers stay taken beside the job's (docs/architecture.md).
constexpr uint32_t WM_CLEAR_LIST = WM_USER + 102;    // no payload
constexpr uint32_t WM_APPLY_STATUS = WM_USER + 108;  // wParam row, lParam status word
constexpr uint32_t WM_REFRESH_ROW = WM_USER + 109;   // wParam row

// What the pane needs from the window around it. Called on the main thread.
class TResultsHost {
  public:
    virtual ~TResultsHost() = default;
    // The selection or the row count changed: enable Restore/Replace Selected, View,
    // Properties and Get Error when `selectedRows` > 0, Restore/Replace All when
    // `rowCount` > 0.
    virtual void UpdateResultActions(int selectedRows, int rowCount) = 0;
    // Stores the filter index in Options and writes the options file (job end).
    virtual void StoreFilterIndex() = 0;
    // Double-click on a row, or Enter in the list: open the viewer on the current row.
    virtual void ViewCurrentRow() {}
    // A batch of rows was added; an open viewer wants the new row count.
    virtual void RowCountChanged(int /*rowCount*/) {}
    // The pop-up menu of the list, at a global position.
    virtual void ShowResultsMenu(const QPoint& /*globalPos*/) {}
};

class TResultsPane : public QWidget {
    Q_OBJECT
  public:
    // Both must outlive the pane. The pane loads its pictures from the resource library.
    // It calls no host function while it is being built; the window runs
    // SelectionChanged once when its actions exist.
    TResultsPane(TThreadManager& manager, TResultsHost& host, QWidget* parent = nullptr);
    ~TResultsPane() override;

    // Reacts to WM_FILE_STATUS, WM_FILE_FOUND, WM_STATUS_TEXT, WM_JOB_START, WM_JOB_END
    // and the pane's own three messages. Returns false for any other message.
    bool HandleMessage(const TMessage& message);
    // The window is closing: a job that ends from now on ends without its report box,
    // so no box outlives the window. Its log is still written.
    void SetClosing() { closing_ = true; }
    // The result log is written on a thread of its own after each job; this returns
    // once the last job's report is in the file (before the log is shown or read).
    void WaitForResultLog();

    // The four-panel status bar; the main window installs it (setStatusBar takes it).
    QStatusBar* StatusBar() const;
    QTableView* View() const;
    TResultsModel& Model() const;

    // ---- Rows and selection. A row is a position in the list as shown; a result is
    // the controller's result index the row stands for.
    int RowCount() const;
    int ResultOfRow(int row) const;  // -1 outside the rows
    // The pictures row `row` shows: its file's, and for an archive member its archive's.
    QIcon RowIcon(int row) const;
    QIcon RowArchiveIcon(int row) const;
    bool HasSelection() const;
    int SelectedCount() const;
    std::vector<int> SelectedRows() const;     // in list order
    std::vector<int> SelectedResults() const;  // in list order
    // What the controller's SetSelectedResults wants: the selected results, last row first.
    std::vector<int> SelectedResultsLastFirst() const;
    int CurrentRow() const;     // -1 for none
    int CurrentResult() const;  // -1 for none
    void SelectAll();
    void SetCurrentRow(int row);  // also selects it alone
    // Refreshes the selection-dependent actions and the list's hint (after any change).
    void SelectionChanged();

    // ---- Operations of the window.
    // Adds the pending found files (at most 16) as rows; the pane also does so a
    // moment after a file arrives, so a slow search shows what it found.
    void FlushFoundFiles();
    // Column header clicked (0-based column): sorts, flipping the direction on the
    // same column.
    void SortByColumn(int column);
    // Sort state: 0 unsorted, +n ascending by column n (1-based), -n descending.
    int SortState() const { return sortState_; }
    void SetRelativeFolders(bool on);
    bool RelativeFolders() const { return relativeFolders_; }
    // The hint of the Show Relative Folder action, computed when it is shown.
    std::string RelativeFolderHint() const;
    // Status panels 1 and 2: the lengths of the search and replacement texts.
    void SetSearchTextLength(int length);
    void SetReplaceTextLength(int length);
    // Text of status panel `panel` (0 progress and hints).
    void SetStatusText(const std::string& text, int panel = 0);
    QString StatusText(int panel) const;
    // The list's hint: the selection count, or the last job's summary.
    QString ListHint() const;
    const std::string& LastJobSummary() const { return lastJobSummary_; }
    bool JobRunning() const { return jobRunning_; }
    // The columns' widths as the settings keep them ("100,170,...") and back.
    std::string ColumnWidths() const;
    void SetColumnWidths(const std::string& widths);
    // Column captions and panel texts again from the current language file.
    void Retranslate();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A found file waiting for its row.
    struct TFindFile {
        int Index = -1;        // in the controller's results
        uint32_t Status = 0;   // a status word that arrived before the row existed; 0 none
        std::string TempFile;  // extracted copy of an archive member, or empty
    };

    void BuildView();
    void FileFound(const TMessage& message);
    void FileStatus(int result, uint32_t statusWord);
    void ApplyStatus(int row, uint32_t statusWord);
    void RefreshRow(int row);
    void ClearList();
    void JobStarted(int kind);
    void JobEnded(int kind, bool aborted);
    void AddStatistics(int kind);
    void WriteResultLog();
    void ShowReport(int kind, bool aborted);
    bool UseRelativeFolders() const;
    void RefreshFolderColumn();
    void SetListHint(const QString& hint);

    TThreadManager& manager_;
    TResultsHost& host_;
    std::unique_ptr<TLogWriter> logWriter_;
    std::unique_ptr<TResultPictures> pictures_;
    TResultsModel* model_ = nullptr;  // owned by the pane (Qt parent)
    QTableView* view_ = nullptr;
    QTimer* flushTimer_ = nullptr;
    // Handed to the main window, which owns it once installed; the pane deletes it
    // only while nobody took it.
    QPointer<TStatusPanels> statusBar_;
    std::vector<TFindFile> foundFiles_;  // pending rows, at most 16
    // Statuses of results whose found-file message is still on its way: a worker may
    // report a file before the search worker's message about it arrives.
    std::map<int, uint32_t> earlyStatuses_;
    int sortState_ = 0;
    bool relativeFolders_ = false;
    bool jobRunning_ = false;
    bool closing_ = false;
    // What the last job did, kept as numbers so that a language change words it again.
    struct TJobFigures {
        int64_t Matches = 0, Results = 0, Searched = 0, Replaced = 0, Skipped = 0;
        std::string Elapsed;
    };
    std::string JobSummaryText() const;
    TJobFigures lastJob_;
    std::string lastJobSummary_;
    QString listHint_;
    int searchTextLength_ = 0;
    int replaceTextLength_ = 0;
};

}  // namespace kw
