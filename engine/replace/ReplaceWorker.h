// The replace worker (TThreadReplace): takes one result after another from the
// controller, locks the file and checks it is still the one searched, makes the optional
// backup, builds the file's new contents (asking about each occurrence through a prompt,
// or without asking) and puts them in place in one step, then reports the file's new
// state with WM_FILE_STATUS.
// Offsets. The matches' offsets belong to the file the search read, whose stamp (identity,
// size, time) the result keeps. Before a file's backup or new contents are made, the file
// as opened now must have that stamp and, for a plain search text, hold that text at each
// match; otherwise it is left alone with status 9 and the reason that it changed after it
// was searched. A link that now leads elsewhere has another identity.
// Other replaces. Every Seekwright process locks a file (TFileLock, an advisory flock on
// the file itself) before that check and holds the lock until after the rename, so two
// replaces of one file run one after the other: the later one finds the earlier one's
// new file, which is not the one it searched, and leaves it alone before it makes any
// backup. A run removes only a backup it wrote itself, recognised by the stamp it noted.
// The batch locks without waiting (a file locked elsewhere goes the one-file way, which
// waits, with nothing else locked, so two processes never wait for each other). Asking,
// the lock is taken once the answers are in, and the file must then still be as read.
// A program that takes no lock may still write to the old file between the last check
// and the rename: the old file, held through the lock, is looked at once more after the
// rename, and what that program put in it is kept in FILE.~kw-conflict and the file is
// reported with status 9 saying so. What remains open: such a program renaming a file
// of its own over the target in the instant between the last check and our rename, or
// writing to the old file after the look that follows the rename.
// Threads: the worker runs on its own thread; the prompt and the error boxes run on the
// main thread through the port's Synchronize while the worker waits.
//
// What a kill or a power loss leaves. Files replaced without questions (no prompt, no
// backup, writable) are taken in batches: the worker asks NextReplaceTarget again and
// again, writing each file's new contents into a work file beside it (.~kw*.tmp, with
// the target's permissions, owner, extended attributes and ACLs), until 256 files or
// 64 MB wait or no target is left for now. Then TAtomicBatch commits them:
//  1. The work files are flushed: one syncfs per file system where it is known to
//     cover every file (ext4, XFS, btrfs, tmpfs), else one fsync per work file.
//     - ext4 with its journal (data=ordered): syncfs writes every dirty page back,
//       which allocates the delayed blocks, then commits the running transaction (the
//       work files' inodes, sizes, block maps and folder entries) and waits for it,
//       with a cache flush. Without a journal it writes the inode tables, bitmaps and
//       folder blocks itself and flushes the disk's cache.
//     - XFS: syncfs writes the data back (the on-disk size is logged as each write
//       completes) and forces the log to the disk synchronously, with a cache flush.
//     - btrfs: syncfs waits for the data extents and commits the transaction; the new
//       superblock goes out with a cache flush.
//     Afterwards every work file is complete on the disk under its own name. A crash
//     before this point leaves every target as it was, at worst with a work file
//     beside it.
//  2. Each work file whose flush succeeded is renamed over its target, unless the
//     target changed since it was read (then it is left alone). rename() swaps the
//     name in one step: after a crash the name leads to the old inode or to the new
//     one, and the new one is complete since step 1. ext4 and XFS log the rename as one
//     transaction, btrfs commits it within one; ext4 without a journal rewrites the one
//     folder block holding the entry. Nothing here relies on ext4 flushing renamed
//     files by itself (auto_da_alloc) or on the order in which a file system writes.
//     The replaced file is held open over its rename and let go on another thread:
//     freeing its blocks (which ext4 without a journal, mounted with discard, does
//     while the disk waits) then overlaps the next batch instead of each rename.
//  3. The folders are flushed: syncfs again, or one fsync per folder. Now the renames
//     are on the disk as well, and only now are the files' statuses posted, one per
//     file as before, so a file reported as replaced keeps its new contents through a
//     power loss. A folder that cannot be flushed leaves its files replaced with an
//     error text saying so.
// A work file whose flush fails is removed and its target goes the one-file way below,
// which reports the error. The prompt, backups, read-only files and files locked
// elsewhere take that one-file way: the same three steps for one file (fsync of the work
// file, rename, fsync of its folder); a backup is itself written in one step, after the
// lock and the check and before the target is touched. A kill
// at any moment leaves each target with its old or its new contents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/job/JobController.h"
#include "engine/replace/ReplaceTemplate.h"
#include "platform/AtomicBatch.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/WriteBackCalls.h"

