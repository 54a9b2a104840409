// Files whose new contents are written now and put in place later, all together, with
// the few flushes that keep the promise of a one-step write: each target ends up with
// its old or its new contents whatever moment a crash or a power loss hits.
// Thread safety: one thread uses a batch; Commit may run flushes on helper threads of
// its own and returns when they are done.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/DeferredClose.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/WriteBackCalls.h"

namespace kw {

// The order of a commit, for the files staged on one file system:
//  1. flush: every work file's data and metadata reach the disk, with one flush of the
//     whole file system (syncfs) where it is known to cover them all, else one flush
//     per file (fsync);
//  2. rename: each work file over its target, unless the target changed since it was
//     read; only work files whose flush succeeded are renamed; a locked target is
//     looked at once more through its lock after the rename, and what another writer
//     put in it meanwhile is kept in a copy beside it;
//  3. flush the folders: the renames reach the disk, again with one flush of the file
//     system, or one per folder.
// A file counts as replaced only once its folder is flushed. What each step leaves
// after a power loss is described where the replace worker uses the batch.
class TAtomicBatch {
  public:
    explicit TAtomicBatch(IWriteBackCalls& calls = SystemWriteBackCalls());
    // Removes the work files of what was staged and not committed; those targets stay
    // untouched.
    ~TAtomicBatch();
    TAtomicBatch(const TAtomicBatch&) = delete;
    TAtomicBatch& operator=(const TAtomicBatch&) = delete;

    // Writes the new contents of `path` into a work file beside it, as
    // WriteFileAtomicallyFrom does, and keeps it for Commit. False when `produce`
    // gave up. Throws EFileError, and rethrows what `produce` throws; the target stays
    // untouched either way and nothing of this file is kept. With `unchanged`, a target
    // that differs from it at the commit is left alone (ErrorChangedWhileWriting).
    // `lock`, when held, is the target's lock with its stamp `unchanged`: the batch keeps
    // it until after the rename, then looks at the replaced file once more through it
    // (see TCommitted::ConflictCopy) and lets it go. When Stage fails the lock is let go.
    bool Stage(const std::string& path,
               const std::function<bool(const TContentSink& sink)>& produce,
               const std::optional<TFileStamp>& unchanged = std::nullopt,
               TFileLock lock = TFileLock());
    size_t Count() const { return staged_.size(); }
    uint64_t Bytes() const { return bytes_; }  // staged and not committed

    struct TCommitted {
        // 0 when the target holds the new contents, else the error number that left it
        // untouched.
        int Error = 0;
        // Replaced, but its folder could not be flushed: the error number. The new
        // contents are in place; whether the rename survives a power loss is unknown.
        int FolderError = 0;
        // The new file's size and modification time, when replaced.
        uint64_t Size = 0;
        TFileTime LastWrite = 0;
        // Replaced, but the old file differed from `unchanged` just after the rename: a
        // program that takes no lock wrote to it after the last check. What it held is
        // kept in this copy beside the target (empty when none was needed), or could not
        // be kept: ConflictError is then the error number.
        std::string ConflictCopy;
        int ConflictError = 0;
    };
    // Puts every staged file in place in the order above; one entry per file, in the
    // order staged. The batch is empty afterwards.
    std::vector<TCommitted> Commit();

  private:
    struct TStaged;
    struct TDeviceGroup;
    // Renames, and the flushes of single files and folders, run on up to this many
    // threads at once.
    static constexpr size_t MaxSideBySide = 8;

    std::vector<TDeviceGroup> GroupByDevice() const;
    void FlushWorkFiles(TDeviceGroup& group, std::vector<TCommitted>& results);
    void Rename(const TDeviceGroup& group, std::vector<TCommitted>& results);
    static void KeepOtherWrites(int replaced, const TStaged& staged, TCommitted& result);
    void FlushFolders(TDeviceGroup& group, std::vector<TCommitted>& results);

    IWriteBackCalls& calls_;
    std::vector<std::unique_ptr<TStaged>> staged_;
    uint64_t bytes_ = 0;
    // The replaced files, held from just before their rename and let go on threads of
    // its own (see Rename).
    TDeferredClose replacedFiles_;
};

}  // namespace kw
