// Files, folders, attributes and listings on POSIX.

#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/FileInternals.h"

namespace kw {
namespace {

using detail::ThrowFileError;

TFileTime ModificationTime(const struct stat& st) {
    return FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

bool IsHiddenName(const std::string& name) {
    // A lone "." or ".." names a folder itself rather than a dot file, so neither counts as
    // hidden.
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

// The last component of a path, trailing separators ignored ("a/.b/" is ".b").
std::string NameOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return detail::BaseName(path);
}

int AttributesOf(const struct stat& st, bool hidden) {
    // The hidden bit comes in from the caller because a stat record holds no name.
    int attr = hidden ? faHidden : 0;
    if (S_ISDIR(st.st_mode)) {
        attr |= faDirectory;
    } else if (!S_ISREG(st.st_mode)) {
        attr |= faSysFile;
    }
    // Looks at the owner's write bit alone, not at whether this process may write: mode 0464 gives
    // faReadOnly although the group can write.
    if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
    return attr;
}

TLinkKind LinkKindOf(const struct stat& target) {
    if (S_ISDIR(target.st_mode)) return TLinkKind::ToDirectory;
    if (S_ISREG(target.st_mode)) return TLinkKind::ToFile;
    return TLinkKind::ToOther;
}

// Size, time, attributes and link kind from the entry's own status and, for a link,
// the status of what it points to (nullptr when it dangles).
void Describe(const struct stat& own, const struct stat* followed, bool hidden, uint64_t& size,
              TFileTime& lastWrite, int& attr, TLinkKind& link) {
    // A dangling link is described by its own status. Being neither a regular file nor a folder,
    // it gets size 0 and faSysFile.
    const struct stat& st = followed ? *followed : own;
    const bool isLink = S_ISLNK(own.st_mode);
    link = !isLink ? TLinkKind::None : followed ? LinkKindOf(*followed) : TLinkKind::Dangling;
    size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    lastWrite = ModificationTime(st);
    attr = AttributesOf(st, hidden);
}

// Returns an empty string when the link cannot be read, for instance because it vanished or was
// replaced by a plain file.
std::string ReadLinkText(const std::string& path) {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink cuts a long text short without an error and adds no terminating zero. A
        // completely filled buffer may therefore hold a cut text: a result of 256 in 256 bytes is
        // read again with 512, while 255 is known to be whole.
        if (static_cast<size_t>(length) < buffer.size()) return {buffer.data(), size_t(length)};
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<TDirEntry> ReadEntry(int dirFd, const char* name) {
    struct stat own;
    if (::fstatat(dirFd, name, &own, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    struct stat followed;
    // Any failure to follow the link counts as dangling, so a loop or a target behind a folder we
    // may not search is reported like a missing one.
    const bool resolved = S_ISLNK(own.st_mode) && ::fstatat(dirFd, name, &followed, 0) == 0;
    TDirEntry entry;
    entry.Name = name;
    Describe(own, resolved ? &followed : nullptr, IsHiddenName(entry.Name), entry.Size,
             entry.LastWrite, entry.Attr, entry.Link);
    return entry;
}

// An entry described from the folder's record alone, without a status call; nullopt
// when the record does not tell the kind (a link, or a file system that leaves the
// type unknown).
std::optional<TDirEntry> EntryFromType(const struct dirent& raw) {
    int attr = 0;
    switch (raw.d_type) {
        case DT_REG:
            break;
        case DT_DIR:
            attr = faDirectory;
            break;
        case DT_FIFO:
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK:
            attr = faSysFile;
            break;
        default:
            // DT_LNK and DT_UNKNOWN end up here, and ForEachDirEntry then asks ReadEntry instead.
            return std::nullopt;
    }
    TDirEntry entry;
    entry.Name = raw.d_name;
    entry.Attr = attr | (IsHiddenName(entry.Name) ? faHidden : 0);
    return entry;
}

// Opens a regular file for reading. Anything else is refused before a byte is read:
// a FIFO would block and a device such as /dev/zero would never end. O_NONBLOCK keeps
// the open itself from waiting for a FIFO's writer; it means nothing for regular files.
detail::TFd OpenRegularFile(const std::string& path, const std::string& action) {
    detail::TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    // When the open fails, fstat is not reached, so errno is still the one open set.
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) ThrowFileError(action, path, errno);
    if (S_ISDIR(st.st_mode)) ThrowFileError(action, path, EISDIR);
    if (!S_ISREG(st.st_mode)) ThrowFileError(action, path, EINVAL);
    return fd;
}

}  // namespace

int FileGetAttr(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    // The hidden bit follows the name in `path`, even when that is a link to a file named
    // otherwise.
    return AttributesOf(st, IsHiddenName(NameOf(path)));
}

void FileSetReadOnly(const std::string& path, bool readOnly) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) ThrowFileError("Cannot change attributes of", path, errno);
    // Drops the file type but keeps the set-id and sticky bits, which chmod would otherwise clear.
    // Only the owner's write bit then changes: 0664 becomes 0464 when made read-only, and 0464
    // becomes 0664 again.
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~mode_t(S_IWUSR)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0)
        ThrowFileError("Cannot change attributes of", path, errno);
}

std::optional<TFileInfo> GetFileInfo(const std::string& path) {
    struct stat own;
    if (::lstat(path.c_str(), &own) != 0) return std::nullopt;
    struct stat followed;
    const bool resolved = S_ISLNK(own.st_mode) && ::stat(path.c_str(), &followed) == 0;
    TFileInfo info;
    Describe(own, resolved ? &followed : nullptr, IsHiddenName(NameOf(path)), info.Size,
             info.LastWrite, info.Attr, info.Link);
    if (info.IsSymLink()) info.LinkTarget = ReadLinkText(path);
    return info;
}

std::optional<TFileId> GetFileId(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return detail::FileIdOf(st);
}

std::optional<TFileVisitId> GetFileVisitId(const std::string& path) {
    detail::TStatBirth facts;
    if (detail::StatWithBirth(AT_FDCWD, path.c_str(), 0, facts) != 0) return std::nullopt;
    return TFileVisitId{detail::FileIdOf(facts.St), facts.Born};
}

std::string FileErrorReason(int error) {
    return detail::ErrorText(error);
}

std::string FileErrorText(const std::string& action, const std::string& path, int error) {
    return action + " " + path + ": " + detail::ErrorText(error);
}

std::optional<TFileStamp> GetFileStamp(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return detail::FileStampOf(st);
}

bool FileExists(const std::string& path) {
    struct stat st;
    // stat fails on a dangling link, so such a link does not exist here, though GetFileInfo still
    // describes it.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ForEachDirEntry(const std::string& folder, const std::function<bool(const TDirEntry&)>& visit,
                     TListFacts facts) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) ThrowFileError("Cannot list folder", folder, errno);
    // Closes the folder on every way out, including an early stop and an exception thrown by
    // `visit`.
    struct Closer {
        DIR* d;
        ~Closer() { ::closedir(d); }
    } closer{dir};
    while (const struct dirent* raw = ::readdir(dir)) {
        const std::string_view name = raw->d_name;
        if (name == "." || name == "..") continue;
        std::optional<TDirEntry> entry =
            facts == TListFacts::KindsOnly ? EntryFromType(*raw) : std::nullopt;
        // Looked up relative to the open folder rather than by a joined path, so the entry is
        // still found if the folder is renamed during the listing.
        if (!entry) entry = ReadEntry(::dirfd(dir), raw->d_name);
        if (entry && !visit(*entry)) return;
    }
}

