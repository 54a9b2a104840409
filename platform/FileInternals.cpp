// POSIX helpers shared by the platform's sources.

#include "platform/FileInternals.h"

#include <limits.h>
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
