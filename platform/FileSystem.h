// Files and folders as the rest of the program sees them: the attribute bits of the
// desktop API mapped onto POSIX modes, exact file times, copying, renaming, and folder
// listings that report symbolic links instead of following them into folders.
// Thread safety: every function may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/KwException.h"

namespace kw {

// Attribute bits. faReadOnly: the owner has no write permission; faHidden: the name
// starts with "."; faSysFile: neither a regular file nor a folder (devices, sockets,
// FIFOs, dangling links); faArchive is never set.
enum : int { faReadOnly = 1, faHidden = 2, faSysFile = 4, faDirectory = 16, faArchive = 32 };

enum class TLinkKind {
    None,         // not a symbolic link
    ToFile,       // a link to a regular file
    ToDirectory,  // a link to a folder: never walked, so link loops cannot trap a walker
    ToOther,      // a link to a device, socket or FIFO
    Dangling,     // a link whose target does not exist
};

// What a path refers to. For a link, size, time and attributes are those of the file it
// points to (of the link itself when it dangles).
struct TFileInfo {
    uint64_t Size = 0;  // 0 for folders
    TFileTime LastWrite = 0;
    int Attr = 0;
    TLinkKind Link = TLinkKind::None;
    std::string LinkTarget;  // the link's text as stored, empty when not a link
    bool IsSymLink() const { return Link != TLinkKind::None; }
};

struct TDirEntry {
    std::string Name;  // the bare name, never "." or ".."
    uint64_t Size = 0;
    TFileTime LastWrite = 0;
    int Attr = 0;
    TLinkKind Link = TLinkKind::None;
    // A real folder (not a link to one): the only kind a walker descends into.
    bool IsFolderToWalk() const { return (Attr & faDirectory) != 0 && Link == TLinkKind::None; }
};

// What makes a file the same file whatever path leads to it (a link, a folder given
// twice, a hard link): its device and inode.
struct TFileId {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    friend bool operator==(const TFileId&, const TFileId&) = default;
};

struct TFileIdHash {
    size_t operator()(const TFileId& id) const noexcept {
        return static_cast<size_t>(id.Inode * 0x9E3779B97F4A7C15ull ^ id.Device);
    }
};

// The identity of what `path` refers to (links followed); nullopt when it cannot be read.
std::optional<TFileId> GetFileId(const std::string& path);

// An identity with the birth time of the file that holds it (nanoseconds since 1970, 0
// where the file system keeps none). Once a file is gone, the file system gives its
// inode number to a new one, so while another program rewrites a tree, one identity
// can stand for two files in turn: their birth times tell them apart, where a link or a
// second name of one file shows the same. Only what a job keeps of the files it met
// compares it; a stamp keeps to the identity, which every reader fills alike.
struct TFileVisitId {
    TFileId Id;
    uint64_t Born = 0;
    friend bool operator==(const TFileVisitId&, const TFileVisitId&) = default;
};

// The identity and birth time of what `path` refers to (links followed), taken in one
// call; nullopt when it cannot be read.
std::optional<TFileVisitId> GetFileVisitId(const std::string& path);

// A file as a reader saw it: identity, size and modification time. A writer compares
// them again just before it puts new contents in place, so that bytes added or changed
// meanwhile are never overwritten with contents built from the old ones.
struct TFileStamp {
    TFileId Id;
    uint64_t Size = 0;
    TFileTime LastWrite = 0;
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of what `path` refers to (links followed); nullopt when it cannot be read.
std::optional<TFileStamp> GetFileStamp(const std::string& path);

// The error number (beside the system's) of a write refused because its file changed
// after it was read.
constexpr int ErrorChangedWhileWriting = -1;

// The system's words for error number `error`, as EFileError gives them in Reason.
std::string FileErrorReason(int error);

// The message of a refused file operation as EFileError words it:
// "<action> <path>: <reason>".
std::string FileErrorText(const std::string& action, const std::string& path, int error);

// The attributes of `path` (links followed), or -1 when it does not exist.
int FileGetAttr(const std::string& path);
// Removes (readOnly) or adds the owner's write permission. Throws EFileError.
void FileSetReadOnly(const std::string& path, bool readOnly);

std::optional<TFileInfo> GetFileInfo(const std::string& path);
bool FileExists(const std::string& path);       // anything but a folder, links followed
bool DirectoryExists(const std::string& path);  // a folder, links followed

// What a listing must tell about each entry. Names, kinds (folder, regular file,
// special file, link) and the hidden bit come with the folder's own records; size,
// time and the read-only bit cost one status call per entry.
enum class TListFacts {
    All,
    // Size and LastWrite stay 0 and Attr never holds faReadOnly, except for links,
    // which are always looked up (their kind is that of what they point to).
    KindsOnly,
};

// Calls `visit` for each entry of `folder` in the system's order until it returns false.
// Entries that vanish while being listed are skipped. Throws EFileError when the folder
// cannot be opened.
void ForEachDirEntry(const std::string& folder, const std::function<bool(const TDirEntry&)>& visit,
                     TListFacts facts = TListFacts::All);
std::vector<TDirEntry> ListDirectory(const std::string& folder, TListFacts facts = TListFacts::All);

// What CopyFile does with a symbolic link in the target's place.
enum class TTargetLink {
    Follow,   // the file the link points to is written (a user's file reached by a link)
    Replace,  // the link is replaced by the copy (a file we make, such as a backup)
};

// Copies the bytes, the permission bits and the last-write time. The target is replaced
// in one step (a half-copied target is never left behind); a read-only target is refused,
// and so is an existing one when failIfExists. Only a regular file is copied. Throws
// EFileError.
void CopyFile(const std::string& source, const std::string& target, bool failIfExists,
              TTargetLink link = TTargetLink::Follow);
// Removes a file (not a folder). Throws EFileError.
void DeleteFile(const std::string& path);
// The same without an error, for clean-up paths; true when the file is gone.
bool TryDeleteFile(const std::string& path) noexcept;
// Renames, refusing to replace an existing `newPath`. Throws EFileError.
void RenameFile(const std::string& oldPath, const std::string& newPath);
void SetFileLastWrite(const std::string& path, TFileTime time);  // throws EFileError

// The whole file. Only regular files are read: a folder, FIFO or device is refused
// (EISDIR, EINVAL) without waiting. Throws EFileError (Error == ENOENT when missing).
std::string ReadFileBytes(const std::string& path);

}  // namespace kw
