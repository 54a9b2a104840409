// One-step replacement of a file's contents through a temporary file beside it.

#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "platform/FileInternals.h"
#include "platform/WriteBackCalls.h"

namespace kw {
namespace detail {

namespace {

std::string RandomSuffix() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string suffix(10, ' ');
    for (char& c : suffix) c = alphabet[generator() % (sizeof alphabet - 1)];
    return suffix;
}

// A new file in `folder` opened for writing, created with the permission bits it is
// to have (the kernel applies the umask), so its contents are never readable by more
// users than the target's were. Returns the descriptor or minus the error number.
int CreateSiblingTemp(const std::string& folder, std::string& tempPath, mode_t mode,
                      IWriteBackCalls& calls) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "/.~kw" + RandomSuffix() + ".tmp";
        const int fd = calls.CreateNew(tempPath, mode);
        if (fd != -EEXIST) return fd;
    }
    return -EEXIST;
}

// The existing target's status, or nullopt when it is missing; other problems throw.
std::optional<struct stat> CheckTarget(const std::string& target, const std::string& action,
                                       bool failIfExists, bool replaceLink) {
    struct stat st;
    if (replaceLink && ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (failIfExists) ThrowFileError(action, target, EEXIST);
        return std::nullopt;  // the link goes; nothing of what it points to is kept
    }
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        ThrowFileError(action, target, errno);
    }
    if (failIfExists) ThrowFileError(action, target, EEXIST);
    if (S_ISDIR(st.st_mode)) ThrowFileError(action, target, EISDIR);
    if (!S_ISREG(st.st_mode)) ThrowFileError(action, target, EINVAL);
    // Checked on the mode bits: root passes every access() test, but a file the user
    // marked read-only must stay unchanged for root as well.
    if ((st.st_mode & S_IWUSR) == 0) ThrowFileError(action, target, EACCES);
    return st;
}

// Copies the target's extended attributes (access control lists among them) to the new
// file, as far as the file system and our rights allow; a name that cannot be copied is
// left out rather than failing the write.
void CopyExtendedAttributes(const std::string& target, int fd) {
    ssize_t listSize = ::listxattr(target.c_str(), nullptr, 0);
    if (listSize <= 0) return;
    std::vector<char> names(static_cast<size_t>(listSize));
    listSize = ::listxattr(target.c_str(), names.data(), names.size());
    if (listSize <= 0) return;
    std::vector<char> value;
    for (size_t at = 0; at < static_cast<size_t>(listSize); at += std::strlen(&names[at]) + 1) {
        const char* name = &names[at];
        const ssize_t size = ::getxattr(target.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<size_t>(size));
        const ssize_t got = ::getxattr(target.c_str(), name, value.data(), value.size());
        if (got >= 0) ::fsetxattr(fd, name, value.data(), static_cast<size_t>(got), 0);
    }
}

// Gives the temporary file the target's owner and permissions, or the requested mode.
int ApplyMetadata(int fd, const std::optional<struct stat>& existing,
                  const TReplaceOptions& options) {
    // The program never changes its identity, so it is asked once.
    static const uid_t user = ::geteuid();
    static const gid_t group = ::getegid();
    if (existing && (existing->st_uid != user || existing->st_gid != group)) {
        // Only root may give a file away; elsewhere the new file stays the writer's own.
        [[maybe_unused]] int ignored = ::fchown(fd, existing->st_uid, existing->st_gid);
    }
    std::optional<mode_t> mode = options.Mode;
    if (!mode && existing) mode = existing->st_mode & 07777;
    if (mode && ::fchmod(fd, *mode) != 0) return errno;
    if (options.LastWrite) {
        struct timespec times[2] = {{0, UTIME_NOW}, *options.LastWrite};
        if (::futimens(fd, times) != 0) return errno;
    }
    return 0;
}

}  // namespace

int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link fails atomically when `to` exists.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

TStagedFile StageContents(const std::string& path, const std::string& action,
                          const std::function<int(int fd)>& fill, const TReplaceOptions& options,
                          IWriteBackCalls& calls) {
    std::string target = options.ReplaceLink ? path : ResolveFinalLink(path);
    const std::optional<struct stat> existing =
        CheckTarget(target, action, options.FailIfExists, options.ReplaceLink);
    std::string tempPath;
    const std::string folder = ParentFolder(target);
    const mode_t mode = options.Mode ? *options.Mode & 0777
                        : existing   ? existing->st_mode & 0777
                                     : 0666;
    const int fd = CreateSiblingTemp(folder, tempPath, mode, calls);
    if (fd < 0) {
        // The folder refused the new file, not the file itself: say which folder.
        ThrowFileError(action + " " + target + ": nothing can be created in the folder", folder,
                       -fd);
    }
    TStagedFile staged(std::move(target), std::move(tempPath), fd);
    staged.Unchanged = options.Unchanged;

    int error = fill(staged.Fd.Get());
    if (error == 0) error = ApplyMetadata(staged.Fd.Get(), existing, options);
    // Only a write that keeps the target's own metadata keeps its attributes too; a copy
    // (options.Mode set) takes the metadata of its source.
    if (error == 0 && existing && !options.Mode)
        CopyExtendedAttributes(staged.Target, staged.Fd.Get());
    if (error != 0) ThrowFileError(action, staged.Target, error);
    return staged;
}

