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

namespace kw {
namespace detail {

// A temporary file beside its target holding the target's complete new contents and
// metadata, neither flushed nor renamed yet.
// Whatever way it goes, a staged file that was not put in place is removed.
struct TStagedFile {
    std::string Target;    // the file a link points to, or the path itself
    std::string TempPath;  // empty once renamed or removed
    TFd Fd;
    std::optional<TFileStamp> Unchanged;  // the target as it was read, when known

    TStagedFile(std::string target, std::string tempPath, int fd)
        : Target(std::move(target)), TempPath(std::move(tempPath)), Fd(fd) {}
    TStagedFile(TStagedFile&& other) noexcept
        : Target(std::move(other.Target)),
          TempPath(std::exchange(other.TempPath, {})),
          Fd(std::move(other.Fd)),
          Unchanged(other.Unchanged) {}
    TStagedFile& operator=(TStagedFile&&) = delete;
    ~TStagedFile() { Discard(); }

    int Flush();  // 0 or the error number; closes the file
    int PutInPlace(bool failIfExists);
    void Discard() noexcept;  // removes the temporary file
};

namespace {

std::string RandomSuffix() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string suffix(10, ' ');
    for (char& c : suffix) c = alphabet[generator() % (sizeof alphabet - 1)];
    return suffix;
}

// A new file in `folder` opened for writing; the kernel applies the umask to 0666,
// which is the mode an ordinary new file gets.
int CreateSiblingTemp(const std::string& folder, std::string& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "/.~kw" + RandomSuffix() + ".tmp";
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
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
    if (existing && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())) {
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
                          const std::function<int(int fd)>& fill, const TReplaceOptions& options) {
    std::string target = options.ReplaceLink ? path : ResolveFinalLink(path);
    const std::optional<struct stat> existing =
        CheckTarget(target, action, options.FailIfExists, options.ReplaceLink);
    std::string tempPath;
    const std::string folder = ParentFolder(target);
    const int fd = CreateSiblingTemp(folder, tempPath);
    if (fd < 0) {
        // The folder refused the new file, not the file itself: say which folder.
        ThrowFileError(action + " " + target + ": nothing can be created in the folder", folder,
                       errno);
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
// folder is not synced: the rename is atomic either way, and a second sync per write
// made batches of settings writes slow.
int TStagedFile::Flush() {
    int error = ::fsync(Fd.Get()) != 0 ? errno : 0;
    if (int closeError = Fd.Close(); error == 0) error = closeError;
    return error;
}

// The check narrows the window in which a writer of the target can lose its bytes to
// the time between a stat and a rename; POSIX offers nothing that closes it.
int TStagedFile::PutInPlace(bool failIfExists) {
    int error = 0;
    if (Unchanged && GetFileStamp(Target) != Unchanged) {
        error = ErrorChangedWhileWriting;
    } else if (failIfExists) {
        error = RenameNoReplace(TempPath, Target);
    } else if (::rename(TempPath.c_str(), Target.c_str()) != 0) {
        error = errno;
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
    TStagedFile staged = StageContents(path, action, fill, options);
    int error = staged.Flush();
    if (error == 0) error = staged.PutInPlace(options.FailIfExists);
    if (error != 0) ThrowFileError(action, staged.Target, error);
}

}  // namespace detail

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    auto fill = [bytes](int fd) { return detail::WriteAll(fd, bytes.data(), bytes.size()); };
    detail::ReplaceFileContents(path, "Cannot write file", fill, {});
}

namespace {

// Collects small pieces into large writes; large pieces go straight through.
class TBufferedSink {
  public:
    TBufferedSink(int fd, const std::string& path) : fd_(fd), path_(path) {
        buffer_.reserve(Capacity);
    }
    void Put(std::string_view piece) {
        if (buffer_.size() + piece.size() > Capacity) Flush();
        if (piece.size() >= Capacity) {
            Write(piece.data(), piece.size());
        } else {
            buffer_.append(piece);
        }
    }
    void Flush() {
        Write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

  private:
    static constexpr size_t Capacity = size_t{1} << 20;
    void Write(const char* data, size_t size) {
        if (int error = detail::WriteAll(fd_, data, size)) {
            detail::ThrowFileError("Cannot write file", path_, error);
        }
    }
    int fd_;
    const std::string& path_;
    std::string buffer_;
};

struct TGaveUp {};

}  // namespace

bool WriteFileAtomicallyFrom(const std::string& path,
                             const std::function<bool(const TContentSink& sink)>& produce,
                             const std::optional<TFileStamp>& unchanged) {
    auto fill = [&path, &produce](int fd) {
        TBufferedSink buffered(fd, path);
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

// ---- TAtomicBatch

struct TAtomicBatch::TStaged {
    detail::TStagedFile File;
};

TAtomicBatch::TAtomicBatch() = default;
TAtomicBatch::~TAtomicBatch() = default;

bool TAtomicBatch::Stage(const std::string& path,
                         const std::function<bool(const TContentSink& sink)>& produce,
                         const std::optional<TFileStamp>& unchanged) {
    uint64_t written = 0;
    auto fill = [&path, &produce, &written](int fd) {
        TBufferedSink buffered(fd, path);
        const TContentSink sink = [&buffered, &written](std::string_view piece) {
            buffered.Put(piece);
            written += piece.size();
        };
        if (!produce(sink)) throw TGaveUp{};
        buffered.Flush();
        return 0;
    };
    detail::TReplaceOptions options;
    options.Unchanged = unchanged;
    try {
        auto staged = std::unique_ptr<TStaged>(
            new TStaged{detail::StageContents(path, "Cannot write file", fill, options)});
        staged_.push_back(std::move(staged));
    } catch (const TGaveUp&) {
        return false;
    }
    bytes_ += written;
    return true;
}

std::vector<int> TAtomicBatch::Commit() {
    std::vector<int> errors(staged_.size(), 0);
    // The files are done side by side, on this thread and a few helpers: the file
    // system then commits their flushes together instead of one after another. Each
    // rename follows its own file's flush; a file that fails keeps its old contents,
    // and its temporary file goes with the batch.
    std::atomic<size_t> next{0};
    auto putSomeInPlace = [this, &errors, &next] {
        for (size_t i = next++; i < staged_.size(); i = next++) {
            detail::TStagedFile& file = staged_[i]->File;
            errors[i] = file.Flush();
            if (errors[i] == 0) errors[i] = file.PutInPlace(false);
        }
    };
    const size_t helpers = std::min(staged_.size(), MaxParallelFlushes);
    std::vector<std::thread> threads;
    for (size_t i = 1; i < helpers; ++i) threads.emplace_back(putSomeInPlace);
    putSomeInPlace();
    for (std::thread& thread : threads) thread.join();
    staged_.clear();
    bytes_ = 0;
    return errors;
}

}  // namespace kw
