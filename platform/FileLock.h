// The advisory lock every Seekwright process takes on a file it is about to replace,
// from the check that the file is still the one searched until after its new contents
// are renamed into place. Two replaces (two windows, kwcli runs, or both) thus check and
// write one file one after the other: the second one finds the first one's new file
// and leaves it alone. A program that takes no lock is not held back; the replace
// checks the old file once more after the rename for that (see TAtomicBatch).
// Thread safety: a TFileLock is used by one thread at a time.
#pragma once

#include <functional>
#include <string>

#include "platform/FileSystem.h"

namespace kw {

class TFileLock {
  public:
    TFileLock() = default;
    ~TFileLock() { Unlock(); }
    TFileLock(TFileLock&& other) noexcept : fd_(other.fd_), stamp_(other.stamp_) { other.fd_ = -1; }
    TFileLock& operator=(TFileLock&& other) noexcept;
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Opens the regular file `path` names (links followed) for reading and locks it
    // (flock, exclusive). Once the lock is held the path is looked at again: when it
    // names another file by then (the locked one was replaced meanwhile), that one is
    // locked instead, so the lock is always on what the path names. Without `wait`, a
    // file locked by someone else gives EWOULDBLOCK at once; with it the call waits,
    // asking `stop` now and then (ECANCELED once it says true). Returns 0 or the error
    // number; any lock held before is let go first. On a file system without locks the
    // file is held open without one (Held() is true all the same).
    int Lock(const std::string& path, bool wait, const std::function<bool()>& stop = {});
    bool Held() const { return fd_ >= 0; }
    // The locked file as it was when the lock was taken.
    const TFileStamp& Stamp() const { return stamp_; }
    // The descriptor the lock lives on (-1 when none): the locked file itself, held open
    // also once another file took its name.
    int Fd() const { return fd_; }
    // Hands the descriptor over, and the lock with it: it ends when that is closed.
    int Release();
    void Unlock();

  private:
    int fd_ = -1;
    TFileStamp stamp_;
};

// The stamp of the file open at `fd`; nullopt when it cannot be read.
std::optional<TFileStamp> FileStampOf(int fd);

}  // namespace kw
