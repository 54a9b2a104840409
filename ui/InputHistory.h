// The input histories of the main window's combo boxes, kept in the settings file one
// section per box ("1" = "(entry)", ...), and the named default filters.
// Plain functions over string lists; main thread (they read and write the settings).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kw {

class TIniFile;

using THistory = std::vector<std::string>;

inline constexpr const char* SectionSearchString = "Search String";
inline constexpr const char* SectionReplaceWith = "Replace With";
inline constexpr const char* SectionSearchPath = "Search Path";
inline constexpr const char* SectionFilesFilter = "Files Filter";
inline constexpr const char* SectionDefaultFilter = "Default Filter";

// The section's values in file order, each without its first and last character
// (the brackets that keep leading and trailing blanks). Empty entries are skipped:
// histories never hold them, though older files may.
THistory ReadHistory(const TIniFile& ini, const std::string& section);

// Rewrites the section with the entries from `start` on under the keys "1", "2", ...,
// each as "(" entry ")", in one file replacement; empty entries are left out. With
// `start` past the end the section is only erased.
void WriteHistory(TIniFile& ini, const std::string& section, const THistory& list, size_t start);

// Moves `text` to `position` (inserting it when absent, found case-insensitively)
// and cuts the list to `limit` + `position` entries. An entry found above
// `position` stays where it is; returns false then, else true. An empty text is never
// taken into a history: false, and the list stays as it is.
bool MoveToFront(THistory& list, const std::string& text, int limit, int position);

// The named default filters as combo-box entries "name (masks)", in file order.
THistory ReadDefaultFilters(const TIniFile& ini);

}  // namespace kw