namespace kw {

// Answers of the replace prompt; they carry over between files as the worker says.
enum TReplaceAnswer : uint8_t {
    raYes = 0,
    raNo = 1,
    raYesToAll = 2,       // this and every further occurrence of this file
    raNoToAll = 3,        // the rest of this file stays as it is
    raYesToAllFiles = 4,  // everything, here and in every further file, without asking
    raNoToAllFiles = 5,   // the rest of this file stays; no further file is replaced
    raCancel = 6,         // this file stays unchanged
    raAbort = 7,          // this file stays unchanged and the job is aborted
};

// What the prompt shows for one occurrence. The two windows are Before + Found + After
// and Before + New + After; FirstLine is the 0-based line, in the new text, of the
// windows' first line.
struct TReplaceQuestion {
    std::string FilePath;
    std::string Before;
    std::string Found;
    std::string New;
    std::string After;
    int64_t FirstLine = 0;
};

// The replace prompt (the GUI's window, or a scripted answer source in the tests).
class IReplacePrompt {
  public:
    virtual ~IReplacePrompt() = default;
    // Main thread. Returns a TReplaceAnswer.
    virtual int Ask(const TReplaceQuestion& question) = 0;
};

class TThreadReplace : public TKWThread {
  public:
    // `prompt` may be null when no job asks (ofPromptReplace off); a question without
    // one is answered Cancel. The prompt must outlive the worker, and so must `calls`,
    // through which every target is written back.
    TThreadReplace(TThreadManager& manager, IReplacePrompt* prompt,
                   IWriteBackCalls& calls = SystemWriteBackCalls())
        : TKWThread(manager), calls_(calls), batch_(calls), prompt_(prompt) {}

  protected:
    void Execute() override;

  private:
    class TOutputLines;

    using TProducer = std::function<bool(const TContentSink&)>;

    bool StageFile(int index, TMatchList& result);
    void CommitStaged();
    void TakeCommitted(TMatchList& result, const TAtomicBatch::TCommitted& committed);
    void PostStatus(int index, TMatchList& result, bool factsKnown = false);
    // The status message of a file done; its facts are published for the window first.
    TMessage StatusMessage(int index, TMatchList& result, bool factsKnown);
    TProducer FastProducer(TMatchList& result, std::string_view text);
    void ReplaceInFile(TMatchList& result);
    void ReplaceWritable(TMatchList& result);
    void Undo(TMatchList& result);
    bool ClearReadOnly();
    bool MakeBackup(TMatchList& result);
    void LockTarget(const TMatchList& result);
    void LockAsRead(const TMatchList& result);
    void BuildAsked(TMapFile& source, TMatchList& result);
    bool BuildInteractive(const TMapFile& source, TMatchList& result, const TContentSink& sink);
    TReplaceQuestion Question(const TMapFile& source, const TOutputLines& out,
                              const TMatchRec& match, std::string_view found,
                              const std::string& replacement) const;
    bool WriteBack(const TProducer& produce, TMatchList& result);
    bool WriteOne(const TProducer& produce, TMatchList& result);
    bool WorkFileOver(TMatchList& result);
    bool CopyPieces(std::string_view bytes, const TContentSink& sink) const;
    bool CopyRest(std::string_view rest, TOutputLines& out) const;
    std::string NewText(TSubMatchSpan groups, std::string_view found) const;
    int Ask(const TReplaceQuestion& question);
    int ErrorBox(const std::string& text, unsigned buttons);

    // Files replaced without questions wait here, written beside their targets, so
    // their flushes to disk run together instead of one after another.
    static constexpr size_t MaxBatchFiles = 256;
    static constexpr uint64_t MaxBatchBytes = uint64_t{64} << 20;
    IWriteBackCalls& calls_;
    TAtomicBatch batch_;
    std::vector<std::pair<int, TMatchList*>> staged_;  // result index and result, as staged

    IReplacePrompt* prompt_;
    int answer_ = raYes;  // lives across files; see Execute
    int replaceCount_ = 0;
    std::string filePath_;
    // The file as it was read for this replace, which is the file the search read; the
    // write-back leaves it alone when it differs just before the new contents go in
    // place (it grew or changed meanwhile).
    std::optional<TFileStamp> readStamp_;
    // The target's lock while this worker checks, backs up and writes it one file at a
    // time (the batch holds the locks of its own files).
    TFileLock lock_;
    // The backup this worker wrote for the file, as it wrote it: only that one is
    // removed when the file is left as it was.
    std::optional<TFileStamp> backupStamp_;
    // Why a file written is still reported: another program wrote to it meanwhile.
    std::string conflict_;
    const TMapSubExpr* template_ = nullptr;
    std::string templateText_;
};

// Installs the replace worker on `manager`, asking through `prompt` (may be null) and
// writing back through `calls` (the system's when null; must outlive the workers).
void UseReplaceWorker(TThreadManager& manager, IReplacePrompt* prompt,
                      IWriteBackCalls* calls = nullptr);

}  // namespace kw
