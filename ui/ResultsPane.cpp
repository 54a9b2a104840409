// The results list's reactions to the job controller's messages, its batches of found
// files, sorting, selection hints, the status bar and the end-of-job steps.
#include "ui/ResultsPane.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "engine/job/JobController.h"
#include "engine/job/JobMessages.h"
#include "engine/job/ResultLog.h"
#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "platform/KwException.h"
#include "ui/ResultColumns.h"
#include "ui/ResultPictures.h"
#include "ui/ResultsModel.h"
#include "ui/StatusPanels.h"

namespace kw {
namespace {

constexpr size_t FoundFilesBatch = 16;
// A slow search that finds a file now and then still shows it within this time.
constexpr int FoundFilesDelayMs = 250;
constexpr size_t MaxSkippedFilesShown = 10;  // in the end report; the log has them all
constexpr int DefaultColumnWidths[ResultColumnCount] = {100, 170, 60, 110, 80, 60};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

bool IsNewList(int kind) {
    return StartsNewSearch(static_cast<JobKind>(kind));
}

// A temporary copy of an archive member belongs to the list once its message arrived;
// one that is already gone is no error.
void DeleteTempFile(const std::string& path) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void ShowError(const std::exception& error) {
    LangBox(error.what(), TitleError, MB_OK);
}

}  // namespace

TResultsPane::TResultsPane(TThreadManager& manager, TResultsHost& host, QWidget* parent)
    : QWidget(parent),
      manager_(manager),
      host_(host),
      pictures_(std::make_unique<TResultPictures>()) {
    // A failed log write is shown from the window's thread, like any other error.
    logWriter_ = std::make_unique<TLogWriter>([this](const std::string& message) {
        QMetaObject::invokeMethod(
            this, [message] { LangBox(message, TitleError, MB_OK); }, Qt::QueuedConnection);
    });
    foundFiles_.reserve(FoundFilesBatch);
    model_ = new TResultsModel(*pictures_, this);
    statusBar_ = new TStatusPanels(pictures_->StatusPicture());
    BuildView();
    Retranslate();
}

TResultsPane::~TResultsPane() {
    // The view and the model read the pictures until they are gone, and QWidget would
    // delete them only after the pictures.
    delete view_;
    delete model_;
    for (const TFindFile& pending : foundFiles_) DeleteTempFile(pending.TempFile);
    if (statusBar_ && statusBar_->parent() == nullptr) delete statusBar_;
}

void TResultsPane::BuildView() {
    // A table, not a tree: a tree lays out every row again after each insert, which
    // stalls the window once a search has added tens of thousands of rows; a table
    // with fixed row heights adds rows at a cost that does not grow with the list.
    view_ = new QTableView(this);
    view_->setModel(model_);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    view_->setTabKeyNavigation(false);  // Tab leaves the list, as in the other lists
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setIconSize(QSize(16, 16));
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A long name or folder keeps its start and its end; the tool tip shows it whole.
    view_->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* rows = view_->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // The height a tree gives a row of text and a 16-pixel icon.
    rows->setDefaultSectionSize(std::max(view_->fontMetrics().height(), 16) + 2);
    QHeaderView* header = view_->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // The style draws the sort arrow where the desktop puts it; no section is sorted yet.
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < ResultColumnCount; ++column) {
        header->resizeSection(column, DefaultColumnWidths[column]);
    }
    // The size and date texts have a known widest form; a larger font or another
    // date format must not cut them off.
    const QFontMetrics metrics = view_->fontMetrics();
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    const int widestSize = metrics.horizontalAdvance(SizeText(UINT32_MAX - 1023)) + padding;
    const int widestDate = metrics.horizontalAdvance(DateText(0)) + padding;
    header->resizeSection(ColSize, std::max(DefaultColumnWidths[ColSize], widestSize));
    header->resizeSection(ColDate, std::max(DefaultColumnWidths[ColDate], widestDate));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);  // its width shares out the columns

    flushTimer_ = new QTimer(this);
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(FoundFilesDelayMs);
    connect(flushTimer_, &QTimer::timeout, this, [this] {
        if (!foundFiles_.empty()) FlushFoundFiles();
    });

    connect(header, &QHeaderView::sectionClicked, this, &TResultsPane::SortByColumn);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TResultsPane::SelectionChanged);
    connect(view_, &QAbstractItemView::doubleClicked, this, [this] {
        if (HasSelection()) host_.ViewCurrentRow();
    });
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        host_.ShowResultsMenu(view_->viewport()->mapToGlobal(pos));
    });
}

