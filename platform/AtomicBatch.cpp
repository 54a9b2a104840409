// A batch of one-step file replacements: work files staged one by one, then flushed,
// renamed and their folders flushed together.

#include "platform/AtomicBatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileInternals.h"

namespace kw {

struct TAtomicBatch::TStaged {
    detail::TStagedFile File;
    TFileLock Lock;
    uint64_t Device = 0;
    uint64_t Size = 0;
    TFileTime LastWrite = 0;
};

// The staged files on one file system, by their index in staged_.
struct TAtomicBatch::TDeviceGroup {
    uint64_t Device = 0;
    std::vector<size_t> Files;
    // Whether one flush of the file system covers them (asked once per commit).
    bool WholeFlush = false;
    // Kept open through the commit where WholeFlush holds, to flush the file system
    // again after the renames.
    int Anchor = -1;
};

namespace {

struct TGaveUp {};

// Runs work(i) for every i below count, on this thread and up to `threads - 1` helpers.
void ForEachSideBySide(size_t count, size_t threads, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    auto some = [&] {
        for (size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < std::min(count, threads); ++i) helpers.emplace_back(some);
    some();
    for (std::thread& helper : helpers) helper.join();
}

// Copies the file open at `from` (read from its start) to a new file beside `target`
// named after it, with its permission bits, flushed. Returns 0 with the copy's path in
// `copy`, or the error number.
int KeepCopyOf(int from, const std::string& target, std::string& copy) {
    struct stat st;
    if (::fstat(from, &st) != 0) return errno;
    int fd = -1;
    for (int n = 1; n < 1000; ++n) {
        copy = target + ".~kw-conflict" + (n > 1 ? std::to_string(n) : std::string());
        fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        copy.clear();
        return error;
    }
    detail::TFd to(fd);
    std::vector<char> buffer(size_t{1} << 20);
    int error = 0;
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        if ((error = detail::WriteAll(to.Get(), buffer.data(), static_cast<size_t>(got))) != 0)
            break;
        at += got;
    }
    if (error == 0 && ::fsync(to.Get()) != 0) error = errno;
    if (const int closeError = to.Close(); error == 0) error = closeError;
    if (error != 0) {
        ::unlink(copy.c_str());
        copy.clear();
    }
    return error;
}

}  // namespace

TAtomicBatch::TAtomicBatch(IWriteBackCalls& calls) : calls_(calls) {}
TAtomicBatch::~TAtomicBatch() = default;

bool TAtomicBatch::Stage(const std::string& path,
                         const std::function<bool(const TContentSink& sink)>& produce,
                         const std::optional<TFileStamp>& unchanged, TFileLock lock) {
    uint64_t written = 0;
    auto fill = [this, &path, &produce, &written](int fd) {
        detail::TBufferedSink buffered(fd, path, calls_);
        const TContentSink sink = [&buffered](std::string_view piece) { buffered.Put(piece); };
        if (!produce(sink)) throw TGaveUp{};
        buffered.Flush();
        written = buffered.Written();
        return 0;
    };
    detail::TReplaceOptions options;
    options.Unchanged = unchanged;
    std::unique_ptr<TStaged> staged;
    try {
        staged = std::unique_ptr<TStaged>(
            new TStaged{detail::StageContents(path, "Cannot write file", fill, options, calls_),
                        std::move(lock)});
    } catch (const TGaveUp&) {
        return false;
    }
    // The file system, and the size and time the target will have: the rename and the
    // flushes change neither.
    struct stat st;
    if (::fstat(staged->File.Fd.Get(), &st) != 0) {
        detail::ThrowFileError("Cannot write file", staged->File.Target, errno);
    }
    staged->Device = static_cast<uint64_t>(st.st_dev);
    staged->Size = static_cast<uint64_t>(st.st_size);
    staged->LastWrite = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    staged_.push_back(std::move(staged));
    bytes_ += written;
    return true;
}

std::vector<TAtomicBatch::TDeviceGroup> TAtomicBatch::GroupByDevice() const {
    std::vector<TDeviceGroup> groups;
    for (size_t i = 0; i < staged_.size(); ++i) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const TDeviceGroup& g) {
            return g.Device == staged_[i]->Device;
        });
        if (group == groups.end()) {
            groups.push_back(TDeviceGroup{staged_[i]->Device, {}, false, -1});
            group = groups.end() - 1;
        }
        group->Files.push_back(i);
    }
    return groups;
}

