// The job controller (TThreadManager). It turns a job's four texts into masks,
// folders and a pattern, starts the enumeration, search, archive and replace workers
// (TKWThread, Worker.h), owns the queues between them and the results, and tells the
// main thread what happens through the message port (JobMessages.h).
//
// How a front end runs a search:
//   TQueueMessagePort port;  port.SetHandler(handler);
//   TThreadManager manager(port);
//   manager.JobKind = JobKind::Search;  manager.JobFlags = flags;
//   manager.RunJob(folders, filter, searchText, "");   // raises input errors
//   ... drain the port (port.WaitAndProcess) until the handler sees WM_JOB_END;
//   the handler reads manager.GetResult(wParam) on WM_FILE_FOUND and calls
//   manager.TakeStatusText() on WM_STATUS_TEXT.
//
// Several search workers (SearchWorkers, one per usable processor by default) take
// files from the one file queue, a few at a time, each numbered in queue order. What a
// file came to waits in a TOutcomeOrder until every file queued before it has been
// handed on, so results, skip reports and their messages come in queue order, exactly
// as one worker would give them: the result list, the log and kwcli's output do not
// depend on the number of workers. Whether a file was met before under another path is
// decided there too, in queue order. Archive members are extracted in queue order
// (TMemberTurns) and searched in parallel. A search worker that finds the queue empty
// waits while folders are still listed or archives examined, and ends when nothing more
// can come.
//
// Threads: every member is for the main thread (the one that drains the port),
// except those marked "worker thread". Workers reach the controller's main-thread
// members only through the port's Synchronize.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/archive/MemberExtract.h"
#include "engine/job/JobFilter.h"
#include "engine/job/JobRecords.h"
#include "engine/job/SkipKind.h"
#include "engine/job/StatusText.h"
#include "engine/job/WalkScope.h"
#include "engine/job/Worker.h"
#include "engine/search/FileOutcomes.h"
#include "engine/search/MappedText.h"
#include "engine/search/MatchList.h"
#include "engine/search/MemberTurns.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "patterns/RegExpr.h"
#include "platform/DateTime.h"
#include "platform/FileSystem.h"
#include "platform/MessagePort.h"

namespace kw {

class TThreadManager;

// What the password question shows: the caption, the prompt naming the member and
// its archive, and both names for a front end that words it otherwise.
struct TPasswordQuestion {
    std::string Caption;
    std::string Prompt;
    std::string Member;
    std::string ArchivePath;
};

class TThreadManager {
  public:
    using TWorkerFactory = std::function<std::unique_ptr<TKWThread>(TThreadManager&)>;
    // Extracts an archive member to a new temporary file and returns its path, or no
    // path and the reason the member is skipped. Runs on the search worker under the
    // archive lock.
    using TMemberExtractor = std::function<TMemberCopy(TThreadManager&, const TZipFileRec&)>;
    // The result indexes of the selected rows of the result list, last row first.
    using TSelectedResults = std::function<std::vector<int>()>;
    // Main thread: asks the user for an archive password with the typed characters
    // hidden; an empty answer gives up on the archive.
    using TPasswordRequest = std::function<std::string(const TPasswordQuestion&)>;

    static constexpr int DefaultMaxFilterWorkers = 5;

    explicit TThreadManager(IMessagePort& port, int maxFilterWorkers = DefaultMaxFilterWorkers);
    ~TThreadManager();  // aborts a running job and waits for its workers
    TThreadManager(const TThreadManager&) = delete;
    TThreadManager& operator=(const TThreadManager&) = delete;

