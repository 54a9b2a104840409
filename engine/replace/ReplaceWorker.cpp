// The replace worker: per file the read-only and backup steps, then the fast path
// (no questions, straight into a temporary file beside the target) or the interactive
// path (built in the controller's work file while asking), and the write-back in one step.

#include "engine/replace/ReplaceWorker.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "engine/job/JobMessages.h"
#include "engine/replace/Backups.h"
#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "platform/FileSystem.h"

namespace kw {

namespace {

// Bytes are copied in pieces of this size so an abort is seen within one piece.
constexpr size_t CopyPiece = size_t{1} << 20;

// Puts a cleared read-only attribute back on every way out.
class TReadOnlyBack {
  public:
    TReadOnlyBack(std::string path, bool readOnly) : path_(std::move(path)), readOnly_(readOnly) {}
    ~TReadOnlyBack() { Restore(); }
    TReadOnlyBack(const TReadOnlyBack&) = delete;
    TReadOnlyBack& operator=(const TReadOnlyBack&) = delete;
    void Restore() noexcept {
        if (!readOnly_) return;
        readOnly_ = false;
        try {
            FileSetReadOnly(path_, true);
        } catch (const EFileError&) {
            // The file is written and stays writable; nothing else can be done here.
        }
    }

  private:
    std::string path_;
    bool readOnly_;
};

TFileStamp StampOf(const TMappedView& view) {
    return TFileStamp{view.Id(), view.FileSize(),
                      FileTimeFromUnix(view.ModifiedSeconds(), view.ModifiedNanoseconds())};
}

bool EqualFolded(std::string_view a, std::string_view b) {
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return upper(static_cast<unsigned char>(x)) == upper(static_cast<unsigned char>(y));
           });
}

[[noreturn]] void ThrowChangedSinceSearch() {
    throw Exception(LangText(TextChangedSinceSearch));
}

// The offsets of the matches belong to the file the search read: `now` (the file as
// opened for this replace, `text` its bytes) must be that file, with the same size and
// time, else they may point at anything. For a plain search text the bytes at each
// match must still be that text; its case is not compared, as the rules of the search
// may differ from this job's. An expression's matches are not matched again: the
// stamp stands for them.
void CheckAsSearched(const TMatchList& result, const TFileStamp& now, std::string_view text,
                     const std::string& plainPattern) {
    if (now != result.SearchStamp) ThrowChangedSinceSearch();
    int64_t end = 0;
    for (int m = 0; m < result.HeldCount(); ++m) {
        const TMatchRec& match = *result.GetMatch(m);
        if (match.Offset < end || match.Length < 0 ||
            match.Offset + match.Length > static_cast<int64_t>(text.size())) {
            ThrowChangedSinceSearch();
        }
        const std::string_view found =
            text.substr(static_cast<size_t>(match.Offset), static_cast<size_t>(match.Length));
        if (!plainPattern.empty() && !EqualFolded(found, plainPattern)) ThrowChangedSinceSearch();
        end = match.Offset + match.Length;
    }
}

[[noreturn]] void ThrowWriteError(const std::string& path, int error) {
    throw EFileError(FileErrorText("Cannot write file", path, error), path, FileErrorReason(error),
                     error);
}

// What a replaced file's report says when a program that takes no lock wrote to the old
// file between the last check and the rename; empty when none did.
std::string ConflictText(const TAtomicBatch::TCommitted& committed) {
    if (!committed.ConflictCopy.empty()) {
        return LangTextFmt(TextWrittenMeanwhileKept, {committed.ConflictCopy});
    }
    if (committed.ConflictError != 0) {
        return LangTextFmt(TextWrittenMeanwhileLost, {FileErrorReason(committed.ConflictError)});
    }
    return {};
}

// Opens the file to be replaced; a file that cannot be opened as searched (gone, made a
// folder, emptied) counts as changed since the search when its stamp says so.
void OpenAsSearched(TMapFile& source, const TMatchList& result) {
    try {
        source.Open(result.FileName);
    } catch (const EMapFileError&) {
        if (GetFileStamp(result.FileName) != result.SearchStamp) ThrowChangedSinceSearch();
        throw;
    }
}

}  // namespace

