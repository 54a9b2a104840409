// Backups of replaced files: the backup name beside the file, the backup list file
// (one absolute backup path per line, see BackupList.h; only ever appended to or
// emptied as a whole), recording a backup in its result, restoring a result from its
// backup, and deleting every backup.
// Threads: RecordBackup runs on the replace worker; RestoreResult, RestoreFromBackup and
// DeleteAllBackups on the main thread. Appends and the deletion of all backups are kept
// apart by one lock, so a deletion never empties the list between a worker's backup
// and its line.
#pragma once

#include <mutex>
#include <string>

#include "engine/search/MatchList.h"

namespace kw {

class TThreadManager;

// The backup of `path`: the same path with ".Bak" appended.
std::string BackupNameOf(const std::string& path);

// Held while the backup list file is appended to or emptied.
std::mutex& BackupListLock();

// Appends the line of `backupPath` (made absolute) and CR LF to the list file, creating
// it when missing. Throws EFileError.
void AppendBackupList(const std::string& listPath, const std::string& backupPath);

// Replace worker: for a replaced result with a backup, notes the backup in the result,
// reads the replaced file's facts again, counts it in the controller's BackupCount and
// appends it to the list file `listPath`. Anything else is left alone. Throws Exception
// with the language text of a backup left out of the list when the list cannot be written.
void RecordBackup(TThreadManager& manager, TMatchList& result, const std::string& listPath);

// Copies the backup of `path` over `path`, keeping a read-only file read-only (also when
// the copy fails). Throws EFileError with the system's reason.
bool RestoreFromBackup(const std::string& path);

// Main thread: restores result `index` from its backup and sends WM_FILE_STATUS with 2
// (restored) or 3 (not restored). Returns whether it was restored.
bool RestoreResult(TThreadManager& manager, int index);

// Deletes every backup the list names (IsDeletableBackup) and empties the list. Returns
// how many files were deleted (files already gone do not count). Throws EFileError when the list
// cannot be read or emptied.
int DeleteAllBackups(const std::string& listPath);

}  // namespace kw