bool TResultsPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        FitNameAndFolder(*view_->horizontalHeader(), view_->viewport()->width());
    }
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && HasSelection()) {
            host_.ViewCurrentRow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::string TResultsPane::ColumnWidths() const {
    return ColumnWidthsText(*view_->horizontalHeader());
}

void TResultsPane::SetColumnWidths(const std::string& widths) {
    ApplyColumnWidths(*view_->horizontalHeader(), widths);
    if (view_->isVisible()) {
        FitNameAndFolder(*view_->horizontalHeader(), view_->viewport()->width());
    }
}

QStatusBar* TResultsPane::StatusBar() const {
    return statusBar_;
}

QTableView* TResultsPane::View() const {
    return view_;
}

TResultsModel& TResultsPane::Model() const {
    return *model_;
}

// ---- Messages

bool TResultsPane::HandleMessage(const TMessage& message) {
    try {
        switch (message.Msg) {
            case WM_FILE_STATUS:
                FileStatus(static_cast<int>(message.WParam), static_cast<uint32_t>(message.LParam));
                return true;
            case WM_CLEAR_LIST:
                ClearList();
                return true;
            case WM_FILE_FOUND:
                FileFound(message);
                return true;
            case WM_STATUS_TEXT:
                SetStatusText(manager_.TakeStatusText(), static_cast<int>(message.LParam));
                return true;
            case WM_JOB_END:
                JobEnded(static_cast<int>(message.WParam), message.LParam == 1);
                return true;
            case WM_JOB_START:
                JobStarted(static_cast<int>(message.WParam));
                return true;
            case WM_APPLY_STATUS:
                ApplyStatus(static_cast<int>(message.WParam),
                            static_cast<uint32_t>(message.LParam));
                return true;
            case WM_REFRESH_ROW:
                RefreshRow(static_cast<int>(message.WParam));
                return true;
        }
    } catch (const std::exception& error) {
        // Nothing may leave a handler of the event loop; the user reads what failed.
        ShowError(error);
        return true;
    }
    return false;
}

void TResultsPane::FileFound(const TMessage& message) {
    if (foundFiles_.size() >= FoundFilesBatch) FlushFoundFiles();
    const int result = static_cast<int>(message.WParam);
    uint32_t status = 0;
    if (const auto early = earlyStatuses_.find(result); early != earlyStatuses_.end()) {
        status = early->second;
        earlyStatuses_.erase(early);
    }
    foundFiles_.push_back(
        TFindFile{result, status, message.LParam != 0 ? message.Text : std::string()});
    if (foundFiles_.size() == FoundFilesBatch) {
        FlushFoundFiles();
    } else if (!flushTimer_->isActive()) {
        flushTimer_->start();
    }
}

void TResultsPane::FlushFoundFiles() {
    flushTimer_->stop();
    std::vector<TFindFile> pending;
    pending.swap(foundFiles_);
    foundFiles_.reserve(FoundFilesBatch);
    std::vector<TResultRow> rows;
    rows.reserve(pending.size());
    const bool relative = UseRelativeFolders();
    for (const TFindFile& found : pending) {
        TResultRow row;
        row.Index = found.Index;
        row.Name = Q(manager_.FileNameOf(found.Index));
        row.Path = Q(manager_.FullPathOf(found.Index));
        row.Folder =
            Q(relative ? manager_.DisplayFolderOf(found.Index) : manager_.FolderOf(found.Index));
        row.Hits = manager_.MatchCountOf(found.Index);
        const auto facts = manager_.ResultFacts(found.Index);
        TResultsModel::SetFacts(row, facts.Size, facts.LastWrite);
        const std::string iconSource =
            found.TempFile.empty() ? manager_.FullPathOf(found.Index) : found.TempFile;
        row.Icon = pictures_->FileIconIndex(iconSource);
        DeleteTempFile(found.TempFile);
        row.ArchivePicture = ArchivePictureOf(manager_.ArchiveTypeOf(found.Index));
        rows.push_back(std::move(row));
    }
    view_->setUpdatesEnabled(false);
    model_->AddRows(std::move(rows));
    for (const TFindFile& found : pending) {
        if (found.Status != 0) ApplyStatus(model_->RowOfResult(found.Index), found.Status);
    }
    view_->setUpdatesEnabled(true);
    host_.RowCountChanged(RowCount());
}

// A status can arrive before its file's row exists; the pending entry keeps it.
void TResultsPane::FileStatus(int result, uint32_t statusWord) {
    const int row = model_->RowOfResult(result);
    if (row >= 0) {
        ApplyStatus(row, statusWord);
        return;
    }
    for (TFindFile& pending : foundFiles_) {
        if (pending.Index == result) {
            pending.Status = statusWord;
            return;
        }
    }
    // A result of the running job without a row yet: its row is on its way.
    if (jobRunning_ && result >= 0 && result < manager_.ResultCount()) {
        earlyStatuses_[result] = statusWord;
    }
}

void TResultsPane::ApplyStatus(int row, uint32_t statusWord) {
    if (row < 0 || row >= RowCount()) return;
    const auto state = static_cast<uint8_t>(statusWord & 0xFF);
    const int templateNumber = state == rsReplaced ? static_cast<int>(statusWord >> 16) + 1 : 0;
    model_->SetStatus(row, state, templateNumber);
    RefreshRow(row);  // a replace or a restore rewrote the file
    SelectionChanged();
}

void TResultsPane::RefreshRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    const auto facts = manager_.ResultFacts(model_->Row(row).Index);
    model_->SetFacts(row, facts.Size, facts.LastWrite);
}