// The output of the interactive path as lines: what the prompt shows before an
// occurrence (the previous and the current output line) and how many lines are done.
// CR LF, a lone CR and a lone LF each end a line, as in the line index.
class TThreadReplace::TOutputLines {
  public:
    explicit TOutputLines(const TContentSink& sink) : sink_(sink) {}

    void Put(std::string_view bytes) {
        sink_(bytes);
        for (char c : bytes) Track(c);
    }
    std::string Before() const { return previous_ + current_; }
    // The 0-based line of Before's first byte.
    int64_t FirstLine() const { return std::max<int64_t>(0, completed_ - 1); }

  private:
    void Track(char c) {
        if (pendingCr_) {
            pendingCr_ = false;
            if (c == '\n') {
                current_ += c;
                EndLine();
                return;
            }
            EndLine();
        }
        current_ += c;
        if (c == '\r') {
            pendingCr_ = true;
        } else if (c == '\n') {
            EndLine();
        }
    }
    void EndLine() {
        previous_ = std::move(current_);
        current_.clear();
        ++completed_;
    }

    const TContentSink& sink_;
    std::string previous_, current_;
    int64_t completed_ = 0;
    bool pendingCr_ = false;
};

void TThreadReplace::Execute() {
    TThreadManager& manager = *Manager;
    while (!Terminated() && !manager.Aborted) {
        const int index = manager.NextReplaceTarget();
        if (index < 0) {
            // Nothing to do for now: put the waiting files in place, then look again,
            // since the search may have found more meanwhile.
            if (staged_.empty()) break;
            CommitStaged();
            continue;
        }
        TMatchList* result = manager.GetResult(index);
        if (result == nullptr) continue;
        if (result->ArcIndex < 0 && manager.IsListedArchive(result->FileName)) {
            // Rewritten as plain bytes, an archive would no longer open.
            CommitStaged();
            result->ErrorText = LangTextFmt(TextArchiveNotReplaced, {result->FileName});
            PostStatus(index, *result);
            continue;
        }
        // A link planted in the tree must not lead the replace to any file it reaches.
        if (result->ArcIndex < 0 && !HasFlag(manager.RunFlags(), ofFollowLinksOut) &&
            RefuseLinkTarget(*result, manager.WalkScope(), manager.Filter())) {
            CommitStaged();
            PostStatus(index, *result);
            continue;
        }
        template_ =
            dynamic_cast<const TMapSubExpr*>(manager.Templates().Items(manager.TemplateIndex()));
        templateText_ = template_ ? template_->Text() : std::string();
        // Answers below Yes to All Files cover one file; the others carry over.
        if ((manager.RunFlags() & ofPromptReplace) == 0) {
            answer_ = raYesToAllFiles;
        } else if (answer_ < raYesToAllFiles) {
            answer_ = raYes;
        }
        if (answer_ == raYesToAllFiles && StageFile(index, *result)) {
            if (batch_.Count() >= MaxBatchFiles || batch_.Bytes() >= MaxBatchBytes) CommitStaged();
            continue;
        }
        // The files waiting are done first, so the statuses keep their order.
        CommitStaged();
        ReplaceInFile(*result);
        PostStatus(index, *result);
        if (answer_ == raNoToAllFiles || answer_ == raAbort) SetStopReplace();
    }
    // Files written completely before an abort are put in place like those before them.
    CommitStaged();
}

void TThreadReplace::PostStatus(int index, TMatchList& result, bool factsKnown) {
    Manager->Port().Post(StatusMessage(index, result, factsKnown));
}

TMessage TThreadReplace::StatusMessage(int index, TMatchList& result, bool factsKnown) {
    // The window shows the size and time of the file as the replace left it.
    if (result.Status == rsReplaced && !factsKnown) result.ReadFileInfo(result.FileName);
    Manager->PublishFacts(index);
    const int64_t word = (result.Status & 0xFFFF) | ((Manager->TemplateIndex() & 0xFFFF) << 16);
    return TMessage{WM_FILE_STATUS, index, word, {}};
}

