// The lines of the backup list file: one backup path per line, ended by CR LF. A path
// is written as it is, unless it holds a line break (or starts with a quote, so that it
// would look like the other form): then it is written quoted, "...", with \\, \r and \n
// for a backslash, a CR and a LF. Lists of earlier versions hold only plain paths, and a
// plain backup path ends with ".Bak", never with a quote, so both read back whole.
// Thread safety: plain functions of their arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// The line for `path`, without its line break.
std::string BackupListLine(const std::string& path);

// The path a line names, or nothing for a quoted line that is not well formed.
std::optional<std::string> BackupListPathOf(std::string_view line);

// The non-empty lines of a list, whatever their line breaks.
std::vector<std::string> BackupListLines(std::string_view bytes);

// Whether `path`, read from a list, may be deleted as a backup: an absolute path ending
// in ".Bak" that names a regular file (not a link, not a folder). A relative path would
// be taken from wherever the program runs now, not from where the backup was made.
bool IsDeletableBackup(const std::string& path);

}  // namespace kw
