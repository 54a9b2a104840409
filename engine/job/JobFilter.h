// The filters of a job: its masks compiled once (TJobFilter) and the advanced
// filters of the options record (TFilterOptions), which decide which subfolders
// are walked and which files are searched.
// Thread safety: a TJobFilter is built on the main thread before any worker starts
// and only read while the job runs; a TFilterOptions is a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/job/FolderForms.h"
#include "foundation/OptionsRecord.h"
#include "patterns/FileMasks.h"
#include "platform/DateTime.h"
#include "platform/FileSystem.h"

namespace kw {

// The advanced filters of the options record, copied on the main thread so the
// workers never read Options while it may be written.
struct TFilterOptions {
    uint32_t ArchiveKinds = 0;
    uint32_t FolderAttrExclude = 0;
    uint32_t FileAttrExclude = 0;
    int32_t SizeLow = 0;  // 0 or negative: off
    int32_t SizeHigh = 0;
    bool DateBeforeOn = false;
    bool DateAfterOn = false;
    TDateTime DateBefore = 0;
    TDateTime DateAfter = 0;

    static TFilterOptions From(const TOptionsRecord& options);
    // What a folder listing must tell for these filters: sizes, times and the
    // read-only bit only when a filter asks for them.
    TListFacts NeededFacts() const;
};

// The masks of one job, compiled once.
class TJobFilter {
  public:
    // Exclusion masks and folder entries come checked from the list parsers; a mask
    // that still does not compile raises EMaskException.
    void Compile(const std::vector<std::string>& include, const std::vector<std::string>& exclude,
                 const std::vector<std::string>& excludeFolders);

    int IncludeCount() const { return static_cast<int>(include_.size()); }
    // Include mask i against a bare name: "*" and "*.*" take every name; a mask
    // that is no valid wildcard mask takes only its own text (letters without case).
    bool IncludeMatches(int i, std::string_view name) const;
    bool IsNameExcluded(std::string_view name) const;
    // `folder` with a trailing separator, matched as it is.
    bool IsFolderPathExcluded(std::string_view folder) const;
    // Whether an exclusion holds for either form of a folder (see FolderForms.h). The
    // absolute exclusion entries were compiled in the normal form and, when they lead
    // elsewhere, in the resolved form too.
    bool IsFolderExcluded(const TFolderForms& folder) const;
    // Whether the folder is excluded, or lies in a folder that an absolute exclusion
    // without wildcards names, in either form.
    bool IsFolderOrParentExcluded(const TFolderForms& folder) const;
    bool HasFolderExclusions() const { return !folders_.empty(); }

  private:
    struct TInclude {
        bool All = false;
        std::optional<TMask> Mask;
        std::string Literal;  // used when Mask is empty
    };
    std::vector<TInclude> include_;
    std::vector<TMask> exclude_;
    std::vector<TMask> folders_;
    std::vector<std::string> plainFolders_;  // the absolute entries without wildcards
};

// Whether an entry with these facts passes the size, date and attribute filters.
bool FilePassesFilters(const TDirEntry& entry, const TFilterOptions& options);
// The attribute test: true when attr shares a bit with `set`, or is -1 (unreadable).
bool HasExcludedAttr(int attr, uint32_t set);

}  // namespace kw
