// The job controller: preparing a job from its texts, starting and ending workers,
// the queues between them, and the queries on the results.

#include "engine/job/JobController.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/archive/ArchiveWorker.h"
#include "engine/archive/MemberExtract.h"
#include "engine/job/JobMessages.h"
#include "engine/replace/ReplaceTemplate.h"
#include "engine/search/FolderWorker.h"
#include "engine/search/SearchWorker.h"
#include "escape/EscapeDecoder.h"
#include "escape/Escapes.h"
#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "platform/SystemMemory.h"
#include "platform/TempFiles.h"
#include "platform/Thread.h"

namespace kw {

// ---- Creation and end

struct TThreadManager::TPreparedJob {
    // A replace on the present results leaves these lists, the filter and the pattern empty;
    // CommitJob returns before it would read them.
    std::vector<std::string> IncludeMasks, ExcludeMasks, Folders, ExcludeFolders;
    TJobFilter Filter;
    std::string PlainPattern;
    // Stays 0 for a plain text search.
    int SubExprCount = 0;
    // Null for a search without replacing, and when a template parsed earlier is used again.
    std::unique_ptr<TMapSubExpr> NewTemplate;
    // The template's place in templates_ once the job is committed; -1 when nothing is replaced.
    int TemplateIndex = -1;
};

// At least one folder worker is allowed whatever the caller passes: with a limit of 0 the loop in
// RunJob would start none, and a search would end before it began.
TThreadManager::TThreadManager(IMessagePort& port, int maxFilterWorkers)
    : port_(port), maxFilterWorkers_(std::max(1, maxFilterWorkers)), statusText_(port) {
    // Modifiers 2 to 6 are set here once, while PreparePattern sets modifier 1 for each regular
    // expression job. CompileExprFor copies all six to another expression, so a value changed here
    // reaches the workers' expressions too.
    expr_.SetModifierByIndex(2, false);  // r
    expr_.SetModifierByIndex(3, true);   // s
    expr_.SetModifierByIndex(4, true);   // g
    expr_.SetModifierByIndex(5, true);   // m
    expr_.SetModifierByIndex(6, false);  // x
    expr_.SetAbortFlag(&Aborted);
    zipFactory_ = [](TThreadManager& manager) { return std::make_unique<TThreadZIP>(manager); };
    unpacker_ = std::make_shared<TMemberUnpacker>();
    // The lambda holds its own share of the unpacker, so the extractor stays usable by itself,
    // while unpacker_ remains at hand for the Forget calls at a new search and after the last
    // search worker.
    memberExtractor_ = [unpacker = unpacker_](TThreadManager& manager, const TZipFileRec& entry) {
        // Called holding the archive lock, which guards the archive list and the passwords.
        const TArcRec* archive = manager.Archives().Items(entry.ArcIndex);
        // A missing archive record becomes a skipped member with a reason, not an exception that
        // would end the worker.
        if (archive == nullptr) {
            return TMemberCopy{{}, TSkipKind::MemberNotRead, LangText(TextMemberNotExtracted)};
        }
        return unpacker->Extract(*archive, entry, manager.HeldPasswords(),
                                 manager.RunMemberLimit());
    };
    try {
        // On failure workFile_ stays empty, which the destructor takes as nothing to delete.
        workFile_ = MakeTempFileName(std::string());
    } catch (const EFileError&) {
        // Only a replace needs it; searching works without a temporary folder.
    }
}

// Workers hold a reference to this object, so their threads must be gone before its members are.
// The work file is deleted after that, when no worker can be using it.
TThreadManager::~TThreadManager() {
    AbortAndWait();
    JoinRetired();
    if (!workFile_.empty()) TryDeleteFile(workFile_);
}

// ---- Job control

void TThreadManager::RunJob(const std::string& folderText, const std::string& filterText,
                            const std::string& searchText, const std::string& replaceText) {
    // Both checks come before any state is touched, so a refused call leaves the finished job's
    // texts and results alone. JobKind and the other job settings must be set before the call.
    if (IsBusy()) throw Exception(LangText(TextJobRunning));
    if (JobKind != kw::JobKind::Search && !replaceFactory_) {
        throw Exception("Replacing is not available in this build.");
    }
    PrepareJob(folderText, filterText, searchText, replaceText);
    // A replace on the present results walks no folders and searches no files, so the replace
    // worker is the one worker it needs.
    if (!StartsNewSearch(JobKind)) {
        StartReplaceWorker();
        CheckJobEnd();  // a replace that could not start ends the job at once
        return;
    }
    // One worker per folder up to the limit: with five folders and a limit of three, three start
    // and two stay in folderQueue_ for PopFolder. A failed start raises Aborted, which ends the
    // loop.
    while (filterWorkers_ < maxFilterWorkers_ && !Aborted) {
        std::string folder = PopFolder();
        if (folder.empty()) break;
        StartFilterWorker(folder);
    }
    CheckJobEnd();  // no worker could be started: the job ends with its error
}

// Everything is built aside first and committed only when the whole job is valid,
// so a failed start leaves texts, lists, pattern and results as they were.
void TThreadManager::PrepareJob(const std::string& folderText, const std::string& filterText,
                                const std::string& searchText, const std::string& replaceText) {
    // When a job ends, its last worker has been retired but not joined, because its thread was
    // still inside WorkerEnded. It is joined here before the state it could see is replaced.
    JoinRetired();
    TPreparedJob job;
    PrepareTemplate(job, replaceText);
    if (StartsNewSearch(JobKind)) {
        PrepareLists(job, folderText, filterText);
        PreparePattern(job, searchText);
    }
    // The previous texts are taken before the assignments below overwrite the current ones.
    PrevFolderText = FolderText;
    PrevFilterText = FilterText;
    PrevSearchText = SearchText;
    PrevReplaceText = ReplaceText;
    // The stop flags of the last run are cleared only after the preparation has succeeded and
    // before a worker can start; a flag left raised would stop the new workers at once.
    StopReplace = false;
    Aborted = false;
    jobError_.clear();
    // The run works with these copies, so they keep their values when the public settings change
    // meanwhile. Match records are kept for a replace even if KeepMatchRecords is off.
    runFlags_ = JobFlags;
    runKeepsRecords_ = KeepMatchRecords || JobKind != kw::JobKind::Search;
    runMemberLimit_ = MemberLimit;
    if (StartsNewSearch(JobKind)) {
        FilterText = filterText;
        FolderText = folderText;
        SearchText = searchText;
    }
    // A search without replacing leaves the last replace text in place, just as a replace on the
    // present results leaves the three search texts.
    if (JobKind != kw::JobKind::Search) ReplaceText = replaceText;
    CommitJob(job);
    // Posted after the commit, so the receiver finds the new lists, and before RunJob starts a
    // worker, so it precedes the messages of this job's workers.
    port_.Post(TMessage{WM_JOB_START, static_cast<int64_t>(JobKind), 0, {}});
    StartTime = Now();
}

// Finds or parses the template without touching templates_. A replace on the present results first
// looks for a template with the same source text and takes its index; a new search always parses,
// because CommitJob empties the list.
void TThreadManager::PrepareTemplate(TPreparedJob& job, const std::string& replaceText) {
    if (JobKind == kw::JobKind::Search) return;
    const bool keep = !StartsNewSearch(JobKind);
    if (keep) {
        for (int i = 0; i < templates_.Count(); ++i) {
            const auto* parsed = dynamic_cast<const TMapSubExpr*>(templates_.Items(i));
            if (parsed && parsed->Source() == replaceText) {
                job.TemplateIndex = i;
                return;
            }
        }
    }
    job.NewTemplate = std::make_unique<TMapSubExpr>();
    try {
        job.NewTemplate->SetTemplate(replaceText);
    } catch (const EEscapeError& error) {
        // The flag tells the handler which text is at fault: false for the replace text here, true
        // for the search text in PreparePattern. The exception goes on, so the job does not start.
        if (OnInputError) OnInputError(*this, error.Position, false);
        throw;
    }
    // This is where CommitJob will append the template: with two templates kept the index is 2,
    // and after a new search has cleared the list it is 0.
    job.TemplateIndex = keep ? templates_.Count() : 0;
}

// Fills the masks, the folders and the compiled filter of the prepared job, and throws when no
// include mask or no include folder remains.
void TThreadManager::PrepareLists(TPreparedJob& job, const std::string& folderText,
                                  const std::string& filterText) {
    try {
        ParseFileMaskList(filterText, job.IncludeMasks, job.ExcludeMasks);
    } catch (const EFilterException& error) {
        // Here false stands for the filter list; the folder list below reports true.
        if (OnListError) OnListError(*this, error.ListPosition, false);
        throw;
    }
    if (job.IncludeMasks.empty()) throw Exception(LangText(TextNoIncludeMask));
    bool pruned = false;
    try {
        pruned = ParseFolderList(folderText, job.Folders, job.ExcludeFolders, true, true);
    } catch (const EFilterException& error) {
        if (OnListError) OnListError(*this, error.ListPosition, true);
        throw;
    }
    // The filter has to be compiled before the next step, which asks it about every include folder
    // in both its normal and its resolved form.
    job.Filter.Compile(job.IncludeMasks, job.ExcludeMasks, job.ExcludeFolders);
    // The parser compares the folders as typed; an include folder typed relative or
    // reached through a link may still be or lie in an excluded one.
    const auto excluded =
        std::remove_if(job.Folders.begin(), job.Folders.end(), [&job](const std::string& folder) {
            return job.Filter.IsFolderOrParentExcluded(TFolderForms::Of(folder));
        });
    // The comparison must come before the erase, which invalidates the iterator.
    pruned = pruned || excluded != job.Folders.end();
    job.Folders.erase(excluded, job.Folders.end());
    // Shown before the check for an empty list, so that a user whose folders were all excluded
    // learns the reason before the job is refused.
    if (pruned) LangBoxId(TitleInformation, TextExcludedIncludeFolders, MB_OK);
    if (job.Folders.empty()) throw Exception(LangText(TextNoIncludeFolder));
}

void TThreadManager::PreparePattern(TPreparedJob& job, const std::string& searchText) {
    // A plain text search only has its escapes decoded; expr_ is neither set nor compiled.
    if (!HasFlag(JobFlags, ofRegExpr)) {
        try {
            job.PlainPattern = DecodeEscapes(searchText, false);
        } catch (const EEscapeError& error) {
            if (OnInputError) OnInputError(*this, error.Position, true);
            throw;
        }
        return;
    }
    try {
        // Modifier 1 ignores case, hence the negation. It is set before the expression is
        // compiled.
        expr_.SetModifierByIndex(1, !HasFlag(JobFlags, ofCaseSensitive));
        expr_.SetExpressionText(searchText);
        expr_.CompileExpression();
    } catch (const ERegExpr& error) {
        if (OnInputError) OnInputError(*this, error.CompilePos, true);
        throw;
    }
    std::vector<TRegExprGroup> groups;
    TRegExpr::ListGroups(searchText, groups, expr_.ModifierByIndex(6));
    // One entry of the group list is not counted as a subexpression: three entries give 2. An
    // empty list gives 0, not -1.
    job.SubExprCount = std::max(0, static_cast<int>(groups.size()) - 1);
}

// Moves the prepared job into the shared state under queueLock_, taking the visit, skipped and
// archive locks one after another inside it. Code that holds one of those three must therefore not
// wait for queueLock_, or two threads could block each other.
void TThreadManager::CommitJob(TPreparedJob& job) {
    std::lock_guard lock(queueLock_);
    // Cleared for every kind of job, so a result restored since the last replace can be handed out
    // again.
    handedOut_.clear();
    // The list is cleared before the new template is added; the index 0 chosen by PrepareTemplate
    // depends on this order.
    if (StartsNewSearch(JobKind)) templates_.Clear();
    if (job.NewTemplate) templates_.Add(std::move(job.NewTemplate));
    templateIndex_ = job.TemplateIndex;
    // The rest belongs to a new search. A replace on the present results keeps the results,
    // archives, passwords and skipped files it builds on.
    if (!StartsNewSearch(JobKind)) return;
    includeMasks_ = std::move(job.IncludeMasks);
    excludeMasks_ = std::move(job.ExcludeMasks);
    excludeFolders_ = std::move(job.ExcludeFolders);
    filter_ = std::move(job.Filter);
    walkScope_ = TWalkScope::Of(job.Folders, HasFlag(JobFlags, ofSubFolders));
    // The folders are copied, not moved, because FolderCount and BaseFolder are still taken from
    // the job's list below.
    folderQueue_.assign(job.Folders.begin(), job.Folders.end());
    {
        std::lock_guard visits(visitLock_);
        for (auto& met : visited_) met.clear();
        visitedPaths_.clear();
    }
    fileQueue_.clear();
    // TakeFiles numbers files and members from these counters. They start again together with
    // outcomes_ and memberTurns_, which put work in order within one search.
    nextSequence_ = 0;
    nextMemberTicket_ = 0;
    searchWorkerLimit_ = SearchWorkerLimit();
    // Each search gets a new object, so a holder of the earlier one, obtained through MatchMemory,
    // does not count against the new limit.
    matchMemory_ = std::make_shared<TMatchMemory>(MatchMemoryLimit > 0 ? MatchMemoryLimit
                                                                       : DefaultMatchMemoryLimit());
    outcomes_.Reset();
    memberTurns_.Reset();
    FolderCount = static_cast<int>(job.Folders.size());
    // Set only for a single include folder; with several, DisplayFolderOf shows full folders
    // because there is no common base.
    BaseFolder.clear();
    if (FolderCount == 1) {
        BaseFolder = job.Folders.front();
        if (BaseFolder.back() != '/') BaseFolder += '/';
    }
    plainPattern_ = std::move(job.PlainPattern);
    subExprCount_ = job.SubExprCount;
    filesSearched_ = 0;
    {
        std::lock_guard skippedGuard(skippedLock_);
        skipped_.clear();
    }
    backupCount_ = 0;
    // results_ and facts_ share their indexes, so they are emptied together.
    results_.Clear();
    facts_.clear();
    {
        std::lock_guard archiveLock(archiveLock_);
        archives_.Clear();
        passwords_.clear();
        if (unpacker_) unpacker_->Forget();
    }
    statusText_.Reset();
    RefreshFilterOptions();
}

// Retired workers do not count: their work is done even if their threads have not been joined. The
// job's end and the next start both depend on this answer.
bool TThreadManager::IsBusy() const {
    return !matchWorkers_.empty() || replaceWorker_ || zipWorker_ || filterWorkers_ > 0;
}

// Waits by handling messages, because a worker leaves the lists through WorkerEnded on the main
// thread and may be waiting there in Synchronize. Blocking in a join instead would leave both
// sides waiting. Call it on the main thread.
void TThreadManager::AbortAndWait() {
    Aborted = true;
    while (IsBusy()) {
        port_.ProcessMessages();
        if (IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    JoinRetired();
}

// Meaningful once CheckJobEnd has set EndTime for the run.
std::string TThreadManager::ElapsedText() const {
    return DateTimeText(EndTime - StartTime);
}

// Takes a copy of Options under the lock. Workers read this copy through FilterOptions and so
// never meet the original while it is being changed.
void TThreadManager::RefreshFilterOptions() {
    std::lock_guard lock(optionsLock_);
    filterOptions_ = TFilterOptions::From(Options);
}

TFilterOptions TThreadManager::FilterOptions() const {
    std::lock_guard lock(optionsLock_);
    return filterOptions_;
}

// ---- Workers

bool TThreadManager::Launch(TKWThread& worker) {
    try {
        worker.Start();
        return true;
    } catch (const std::exception& error) {
        // The job fails as a whole; the caller still has to remove the worker it had stored.
        FailJob(std::string("A worker thread could not be started: ") + error.what());
        return false;
    }
}

// The first message is kept, and later ones, often mere consequences, are dropped. Raising Aborted
// makes the remaining workers stop, and the job's end is then reported as aborted.
void TThreadManager::FailJob(const std::string& message) {
    if (jobError_.empty()) jobError_ = message;
    Aborted = true;
}

// A worker is counted only once its thread runs: one that could not start leaves
// nothing behind that the job's end would wait for.
void TThreadManager::StartFilterWorker(const std::string& folder) {
    auto worker = std::make_unique<TThreadFilter>(*this, folder);
    filterThreads_.push_back(std::move(worker));
    ++filterWorkers_;
    // The entry and the count exist before the thread runs and are taken back if it does not, so
    // IsBusy has no dead worker to wait for.
    if (!Launch(*filterThreads_.back())) {
        filterThreads_.pop_back();
        --filterWorkers_;
    }
    // The atomic copy is what QueueListedDirectly reads from worker threads; filterWorkers_ itself
    // belongs to the main thread.
    filterWorkersRunning_ = filterWorkers_;
    CountProducers();
}

// CommitJob stores the answer for the whole search, so a changed setting takes effect with the
// next one.
int TThreadManager::SearchWorkerLimit() const {
    return SearchWorkers > 0 ? SearchWorkers : UsableProcessorCount();
}

// One worker more only while the queue holds more files than there are workers: a
// worker that waits for files takes the next ones itself.
void TThreadManager::StartMatchWorkers() {
    // The queue is measured once. With three files, no workers and a limit of eight, three workers
    // start; with two files and two workers running, none does.
    const size_t queued = FileQueueCount();
    while (!Aborted && static_cast<int>(matchWorkers_.size()) < searchWorkerLimit_ &&
           matchWorkers_.size() < queued) {
        matchWorkers_.push_back(std::make_unique<TThreadMatch>(*this));
        if (!Launch(*matchWorkers_.back())) {
            matchWorkers_.pop_back();
            break;
        }
    }
    matchWorkersRunning_ = static_cast<int>(matchWorkers_.size());
}

// Producers are the folder workers and the archive worker, the sources of new files. It must be
// called after either changes, because TakeFiles keeps waiting while the count is above 0; the
// notification lets waiting workers look again.
void TThreadManager::CountProducers() {
    {
        std::lock_guard lock(queueLock_);
        producers_ = filterWorkers_ + (zipWorker_ ? 1 : 0);
    }
    filesQueued_.notify_all();
}

// Can be called repeatedly: the checks leave at most one replace worker. A worker that could not
// start is dropped, so IsBusy does not count it.
void TThreadManager::StartReplaceWorker() {
    if (JobKind == kw::JobKind::Search || replaceWorker_ || StopReplace || !replaceFactory_) return;
    replaceWorker_ = replaceFactory_(*this);
    if (replaceWorker_ && !Launch(*replaceWorker_)) replaceWorker_.reset();
}

void TThreadManager::AddFolder(const std::string& folder) {
    RefreshFilterOptions();
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    // With all folder workers in use the folder waits in the queue, from which PopFolder hands it
    // out; otherwise it gets a worker of its own at once.
    if (filterWorkers_ >= maxFilterWorkers_) {
        std::lock_guard lock(queueLock_);
        folderQueue_.push_back(std::move(path));
        return;
    }
    StartFilterWorker(path);
}

// A way for a lister to queue its finds without the main thread, taken only when no further worker
// could be started for them. On false nothing has been moved and the caller still owns both lists.
// With three of four folder workers running, a list that holds folders is refused.
bool TThreadManager::QueueListedDirectly(std::vector<std::string>& folders,
                                         std::vector<std::string>& files) {
    {
        std::lock_guard lock(queueLock_);
        if (Aborted) return false;
        if (!folders.empty() && filterWorkersRunning_.load() < maxFilterWorkers_) return false;
        if (!files.empty() && matchWorkersRunning_.load() < searchWorkerLimit_) return false;
        for (std::string& folder : folders) folderQueue_.push_back(std::move(folder));
        fileQueue_.insert(fileQueue_.end(), std::make_move_iterator(files.begin()),
                          std::make_move_iterator(files.end()));
    }
    // The strings were moved from, so the lists are emptied for the caller to fill again.
    folders.clear();
    if (files.empty()) return true;
    files.clear();
    filesQueued_.notify_all();
    return true;
}

void TThreadManager::AddFiles(std::vector<std::string>&& lines) {
    RefreshFilterOptions();
    {
        std::lock_guard lock(queueLock_);
        fileQueue_.insert(fileQueue_.end(), std::make_move_iterator(lines.begin()),
                          std::make_move_iterator(lines.end()));
    }
    lines.clear();
    filesQueued_.notify_all();
    // Comes after the queueing, because the number of workers to start follows from the queue's
    // length.
    StartMatchWorkers();
}

bool TThreadManager::IsListedArchive(const std::string& path) const {
    // The identity is read before the lock is taken, so other threads do not wait for the file
    // system. It recognises an archive that is reached under another name.
    const std::optional<TFileId> id = GetFileId(path);
    std::lock_guard lock(archiveLock_);
    for (int i = 0; i < archives_.Count(); ++i) {
        const TArcRec& archive = *archives_.Items(i);
        if (archive.FileName == path || (id && archive.Id == *id)) return true;
    }
    return false;
}

bool TThreadManager::FirstVisit(TVisit role, const std::string& path) {
    const std::optional<TFileVisitId> id = GetFileVisitId(path);
    // A path without a readable identity counts as a first visit each time: it may be handled
    // twice but is not lost.
    return !id || FirstVisit(role, *id);
}

bool TThreadManager::FirstVisit(TVisit role, const TFileVisitId& id) {
    std::lock_guard lock(visitLock_);
    // Remembers the birth time under each file number, separately for each role.
    const auto [met, first] = visited_[static_cast<size_t>(role)].try_emplace(id.Id, id.Born);
    if (first) return true;
    // A birth time of 0 on either side cannot tell two files apart, so the number alone decides.
    // Number 5 born at 100 and met again as born at 200 is a new file; met again with 0 it is the
    // same one.
    if (met->second == id.Born || met->second == 0 || id.Born == 0) return false;
    // The file met before is gone; what holds its number now is met for the first time.
    met->second = id.Born;
    return true;
}

bool TThreadManager::FirstVisitOfPath(const std::string& path) {
    std::lock_guard lock(visitLock_);
    return visitedPaths_.insert(path).second;
}

void TThreadManager::AddArchives(const std::vector<std::string>& paths) {
    RefreshFilterOptions();
    std::vector<TFileId> ids;
    ids.reserve(paths.size());
    // One entry per path, an empty identity where none can be read, so that both lists keep the
    // same indexes. This too happens before the lock is taken.
    for (const std::string& path : paths) ids.push_back(GetFileId(path).value_or(TFileId{}));
    {
        std::lock_guard lock(archiveLock_);
        for (size_t i = 0; i < paths.size(); ++i) {
            archives_.Items(archives_.Add(paths[i]))->Id = ids[i];
        }
    }
    // A running archive worker is left to find the additions; if it was already ending,
    // ZipWorkerEnded starts another.
    if (!zipWorker_) StartZipWorker();
}

void TThreadManager::StartZipWorker() {
    if (!zipFactory_) return;
    zipWorker_ = zipFactory_(*this);
    if (zipWorker_ && !Launch(*zipWorker_)) zipWorker_.reset();
    // Counts the archive worker as a producer, so search workers wait for the members it will
    // queue.
    CountProducers();
}

std::string TThreadManager::AskPassword(const std::string& member, const std::string& archivePath) {
    if (!passwordRequest_) return {};
    const TPasswordQuestion question{LangText(TextPasswordCaption),
                                     LangTextFmt(TextPasswordPrompt, {member, archivePath}), member,
                                     archivePath};
    return passwordRequest_(question);
}

void TThreadManager::ReportArchiveError(const std::string& text) {
    if (HasFlag(RunFlags(), ofReportArchiveErrors)) LangBox(text, TitleError, MB_OK | MB_ICONERROR);
}

// An empty text means that the queue is empty, so the queue itself must not hold empty entries;
// back() below needs a character as well.
std::string TThreadManager::PopFolder() {
    std::lock_guard lock(queueLock_);
    if (folderQueue_.empty()) return {};
    std::string folder = std::move(folderQueue_.front());
    folderQueue_.pop_front();
    if (folder.back() != '/') folder += '/';
    return folder;
}

// Waits while the queue is empty and a producer is left, then takes a batch. Numbers are given
// under the lock and so follow the queue's order, whichever worker takes the files.
std::vector<TThreadManager::TQueuedFile> TThreadManager::TakeFiles() {
    std::unique_lock lock(queueLock_);
    // The stop flag is raised without the queue lock, so it is looked at every few
    // milliseconds rather than waited for.
    while (fileQueue_.empty() && producers_ > 0 && !Aborted) {
        filesQueued_.wait_for(lock, std::chrono::milliseconds(20));
    }
    std::vector<TQueuedFile> taken;
    if (Aborted) return taken;
    // A few at a time, fewer as the queue runs low, so that no worker holds back files
    // while another one has run out.
    const size_t share = fileQueue_.size() / (2 * static_cast<size_t>(searchWorkerLimit_));
    // With four workers, 400 queued files give a share of 50, cut to 32; 40 files give 5; 6 files
    // give 0, raised to 1.
    const size_t batch = std::clamp<size_t>(share, 1, 32);
    while (!fileQueue_.empty() && taken.size() < batch) {
        std::optional<TZipFileRec> entry = TZipFileRec::FromQueueLine(fileQueue_.front());
        fileQueue_.pop_front();
        // An unreadable line is dropped before it gets a number, as a gap in the sequence would
        // hold back the outcomes behind it.
        if (!entry) continue;
        TQueuedFile file{std::move(*entry), nextSequence_++, 0};
        // Members have a second count of their own: a file, a member, a file and a member get the
        // numbers 0 to 3, and the members the tickets 0 and 1.
        if (file.Entry.ArcIndex >= 0) file.MemberTicket = nextMemberTicket_++;
        taken.push_back(std::move(file));
    }
    return taken;
}

// Workers finish in any order; outcomes_ passes on those whose turn has come, and the handing over
// runs on the thread that delivers. A taken file that is never delivered strands the ones behind
// it until DropLeftovers.
void TThreadManager::Deliver(TFileOutcome outcome) {
    outcomes_.Deliver(std::move(outcome),
                      [this](std::vector<TFileOutcome>& inOrder) { HandOverInOrder(inOrder); });
}

// Runs on one search worker at a time, for outcomes in queue order. The found files'
// messages go out together, after their lists are in the results.
void TThreadManager::HandOverInOrder(std::vector<TFileOutcome>& outcomes) {
    std::vector<TMessage> messages;
    bool replaceable = false;
    for (TFileOutcome& outcome : outcomes) {
        // A repeated file leaves no trace: it is not counted, reported as skipped or listed.
        // Members are exempt from this check.
        if (!outcome.IsMember && !IsFirstMeeting(outcome)) continue;
        if (outcome.Searched) ++filesSearched_;
        if (outcome.Skipped != TSkipKind::None) {
            // Recorded before the message is built, so the index is valid when the receiver asks
            // for it.
            const int index = RecordSkipped(std::move(outcome.ShownName), outcome.Skipped,
                                            std::move(outcome.SkippedReason));
            messages.push_back(TMessage{WM_FILE_SKIPPED, index, 0, {}});
        }
        if (!outcome.Found) continue;
        const int index = AddResult(std::move(outcome.Found));
        // The second value is 1 for a member, whose extracted copy travels with the message.
        messages.push_back(TMessage{WM_FILE_FOUND, index, outcome.IsMember ? 1 : 0,
                                    std::move(outcome.MemberCopy)});
        // Members do not count here, because NextReplaceTarget passes over results inside
        // archives.
        replaceable = replaceable || !outcome.IsMember;
    }
    port_.PostBatch(std::move(messages));
    if (replaceable && JobKind != kw::JobKind::Search && !Aborted) {
        // Workers are created and owned on the main thread, so the start is carried out there. No
        // lock may be held at this point, since the main thread may need it.
        port_.Synchronize([this] { StartReplaceWorker(); });
    }
}

// A file reached again through a link or a repeated folder is searched once. A file this
// job has replaced already has a new identity; through a link or a repeated folder it is
// still the same resolved path.
bool TThreadManager::IsFirstMeeting(const TFileOutcome& outcome) {
    const bool firstById = outcome.Id.Id == TFileId{} || FirstVisit(TVisit::File, outcome.Id);
    if (JobKind != kw::JobKind::NewReplace) return firstById;
    // Both visits are recorded before they are combined; a direct && would skip the path whenever
    // the identity is known already. A replaced file that comes back with a new identity passes
    // the first test and fails this one.
    const bool firstByPath = outcome.ResolvedPath.empty() || FirstVisitOfPath(outcome.ResolvedPath);
    return firstById && firstByPath;
}

// Gives a worker an expression of its own with the job's modifiers and text. It reads expr_
// without a lock, which holds because PrepareJob changes it only while no worker runs.
void TThreadManager::CompileExprFor(TRegExpr& expr) const {
    for (int index = 1; index <= 6; ++index) {
        expr.SetModifierByIndex(index, expr_.ModifierByIndex(index));
    }
    expr.SetExpressionText(expr_.ExpressionText());
    expr.CompileExpression();
    expr.SetAbortFlag(&Aborted);
}

// The marks grow on demand, so an index beyond them has not been handed out. Callers hold
// queueLock_.
bool TThreadManager::Handed(int i) const {
    return i < static_cast<int>(handedOut_.size()) && handedOut_[static_cast<size_t>(i)];
}

int TThreadManager::NextReplaceTarget() {
    if (StopReplace || JobKind == kw::JobKind::Search) return -1;
    std::vector<int> candidates;
    if (JobKind == kw::JobKind::ReplaceSelect) {
        if (!selectedResults_) return -1;
        // The selection is asked for on the main thread, and before queueLock_ is taken: that
        // thread may itself need the lock, and both would then wait for ever.
        port_.Synchronize([this, &candidates] { candidates = selectedResults_(); });
    }
    std::lock_guard lock(queueLock_);
    if (JobKind != kw::JobKind::ReplaceSelect) {
        // From the end of the list towards its start.
        for (int i = results_.Count() - 1; i >= 0; --i) candidates.push_back(i);
    }
    for (int i : candidates) {
        const TMatchList* result = results_.Items(i);
        if (result == nullptr || Handed(i) || result->ArcIndex >= 0) continue;
        // A restored file holds its old content again and may be replaced once more.
        if (result->Status != rsFound && result->Status != rsRestored) continue;
        if (handedOut_.size() <= static_cast<size_t>(i))
            handedOut_.resize(static_cast<size_t>(i) + 1);
        // Tested and marked under one lock, so the same result cannot be handed out twice in a
        // job.
        handedOut_[static_cast<size_t>(i)] = true;
        return i;
    }
    return -1;
}

namespace {

TThreadManager::TResultFacts FactsOf(const TMatchList& result) {
    return {result.Size, result.LastWrite, result.Status, result.ErrorText, result.BackupName};
}

}  // namespace

int TThreadManager::AddResult(std::unique_ptr<TMatchList> result) {
    std::lock_guard lock(queueLock_);
    // Copied before the list is moved away. Result and facts are stored under one lock, so a
    // reader finds both or neither.
    TResultFacts facts = FactsOf(*result);
    const int index = results_.Add(std::move(result));
    if (static_cast<size_t>(index) >= facts_.size()) facts_.resize(static_cast<size_t>(index) + 1);
    facts_[static_cast<size_t>(index)] = std::move(facts);
    return index;
}

// To be called after a result has changed; until then ResultFacts goes on giving the earlier copy.
void TThreadManager::PublishFacts(int i) {
    std::lock_guard lock(queueLock_);
    const TMatchList* result = results_.Items(i);
    if (result == nullptr || static_cast<size_t>(i) >= facts_.size()) return;
    facts_[static_cast<size_t>(i)] = FactsOf(*result);
}

TThreadManager::TResultFacts TThreadManager::ResultFacts(int i) const {
    std::lock_guard lock(queueLock_);
    if (i < 0 || static_cast<size_t>(i) >= facts_.size()) return {};
    return facts_[static_cast<size_t>(i)];
}

TMemberCopy TThreadManager::ExtractMember(const TZipFileRec& entry) {
    if (!memberExtractor_) return {{}, TSkipKind::MemberNotRead, LangText(TextMemberNotExtracted)};
    // Held for the whole extraction, so members are unpacked one at a time.
    std::lock_guard lock(archiveLock_);
    return memberExtractor_(*this, entry);
}

// Takes the worker out of its list and returns it with the step that follows its end. The step is
// not run here, because WorkerEnded must retire the worker first. A worker that is not found gives
// two nulls.
std::pair<std::unique_ptr<TKWThread>, TThreadManager::TEndStep> TThreadManager::TakeWorker(
    TKWThread* worker) {
    auto match = std::find_if(matchWorkers_.begin(), matchWorkers_.end(),
                              [worker](const auto& owned) { return owned.get() == worker; });
    if (match != matchWorkers_.end()) {
        std::unique_ptr<TKWThread> owned = std::move(*match);
        matchWorkers_.erase(match);
        matchWorkersRunning_ = static_cast<int>(matchWorkers_.size());
        return {std::move(owned), &TThreadManager::MatchWorkerEnded};
    }
    if (replaceWorker_.get() == worker) {
        return {std::move(replaceWorker_), &TThreadManager::ReplaceWorkerEnded};
    }
    if (zipWorker_.get() == worker) return {std::move(zipWorker_), &TThreadManager::ZipWorkerEnded};
    auto at = std::find_if(filterThreads_.begin(), filterThreads_.end(),
                           [worker](const auto& owned) { return owned.get() == worker; });
    if (at == filterThreads_.end()) return {nullptr, nullptr};
    std::unique_ptr<TKWThread> owned = std::move(*at);
    filterThreads_.erase(at);
    return {std::move(owned), &TThreadManager::FilterWorkerEnded};
}

// Runs on the main thread while the ended worker's thread waits inside its last call:
// the worker is retired before anything else can fail, so it is never destroyed (and
// joined) while it still waits here.
void TThreadManager::WorkerEnded(TKWThread* worker) {
    // Workers that ended before this one have left their threads by now.
    JoinRetired();
    auto [owned, endStep] = TakeWorker(worker);
    if (!owned) return;
    // Read while the pointer is still held; the next line gives it away.
    const std::string failure = owned->Failure();
    retired_.push_back(std::move(owned));
    if (!failure.empty()) FailJob(failure);
    try {
        (this->*endStep)();
    } catch (const std::exception& error) {
        // A step that throws fails the job but does not keep CheckJobEnd from running, so the job
        // can still end.
        FailJob(error.what());
    }
    CheckJobEnd();
}

// Once the last producer is gone, the count tells waiting search workers that nothing more will
// come.
void TThreadManager::FilterWorkerEnded() {
    --filterWorkers_;
    filterWorkersRunning_ = filterWorkers_;
    CountProducers();
}

// A search worker that found nothing more to come may still have been counted as running
// when the next batch arrived; that batch must not wait for a batch that never comes.
void TThreadManager::MatchWorkerEnded() {
    // The cleaning up below is for the last search worker; the others still use the unpacker and
    // deliver outcomes.
    if (!matchWorkers_.empty()) return;
    // The unpacker lives as long as the search workers that use it.
    if (unpacker_) {
        std::lock_guard lock(archiveLock_);
        unpacker_->Forget();
    }
    DropLeftovers();
    if (!Aborted && FileQueueCount() > 0) StartMatchWorkers();
}

// Outcomes stranded behind a file that a failed worker never delivered: their member
// copies are deleted, as nobody will take them.
void TThreadManager::DropLeftovers() {
    for (const TFileOutcome& outcome : outcomes_.TakeLeftovers()) {
        if (!outcome.MemberCopy.empty()) TryDeleteFile(outcome.MemberCopy);
    }
}

// Likewise a file found while the replace worker was ending is still replaced.
void TThreadManager::ReplaceWorkerEnded() {
    // For a selection the worker's targets come from the user's choice, so files found or restored
    // meanwhile do not bring it back.
    if (Aborted || StopReplace || JobKind == kw::JobKind::ReplaceSelect) return;
    if (HasReplaceTarget()) StartReplaceWorker();
}

// Archives added while the archive worker was ending are examined by a new one.
void TThreadManager::ZipWorkerEnded() {
    if (!Aborted && HasUnexaminedArchive()) StartZipWorker();
    // Needed when no new worker was started: the ended one must stop counting as a producer.
    CountProducers();
}

bool TThreadManager::HasUnexaminedArchive() const {
    std::lock_guard lock(archiveLock_);
    for (int i = 0; i < archives_.Count(); ++i) {
        // atNA marks an archive that has not been examined yet.
        if (archives_.Items(i)->ArcType == atNA) return true;
    }
    return false;
}

bool TThreadManager::HasReplaceTarget() const {
    std::lock_guard lock(queueLock_);
    for (int i = 0; i < results_.Count(); ++i) {
        const TMatchList* result = results_.Items(i);
        // These tests must agree with those in NextReplaceTarget. If this accepted a result that
        // the other refuses, replace workers would start and end without a pause.
        if (!Handed(i) && result->ArcIndex < 0 &&
            (result->Status == rsFound || result->Status == rsRestored)) {
            return true;
        }
    }
    return false;
}

// Called after every worker's end and after every start, and does nothing while a worker remains.
// EndTime is set before the message goes out, so its receiver can ask for the elapsed time.
void TThreadManager::CheckJobEnd() {
    if (IsBusy()) return;
    EndTime = Now();
    port_.Post(TMessage{WM_JOB_END, static_cast<int64_t>(JobKind), Aborted ? 1 : 0, {}});
    if (OnRunningChanged) OnRunningChanged(*this, false);
}

// WorkerEnded calls this before it retires the current worker. That thread is still waiting for
// the call to return, so joining it there would never finish.
void TThreadManager::JoinRetired() {
    for (auto& worker : retired_) worker->Join();
    retired_.clear();
}

// ---- Result queries

int TThreadManager::ResultCount() const {
    std::lock_guard lock(queueLock_);
    return results_.Count();
}

// The lock covers the lookup alone. The list stays owned by results_, and a new search clears it,
// so the pointer must not be kept across jobs.
TMatchList* TThreadManager::GetResult(int i) const {
    std::lock_guard lock(queueLock_);
    return results_.Items(i);
}

std::string TThreadManager::FullPathOf(int i) const {
    const TMatchList* result = GetResult(i);
    return result ? result->FileName : std::string();
}

std::string TThreadManager::FileNameOf(int i) const {
    const TMatchList* result = GetResult(i);
    return result ? result->FileNamePart() : std::string();
}

std::string TThreadManager::FolderOf(int i) const {
    const TMatchList* result = GetResult(i);
    if (result == nullptr) return {};
    // For a member the folder shown is the path of its archive.
    return result->ArcIndex >= 0 ? ArchiveNameOf(result->ArcIndex) : result->FolderPart();
}

std::string TThreadManager::DisplayFolderOf(int i) const {
    const std::string folder = FolderOf(i);
    if (FolderCount != 1 || GetResult(i) == nullptr) return folder;
    return RelativeDisplayFolder(folder, BaseFolder);
}

int TThreadManager::MatchCountOf(int i) const {
    const TMatchList* result = GetResult(i);
    return result ? result->MatchCount() : 0;
}

int64_t TThreadManager::DefaultMatchMemoryLimit() {
    const uint64_t machine = PhysicalMemoryBytes();
    // A system that does not say gets a limit no search of today's files reaches.
    if (machine == 0) return INT64_MAX;
    // A quarter of the machine's memory: 16 GiB give a limit of 4 GiB.
    return static_cast<int64_t>(std::min<uint64_t>(machine / 4, INT64_MAX));
}

std::shared_ptr<TMatchMemory> TThreadManager::MatchMemory() const {
    std::lock_guard lock(queueLock_);
    return matchMemory_;
}

int64_t TThreadManager::MatchedLinesOf(int i) const {
    const TMatchList* result = GetResult(i);
    return result ? result->MatchedLines() : 0;
}

int64_t TThreadManager::TotalMatches() const {
    std::lock_guard lock(queueLock_);
    int64_t total = 0;
    for (const auto& result : results_) total += result->MatchCount();
    return total;
}

int TThreadManager::ReplacedCount() const {
    std::lock_guard lock(queueLock_);
    return results_.ReplacedCount();
}

int TThreadManager::BackupCount() const {
    std::lock_guard lock(queueLock_);
    return backupCount_;
}

// A negative delta takes backups off the count again.
void TThreadManager::CountBackups(int delta) {
    std::lock_guard lock(queueLock_);
    backupCount_ += delta;
}

// Reports at once, outside the queue order that HandOverInOrder keeps for searched files.
void TThreadManager::ReportSkipped(std::string path, TSkipKind kind, std::string reason) {
    const int index = RecordSkipped(std::move(path), kind, std::move(reason));
    port_.Post(TMessage{WM_FILE_SKIPPED, index, 0, {}});
}

int TThreadManager::RecordSkipped(std::string path, TSkipKind kind, std::string reason) {
    std::lock_guard lock(skippedLock_);
    skipped_.push_back({std::move(path), kind, std::move(reason)});
    // The list only grows during a search, so the index stays valid until the next one.
    return static_cast<int>(skipped_.size()) - 1;
}

TThreadManager::TSkippedFile TThreadManager::SkippedFile(int index) const {
    std::lock_guard lock(skippedLock_);
    if (index < 0 || static_cast<size_t>(index) >= skipped_.size()) return {};
    // Returned as a copy, because another thread's addition may move the stored entries.
    return skipped_[static_cast<size_t>(index)];
}

std::vector<TThreadManager::TSkippedFile> TThreadManager::SkippedFiles() const {
    std::lock_guard lock(skippedLock_);
    return skipped_;
}

int TThreadManager::SkippedCount() const {
    std::lock_guard lock(skippedLock_);
    return static_cast<int>(skipped_.size());
}

int TThreadManager::ArcIndexOf(int i) const {
    const TMatchList* result = GetResult(i);
    return result ? result->ArcIndex : -1;
}

std::string TThreadManager::ArchiveNameOf(int arcIndex) const {
    std::lock_guard lock(archiveLock_);
    const TArcRec* archive = archives_.Items(arcIndex);
    return archive ? archive->FileName : std::string();
}

int TThreadManager::ArchiveTypeOf(int i) const {
    // ArcIndexOf has released queueLock_ before archiveLock_ is taken, so the two are not held in
    // the reverse of CommitJob's order.
    const int arcIndex = ArcIndexOf(i);
    std::lock_guard lock(archiveLock_);
    const TArcRec* archive = archives_.Items(arcIndex);
    return archive ? archive->ArcType : 0;
}

size_t TThreadManager::FolderQueueCount() const {
    std::lock_guard lock(queueLock_);
    return folderQueue_.size();
}

size_t TThreadManager::FileQueueCount() const {
    std::lock_guard lock(queueLock_);
    return fileQueue_.size();
}

// ---- The relative folder form

namespace {

// Splits at separators and drops empty parts: "/a//b/" gives "a" and "b". The parts point into the
// caller's text, which must outlive them.
std::vector<std::string_view> FolderParts(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at < path.size()) {
        // Without another separator the part runs to the end, and the next position lies past it,
        // which ends the loop.
        const size_t next = std::min(path.find('/', at), path.size());
        if (next > at) parts.push_back(path.substr(at, next - at));
        at = next + 1;
    }
    return parts;
}

}  // namespace

// Climbs from the base to the common folder and then goes down to the target: "/x/src/lib/" seen
// from "/x/doc/" is "./../src/lib/". A folder equal to its base is "./".
std::string RelativeDisplayFolder(const std::string& folder, const std::string& base) {
    // POSIX names are case-sensitive: a folder differing only in case is another one.
    const std::vector<std::string_view> target = FolderParts(folder);
    const std::vector<std::string_view> from = FolderParts(base);
    size_t common = 0;
    while (common < target.size() && common < from.size() && target[common] == from[common]) {
        ++common;
    }
    std::string relative = "./";
    for (size_t i = common; i < from.size(); ++i) relative += "../";
    for (size_t i = common; i < target.size(); ++i) {
        relative += target[i];
        // The last part gets a separator only if the given folder had one, so an archive's path
        // keeps its form as a file.
        if (i + 1 < target.size() || folder.ends_with('/')) relative += '/';
    }
    return relative;
}

}  // namespace kw