QIcon TResultsPane::RowIcon(int row) const {
    if (row < 0 || row >= RowCount() || model_->Row(row).Icon < 0) return {};
    return pictures_->Picture(model_->Row(row).Icon);
}

QIcon TResultsPane::RowArchiveIcon(int row) const {
    if (row < 0 || row >= RowCount() || model_->Row(row).ArchivePicture <= 0) return {};
    return pictures_->Picture(model_->Row(row).ArchivePicture);
}

void TResultsPane::ClearList() {
    view_->setUpdatesEnabled(false);
    model_->Clear();
    view_->setUpdatesEnabled(true);
    // The new rows arrive in the order they are found: no column's arrow holds for them.
    sortState_ = 0;
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    earlyStatuses_.clear();
    SetListHint({});
}

// ---- Job start and end

void TResultsPane::JobStarted(int kind) {
    jobRunning_ = true;
    if (statusBar_) {
        statusBar_->SetPanelText(3, Q(LangText(TextOn)));
        statusBar_->SetBusy(true);
    }
    if (!IsNewList(kind)) {
        // These results are counted again when the job ends.
        Options.StatFilesReplaced =
            AddStatistic(Options.StatFilesReplaced, -manager_.ReplacedCount());
        return;
    }
    for (const TFindFile& pending : foundFiles_) DeleteTempFile(pending.TempFile);
    foundFiles_.clear();
    ClearList();
}

std::string TResultsPane::JobSummaryText() const {
    std::string summary =
        LangTextFmt(TextJobSummary, {lastJob_.Matches, lastJob_.Results, lastJob_.Elapsed,
                                     lastJob_.Searched, lastJob_.Replaced});
    if (lastJob_.Skipped > 0) {
        summary += "; " + LangTextFmt(TextSkippedSummary, {lastJob_.Skipped});
    }
    return summary;
}

