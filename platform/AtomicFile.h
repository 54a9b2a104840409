// Replacing a file's contents in one step: the new bytes go to a temporary file
// beside the target, reach the disk, and are renamed over the target, so a crash or
// a full disk never leaves a half-written file.
// Thread safety: may be called from any thread.
#pragma once

#include <string>
#include <string_view>

#include "KwException.h"

namespace kw {

// Writes `bytes` as the new contents of `path`, creating it when missing. The target's
// permission bits (and, where allowed, its owner) are kept. When `path` is a symbolic
// link the file it points to is replaced and the link stays a link. A target whose
// owner write bit is clear is refused as read-only, whoever runs the program.
// Throws EFileError naming the file; on failure the old file is untouched.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace kw