    // ---- The job's settings, set by the caller before RunJob.
    kw::JobKind JobKind = kw::JobKind::Search;
    uint32_t JobFlags = 0;  // a copy of Options.Flags
    // How many search workers a job may run at once; 0 or less: one per processor this
    // process may use.
    int SearchWorkers = 0;
    // Whether a search job keeps a record (offset, lines, groups) of every match. A front
    // end that shows only each file's count turns this off, and its results then hold
    // counts alone (as after TMatchList::ReleaseMatchRecords). Replacing jobs always
    // keep them: the replace worker writes from them.
    bool KeepMatchRecords = true;
    // Bytes the match records of one search may take together; a file whose matches
    // would pass it is skipped with its reason. 0 or less: DefaultMatchMemoryLimit().
    int64_t MatchMemoryLimit = 0;
    static int64_t DefaultMatchMemoryLimit();  // a quarter of the machine's memory
    // Any thread: the running search's account of match memory (results keep theirs).
    std::shared_ptr<TMatchMemory> MatchMemory() const;
    // The most bytes one archive member may take in the temporary folder; a larger one
    // is skipped with its reason (the front ends read MemberLimitSetting).
    uint64_t MemberLimit = static_cast<uint64_t>(DefaultMemberLimitMB) * 1024 * 1024;
    // Any thread: the flags of the job that runs (or ran last) as JobFlags was when it
    // started. Workers read these, never JobFlags, which the caller may already be
    // setting for the next job.
    uint32_t RunFlags() const { return runFlags_; }
    // Any thread: whether the running job records its matches (see KeepMatchRecords).
    bool RunKeepsMatchRecords() const { return runKeepsRecords_; }
    // Any thread: MemberLimit as it was when the running job started.
    uint64_t RunMemberLimit() const { return runMemberLimit_; }
    std::function<void(TThreadManager&, bool running)> OnRunningChanged;
    // Called before an input error is raised: its 1-based position and whether it
    // lies in the search text (else in the replacement text).
    std::function<void(TThreadManager&, int position, bool inSearchText)> OnInputError;
    // Called before an error in the filter or the folder list is raised: its 1-based
    // byte position in that text (0 when unknown) and whether it lies in the folders.
    std::function<void(TThreadManager&, int position, bool inFolderText)> OnListError;
    // Called on a search worker with the path of each file once its bytes are in view,
    // before they are searched: lets a test change a file while it is searched. Set
    // before RunJob.
    std::function<void(const std::string& path)> OnFileInView;

    // ---- Job control.
    // Prepares and starts a job. Input errors (kw::Exception with the language text,
    // EFilterException, EEscapeError, ERegExpr) leave everything as it was: the
    // previous texts, lists and results stay, nothing is posted or started.
    void RunJob(const std::string& folderText, const std::string& filterText,
                const std::string& searchText, const std::string& replaceText);
    bool IsBusy() const;
    // Sets Aborted and handles the port's messages until every worker has ended.
    void AbortAndWait();
    // Raises the abort flag without waiting; the job ends with WM_JOB_END lParam 1.
    void Abort() { Aborted = true; }
    // Why the last job ended early although nobody aborted it: a worker raised an error
    // or could not be started. The job then ends like an aborted one (lParam 1), and
    // the front end shows this text instead of the abort notice. Empty otherwise.
    const std::string& JobError() const { return jobError_; }
    // " " and the job's duration in the pattern of language text 229.
    std::string ElapsedText() const;
    // Copies the filter options out of Options; the enumeration workers use the copy
    // from their next folder on. Call after Options changed while a job runs.
    void RefreshFilterOptions();
    // The newest progress line (see WM_STATUS_TEXT).
    std::string TakeStatusText() { return statusText_.Take(); }

    // ---- Replace and archive hooks; without a replace worker factory, jobs of
    // kinds 1 to 3 are refused. The archive worker (TThreadZIP) and the member
    // extractor (TMemberUnpacker) are set up by the constructor; tests may replace them.
    // Without a password request every password question is answered with nothing.
    void SetReplaceWorkerFactory(TWorkerFactory factory) { replaceFactory_ = std::move(factory); }
    void SetArchiveWorkerFactory(TWorkerFactory factory) { zipFactory_ = std::move(factory); }
    void SetMemberExtractor(TMemberExtractor extractor) { memberExtractor_ = std::move(extractor); }
    void SetSelectedResults(TSelectedResults selected) { selectedResults_ = std::move(selected); }
    void SetPasswordRequest(TPasswordRequest request) { passwordRequest_ = std::move(request); }
    void StartReplaceWorker();

