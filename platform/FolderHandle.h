// The folder of the files one worker reads one after another, held open so that each
// file is looked up by its own name instead of walking its whole path again: on a tree
// of small files the walk costs as much as the read.
// A folder replaced at its path while held is still the one its files were listed in.
// Thread safety: one object per thread.
#pragma once

#include <string>

namespace kw {

class TFolderHandle {
  public:
    TFolderHandle() = default;
    ~TFolderHandle() { Close(); }
    TFolderHandle(const TFolderHandle&) = delete;
    TFolderHandle& operator=(const TFolderHandle&) = delete;

    // open(path, flags) through the held folder, which becomes path's folder. Where that
    // folder cannot be held (a bare name, a path ending in a separator, a folder that
    // cannot be opened) the whole path is opened as given, so every failure has the
    // same error number as a plain open. Returns the descriptor, or -1 with errno set.
    int OpenFile(const std::string& path, int flags);
    void Close();

  private:
    bool Hold(const std::string& path, size_t slash);

    std::string folder_;
    int fd_ = -1;
};

}  // namespace kw
