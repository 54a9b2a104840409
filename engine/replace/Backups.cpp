// Backup names, the backup list file, recording a backup, restoring and deleting.

#include "engine/replace/Backups.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/job/JobController.h"
#include "engine/job/JobMessages.h"
#include "engine/replace/BackupList.h"
#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

namespace kw {

namespace {

[[noreturn]] void ThrowListError(const std::string& action, const std::string& path, int error) {
    const std::string reason = std::strerror(error);
    throw EFileError(action + " " + path + ": " + reason, path, reason, error);
}

// The facts are published before the message goes out, so they are already there when the window
// handles the status.
void SendStatus(TThreadManager& manager, int index, int status) {
    manager.PublishFacts(index);
    manager.Port().Send(TMessage{WM_FILE_STATUS, index, status, {}});
}

// The list names each backup by its absolute path: Delete Backup may run from
// another folder than the job that made it.
std::string AbsolutePath(const std::string& path) {
    // A path such as /a/b.Bak passes unchanged. Others are joined to the current folder through
    // the overload with an error code, so a failure leaves as EFileError, the only type
    // RecordBackup catches.
    if (path.starts_with('/')) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) ThrowListError("Cannot name the backup", path, error.value());
    return absolute.string();
}

}  // namespace

std::string BackupNameOf(const std::string& path) {
    return path + ".Bak";
}

// The mutex is created on first use and is not recursive: code that holds it, such as
// DeleteAllBackups, must not call AppendBackupList.
std::mutex& BackupListLock() {
    static std::mutex lock;
    return lock;
}

void AppendBackupList(const std::string& listPath, const std::string& backupPath) {
    const std::string line = BackupListLine(AbsolutePath(backupPath)) + "\r\n";
    std::lock_guard guard(BackupListLock());
    // Streams need not set errno, so a stale value could name the wrong reason; if it is still 0
    // after a failure, EIO stands in.
    errno = 0;
    std::ofstream list(listPath, std::ios::binary | std::ios::app);
    if (!list) ThrowListError("Cannot open", listPath, errno ? errno : EIO);
    list << line;
    // Forces the buffered line out while the stream state can still be tested; a failure at
    // closing in the destructor would go unnoticed.
    list.flush();
    if (!list) ThrowListError("Cannot write", listPath, errno ? errno : EIO);
}

void RecordBackup(TThreadManager& manager, TMatchList& result, const std::string& listPath) {
    if (result.Status != rsReplaced || !result.HasBackup) return;
    result.SetBackup(BackupNameOf(result.FileName));
    result.ReadFileInfo(result.FileName);
    // Counted before the list is written, since the backup exists and can be restored even when
    // its line cannot be added.
    manager.CountBackups(1);
    try {
        AppendBackupList(listPath, result.BackupName);
    } catch (const EFileError& error) {
        throw Exception(LangTextFmt(TextBackupNotListed, {result.BackupName, error.Message()}));
    }
}

bool RestoreFromBackup(const std::string& path) {
    const int attributes = FileGetAttr(path);
    // A negative value means the attributes could not be read; the file then counts as writable
    // and the copy reports what is wrong.
    const bool readOnly = attributes >= 0 && (attributes & faReadOnly) != 0;
    if (readOnly) FileSetReadOnly(path, false);
    try {
        CopyFile(BackupNameOf(path), path, false);
    } catch (const EFileError&) {
        if (readOnly) FileSetReadOnly(path, true);
        throw;
    }
    if (readOnly) FileSetReadOnly(path, true);
    return true;
}

bool RestoreResult(TThreadManager& manager, int index) {
    TMatchList* result = manager.GetResult(index);
    if (result == nullptr || !result->HasBackup || result->Status != rsReplaced) return false;
    if (!result->CanRestore()) {
        // Only the message carries this failure: Status stays rsReplaced, so a later call may try
        // again. A failed copy below stores rsRestoreFailed, which the check above turns away.
        SendStatus(manager, index, rsRestoreFailed);
        return false;
    }
    try {
        RestoreFromBackup(result->FileName);
    } catch (const std::exception& error) {
        result->Status = rsRestoreFailed;
        result->ErrorText = error.what();
        SendStatus(manager, index, rsRestoreFailed);
        return false;
    }
    for (int m = 0; m < result->HeldCount(); ++m) result->GetMatch(m)->NewLength = -1;
    manager.CountBackups(-1);
    // Deleted only after the copy succeeded, as it is the source of the old contents. Its line
    // stays in the list, where DeleteAllBackups skips it once the file is gone.
    TryDeleteFile(result->BackupName.empty() ? BackupNameOf(result->FileName) : result->BackupName);
    result->HasBackup = false;
    result->Status = rsRestored;
    result->ReadFileInfo(result->FileName);  // the list shows the restored file's size and time
    // The restored file holds the bytes the matches were found in, so a later replace
    // takes it for the file the search read.
    if (const std::optional<TFileStamp> stamp = GetFileStamp(result->FileName)) {
        result->SearchStamp = *stamp;
    }
    SendStatus(manager, index, rsRestored);
    return true;
}

int DeleteAllBackups(const std::string& listPath) {
    std::lock_guard guard(BackupListLock());
    if (!FileExists(listPath)) return 0;
    int deleted = 0;
    for (const std::string& line : BackupListLines(ReadFileBytes(listPath))) {
        // Only backups are deleted: a damaged or edited list must not cost other files.
        const std::optional<std::string> path = BackupListPathOf(line);
        if (!path || !IsDeletableBackup(*path)) continue;
        // A path listed twice counts once: after the first deletion it no longer names a regular
        // file.
        deleted += TryDeleteFile(*path) ? 1 : 0;
    }
    // Still under the lock, so no line appended since the read is lost. Skipped lines go too.
    WriteFileAtomically(listPath, "");
    return deleted;
}

}  // namespace kw
