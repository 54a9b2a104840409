// The real write-back calls on Linux.

#include "platform/WriteBackCalls.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/FileInternals.h"

namespace kw {
namespace {

// File systems whose syncfs writes every dirty page and inode, commits the journal,
// log or transaction with a cache flush, and (since Linux 5.8) reports the write
// errors met since the descriptor was opened. Elsewhere (FUSE, network file systems)
// syncfs may return before anything reached the disk.
// tmpfs keeps nothing over a power loss anyway; its syncfs costs nothing.
constexpr uint32_t Ext234Magic = 0xEF53;
constexpr uint32_t XfsMagic = 0x58465342;
constexpr uint32_t BtrfsMagic = 0x9123683E;
constexpr uint32_t TmpfsMagic = 0x01021994;

class TSystemCalls : public IWriteBackCalls {
  public:
    int CreateNew(const std::string& path, unsigned mode) override {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return fd >= 0 ? fd : -errno;
    }
    int Write(int fd, std::string_view bytes) override {
        return detail::WriteAll(fd, bytes.data(), bytes.size());
    }
    int FlushFile(int fd) override { return ::fsync(fd) == 0 ? 0 : errno; }
    int FlushFileSystem(int fd) override { return ::syncfs(fd) == 0 ? 0 : errno; }
    int Rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    int FlushFolder(const std::string& folder) override {
        detail::TFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.Valid()) return errno;
        const int error = ::fsync(fd.Get()) == 0 ? 0 : errno;
        const int closeError = fd.Close();
        return error != 0 ? error : closeError;
    }
    int Close(int fd) override {
        // After EINTR the descriptor is already released on Linux.
        return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }
    bool FlushesWholeFileSystem(int fd) override {
        struct statfs info;
        if (::fstatfs(fd, &info) != 0) return false;
        const auto type = static_cast<uint32_t>(info.f_type);
        return type == Ext234Magic || type == XfsMagic || type == BtrfsMagic || type == TmpfsMagic;
    }
};

}  // namespace

IWriteBackCalls& SystemWriteBackCalls() {
    static TSystemCalls calls;
    return calls;
}

}  // namespace kw
