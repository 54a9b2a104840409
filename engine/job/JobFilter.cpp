// The compiled masks of a job and the advanced file filters.

#include "engine/job/JobFilter.h"

#include <algorithm>

#include "engine/job/FolderForms.h"

namespace kw {

namespace {

// Turns a job's include, exclude and folder lists into compiled masks, and tests names, folders
// and directory entries against them and the advanced filters. Compile runs first, because the
// matching methods read only the vectors it fills. Folder entries pass through FolderMaskTexts,
// which gives them the trailing separator that walked folders carry. Folder checks try the normal
// form and then the resolved one, so a link cannot hide an excluded folder. Size, date and
// attribute tests work apart from the masks, on a TFilterOptions copy.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        return upper(x) == upper(y);
    });
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && EqualNoCase(text.substr(0, start.size()), start);
}

bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?[") != std::string_view::npos;
}

// Separators single and "." parts gone, for an entry that may hold wildcards (which a
// file system look-up would take literally).
std::string CollapsedSeparators(std::string_view entry) {
    std::string out;
    // Each kept part is written with a separator after it, so the result ends in one: "/x//./bin"
    // becomes "/x/bin/". The branch for at == 0 keeps the leading separator of an absolute entry.
    // ".." parts stay as they are.
    for (size_t at = 0; at < entry.size();) {
        const size_t end = std::min(entry.find('/', at), entry.size());
        const std::string_view part = entry.substr(at, end - at);
        if (!part.empty() && part != ".") {
            out += part;
            out += '/';
        } else if (at == 0 && end == 0) {
            out += '/';
        }
        at = end + 1;
    }
    return out;
}

// The masks of one stored exclusion entry, in the forms walked folders are compared in
// (see FolderForms.h). The entries are already absolute ("/x/bin") or prefixed for any
// depth ("*/bin"); an entry of neither form is prefixed here, as the list parser does.
// An absolute entry without wildcards also stands for the folder it resolves to.
std::vector<std::string> FolderMaskTexts(const std::string& entry) {
    if (entry.empty()) return {"*/"};
    if (entry[0] != '/') {
        const bool anyDepth = entry.size() > 1 && entry[1] == '/';
        return {(anyDepth ? std::string() : std::string("*/")) + CollapsedSeparators(entry)};
    }
    if (HasWildcard(entry)) return {CollapsedSeparators(entry)};
    std::vector<std::string> masks{NormalFolder(entry)};
    const std::string resolved = ResolvedFolder(entry);
    // The resolved path is compiled as a mask, so one with wildcard characters in its real name is
    // left out: they would act as a pattern and match other folders.
    if (!resolved.empty() && resolved != masks.front() && !HasWildcard(resolved)) {
        masks.push_back(resolved);
    }
    return masks;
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

// A negative size limit counts as off here, just as in FilePassesFilters. A new filter that reads
// size, time or the read-only bit must be added to this test, or its listings may lack the fact.
TListFacts TFilterOptions::NeededFacts() const {
    const bool readOnly = ((FileAttrExclude | FolderAttrExclude) & faReadOnly) != 0;
    const bool needed = SizeLow > 0 || SizeHigh > 0 || DateBeforeOn || DateAfterOn || readOnly;
    return needed ? TListFacts::All : TListFacts::KindsOnly;
}

void TJobFilter::Compile(const std::vector<std::string>& include,
                         const std::vector<std::string>& exclude,
                         const std::vector<std::string>& excludeFolders) {
    std::vector<TInclude> includes;
    for (const std::string& text : include) {
        TInclude mask;
        // Both spellings skip the mask compiler, so "*.*" also takes a name without a dot.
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
    for (const std::string& text : exclude) excludes.emplace_back(text);
    std::vector<TMask> folders;
    std::vector<std::string> plain;
    for (const std::string& entry : excludeFolders) {
        for (const std::string& mask : FolderMaskTexts(entry)) {
            folders.emplace_back(mask);
            // Holds normal and resolved forms alike, for the prefix test in
            // IsFolderOrParentExcluded.
            if (mask[0] == '/' && !HasWildcard(mask)) plain.push_back(mask);
        }
    }
    // The members change only after every mask has compiled, so an EMaskException from an
    // exclusion leaves the previous filter whole.
    include_ = std::move(includes);
    exclude_ = std::move(excludes);
    folders_ = std::move(folders);
    plainFolders_ = std::move(plain);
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

bool TJobFilter::IsFolderPathExcluded(std::string_view folder) const {
    return std::any_of(folders_.begin(), folders_.end(),
                       [folder](const TMask& mask) { return mask.MatchName(folder); });
}

bool TJobFilter::IsFolderExcluded(const TFolderForms& folder) const {
    // The second pass is skipped when the resolved form is empty or equal to the normal one, as it
    // could add nothing.
    return IsFolderPathExcluded(folder.Normal) ||
           (!folder.Resolved.empty() && folder.Resolved != folder.Normal &&
            IsFolderPathExcluded(folder.Resolved));
}

bool TJobFilter::IsFolderOrParentExcluded(const TFolderForms& folder) const {
    if (IsFolderExcluded(folder)) return true;
    return std::any_of(
        plainFolders_.begin(), plainFolders_.end(), [&folder](const std::string& top) {
            // The prefix test relies on top ending in a separator: "/x/bin/" covers "/x/bin/sub/"
            // but not "/x/binary/". An empty resolved form is shorter than top and so never
            // matches.
            return StartsWithNoCase(folder.Normal, top) || StartsWithNoCase(folder.Resolved, top);
        });
}

bool HasExcludedAttr(int attr, uint32_t set) {
    // The sign test is needed on its own: with an empty set, -1 & 0 is 0 and an unreadable entry
    // would pass.
    return attr < 0 || (static_cast<uint32_t>(attr) & set) != 0;
}

bool FilePassesFilters(const TDirEntry& entry, const TFilterOptions& options) {
    // The whole size is compared: a file past 4 GB must not pass as its low 32 bits.
    const auto size = static_cast<int64_t>(entry.Size);
    // Both limits are inclusive: with 10 and 20, sizes 10 and 20 pass while 9 and 21 fail.
    if (options.SizeLow > 0 && size < options.SizeLow) return false;
    if (options.SizeHigh > 0 && size > options.SizeHigh) return false;
    // The time is converted only when a date filter is on. A file written exactly at DateBefore or
    // DateAfter passes.
    if (options.DateBeforeOn || options.DateAfterOn) {
        const TDateTime written = FileTimeToDateTime(entry.LastWrite);
        if (options.DateBeforeOn && written < options.DateBefore) return false;
        if (options.DateAfterOn && written > options.DateAfter) return false;
    }
    return !HasExcludedAttr(entry.Attr, options.FileAttrExclude);
}

}  // namespace kw
