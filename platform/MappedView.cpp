// POSIX side of TMappedView: open, fstat, read or mmap, munmap.

#include "platform/MappedView.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <new>

#include "platform/FileInternals.h"

namespace kw {

TMappedView::TOpenStatus TMappedView::Open(const std::string& path) {
    Close();
    id_ = TFileId{};
    openError_ = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    // The usual case costs one open and one fstat; only a failure asks stat why.
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = folders_ ? folders_->OpenFile(path, flags) : ::open(path.c_str(), flags);
    struct stat info {};
    if (fd < 0) {
        openError_ = errno;
        const bool exists = ::stat(path.c_str(), &info) == 0;
        if (!exists) return TOpenStatus::Missing;
        return S_ISDIR(info.st_mode) ? TOpenStatus::Folder : TOpenStatus::NotOpened;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return S_ISDIR(info.st_mode) ? TOpenStatus::Folder : TOpenStatus::NotOpened;
    }
    fd_ = fd;
    id_ = detail::FileIdOf(info);
    size_ = static_cast<uint64_t>(info.st_size);
    modifiedSeconds_ = static_cast<int64_t>(info.st_mtim.tv_sec);
    modifiedNanoseconds_ = static_cast<int64_t>(info.st_mtim.tv_nsec);
    ownerWritable_ = (info.st_mode & S_IWUSR) != 0;
    return TOpenStatus::Opened;
}

bool TMappedView::Load() {
    if (data_ != nullptr) return true;
    bool loaded = fd_ >= 0 && size_ > 0 && (size_ <= ReadLimit ? ReadAll() : MapAll());
    CloseHandle();
    return loaded;
}

bool TMappedView::ReadAll() {
    // Every byte is read over, so the buffer is never cleared first.
    if (bufferSize_ < size_) {
        buffer_.reset();
        bufferSize_ = 0;
        // A kept buffer grows by powers of two, so a walk meets fresh memory (and its
        // page faults) a few times, not at every file larger than all before it.
        const uint64_t wanted =
            size_ <= KeptBuffer ? std::max(std::bit_ceil(size_), MinBuffer) : size_;
        try {
            buffer_ = std::make_unique_for_overwrite<char[]>(wanted);
        } catch (const std::bad_alloc&) {
            return false;  // loads nothing, like an unreadable file; the job goes on
        }
        bufferSize_ = wanted;
    }
    uint64_t done = 0;
    while (done < size_) {
        ssize_t got = ::pread(fd_, buffer_.get() + done, size_ - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error, or the file shrank under us
        done += static_cast<uint64_t>(got);
    }
    data_ = buffer_.get();
    return true;
}

bool TMappedView::MapAll() {
    void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (view == MAP_FAILED) return false;
    if (!guard_.Open(view, size_)) {
        ::munmap(view, size_);
        return ReadAll();  // every guard in use: an unguarded mapping could end us
    }
    ::madvise(view, size_, MADV_SEQUENTIAL);
    mapping_ = view;
    data_ = static_cast<const char*>(view);
    return true;
}

void TMappedView::CloseHandle() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TMappedView::Close() {
    CloseHandle();
    guard_.Close();
    if (mapping_ != nullptr) ::munmap(mapping_, size_);
    mapping_ = nullptr;
    if (bufferSize_ > KeptBuffer) {
        buffer_.reset();
        bufferSize_ = 0;
    }
    data_ = nullptr;
    size_ = 0;
    modifiedSeconds_ = 0;
    modifiedNanoseconds_ = 0;
    ownerWritable_ = false;
}

}  // namespace kw
