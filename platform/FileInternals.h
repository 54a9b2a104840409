// Helpers shared by the platform's own sources: POSIX error texts, descriptors that
// close themselves and the resolution of symbolic links. Not for use above platform/.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/KwException.h"
#include "platform/WriteBackCalls.h"

namespace kw::detail {

std::string ErrorText(int error);

// The identity of the file a stat record describes.
inline TFileId FileIdOf(const struct stat& st) {
    return TFileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The identity, size and modification time a stat record describes.
inline TFileStamp FileStampOf(const struct stat& st) {
    return TFileStamp{FileIdOf(st), static_cast<uint64_t>(st.st_size),
                      FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)};
}

// What stat tells of a file, with its birth time (0 where the file system keeps none),
// from one call: statx where the system has it, else stat.
struct TStatBirth {
    struct stat St {};
    uint64_t Born = 0;
};
// Of `path` relative to `dirFd` (with AT_EMPTY_PATH and "", of the open file `dirFd`);
// returns 0 or the error number.
int StatWithBirth(int dirFd, const char* path, int flags, TStatBirth& out);

// Throws EFileError "<action> <path>: <reason>".
[[noreturn]] void ThrowFileError(const std::string& action, const std::string& path, int error);

// Owns a file descriptor; closing an already closed one is a no-op.
class TFd {
  public:
    TFd() = default;
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd();
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd(TFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    TFd& operator=(TFd&&) = delete;
    int Get() const { return fd_; }
    // Gives up ownership without closing.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    bool Valid() const { return fd_ >= 0; }
    // Closes now and returns 0, or the error number close reported.
    int Close();

  private:
    int fd_ = -1;
};

// Writes every byte; returns 0 or the error number.
int WriteAll(int fd, const char* data, size_t size);

// Follows symbolic links at the last component of `path` (never more than 40)
// and returns the path of what they point to, which need not exist.
std::string ResolveFinalLink(const std::string& path);

// How ReplaceFileContents treats the target.
struct TReplaceOptions {
    bool FailIfExists = false;
    std::optional<mode_t> Mode;                // permission bits; default: the target's
    std::optional<struct timespec> LastWrite;  // modification time to give the new file
    // A link at `path` is itself replaced by the new file instead of the file it points
    // to: for files we create (backups), where an old link must never lead the write
    // elsewhere.
    bool ReplaceLink = false;
    // The target as it was read: when it differs just before the rename, the target is
    // left alone and the error is ErrorChangedWhileWriting.
    std::optional<TFileStamp> Unchanged;
};

// A temporary file beside its target holding the target's complete new contents and
// metadata, neither flushed nor renamed yet. Whatever way it goes, a staged file that
// was not put in place is removed.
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

    int Flush();  // fsync; 0 or the error number; closes the file
    // Renames the temporary file over the target unless the target changed since it
    // was read (ErrorChangedWhileWriting); 0 or the error number.
    int PutInPlace(bool failIfExists, IWriteBackCalls& calls);
    void Discard() noexcept;  // removes the temporary file
};

// Writes the new contents of `target` into a temporary file beside it (created and
// written through `calls`) with the target's metadata: the first half of
// ReplaceFileContents. Throws EFileError; nothing is left behind on failure.
TStagedFile StageContents(const std::string& path, const std::string& action,
                          const std::function<int(int fd)>& fill, const TReplaceOptions& options,
                          IWriteBackCalls& calls);

// Collects small pieces into large writes through `calls`; large pieces go straight
// through. Throws EFileError naming `path` when a write fails.
class TBufferedSink {
  public:
    TBufferedSink(int fd, const std::string& path, IWriteBackCalls& calls);
    ~TBufferedSink();
    TBufferedSink(const TBufferedSink&) = delete;
    TBufferedSink& operator=(const TBufferedSink&) = delete;
    void Put(std::string_view piece);
    void Flush();
    uint64_t Written() const { return written_; }

  private:
    static constexpr size_t Capacity = size_t{1} << 20;
    static thread_local std::string kept_;
    void Write(std::string_view bytes);
    int fd_;
    const std::string& path_;
    IWriteBackCalls& calls_;
    std::string buffer_;
    uint64_t written_ = 0;
};

// Replaces the file `path` points to (links followed unless options.ReplaceLink) by a temporary
// file beside it that `fill` writes through its descriptor (returning 0 or an error number).
// Refuses a read-only or a folder target. Errors read "<action> <target>: <reason>"; on any failure
// the temporary file is removed and the target is untouched.
void ReplaceFileContents(const std::string& path, const std::string& action,
                         const std::function<int(int fd)>& fill, const TReplaceOptions& options);

// Renames without replacing an existing `to`; returns 0 or the error number (EEXIST).
int RenameNoReplace(const std::string& from, const std::string& to);

std::string ParentFolder(const std::string& path);  // "." for a bare name
std::string BaseName(const std::string& path);

}  // namespace kw::detail
