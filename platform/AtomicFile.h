// Replacing a file's contents in one step: the new bytes go to a temporary file
// beside the target, reach the disk, and are renamed over the target, so a crash or
// a full disk never leaves a half-written file.
// Thread safety: may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace kw
