// Replacing a file's contents in one step: the new bytes go to a temporary file
// beside the target, reach the disk, and are renamed over the target, so a crash or
// a full disk never leaves a half-written file.
// Thread safety: may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/KwException.h"

namespace kw {

// Writes `bytes` as the new contents of `path`, creating it when missing. The target's
// permission bits (and, where allowed, its owner) are kept. When `path` is a symbolic
// link the file it points to is replaced and the link stays a link. A target whose
// owner write bit is clear is refused as read-only, whoever runs the program.
// Throws EFileError naming the file; on failure the old file is untouched.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Takes the new contents piece by piece; throws EFileError when a piece cannot be written.
using TContentSink = std::function<void(std::string_view piece)>;

// WriteFileAtomically with the contents produced piece by piece, so a large file is never
// held in memory twice. `produce` returns false to give up: the temporary file is removed,
// the target stays untouched and the call returns false. An exception of `produce` leaves
// the target untouched too and propagates. With `unchanged` (the target as it was read),
// a target that differs from it just before the rename is left alone: EFileError with
// ErrorChangedWhileWriting.
bool WriteFileAtomicallyFrom(const std::string& path,
                             const std::function<bool(const TContentSink& sink)>& produce,
                             const std::optional<TFileStamp>& unchanged = std::nullopt);

// Files whose new contents are written now and put in place later, all together. Each
// file is still replaced in one step only after its new bytes reached the disk, as with
// WriteFileAtomically; but the flushes of a batch run side by side, so the disk
// commits them together instead of one after another (one flush per file in sequence
// costs a disk commit each).
// Thread safety: one thread uses a batch; Commit runs the flushes on helper threads
// of its own and returns when they are done.
class TAtomicBatch {
  public:
    TAtomicBatch();
    // Removes the temporary files of what was staged and not committed; those
    // targets stay untouched.
    ~TAtomicBatch();
    TAtomicBatch(const TAtomicBatch&) = delete;
    TAtomicBatch& operator=(const TAtomicBatch&) = delete;

    // Writes the new contents of `path` into a temporary file beside it, as
    // WriteFileAtomicallyFrom does, and keeps it for Commit. False when `produce`
    // gave up. Throws EFileError, and rethrows what `produce` throws; the target stays
    // untouched either way and nothing of this file is kept.
    bool Stage(const std::string& path,
               const std::function<bool(const TContentSink& sink)>& produce,
               const std::optional<TFileStamp>& unchanged = std::nullopt);
    size_t Count() const { return staged_.size(); }
    uint64_t Bytes() const { return bytes_; }  // staged and not committed

    // Flushes every staged file, then renames each over its target. One entry per
    // file in the order staged: 0 when it was replaced, else the error number that
    // left it untouched. The batch is empty afterwards.
    std::vector<int> Commit();

  private:
    struct TStaged;
    static constexpr size_t MaxParallelFlushes = 8;
    std::vector<std::unique_ptr<TStaged>> staged_;
    uint64_t bytes_ = 0;
};

}  // namespace kw
