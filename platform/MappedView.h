// Read-only access to a whole file's bytes for the engine's mapped texts: small
// files are read into a buffer, larger ones are mapped into memory under a guard, so
// a file that another program shortens meanwhile reads as zeros past its new end and
// reports Shrank() instead of ending the program with SIGBUS. A file that reports size
// 0 is read until its end, up to a bound.
// Thread safety: one object is used by one thread at a time; several objects may
// view the same file at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "platform/MappingGuard.h"

namespace kw {

class TMappedView {
  public:
    enum class TOpenStatus {
        Opened,     // the file is open; FileSize() tells its size
        Missing,    // no such file
        Folder,     // a folder, not a file
        NotOpened,  // it exists but cannot be read: no permission, or not a regular file
    };

    // Files up to this size are read into a buffer kept from file to file; reading
    // them costs less than setting up a mapping. Larger ones are mapped: reading them
    // would need fresh memory, and faulting that in page by page costs more than the
    // mapping (whose faults map sixteen pages at a time) and than searching them.
    static constexpr uint64_t ReadLimit = 1u << 20;
    // A file that reports no size (such as those under /proc) is read until its end,
    // but not past this: some of them describe the whole address space.
    static constexpr uint64_t UnsizedLimit = uint64_t{64} << 20;

    enum class TLoadStatus {
        Loaded,   // DataSize() bytes are readable at Data()
        Empty,    // the file holds nothing
        Failed,   // a failed read or mapping, or a file that shrank while being read
        TooLong,  // a file that reports no size went on past UnsizedLimit
    };

    TMappedView() = default;
    ~TMappedView() { Close(); }
    TMappedView(const TMappedView&) = delete;
    TMappedView& operator=(const TMappedView&) = delete;

    // Opens the file for reading without waiting on it (a FIFO or device is
    // refused, never blocked on). Closes whatever was open before.
    TOpenStatus Open(const std::string& path);
    // From now on the folder of the file opened last stays open until another folder's
    // file is opened (see TFolderHandle): for a reader that walks many files in turn.
    void KeepFolderOpen() { folders_ = std::make_unique<TFolderHandle>(); }
    // Why the last Open did not open the file: the system's error number, or 0 when it
    // opened it or found something else than a regular file.
    int OpenError() const { return openError_; }
    uint64_t FileSize() const { return size_; }
    // Facts of the opened file (of the file a link points to), taken when it was
    // opened: the modification time in seconds and nanoseconds since 1970, and
    // whether its owner may write it.
    int64_t ModifiedSeconds() const { return modifiedSeconds_; }
    int64_t ModifiedNanoseconds() const { return modifiedNanoseconds_; }
    bool OwnerWritable() const { return ownerWritable_; }
    // The identity of the file the last Open opened (empty when it opened none); it is
    // kept after Close, so a file that failed to load can still be told apart.
    const TFileId& Id() const { return id_; }
    // The birth time that goes with Id (see TFileVisitId), taken by the same call.
    TFileVisitId VisitId() const { return {id_, born_}; }

    // Makes the file's bytes readable at Data() and closes the file handle; the view
    // stays valid until Close. A file whose size is 0 is read until its end.
    TLoadStatus Load();
    // The system's error number of a failed read of a file that reports no size; 0 for
    // any other failure.
    int ReadError() const { return readError_; }
    // Lowers the bound of UnsizedLimit for the loads from now on.
    void LimitUnsized(uint64_t bytes) { unsizedLimit_ = bytes; }
    const char* Data() const { return data_; }
    // The bytes at Data(): FileSize(), or what was read of a file that reports no size.
    uint64_t DataSize() const { return dataSize_; }
    // Whether the file shrank while it was mapped: the bytes past its new end read as
    // zeros, so what was read of it must be dropped. Ask before Close.
    bool Shrank() const { return guard_.Shrank(); }

    void Close();

  private:
    void CloseHandle();
    bool ReadAll();
    bool MapAll();
    TLoadStatus ReadToEnd();
    bool GrowBuffer(uint64_t wanted, uint64_t kept);

    // A buffer up to this size is kept for the next file, so a walk over many files
    // does not allocate (and fault in) fresh memory for each of them. A larger one
    // (a large file read because no mapping guard was free) is let go at once.
    static constexpr uint64_t KeptBuffer = ReadLimit;
    static constexpr uint64_t MinBuffer = 64u << 10;

    int fd_ = -1;
    TFileId id_;
    uint64_t born_ = 0;
    uint64_t size_ = 0;
    int64_t modifiedSeconds_ = 0;
    int64_t modifiedNanoseconds_ = 0;
    bool ownerWritable_ = false;
    int openError_ = 0;
    int readError_ = 0;
    uint64_t unsizedLimit_ = UnsizedLimit;
    const char* data_ = nullptr;
    uint64_t dataSize_ = 0;
    std::unique_ptr<char[]> buffer_;  // holds small files
    uint64_t bufferSize_ = 0;
    void* mapping_ = nullptr;                 // holds large files
    TMappingGuard guard_;                     // of the mapping
    std::unique_ptr<TFolderHandle> folders_;  // none: every path is walked whole
};

}  // namespace kw