std::vector<TDirEntry> ListDirectory(const std::string& folder, TListFacts facts) {
    std::vector<TDirEntry> entries;
    ForEachDirEntry(
        folder,
        [&entries](const TDirEntry& entry) {
            entries.push_back(entry);
            return true;
        },
        facts);
    return entries;
}

void CopyFile(const std::string& source, const std::string& target, bool failIfExists,
              TTargetLink link) {
    // FileErrorText appends the target and the reason, which makes "Cannot copy a to b: <reason>".
    const std::string action = "Cannot copy " + source + " to";
    detail::TFd in = OpenRegularFile(source, "Cannot copy");
    struct stat st;
    // Taken from the open descriptor, so the mode and time belong to the very file whose bytes are
    // read, even if another file takes its name.
    if (::fstat(in.Get(), &st) != 0) ThrowFileError("Cannot copy", source, errno);

    // `fill` can hand back just one error number, and ReplaceFileContents reports it against the
    // target. Read errors are also kept here so that the catch below can name the source instead.
    int readError = 0;
    auto fill = [&in, &readError](int out) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return readError = errno;
            if (got == 0) return 0;
            // WriteAll's error is returned without setting readError, so a full disk, for example,
            // is still reported against the target.
            if (int error = detail::WriteAll(out, buffer.data(), size_t(got))) return error;
        }
    };
    detail::TReplaceOptions options;
    options.FailIfExists = failIfExists;
    options.ReplaceLink = link == TTargetLink::Replace;
    options.Mode = st.st_mode & 07777;
    options.LastWrite = st.st_mtim;
    try {
        detail::ReplaceFileContents(target, action, fill, options);
    } catch (const EFileError&) {
        if (readError != 0) ThrowFileError("Cannot copy", source, readError);
        throw;
    }
}

void DeleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) ThrowFileError("Cannot delete", path, errno);
}

bool TryDeleteFile(const std::string& path) noexcept {
    // A file that was already missing counts as success, since the caller wants it gone.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void RenameFile(const std::string& oldPath, const std::string& newPath) {
    if (int error = detail::RenameNoReplace(oldPath, newPath)) {
        ThrowFileError("Cannot rename " + oldPath + " to", newPath, error);
    }
}

void SetFileLastWrite(const std::string& path, TFileTime time) {
    // 100 ns units since 1601 back to seconds and nanoseconds since 1970, floor-wise.
    constexpr int64_t perSecond = 10'000'000;
    int64_t seconds = time / perSecond;
    int64_t rest = time % perSecond;
    // Division rounds toward zero, but tv_nsec must not be negative. A time of -1 gives seconds 0
    // and rest -1, which become -1 and 9,999,999, hence 999,999,900 ns.
    if (rest < 0) rest += perSecond, --seconds;
    // The first element is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time set below.
    struct timespec times[2] = {{0, UTIME_OMIT}, {}};
    times[1].tv_sec = static_cast<time_t>(seconds - FileTimeUnixEpochSeconds);
    times[1].tv_nsec = static_cast<long>(rest * 100);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        ThrowFileError("Cannot set the time of", path, errno);
    }
}

std::string ReadFileBytes(const std::string& path) {
    detail::TFd fd = OpenRegularFile(path, "Cannot read");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowFileError("Cannot read", path, errno);
        // Reading goes on until read reports the end instead of trusting a size taken beforehand,
        // so short reads and a file that grows meanwhile are handled. An empty file gives an empty
        // string.
        if (got == 0) return bytes;
        bytes.append(buffer, size_t(got));
    }
}

}  // namespace kw