void TResultsPane::JobEnded(int kind, bool aborted) {
    FlushFoundFiles();
    lastJob_ = {manager_.TotalMatches(),           int64_t{manager_.ResultCount()},
                int64_t{manager_.FilesSearched()}, int64_t{manager_.ReplacedCount()},
                int64_t{manager_.SkippedCount()},  manager_.ElapsedText()};
    lastJobSummary_ = JobSummaryText();
    SetListHint(Q(lastJobSummary_));
    jobRunning_ = false;
    if (statusBar_) {
        // The progress line of the last file gives way to what the job did.
        statusBar_->SetPanelText(0, Q(lastJobSummary_));
        statusBar_->SetPanelText(3, Q(LangText(TextOff)));
        statusBar_->SetBusy(false);
    }
    AddStatistics(kind);
    try {
        host_.StoreFilterIndex();
    } catch (const Exception& error) {
        ShowError(error);  // the log and the report still follow
    }
    SelectionChanged();
    WriteResultLog();
    if (!closing_) ShowReport(kind, aborted);
}

void TResultsPane::AddStatistics(int kind) {
    if (IsNewList(kind)) {
        Options.StatFilesSearched =
            AddStatistic(Options.StatFilesSearched, manager_.FilesSearched());
        Options.StatFilesFound = AddStatistic(Options.StatFilesFound, manager_.ResultCount());
    }
    Options.StatFilesReplaced = AddStatistic(Options.StatFilesReplaced, manager_.ReplacedCount());
    Options.StatBackups = AddStatistic(Options.StatBackups, manager_.BackupCount());
}

void TResultsPane::WriteResultLog() {
    // The report reads the job's records, so it is made here; the writer only
    // stores it.
    logWriter_->Write(ResultLogPath, LogReport(manager_, manager_.RunFlags()),
                      ReportStartsLog(manager_));
}

void TResultsPane::WaitForResultLog() {
    logWriter_->WaitUntilWritten();
}

void TResultsPane::ShowReport(int kind, bool aborted) {
    if (!manager_.JobError().empty()) {
        LangBox(manager_.JobError(), TitleError, MB_OK);
        return;
    }
    if (!IsNewList(kind)) return;
    if (aborted) {
        LangBoxId(TitleWarning, TextSearchAborted, MB_OK);
        return;
    }
    std::string report = LangTextFmt(
        TextSearchReport, {manager_.TotalMatches(), int64_t{manager_.ResultCount()},
                           int64_t{manager_.FilesSearched()}, int64_t{manager_.ReplacedCount()}});
    // The first files that could not be searched, with why; the log names them all.
    const std::string skipped = SkippedFilesText(manager_, MaxSkippedFilesShown);
    if (!skipped.empty()) report += "\n\n" + skipped;
    LangBox(report, skipped.empty() ? TitleInformation : TitleWarning, MB_OK);
}

// ---- Sorting

