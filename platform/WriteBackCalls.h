// The system calls that decide what a crash or a power loss leaves of a replaced file:
// creating and writing its work file, flushing it, renaming it over the target and
// flushing the folder. A batch of replacements makes them through this interface, so a
// test can record their order while they still act on real files.
// Thread safety: the system's calls may be made from any thread; a test double says
// what it allows.
#pragma once

#include <string>
#include <string_view>

namespace kw {

class IWriteBackCalls {
  public:
    virtual ~IWriteBackCalls() = default;
    // Creates `path`, which must not exist, for writing with permission bits `mode`
    // (less the umask). Returns the descriptor, or minus the error number.
    virtual int CreateNew(const std::string& path, unsigned mode) = 0;
    // Each returns 0 or the error number.
    virtual int Write(int fd, std::string_view bytes) = 0;  // every byte
    virtual int FlushFile(int fd) = 0;                      // data and metadata of one file (fsync)
    virtual int FlushFileSystem(int fd) = 0;  // everything of fd's file system (syncfs)
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int FlushFolder(const std::string& folder) = 0;  // its entries (fsync of the folder)
    virtual int Close(int fd) = 0;
    // Whether FlushFileSystem on fd's file system is known to write and wait for every
    // file's data and metadata and the disk's cache, and to report write errors.
    // Where it is not, each file and folder is flushed on its own.
    virtual bool FlushesWholeFileSystem(int fd) = 0;
};

// The real calls.
IWriteBackCalls& SystemWriteBackCalls();

}  // namespace kw
