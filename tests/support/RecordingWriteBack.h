// A recording double of the write-back calls: every call goes on to the system, so the
// files really change, and is noted in order. CheckDurableOrder then says whether the
// calls keep the one-step promise across a power loss: no work file is renamed before
// a flush made after its last write covers it, and every rename is followed by a flush
// that covers its folder.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/WriteBackCalls.h"

namespace kw::test {

class TRecordingWriteBack : public IWriteBackCalls {
  public:
    enum class TKind { Create, Write, FlushFile, FlushFileSystem, Rename, FlushFolder, Close };
    struct TCall {
        TKind Kind;
        std::string Path;     // the file or folder; for a rename the work file
        std::string To;       // a rename's target
        uint64_t Device = 0;  // of the file, or of the flushed file system
        int Result = 0;
    };

    // What the double answers instead of the system (the call is then not made).
    bool WholeFileSystem = true;  // FlushesWholeFileSystem
    int FileSystemFlushError = 0;
    std::set<int> FailFlushOfCreated;  // work files, by creation order from 0, whose flush fails
    std::set<std::string> FailFolderFlushOf;
    // Runs just before each rename, given its target: another writer in that moment.
    std::function<void(const std::string& to)> BeforeRename;

    int CreateNew(const std::string& path, unsigned mode) override {
        const int fd = SystemWriteBackCalls().CreateNew(path, mode);
        std::lock_guard lock(mutex_);
        if (fd >= 0) {
            struct stat st {};
            ::fstat(fd, &st);
            open_[fd] = {path, static_cast<uint64_t>(st.st_dev), created_++};
        }
        calls_.push_back({TKind::Create, path, {}, fd >= 0 ? open_[fd].Device : 0, fd});
        return fd;
    }
    int Write(int fd, std::string_view bytes) override {
        const int result = SystemWriteBackCalls().Write(fd, bytes);
        Note(TKind::Write, fd, result);
        return result;
    }
    int FlushFile(int fd) override {
        int result = SystemWriteBackCalls().FlushFile(fd);
        if (result == 0 && FailFlushOfCreated.count(CreationOf(fd)) != 0) result = EIO;
        Note(TKind::FlushFile, fd, result);
        return result;
    }
    int FlushFileSystem(int fd) override {
        const int result = FileSystemFlushError != 0 ? FileSystemFlushError
                                                     : SystemWriteBackCalls().FlushFileSystem(fd);
        Note(TKind::FlushFileSystem, fd, result);
        return result;
    }
    int Rename(const std::string& from, const std::string& to) override {
        const uint64_t device = DeviceOfPath(from);
        if (BeforeRename) BeforeRename(to);
        const int result = SystemWriteBackCalls().Rename(from, to);
        std::lock_guard lock(mutex_);
        calls_.push_back({TKind::Rename, from, to, device, result});
        return result;
    }
    int FlushFolder(const std::string& folder) override {
        int result = SystemWriteBackCalls().FlushFolder(folder);
        if (result == 0 && FailFolderFlushOf.count(folder) != 0) result = EIO;
        std::lock_guard lock(mutex_);
        calls_.push_back({TKind::FlushFolder, folder, {}, 0, result});
        return result;
    }
    int Close(int fd) override {
        Note(TKind::Close, fd, 0);
        {
            std::lock_guard lock(mutex_);
            open_.erase(fd);
        }
        return SystemWriteBackCalls().Close(fd);
    }
    bool FlushesWholeFileSystem(int) override { return WholeFileSystem; }

    std::vector<TCall> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int Count(TKind kind) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const TCall& call : calls_) n += call.Kind == kind;
        return n;
    }

    // The first breach of the order in words, or empty when there is none. A flush
    // that failed covers nothing.
    static std::string CheckDurableOrder(const std::vector<TCall>& calls) {
        for (size_t r = 0; r < calls.size(); ++r) {
            const TCall& rename = calls[r];
            if (rename.Kind != TKind::Rename || rename.Result != 0) continue;
            if (!FlushedBefore(calls, r))
                return "renamed before a flush covered it: " + rename.Path;
            if (!FolderFlushedAfter(calls, r))
                return "folder not flushed after renaming " + rename.To;
        }
        return {};
    }

  private:
    struct TOpen {
        std::string Path;
        uint64_t Device = 0;
        int Created = -1;
    };

    static std::string Folder(const std::string& path) {
        return path.substr(0, path.find_last_of('/'));
    }
    static bool FlushedBefore(const std::vector<TCall>& calls, size_t r) {
        const TCall& rename = calls[r];
        size_t lastWrite = r;
        for (size_t i = r; i-- > 0;) {
            if ((calls[i].Kind == TKind::Write || calls[i].Kind == TKind::Create) &&
                calls[i].Path == rename.Path) {
                lastWrite = i;
                break;
            }
        }
        if (lastWrite == r) return false;  // never written through the double
        for (size_t i = lastWrite + 1; i < r; ++i) {
            const TCall& call = calls[i];
            if (call.Result != 0) continue;
            if (call.Kind == TKind::FlushFile && call.Path == rename.Path) return true;
            if (call.Kind == TKind::FlushFileSystem && call.Device == rename.Device) return true;
        }
        return false;
    }
    static bool FolderFlushedAfter(const std::vector<TCall>& calls, size_t r) {
        const TCall& rename = calls[r];
        for (size_t i = r + 1; i < calls.size(); ++i) {
            const TCall& call = calls[i];
            if (call.Result != 0) continue;
            if (call.Kind == TKind::FlushFolder && call.Path == Folder(rename.To)) return true;
            if (call.Kind == TKind::FlushFileSystem && call.Device == rename.Device) return true;
        }
        return false;
    }

    int CreationOf(int fd) {
        std::lock_guard lock(mutex_);
        return open_.count(fd) ? open_[fd].Created : -1;
    }
    uint64_t DeviceOfPath(const std::string& path) const {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_dev) : 0;
    }
    void Note(TKind kind, int fd, int result) {
        std::lock_guard lock(mutex_);
        const auto open = open_.find(fd);
        const TOpen facts = open != open_.end() ? open->second : TOpen{};
        calls_.push_back({kind, facts.Path, {}, facts.Device, result});
    }

  private:
    mutable std::mutex mutex_;
    std::vector<TCall> calls_;
    std::map<int, TOpen> open_;
    int created_ = 0;
};

}  // namespace kw::test