void TResultsPane::SortByColumn(int column) {
    if (column < 0 || column >= ResultColumnCount) return;
    sortState_ = column + 1 == std::abs(sortState_) ? -sortState_ : column + 1;
    // The header has flipped its arrow on the click already; the list's own state decides.
    view_->horizontalHeader()->setSortIndicator(
        column, sortState_ > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    view_->setUpdatesEnabled(false);
    model_->Sort(sortState_);
    view_->setUpdatesEnabled(true);
}

// ---- Selection

int TResultsPane::RowCount() const {
    return model_->rowCount();
}

int TResultsPane::ResultOfRow(int row) const {
    return row >= 0 && row < RowCount() ? model_->Row(row).Index : -1;
}

bool TResultsPane::HasSelection() const {
    return view_->selectionModel()->hasSelection();
}

int TResultsPane::SelectedCount() const {
    return static_cast<int>(view_->selectionModel()->selectedRows().size());
}

std::vector<int> TResultsPane::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<int> TResultsPane::SelectedResults() const {
    std::vector<int> results;
    for (const int row : SelectedRows()) results.push_back(ResultOfRow(row));
    return results;
}

std::vector<int> TResultsPane::SelectedResultsLastFirst() const {
    std::vector<int> results = SelectedResults();
    std::reverse(results.begin(), results.end());
    return results;
}

// The current row when it is selected, else the first selected row.
int TResultsPane::CurrentRow() const {
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && view_->selectionModel()->isRowSelected(current.row(), {})) {
        return current.row();
    }
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

int TResultsPane::CurrentResult() const {
    return ResultOfRow(CurrentRow());
}

void TResultsPane::SelectAll() {
    view_->selectAll();
}

void TResultsPane::SetCurrentRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    view_->selectionModel()->setCurrentIndex(
        model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TResultsPane::SelectionChanged() {
    const int selected = SelectedCount();
    host_.UpdateResultActions(selected, RowCount());
    SetListHint(selected > 0 ? Q(LangTextFmt(TextSelectedFiles, {int64_t{selected}}))
                             : Q(lastJobSummary_));
}

// The hint shows in panel 0 while the mouse is over the list; a hint showing there
// follows the change at once.
void TResultsPane::SetListHint(const QString& hint) {
    const QString shown = listHint_;
    listHint_ = hint;
    view_->setStatusTip(hint);
    view_->viewport()->setStatusTip(hint);
    if (!statusBar_ || shown.isEmpty() || statusBar_->currentMessage() != shown) return;
    if (hint.isEmpty()) {
        statusBar_->clearMessage();
    } else {
        statusBar_->showMessage(hint);
    }
}

QString TResultsPane::ListHint() const {
    return listHint_;
}

// ---- Relative folders

bool TResultsPane::UseRelativeFolders() const {
    return relativeFolders_ && !manager_.BaseFolderOrEmpty().empty();
}

void TResultsPane::SetRelativeFolders(bool on) {
    if (on == relativeFolders_) return;
    relativeFolders_ = on;
    if (manager_.FolderCount == 1) RefreshFolderColumn();
}

void TResultsPane::RefreshFolderColumn() {
    const bool relative = UseRelativeFolders();
    view_->setUpdatesEnabled(false);
    model_->RefreshFolders([this, relative](int index) {
        return Q(relative ? manager_.DisplayFolderOf(index) : manager_.FolderOf(index));
    });
    view_->setUpdatesEnabled(true);
}

std::string TResultsPane::RelativeFolderHint() const {
    const std::string base = manager_.BaseFolderOrEmpty();
    if (base.empty()) return LangTextFmt(TextShowRelative, {std::string()});
    return LangTextFmt(relativeFolders_ ? TextShowFull : TextShowRelative, {base});
}

// ---- Status bar

void TResultsPane::SetSearchTextLength(int length) {
    searchTextLength_ = length;
    SetStatusText(LangTextFmt(TextSearchLength, {int64_t{length}}), 1);
}

void TResultsPane::SetReplaceTextLength(int length) {
    replaceTextLength_ = length;
    SetStatusText(LangTextFmt(TextReplaceLength, {int64_t{length}}), 2);
}

void TResultsPane::SetStatusText(const std::string& text, int panel) {
    if (statusBar_) statusBar_->SetPanelText(panel, Q(text));
}

QString TResultsPane::StatusText(int panel) const {
    return statusBar_ ? statusBar_->PanelText(panel) : QString();
}

void TResultsPane::Retranslate() {
    QStringList captions;
    for (int column = 0; column < ResultColumnCount; ++column) {
        captions << Q(LangText(TextColumnCaption + column));
    }
    model_->SetCaptions(captions);
    SetSearchTextLength(searchTextLength_);
    SetReplaceTextLength(replaceTextLength_);
    SetStatusText(LangText(jobRunning_ ? TextOn : TextOff), 3);
    // The last job's summary, where it still shows, is worded in the new language.
    if (!lastJobSummary_.empty()) {
        const QString old = Q(lastJobSummary_);
        lastJobSummary_ = JobSummaryText();
        if (listHint_ == old) listHint_ = Q(lastJobSummary_);
        if (statusBar_ && statusBar_->PanelText(0) == old) {
            statusBar_->SetPanelText(0, Q(lastJobSummary_));
        }
    }
    const int selected = SelectedCount();
    SetListHint(selected > 0 ? Q(LangTextFmt(TextSelectedFiles, {int64_t{selected}})) : listHint_);
}

}  // namespace kw