    // ---- Calls of the workers, run on the main thread through Synchronize.
    void AddFolder(const std::string& folder);
    // TZipFileRec queue lines, moved into the queue: the caller's vector is left empty.
    void AddFiles(std::vector<std::string>&& lines);
    void AddArchives(const std::vector<std::string>& paths);
    // Listing worker: queues a listed folder's subfolders and files without the trip
    // to the main thread that AddFolder and AddFiles cost, when no worker needs to be
    // started for them: every listing worker the job may have runs (the caller takes
    // the next folder from the queue itself), and so does every search worker (they
    // wait for files while any listing worker runs). Returns false, queuing nothing,
    // when the main thread must start workers first.
    bool QueueListedDirectly(std::vector<std::string>& folders, std::vector<std::string>& files);
    // The archive worker's questions: the password request (its answer, "" for none)
    // and the error box, shown only when JobFlags has ofReportArchiveErrors.
    std::string AskPassword(const std::string& member, const std::string& archivePath);
    void ReportArchiveError(const std::string& text);
    // ---- Worker thread: true the first time this job meets what `path` refers to in
    // that role, whatever link, repeated or nested folder led to it, so nothing is
    // walked, searched or replaced twice. A path that cannot be read counts as new: the
    // step that reads it reports why it cannot. The search worker asks with the
    // identity of the file it opened, which costs no further look-up. An identity met
    // before with another birth time is a new file that got a freed inode number while
    // another program rewrote the tree: it counts as new. Where either birth time is
    // unknown, the identity alone decides.
    enum class TVisit : uint8_t { Folder, File, Archive };
    bool FirstVisit(TVisit role, const std::string& path);
    bool FirstVisit(TVisit role, const TFileVisitId& id);
    // Worker thread: whether no file of this job was met under the resolved path `path`
    // yet. A replace gives a file a new identity, so while a job replaces as it goes,
    // a second path to a file already replaced is known by where it leads.
    bool FirstVisitOfPath(const std::string& path);
    // Worker thread, takes the archive lock: whether the file `path` leads to is in this
    // job's archive list, under this name or another (a link, a second hard link), so its
    // members are searched and its own bytes must not be rewritten.
    bool IsListedArchive(const std::string& path) const;
    // ---- Worker thread; each takes the queue lock itself.
    std::string PopFolder();  // with a trailing separator; empty when none is left
    // A file taken from the queue by a search worker: its place in the queue, and for an
    // archive member its extraction ticket (see TMemberTurns).
    struct TQueuedFile {
        TZipFileRec Entry;
        uint64_t Sequence = 0;
        uint64_t MemberTicket = 0;
    };
    // The next few queued files, in queue order. While the queue is empty but folders
    // are still listed or archives examined, waits for more. Empty when nothing more
    // can come or the job is aborted.
    std::vector<TQueuedFile> TakeFiles();
    // Hands on what searching a taken file came to; every taken file is delivered once.
    void Deliver(TFileOutcome outcome);
    TMemberTurns& MemberTurns() { return memberTurns_; }
    // Compiles the job's expression into a search worker's own engine object, with the
    // same modifiers and the job's abort flag.
    void CompileExprFor(TRegExpr& expr) const;
    int NextReplaceTarget();  // -1 when nothing (more) is to be replaced
    // Worker thread: appends a complete result and returns its index.
    int AddResult(std::unique_ptr<TMatchList> result);
    // Worker thread: extracts a member (see TMemberExtractor).
    TMemberCopy ExtractMember(const TZipFileRec& entry);

    // ---- What the window shows of a result while a replace may be rewriting it: a copy
    // taken under the results' lock when the result is added and again each time its
    // status is posted, never the record the replace worker writes.
    struct TResultFacts {
        uint64_t Size = 0;
        TFileTime LastWrite = 0;
        uint8_t Status = 0;
        std::string ErrorText;
        std::string BackupName;
    };
    // Worker thread that changed result i: publishes its facts as they are now. Call
    // before posting its status.
    void PublishFacts(int i);
    // Any thread: the facts last published for result i (empty for none).
    TResultFacts ResultFacts(int i) const;

    // ---- Result queries; an index outside the results gives none (nullptr, "", 0, -1).
    // GetResult's record may be read by the main thread only while no job runs.
    int ResultCount() const;
    TMatchList* GetResult(int i) const;
    std::string FullPathOf(int i) const;
    std::string FileNameOf(int i) const;
    std::string FolderOf(int i) const;
    // With one include folder: "./" and the folder relative to it ("../" per level up);
    // otherwise FolderOf(i).
    std::string DisplayFolderOf(int i) const;
    std::string BaseFolderOrEmpty() const { return FolderCount == 1 ? BaseFolder : std::string(); }
    int MatchCountOf(int i) const;
    int64_t MatchedLinesOf(int i) const;
    int64_t TotalMatches() const;
    int ReplacedCount() const;
    int ArcIndexOf(int i) const;
    bool IsArchiveMember(int i) const { return ArcIndexOf(i) >= 0; }
    std::string ArchiveNameOf(int arcIndex) const;
    int ArchiveTypeOf(int i) const;
    int FilesSearched() const { return filesSearched_; }

