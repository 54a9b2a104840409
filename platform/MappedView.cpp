// POSIX side of TMappedView: open, statx, read or mmap, munmap.

#include "platform/MappedView.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/FileInternals.h"

namespace kw {

TMappedView::TOpenStatus TMappedView::Open(const std::string& path) {
    Close();
    id_ = TFileId{};
    born_ = 0;
    openError_ = 0;
    readError_ = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    // The usual case costs one open and one statx; only a failure asks stat why.
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = folders_ ? folders_->OpenFile(path, flags) : ::open(path.c_str(), flags);
    struct stat info {};
    if (fd < 0) {
        openError_ = errno;
        const bool exists = ::stat(path.c_str(), &info) == 0;
        if (!exists) return TOpenStatus::Missing;
        return S_ISDIR(info.st_mode) ? TOpenStatus::Folder : TOpenStatus::NotOpened;
    }
    detail::TStatBirth facts;
    if (detail::StatWithBirth(fd, "", AT_EMPTY_PATH, facts) != 0 || !S_ISREG(facts.St.st_mode)) {
        ::close(fd);
        return S_ISDIR(facts.St.st_mode) ? TOpenStatus::Folder : TOpenStatus::NotOpened;
    }
    info = facts.St;
    fd_ = fd;
    id_ = detail::FileIdOf(info);
    born_ = facts.Born;
    size_ = static_cast<uint64_t>(info.st_size);
    modifiedSeconds_ = static_cast<int64_t>(info.st_mtim.tv_sec);
    modifiedNanoseconds_ = static_cast<int64_t>(info.st_mtim.tv_nsec);
    ownerWritable_ = (info.st_mode & S_IWUSR) != 0;
    return TOpenStatus::Opened;
}

TMappedView::TLoadStatus TMappedView::Load() {
    if (data_ != nullptr) return TLoadStatus::Loaded;
    if (fd_ < 0) return TLoadStatus::Failed;
    TLoadStatus status = TLoadStatus::Failed;
    if (size_ == 0) {
        status = ReadToEnd();
    } else if (size_ <= ReadLimit ? ReadAll() : MapAll()) {
        dataSize_ = size_;
        status = TLoadStatus::Loaded;
    }
    CloseHandle();
    return status;
}

// Makes the buffer hold at least `wanted` bytes, keeping its first `kept` bytes. False
// when there is no memory for it: the file then loads nothing, like an unreadable
// one, and the job goes on.
bool TMappedView::GrowBuffer(uint64_t wanted, uint64_t kept) {
    if (bufferSize_ >= wanted) return true;
    if (kept == 0) {
        buffer_.reset();  // let go before the larger one is taken
        bufferSize_ = 0;
    }
    // A kept buffer grows by powers of two, so a walk meets fresh memory (and its page
    // faults) a few times, not at every file larger than all before it.
    const uint64_t size =
        wanted <= KeptBuffer ? std::max(std::bit_ceil(wanted), MinBuffer) : wanted;
    std::unique_ptr<char[]> grown;
    try {
        grown = std::make_unique_for_overwrite<char[]>(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (kept > 0) std::memcpy(grown.get(), buffer_.get(), kept);
    buffer_ = std::move(grown);
    bufferSize_ = size;
    return true;
}

bool TMappedView::ReadAll() {
    // Every byte is read over, so the buffer is never cleared first.
    if (!GrowBuffer(size_, 0)) return false;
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

// A file that reports no size is read in order (some of them cannot be read at an
// offset) into a buffer that doubles, until a read finds its end.
TMappedView::TLoadStatus TMappedView::ReadToEnd() {
    uint64_t done = 0;
    for (;;) {
        if (done == bufferSize_) {
            if (done > unsizedLimit_) return TLoadStatus::TooLong;
            // One byte past the limit tells a file that goes on from one that ends there.
            const uint64_t wanted = std::min(std::max(2 * done, MinBuffer), unsizedLimit_ + 1);
            if (!GrowBuffer(wanted, done)) return TLoadStatus::Failed;
        }
        const ssize_t got = ::read(fd_, buffer_.get() + done, bufferSize_ - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            readError_ = errno;  // also for a file that would make us wait
            return TLoadStatus::Failed;
        }
        if (got == 0) break;
        done += static_cast<uint64_t>(got);
    }
    if (done > unsizedLimit_) return TLoadStatus::TooLong;
    if (done == 0) return TLoadStatus::Empty;
    data_ = buffer_.get();
    dataSize_ = done;
    return TLoadStatus::Loaded;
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
    dataSize_ = 0;
    size_ = 0;
    modifiedSeconds_ = 0;
    modifiedNanoseconds_ = 0;
    ownerWritable_ = false;
}

}  // namespace kw