// The new bytes reach the disk before the rename: after a crash the target holds the
// old or the new contents, never a renamed file whose data was not written yet. The
// folder is not synced here: the rename is atomic either way, and a second sync per
// write made batches of settings writes slow. Replaced files go through TAtomicBatch,
// which flushes their folders too.
int TStagedFile::Flush() {
    int error = ::fsync(Fd.Get()) != 0 ? errno : 0;
    if (int closeError = Fd.Close(); error == 0) error = closeError;
    return error;
}

// The check narrows the window in which a writer of the target can lose its bytes to
// the time between a stat and a rename; POSIX offers nothing that closes it. Our own
// replaces hold the target's lock over both; a batch looks at a locked target's old file
// once more after the rename.
int TStagedFile::PutInPlace(bool failIfExists, IWriteBackCalls& calls) {
    int error = 0;
    if (Unchanged && GetFileStamp(Target) != Unchanged) {
        error = ErrorChangedWhileWriting;
    } else if (failIfExists) {
        error = RenameNoReplace(TempPath, Target);
    } else {
        error = calls.Rename(TempPath, Target);
    }
    if (error == 0) TempPath.clear();
    return error;
}

void TStagedFile::Discard() noexcept {
    Fd.Close();
    if (!TempPath.empty()) ::unlink(TempPath.c_str());
    TempPath.clear();
}

void ReplaceFileContents(const std::string& path, const std::string& action,
                         const std::function<int(int fd)>& fill, const TReplaceOptions& options) {
    TStagedFile staged = StageContents(path, action, fill, options, SystemWriteBackCalls());
    int error = staged.Flush();
    if (error == 0) error = staged.PutInPlace(options.FailIfExists, SystemWriteBackCalls());
    if (error != 0) ThrowFileError(action, staged.Target, error);
}

}  // namespace detail

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    auto fill = [bytes](int fd) { return detail::WriteAll(fd, bytes.data(), bytes.size()); };
    detail::ReplaceFileContents(path, "Cannot write file", fill, {});
}

namespace detail {

// One buffer per thread, kept between files: a fresh megabyte for each small file cost
// more in page faults than writing it.
thread_local std::string TBufferedSink::kept_;

TBufferedSink::TBufferedSink(int fd, const std::string& path, IWriteBackCalls& calls)
    : fd_(fd), path_(path), calls_(calls), buffer_(std::move(kept_)) {
    buffer_.clear();
    buffer_.reserve(Capacity);
}

TBufferedSink::~TBufferedSink() {
    buffer_.clear();
    kept_ = std::move(buffer_);
}

void TBufferedSink::Put(std::string_view piece) {
    written_ += piece.size();
    if (buffer_.size() + piece.size() > Capacity) Flush();
    if (piece.size() >= Capacity) {
        Write(piece);
    } else {
        buffer_.append(piece);
    }
}

void TBufferedSink::Flush() {
    Write(buffer_);
    buffer_.clear();
}

void TBufferedSink::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (int error = calls_.Write(fd_, bytes)) ThrowFileError("Cannot write file", path_, error);
}

}  // namespace detail

namespace {

struct TGaveUp {};

}  // namespace

bool WriteFileAtomicallyFrom(const std::string& path,
                             const std::function<bool(const TContentSink& sink)>& produce,
                             const std::optional<TFileStamp>& unchanged) {
    auto fill = [&path, &produce](int fd) {
        detail::TBufferedSink buffered(fd, path, SystemWriteBackCalls());
        const TContentSink sink = [&buffered](std::string_view piece) { buffered.Put(piece); };
        if (!produce(sink)) throw TGaveUp{};
        buffered.Flush();
        return 0;
    };
    detail::TReplaceOptions options;
    options.Unchanged = unchanged;
    try {
        detail::ReplaceFileContents(path, "Cannot write file", fill, options);
    } catch (const TGaveUp&) {
        return false;
    }
    return true;
}

}  // namespace kw
