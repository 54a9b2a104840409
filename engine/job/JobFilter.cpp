// The compiled masks of a job and the advanced file filters.

#include "engine/job/JobFilter.h"

#include <algorithm>

namespace kw {

namespace {

// The four-iterator form of std::equal makes names of different length unequal without reading
// past the shorter one. Only ASCII letters are folded ('a', 97, becomes 65); bytes of accented
// UTF-8 letters must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        return upper(x) == upper(y);
    });
}

// The stored exclusion entries are already absolute ("/x/bin") or prefixed for any
// depth ("*/bin"); an entry of neither form is prefixed here, as the list parser does.
std::string FolderMaskText(const std::string& entry) {
    std::string mask = entry;
    if (mask.empty() || mask.back() != '/') mask += '/';
    const bool anchored = mask[0] == '/' || (mask.size() > 1 && mask[1] == '/');
    if (!anchored) mask = "*/" + mask;
    return mask;
}

}  // namespace

TFilterOptions TFilterOptions::From(const TOptionsRecord& options) {
    TFilterOptions copy;
    copy.ArchiveKinds = options.ArchiveKinds;
    copy.FolderAttrExclude = options.FolderAttrExclude;
    copy.FileAttrExclude = options.FileAttrExclude;
    copy.SizeLow = options.SizeLow;
    copy.SizeHigh = options.SizeHigh;
    copy.DateBeforeOn = options.DateBeforeOn != 0;
    copy.DateAfterOn = options.DateAfterOn != 0;
    copy.DateBefore = options.DateBefore;
    copy.DateAfter = options.DateAfter;
    return copy;
}

TListFacts TFilterOptions::NeededFacts() const {
    // Of the attribute bits, only faReadOnly makes the listing fetch full facts; other excluded
    // attributes alone leave it at KindsOnly. A new filter on size, time or permissions has to be
    // added to this test, or FilePassesFilters would judge entries by facts that were not
    // requested.
    const bool readOnly = ((FileAttrExclude | FolderAttrExclude) & faReadOnly) != 0;
    const bool needed = SizeLow > 0 || SizeHigh > 0 || DateBeforeOn || DateAfterOn || readOnly;
    return needed ? TListFacts::All : TListFacts::KindsOnly;
}

void TJobFilter::Compile(const std::vector<std::string>& include,
                         const std::vector<std::string>& exclude,
                         const std::vector<std::string>& excludeFolders) {
    // All masks are built in locals and moved into the members at the end, so a mask that throws
    // leaves the previous filter intact.
    std::vector<TInclude> includes;
    for (const std::string& text : include) {
        TInclude mask;
        // "*.*" also accepts names without a dot, such as "Makefile".
        mask.All = text == "*" || text == "*.*";
        if (!mask.All) {
            try {
                mask.Mask.emplace(text);
            } catch (const EMaskException&) {
                mask.Literal = text;  // no wildcard syntax: the name itself
            }
        }
        includes.push_back(std::move(mask));
    }
    std::vector<TMask> excludes;
    // Unlike an include, an exclude with bad mask syntax has no literal fallback: its exception
    // reaches the caller.
    for (const std::string& text : exclude) excludes.emplace_back(text);
    std::vector<TMask> folders;
    for (const std::string& entry : excludeFolders) folders.emplace_back(FolderMaskText(entry));
    include_ = std::move(includes);
    exclude_ = std::move(excludes);
    folders_ = std::move(folders);
}

bool TJobFilter::IncludeMatches(int i, std::string_view name) const {
    if (i < 0 || i >= IncludeCount()) return false;
    const TInclude& mask = include_[static_cast<size_t>(i)];
    if (mask.All) return true;
    return mask.Mask ? mask.Mask->MatchName(name) : EqualNoCase(mask.Literal, name);
}

bool TJobFilter::IsNameExcluded(std::string_view name) const {
    return std::any_of(exclude_.begin(), exclude_.end(),
                       [name](const TMask& mask) { return mask.MatchName(name); });
}

// The folder needs its trailing separator, because the compiled masks end in one.
bool TJobFilter::IsFolderPathExcluded(std::string_view folder) const {
    return std::any_of(folders_.begin(), folders_.end(),
                       [folder](const TMask& mask) { return mask.MatchName(folder); });
}

bool HasExcludedAttr(int attr, uint32_t set) {
    // A negative attr counts as excluded even when the set is empty.
    return attr < 0 || (static_cast<uint32_t>(attr) & set) != 0;
}

bool FilePassesFilters(const TDirEntry& entry, const TFilterOptions& options) {
    // The whole size is compared: a file past 4 GB must not pass as its low 32 bits.
    const auto size = static_cast<int64_t>(entry.Size);
    // A limit of 0 or less is off, and both limits are inclusive: with 100 and 200, sizes 100 and
    // 200 pass but 201 fails.
    if (options.SizeLow > 0 && size < options.SizeLow) return false;
    if (options.SizeHigh > 0 && size > options.SizeHigh) return false;
    if (options.DateBeforeOn || options.DateAfterOn) {
        const TDateTime written = FileTimeToDateTime(entry.LastWrite);
        // DateBefore is the earliest time accepted and DateAfter the latest; a file written
        // exactly at either passes.
        if (options.DateBeforeOn && written < options.DateBefore) return false;
        if (options.DateAfterOn && written > options.DateAfter) return false;
    }
    return !HasExcludedAttr(entry.Attr, options.FileAttrExclude);
}

}  // namespace kw