// The plain case of a file replaced without questions (writable, no backup) is written
// beside its target now and put in place with the batch. False when it is not such a
// file or anything went wrong: the one-file-at-a-time path then does it, with its
// error boxes and statuses.
bool TThreadReplace::StageFile(int index, TMatchList& result) {
    filePath_ = result.FileName;
    if ((Manager->RunFlags() & ofBackup) != 0 || result.MatchCount() == 0) return false;
    try {
        // Locked without waiting: the files staged before stay locked until the commit,
        // and a replace in another process may wait for one of them. A file locked
        // elsewhere goes the one-file way, which waits with nothing else locked.
        TFileLock lock;
        if (lock.Lock(filePath_, false) != 0) return false;
        // The file's facts as it was opened for reading: whether it is read-only, and
        // the stamp it must still have when the new contents go in place.
        TMapFile source(false);
        source.Open(filePath_);
        const TMappedView& view = source.FileView();
        if (view.Id() == TFileId{} || !view.OwnerWritable()) return false;
        const TFileStamp stamp = StampOf(view);
        if (stamp != lock.Stamp()) return false;
        // A file changed since the search goes the one-file way, which says so.
        CheckAsSearched(result, stamp, source.View(), Manager->PlainPattern());
        if (!batch_.Stage(filePath_, FastProducer(result, source.View()), stamp, std::move(lock)))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    staged_.emplace_back(index, &result);
    return true;
}

void TThreadReplace::CommitStaged() {
    if (staged_.empty()) return;
    const std::vector<TAtomicBatch::TCommitted> committed = batch_.Commit();
    // The statuses of a batch reach the window as one arrival; a file the one-file path
    // must redo may ask or show an error, so what came before it is posted first.
    std::vector<TMessage> statuses;
    statuses.reserve(staged_.size());
    for (size_t i = 0; i < staged_.size(); ++i) {
        const auto [index, result] = staged_[i];
        const int error = committed[i].Error;
        if (error == 0) {
            TakeCommitted(*result, committed[i]);
            statuses.push_back(StatusMessage(index, *result, true));
            continue;
        }
        if (error == ErrorChangedWhileWriting) {
            // Contents built from what was read would drop what was written meanwhile.
            result->Status = rsReplaceError;
            result->ErrorText = FileErrorText("Cannot write file", result->FileName, error);
        } else {
            // Untouched: the one-file path tries again and reports what fails.
            Manager->Port().PostBatch(std::exchange(statuses, {}));
            ReplaceInFile(*result);
        }
        statuses.push_back(StatusMessage(index, *result, false));
    }
    Manager->Port().PostBatch(std::move(statuses));
    staged_.clear();
}

void TThreadReplace::TakeCommitted(TMatchList& result, const TAtomicBatch::TCommitted& committed) {
    result.Status = rsReplaced;
    result.AppliedTemplate = Manager->TemplateIndex();
    result.Size = committed.Size;
    result.LastWrite = committed.LastWrite;
    if (committed.FolderError != 0) {
        // The new contents are in place; only their surviving a power loss is in doubt.
        result.ErrorText =
            FileErrorText("Cannot flush the folder of", result.FileName, committed.FolderError);
    }
    if (std::string conflict = ConflictText(committed); !conflict.empty()) {
        result.Status = rsReplaceError;
        result.ErrorText = std::move(conflict);
    }
}

void TThreadReplace::ReplaceInFile(TMatchList& result) {
    filePath_ = result.FileName;
    backupStamp_.reset();
    conflict_.clear();
    // Let go when the file is done, its backup removed or recorded.
    struct TUnlock {
        TFileLock& lock;
        ~TUnlock() { lock.Unlock(); }
    } unlock{lock_};
    const int saved = FileGetAttr(filePath_);
    const bool readOnly = saved >= 0 && (saved & faReadOnly) != 0;
    if (readOnly && ((Manager->RunFlags() & ofReplaceReadOnly) == 0 || !ClearReadOnly())) {
        result.Status = rsReadOnly;
        return;
    }
    TReadOnlyBack back(filePath_, readOnly);
    try {
        ReplaceWritable(result);
    } catch (const std::exception& error) {
        result.ErrorText = error.what();
        result.Status = rsReplaceError;
        Undo(result);
        return;
    }
    if (result.Status != rsReplaced) return;
    // Recorded with the read-only attribute back, so the result holds the file's facts.
    back.Restore();
    try {
        RecordBackup(*Manager, result, BackupListPath);
    } catch (const std::exception& error) {
        // The file is replaced and its backup exists; only the list line is missing.
        result.ErrorText = error.what();
    }
}

// The order keeps a concurrent replace in another of our processes from slipping in
// between: lock, check against the search, back up, write, rename, let go. Asking takes
// the lock only once the answers are in, so no other replace waits for the user; the
// file must then still be as it was read.
void TThreadReplace::ReplaceWritable(TMatchList& result) {
    const bool asking = answer_ != raYesToAllFiles;
    if (!asking) LockTarget(result);
    // Checked before anything is made or asked: a file that is no longer what the search
    // read is left alone, without a backup.
    TMapFile source(false);
    OpenAsSearched(source, result);
    readStamp_ = StampOf(source.FileView());
    CheckAsSearched(result, *readStamp_, source.View(), Manager->PlainPattern());
    // Written by a program that takes no lock since the lock was taken.
    if (lock_.Held() && lock_.Stamp() != *readStamp_) ThrowChangedSinceSearch();
    replaceCount_ = 0;
    if (asking) {
        BuildAsked(source, result);
        source.Close();
        if (replaceCount_ == 0) {
            Undo(result);
            return;
        }
        LockAsRead(result);
    }
    if ((Manager->RunFlags() & ofBackup) != 0 && !MakeBackup(result)) {
        result.Status = rsBackupFailed;
        return;
    }
    const bool done =
        asking ? WorkFileOver(result) : WriteBack(FastProducer(result, source.View()), result);
    if (!done) {
        result.Status = rsNotReplaced;
        Undo(result);
    } else if (replaceCount_ == 0) {
        // Nothing was written: a backup made now would be listed nowhere and never cleaned.
        Undo(result);
    } else if (!conflict_.empty()) {
        // Replaced, but another program's bytes are only in the copy the text names; the
        // backup stays with the old contents.
        result.Status = rsReplaceError;
        result.ErrorText = conflict_;
    } else {
        result.Status = rsReplaced;
        result.AppliedTemplate = Manager->TemplateIndex();
    }
}

// Takes the target's lock, waiting while another replace holds it; this worker holds no
// other lock then, as the batch is committed before a file goes the one-file way.
void TThreadReplace::LockTarget(const TMatchList& result) {
    const int error = lock_.Lock(filePath_, true, [this] { return Manager->Aborted.load(); });
    if (error == 0) return;
    if (error == ECANCELED) throw Exception(LangText(TextFileLeftUnchanged));
    if (GetFileStamp(filePath_) != result.SearchStamp) ThrowChangedSinceSearch();
    ThrowWriteError(filePath_, error);
}

// The lock, on the file as it was read for this replace: one that changed meanwhile is
// left alone.
void TThreadReplace::LockAsRead(const TMatchList& result) {
    LockTarget(result);
    if (lock_.Stamp() != readStamp_) ThrowWriteError(filePath_, ErrorChangedWhileWriting);
}

// The file was left as it was: drop this run's backup and the replaced marks.
void TThreadReplace::Undo(TMatchList& result) {
    if (result.HasBackup) {
        // Only the backup this run wrote, and under the lock, so that a backup another
        // replace made since is kept. A target that is gone has no lock to take.
        const std::string backup = BackupNameOf(filePath_);
        if (!lock_.Held()) lock_.Lock(filePath_, true, [this] { return Manager->Aborted.load(); });
        if (backupStamp_ && GetFileStamp(backup) == backupStamp_) TryDeleteFile(backup);
        result.HasBackup = false;
    }
    for (int m = 0; m < result.HeldCount(); ++m) result.GetMatch(m)->NewLength = -1;
}

bool TThreadReplace::ClearReadOnly() {
    for (;;) {
        try {
            FileSetReadOnly(filePath_, false);
            return true;
        } catch (const EFileError& error) {
            if (ErrorBox(error.what(), MB_RETRYCANCEL) != IDRETRY) return false;
        }
    }
}

bool TThreadReplace::MakeBackup(TMatchList& result) {
    for (;;) {
        try {
            CopyFile(filePath_, BackupNameOf(filePath_), false, TTargetLink::Replace);
            // Noted under the lock, before any other replace of ours may write it.
            backupStamp_ = GetFileStamp(BackupNameOf(filePath_));
            result.HasBackup = true;
            return true;
        } catch (const EFileError& error) {
            const int button = ErrorBox(error.what(), MB_ABORTRETRYIGNORE);
            if (button == IDIGNORE) return true;
            if (button != IDRETRY) return false;
        }
    }
}

bool TThreadReplace::CopyPieces(std::string_view bytes, const TContentSink& sink) const {
    for (size_t at = 0; at < bytes.size(); at += CopyPiece) {
        if (Manager->Aborted) return false;
        sink(bytes.substr(at, CopyPiece));
    }
    return !Manager->Aborted;
}

std::string TThreadReplace::NewText(TSubMatchSpan groups, std::string_view found) const {
    if (Manager->SubExprCount() == 0 || template_ == nullptr || template_->RefCount() == 0) {
        return templateText_;
    }
    return template_->Assemble(found, groups);
}

// The new contents of a file replaced without questions, produced piece by piece.
TThreadReplace::TProducer TThreadReplace::FastProducer(TMatchList& result, std::string_view text) {
    return [this, &result, text](const TContentSink& sink) {
        replaceCount_ = 0;
        size_t at = 0;
        for (int m = 0; m < result.HeldCount(); ++m) {
            TMatchRec& match = *result.GetMatch(m);
            const size_t offset = static_cast<size_t>(match.Offset);
            if (!CopyPieces(text.substr(at, offset - at), sink)) return false;
            const std::string replacement = NewText(
                result.SubMatches(m), text.substr(offset, static_cast<size_t>(match.Length)));
            sink(replacement);
            match.NewLength = static_cast<int64_t>(replacement.size());
            ++replaceCount_;
            at = offset + static_cast<size_t>(match.Length);
        }
        return CopyPieces(text.substr(at), sink);
    };
}

// Asking: the new contents are built in the work file first, so a failed write-back
// can be retried without asking again, and a Cancel leaves nothing behind.
void TThreadReplace::BuildAsked(TMapFile& source, TMatchList& result) {
    const std::string& workFile = Manager->WorkFile();
    if (workFile.empty()) throw Exception("No work file in the temporary folder");
    // The work file is replaced as a whole each time, so it can always be made anew;
    // it keeps its own private permissions whatever the target's were.
    const bool built = WriteFileAtomicallyFrom(
        workFile, [&](const TContentSink& sink) { return BuildInteractive(source, result, sink); });
    if (!built) throw Exception(LangText(TextFileLeftUnchanged));
}

bool TThreadReplace::BuildInteractive(const TMapFile& source, TMatchList& result,
                                      const TContentSink& sink) {
    const std::string_view text = source.View();
    TOutputLines out(sink);
    size_t at = 0;
    replaceCount_ = 0;
    for (int m = 0; m < result.HeldCount() && at < text.size(); ++m) {
        TMatchRec& match = *result.GetMatch(m);
        const size_t offset = static_cast<size_t>(match.Offset);
        out.Put(text.substr(at, offset - at));
        const std::string_view found = text.substr(offset, static_cast<size_t>(match.Length));
        const std::string replacement = NewText(result.SubMatches(m), found);
        if (answer_ == raYes || answer_ == raNo) {
            answer_ = Ask(Question(source, out, match, found, replacement));
        }
        switch (answer_) {
            case raYes:
            case raYesToAll:
            case raYesToAllFiles:
                out.Put(replacement);
                match.NewLength = static_cast<int64_t>(replacement.size());
                ++replaceCount_;
                break;
            case raNo:
                out.Put(found);
                break;
            case raNoToAll:
            case raNoToAllFiles:
                // The rest of the file, this occurrence included, stays as it was.
                return CopyRest(text.substr(offset), out);
            case raAbort:
                Manager->Aborted = true;
                return false;
            default:  // Cancel, and anything the prompt should not have answered
                answer_ = raCancel;
                return false;
        }
        at = offset + found.size();
    }
    return CopyRest(text.substr(at), out);
}

bool TThreadReplace::CopyRest(std::string_view rest, TOutputLines& out) const {
    return CopyPieces(rest, [&out](std::string_view piece) { out.Put(piece); });
}

TReplaceQuestion TThreadReplace::Question(const TMapFile& source, const TOutputLines& out,
                                          const TMatchRec& match, std::string_view found,
                                          const std::string& replacement) const {
    const std::string_view text = source.View();
    const int64_t end = match.Offset + match.Length;
    // The rest of the match's last line and the line after it, found by their breaks:
    // a line index of a large file would cost more memory than the file.
    const int64_t afterEnd =
        LineEndAt(text, LineEndAt(text, match.Length > 0 ? end - 1 : match.Offset));
    TReplaceQuestion question;
    question.FilePath = filePath_;
    question.Before = out.Before();
    question.Found = std::string(found);
    question.New = replacement;
    question.After =
        std::string(text.substr(static_cast<size_t>(end), static_cast<size_t>(afterEnd - end)));
    question.FirstLine = out.FirstLine();
    return question;
}

// The work file's contents over the target, in one step.
bool TThreadReplace::WorkFileOver(TMatchList& result) {
    const std::optional<TFileInfo> info = GetFileInfo(Manager->WorkFile());
    TMapFile built(false);
    if (info && info->Size > 0) built.Open(Manager->WorkFile());
    const std::string_view bytes = info && info->Size > 0 ? built.View() : std::string_view();
    return WriteBack([&](const TContentSink& sink) { return CopyPieces(bytes, sink); }, result);
}

// One file through the same steps as a batch, so its folder is flushed as well.
// False when the producer gave up.
bool TThreadReplace::WriteOne(const TProducer& produce, TMatchList& result) {
    // A retry: the lock went with the first try.
    if (!lock_.Held()) LockAsRead(result);
    TAtomicBatch one(calls_);
    if (!one.Stage(filePath_, produce, readStamp_, std::move(lock_))) return false;
    const TAtomicBatch::TCommitted committed = one.Commit().front();
    if (const int error = committed.Error; error != 0) ThrowWriteError(filePath_, error);
    if (committed.FolderError != 0) {
        result.ErrorText =
            FileErrorText("Cannot flush the folder of", filePath_, committed.FolderError);
    }
    conflict_ = ConflictText(committed);
    return true;
}

bool TThreadReplace::WriteBack(const TProducer& produce, TMatchList& result) {
    for (;;) {
        try {
            return WriteOne(produce, result);
        } catch (const EFileError& error) {
            // Trying again would write the same stale contents: the file is left alone.
            if (error.Error == ErrorChangedWhileWriting) throw;
            if (!Manager->Aborted && ErrorBox(error.what(), MB_RETRYCANCEL) == IDRETRY) continue;
            result.ErrorText = error.what();
            return false;
        }
    }
}

int TThreadReplace::Ask(const TReplaceQuestion& question) {
    if (prompt_ == nullptr) return raCancel;
    int answer = raCancel;
    Manager->Port().Synchronize([&] { answer = prompt_->Ask(question); });
    return answer >= raYes && answer <= raAbort ? answer : raCancel;
}

int TThreadReplace::ErrorBox(const std::string& text, unsigned buttons) {
    int button = IDCANCEL;
    Manager->Port().Synchronize(
        [&] { button = LangBox(text, TitleError, buttons | MB_ICONERROR); });
    return button;
}

void UseReplaceWorker(TThreadManager& manager, IReplacePrompt* prompt, IWriteBackCalls* calls) {
    IWriteBackCalls* used = calls != nullptr ? calls : &SystemWriteBackCalls();
    manager.SetReplaceWorkerFactory([prompt, used](TThreadManager& owner) {
        return std::make_unique<TThreadReplace>(owner, prompt, *used);
    });
}

}  // namespace kw
