#include "platform/FolderHandle.h"

#include <fcntl.h>
#include <unistd.h>

namespace kw {

int TFolderHandle::OpenFile(const std::string& path, int flags) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size() || !Hold(path, slash)) {
        return ::open(path.c_str(), flags);
    }
    return ::openat(fd_, path.c_str() + slash + 1, flags);
}

// Whether the folder part of path (up to `slash`) is held, opening it when another one was.
bool TFolderHandle::Hold(const std::string& path, size_t slash) {
    const size_t length = slash == 0 ? 1 : slash;  // "/name" lies in "/"
    if (fd_ >= 0 && folder_.size() == length && path.compare(0, length, folder_) == 0) return true;
    Close();
    folder_.assign(path, 0, length);
    fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd_ >= 0;
}

void TFolderHandle::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    folder_.clear();
}

}  // namespace kw
