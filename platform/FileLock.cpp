// Advisory locks on files about to be replaced.

#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/FileInternals.h"

namespace kw {

namespace {

// Takes the lock on `fd`, waiting while another holds it when `wait` is set.
int FlockOn(int fd, bool wait, const std::function<bool()>& stop) {
    // Waiting in steps rather than in the kernel, so that an abort is seen.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        // A file system without locks: the file is held without one, and the checks
        // against the search and after the rename are all that is left.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return 0;
        if (errno != EWOULDBLOCK || !wait) return errno;
        if (stop && stop()) return ECANCELED;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace

std::optional<TFileStamp> FileStampOf(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return detail::FileStampOf(st);
}

TFileLock& TFileLock::operator=(TFileLock&& other) noexcept {
    if (this != &other) {
        Unlock();
        fd_ = std::exchange(other.fd_, -1);
        stamp_ = other.stamp_;
    }
    return *this;
}

int TFileLock::Lock(const std::string& path, bool wait, const std::function<bool()>& stop) {
    Unlock();
    // A name replaced again and again while we wait could keep us here for ever; after
    // this many rounds the caller hears that the file keeps changing.
    constexpr int MaxRounds = 100;
    for (int round = 0; round < MaxRounds; ++round) {
        // Not blocking: a named pipe put in the file's place must not hold the open.
        detail::TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!fd.Valid()) return errno;
        struct stat held;
        if (::fstat(fd.Get(), &held) != 0) return errno;
        if (!S_ISREG(held.st_mode)) return S_ISDIR(held.st_mode) ? EISDIR : EINVAL;
        if (const int error = FlockOn(fd.Get(), wait, stop)) return error;
        struct stat named;
        if (::stat(path.c_str(), &named) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile: the next open says so
            return errno;
        }
        if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) continue;
        // Taken again now that it is locked: a writer that finished while we waited
        // has changed it.
        if (::fstat(fd.Get(), &held) != 0) return errno;
        stamp_ = detail::FileStampOf(held);
        fd_ = fd.Release();
        return 0;
    }
    return EAGAIN;
}

int TFileLock::Release() {
    return std::exchange(fd_, -1);
}

void TFileLock::Unlock() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace kw
