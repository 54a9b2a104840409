// The file enumeration worker: walks one folder at a time from the controller's
// folder queue and hands back subfolders, archives and the files that pass the
// include masks and every exclusion filter.
// Thread safety: Execute runs on the worker's own thread; it reaches shared state
// only through its controller (PopFolder under the queue lock, the handing-over calls
// on the main thread through Synchronize).
#pragma once

#include <string>
#include <vector>

#include "engine/job/FolderForms.h"
#include "engine/job/JobController.h"
#include "engine/job/JobFilter.h"
#include "platform/FileSystem.h"

namespace kw {

class TThreadFilter : public TKWThread {
  public:
    TThreadFilter(TThreadManager& manager, std::string folder);

  protected:
    void Execute() override;

  private:
    bool IsStopped() const;
    void EnumerateFolder();
    void HandOver();
    void AddSubfolders(const std::vector<TDirEntry>& entries);
    void AddArchiveFiles(const std::vector<TDirEntry>& entries);
    void AddMatchingFiles(const std::vector<TDirEntry>& entries);
    bool IsFolderExcluded(const TDirEntry& entry) const;
    bool IsFileExcluded(const TDirEntry& entry) const;
    std::string TargetName(const TDirEntry& entry) const;

    std::string CurrentFolder;
    std::vector<std::string> Subfolders;
    std::vector<std::string> ArchiveBatch;
    std::vector<std::string> Batch;  // queue lines of the files to search
    TFilterOptions options_;         // taken per folder
    TFolderForms forms_;             // CurrentFolder's, while the job excludes folders
};

}  // namespace kw
