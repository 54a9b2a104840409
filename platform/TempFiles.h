// Temporary files: the controller's work file and extracted archive members. Each is
// a new empty file in the user's temporary folder (TMPDIR honoured) whose name starts
// with "~KW"; its owner deletes it.
// Thread safety: may be called from any thread.
#pragma once

#include <optional>
#include <string>

namespace kw {

// Creates a new unique empty file and returns its path. With an extension (".txt", or
// empty for none) the file is renamed to carry that extension instead of its own; an
// existing file of the new name is never replaced (another name is tried instead).
// Throws EFileError when the temporary folder cannot be written, or when the extension
// holds a "/" or a NUL (it could lead out of the temporary folder).
std::string MakeTempFileName(const std::optional<std::string>& extension = std::nullopt);

inline constexpr const char* TempFilePrefix = "~KW";

}  // namespace kw