std::vector<TAtomicBatch::TCommitted> TAtomicBatch::Commit() {
    std::vector<TCommitted> results(staged_.size());
    std::vector<TDeviceGroup> groups = GroupByDevice();
    for (TDeviceGroup& group : groups) {
        FlushWorkFiles(group, results);
        Rename(group, results);
        FlushFolders(group, results);
    }
    staged_.clear();  // removes the work files of the targets left alone
    bytes_ = 0;
    return results;
}

// Step 1. Each descriptor is closed afterwards (but the anchor): a close that fails
// leaves its target alone too.
void TAtomicBatch::FlushWorkFiles(TDeviceGroup& group, std::vector<TCommitted>& results) {
    const int first = staged_[group.Files.front()]->File.Fd.Get();
    group.WholeFlush = calls_.FlushesWholeFileSystem(first);
    // A write error the file system reports cannot be told to belong to one file: then
    // each file is flushed on its own, and only those that fail are left alone.
    const bool flushed =
        group.WholeFlush && group.Files.size() > 1 && calls_.FlushFileSystem(first) == 0;
    if (!flushed) {
        ForEachSideBySide(group.Files.size(), MaxSideBySide, [&](size_t k) {
            const size_t i = group.Files[k];
            results[i].Error = calls_.FlushFile(staged_[i]->File.Fd.Get());
        });
    }
    for (size_t i : group.Files) {
        const int fd = staged_[i]->File.Fd.Release();
        if (group.WholeFlush && group.Anchor < 0) {
            group.Anchor = fd;
            continue;
        }
        const int error = calls_.Close(fd);
        if (results[i].Error == 0) results[i].Error = error;
    }
}

// Step 2. Where a file system frees the replaced file's blocks at once (ext4 without a
// journal, mounted with discard), the last close of the replaced file waits for the
// disk: the file is held open over its rename, so that the rename itself does not wait,
// and let go by replacedFiles_ while the next batch is written. The hold is no call of
// the write-back: it changes nothing on the disk. The renames run side by side as well.
void TAtomicBatch::Rename(const TDeviceGroup& group, std::vector<TCommitted>& results) {
    ForEachSideBySide(group.Files.size(), MaxSideBySide, [&](size_t k) {
        const size_t i = group.Files[k];
        if (results[i].Error != 0) return;
        TStaged& staged = *staged_[i];
        // A lock lives on a descriptor of the target itself, which serves as the hold.
        const bool locked = staged.Lock.Held();
        const int replaced =
            locked ? staged.Lock.Release()
                   : ::open(staged.File.Target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        results[i].Error = staged.File.PutInPlace(false, calls_);
        if (results[i].Error == 0 && locked) KeepOtherWrites(replaced, staged, results[i]);
        replacedFiles_.Close(replaced);
        if (results[i].Error != 0) return;
        results[i].Size = staged.Size;
        results[i].LastWrite = staged.LastWrite;
    });
}

// Step 2, for a locked target. Our own processes wait for the lock, but another program
// may have written to the old file between the last check and the rename: its bytes
// would vanish with the old file, so they are kept in a copy beside the target.
void TAtomicBatch::KeepOtherWrites(int replaced, const TStaged& staged, TCommitted& result) {
    const std::optional<TFileStamp> now = FileStampOf(replaced);
    if (now && now == staged.File.Unchanged) return;
    result.ConflictError = KeepCopyOf(replaced, staged.File.Target, result.ConflictCopy);
}

// Step 3.
void TAtomicBatch::FlushFolders(TDeviceGroup& group, std::vector<TCommitted>& results) {
    std::vector<std::string> folders;
    for (size_t i : group.Files) {
        if (results[i].Error != 0) continue;
        std::string folder = detail::ParentFolder(staged_[i]->File.Target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    const bool flushed =
        group.Anchor >= 0 && folders.size() > 1 && calls_.FlushFileSystem(group.Anchor) == 0;
    if (group.Anchor >= 0) calls_.Close(group.Anchor);  // renamed or not, its data was flushed
    group.Anchor = -1;
    if (flushed) return;
    std::vector<int> errors(folders.size());
    ForEachSideBySide(folders.size(), MaxSideBySide,
                      [&](size_t k) { errors[k] = calls_.FlushFolder(folders[k]); });
    for (size_t k = 0; k < folders.size(); ++k) {
        if (errors[k] == 0) continue;
        for (size_t i : group.Files) {
            if (results[i].Error == 0 &&
                detail::ParentFolder(staged_[i]->File.Target) == folders[k])
                results[i].FolderError = errors[k];
        }
    }
}

}  // namespace kw
