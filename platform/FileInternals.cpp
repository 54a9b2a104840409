// POSIX helpers shared by the platform's sources.

#include "platform/FileInternals.h"

#include <limits.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kw::detail {

// Turns raw POSIX results into what the other platform sources work with: error numbers become
// words or an EFileError, partial writes become complete ones, and paths are split or followed
// through links. ThrowFileError takes its reason from ErrorText, so the program's own error number
// reads like a system one. ResolveFinalLink relies on ParentFolder to place relative targets.
std::string ErrorText(int error) {
    if (error == ErrorChangedWhileWriting) return "the file changed while being replaced";
    return std::generic_category().message(error);
}

void ThrowFileError(const std::string& action, const std::string& path, int error) {
    throw EFileError(FileErrorText(action, path, error), path, ErrorText(error), error);
}

namespace {

struct timespec TimeOf(const struct statx_timestamp& time) {
    return {static_cast<time_t>(time.tv_sec), static_cast<long>(time.tv_nsec)};
}

// The fields stat fills, as it fills them: the device as makedev encodes it, which is
// the encoding stat gives, so an identity read either way is the same.
void StatOf(const struct statx& sx, struct stat& st) {
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = static_cast<ino_t>(sx.stx_ino);
    st.st_mode = static_cast<mode_t>(sx.stx_mode);
    st.st_nlink = static_cast<nlink_t>(sx.stx_nlink);
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = TimeOf(sx.stx_atime);
    st.st_mtim = TimeOf(sx.stx_mtime);
    st.st_ctim = TimeOf(sx.stx_ctime);
}

}  // namespace

int StatWithBirth(int dirFd, const char* path, int flags, TStatBirth& out) {
    struct statx sx {};
    out.Born = 0;
    if (::statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        StatOf(sx, out.St);
        if ((sx.stx_mask & STATX_BTIME) != 0 && sx.stx_btime.tv_sec >= 0) {
            out.Born = static_cast<uint64_t>(sx.stx_btime.tv_sec) * 1000000000u +
                       static_cast<uint64_t>(sx.stx_btime.tv_nsec);
        }
        return 0;
    }
    // A kernel or sandbox without statx: the facts without a birth time.
    if (errno != ENOSYS && errno != EPERM) return errno;
    return ::fstatat(dirFd, path, &out.St, flags) == 0 ? 0 : errno;
}

TFd::~TFd() {
    Close();
}

int TFd::Close() {
    if (fd_ < 0) return 0;
    int result = ::close(fd_);
    fd_ = -1;
    // After EINTR the descriptor is already released on Linux; retrying could close
    // a descriptor another thread has just been given.
    return result == 0 || errno == EINTR ? 0 : errno;
}

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write may take fewer bytes than asked: if 60 of 100 are taken, the next round offers the
        // remaining 40.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

std::string ParentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolveFinalLink(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        char buffer[PATH_MAX];
        ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer);
        // Failure is the normal end: `current` is no link or does not exist. A full buffer may
        // hold a cut target, so it is not followed.
        if (length < 0 || static_cast<size_t>(length) >= sizeof buffer) return current;
        std::string target(buffer, static_cast<size_t>(length));
        if (target.empty()) return current;
        // A relative target counts from the link's own folder: /a/b pointing to c/d gives /a/c/d.
        current = target[0] == '/' ? target : ParentFolder(current) + "/" + target;
    }
    return current;  // a loop: the caller's open or rename reports it
}

}  // namespace kw::detail