    // ---- What the job could not search: a folder it could not list, a file it could
    // not read or finish (too complex for the expression, changed meanwhile), each with
    // its reason. Such a file never counts as searched.
    // The kind says that and why it was skipped; Reason words it in the language,
    // and is empty when the language file lacks that text.
    struct TSkippedFile {
        std::string Path;
        TSkipKind Kind = TSkipKind::None;
        std::string Reason;
        // The reason to show: Reason, or the kind in built-in words.
        std::string ShownReason() const { return SkipReasonOrKind(Kind, Reason); }
    };
    // Worker thread: records one and posts WM_FILE_SKIPPED with its index.
    void ReportSkipped(std::string path, TSkipKind kind, std::string reason);
    // Any thread: the one at `index` (empty when there is none), or all so far.
    TSkippedFile SkippedFile(int index) const;
    std::vector<TSkippedFile> SkippedFiles() const;
    int SkippedCount() const;

    // ---- The prepared job (read-only while it runs).
    IMessagePort& Port() { return port_; }
    const TJobFilter& Filter() const { return filter_; }
    TFilterOptions FilterOptions() const;  // any thread
    const std::vector<std::string>& IncludeMasks() const { return includeMasks_; }
    const std::vector<std::string>& ExcludeMasks() const { return excludeMasks_; }
    const std::vector<std::string>& ExcludeFolders() const { return excludeFolders_; }
    // The folders the last search walked, resolved as the job started.
    const TWalkScope& WalkScope() const { return walkScope_; }
    const std::string& PlainPattern() const { return plainPattern_; }
    int SubExprCount() const { return subExprCount_; }  // capture groups; 0 for plain text
    TRegExpr& Expr() { return expr_; }
    const TMapStringList& Templates() const { return templates_; }
    int TemplateIndex() const { return templateIndex_; }
    int FilterWorkers() const { return filterWorkers_; }
    int MaxFilterWorkers() const { return maxFilterWorkers_; }
    size_t FolderQueueCount() const;
    size_t FileQueueCount() const;
    // Main thread while no job runs: the archive list of the last job.
    const TArcList& Archives() const { return archives_; }
    // Any thread: runs `step(archives, passwords)` on the archive list and the passwords
    // the job has met, holding the archive lock, and returns what it returns. The archive
    // worker records what it found and removes the archives it refused this way.
    template <class Step>
    auto WithArchives(Step&& step) {
        std::lock_guard lock(archiveLock_);
        return step(archives_, passwords_);
    }
    // The passwords the job has met; only while holding the archive lock, that is, in
    // a WithArchives step or a member extractor.
    const std::vector<std::string>& HeldPasswords() const { return passwords_; }
    const std::string& WorkFile() const { return workFile_; }
    void CountFileSearched() { ++filesSearched_; }  // search worker
    void ReportProgress(const std::string& name, const std::string& archivePath,
                        int64_t remaining) {
        statusText_.SetFile(name, archivePath, remaining);
    }
    void ReportRemaining(int64_t remaining) { statusText_.SetRemaining(remaining); }
    void SetStatusFormats(std::string fileFormat, std::string memberFormat) {
        statusText_.SetFormats(std::move(fileFormat), std::move(memberFormat));
    }

    std::string PrevFolderText, PrevFilterText, PrevSearchText, PrevReplaceText;
    std::string FolderText, FilterText, SearchText, ReplaceText;
    int FolderCount = 0;
    std::string BaseFolder;
    TDateTime StartTime = 0, EndTime = 0;
    std::atomic<bool> Aborted{false};
    std::atomic<bool> StopReplace{false};
    // Any thread: backups made by the replaces of the current list, less those restored.
    int BackupCount() const;
    void CountBackups(int delta);

  private:
    friend class TKWThread;
    struct TPreparedJob;

    void PrepareJob(const std::string& folderText, const std::string& filterText,
                    const std::string& searchText, const std::string& replaceText);
    void PrepareTemplate(TPreparedJob& job, const std::string& replaceText);
    void PrepareLists(TPreparedJob& job, const std::string& folderText,
                      const std::string& filterText);
    void PreparePattern(TPreparedJob& job, const std::string& searchText);
    void CommitJob(TPreparedJob& job);

    // Starts a worker's thread; when the system refuses one, the job fails instead.
    bool Launch(TKWThread& worker);
    // Records the first error of the job and stops it.
    void FailJob(const std::string& message);
    void StartFilterWorker(const std::string& folder);
    void StartMatchWorkers();
    int SearchWorkerLimit() const;
    // Counts the workers that may still queue files; search workers wait while any runs.
    void CountProducers();
    // Runs when the next outcomes in queue order are complete (see TOutcomeOrder).
    void HandOverInOrder(std::vector<TFileOutcome>& outcomes);
    bool IsFirstMeeting(const TFileOutcome& outcome);
    int RecordSkipped(std::string path, TSkipKind kind, std::string reason);
    void DropLeftovers();
    // Main thread, from a worker's last act: runs its ...WorkerEnded step.
    void WorkerEnded(TKWThread* worker);
    void FilterWorkerEnded();
    void MatchWorkerEnded();
    void ReplaceWorkerEnded();
    void ZipWorkerEnded();
    bool HasUnexaminedArchive() const;
    void StartZipWorker();
    bool HasReplaceTarget() const;
    void CheckJobEnd();
    void JoinRetired();
    using TEndStep = void (TThreadManager::*)();
    // Takes an ended worker out of its place, with the step that follows its end.
    std::pair<std::unique_ptr<TKWThread>, TEndStep> TakeWorker(TKWThread* worker);
    bool Handed(int i) const;

    IMessagePort& port_;
    const int maxFilterWorkers_;
    int filterWorkers_ = 0;
    std::vector<std::unique_ptr<TKWThread>> filterThreads_;
    std::vector<std::unique_ptr<TKWThread>> matchWorkers_;
    std::atomic<int> matchWorkersRunning_{0};   // matchWorkers_.size(), for any thread
    std::atomic<int> filterWorkersRunning_{0};  // filterWorkers_, for any thread
    std::unique_ptr<TKWThread> replaceWorker_;
    std::unique_ptr<TKWThread> zipWorker_;
    std::vector<std::unique_ptr<TKWThread>> retired_;  // ended, waiting to be joined
    std::string jobError_;
    std::atomic<uint32_t> runFlags_{0};
    std::atomic<bool> runKeepsRecords_{true};
    std::shared_ptr<TMatchMemory> matchMemory_;  // set with the queues, under queueLock_
    std::atomic<uint64_t> runMemberLimit_{0};

    std::vector<std::string> includeMasks_;
    std::vector<std::string> excludeMasks_;
    std::vector<std::string> excludeFolders_;
    TJobFilter filter_;
    TWalkScope walkScope_;
    std::mutex visitLock_;  // the identities met by this job, one set per role
    // Per role, the identities met and the birth time of the file last met under each.
    std::array<std::unordered_map<TFileId, uint64_t, TFileIdHash>, 3> visited_;
    std::unordered_set<std::string> visitedPaths_;
    mutable std::mutex optionsLock_;
    TFilterOptions filterOptions_;

    std::deque<std::string> folderQueue_;
    std::deque<std::string> fileQueue_;
    uint64_t nextSequence_ = 0;            // under queueLock_
    uint64_t nextMemberTicket_ = 0;        // under queueLock_
    int producers_ = 0;                    // listing and archive workers running; under queueLock_
    int searchWorkerLimit_ = 1;            // of the running job; under queueLock_
    std::condition_variable filesQueued_;  // with queueLock_: files or the end of listing
    TOutcomeOrder outcomes_;
    TMemberTurns memberTurns_;
    TMatchClassList results_;
    std::vector<TResultFacts> facts_;     // one per result, under queueLock_
    int backupCount_ = 0;                 // under queueLock_
    std::vector<std::string> passwords_;  // under archiveLock_

    mutable std::mutex queueLock_;    // the folder and file queues and the results
    mutable std::mutex archiveLock_;  // the archive list and every use of the unpackers
    TArcList archives_;
    std::vector<bool> handedOut_;  // results given to the replace worker this job

    std::string plainPattern_;
    int subExprCount_ = 0;
    TRegExpr expr_;
    TMapStringList templates_;
    int templateIndex_ = -1;
    std::atomic<int> filesSearched_{0};
    mutable std::mutex skippedLock_;
    std::vector<TSkippedFile> skipped_;
    std::string workFile_;
    TStatusText statusText_;

    TWorkerFactory replaceFactory_;
    TWorkerFactory zipFactory_;
    TMemberExtractor memberExtractor_;
    TSelectedResults selectedResults_;
    TPasswordRequest passwordRequest_;
    std::shared_ptr<TMemberUnpacker> unpacker_;  // the default member extractor's
};

// The folder of `path` relative to `base` (both folders with trailing separators),
// as "./" followed by the relative path, with "../" for each level of base left.
std::string RelativeDisplayFolder(const std::string& folder, const std::string& base);

}  // namespace kw
