// The rules of the advanced options that need no window: size bounds between the options
// record (bytes, negated while off) and the dialog (KB), and the list of language files.
// Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kw {

// The largest size bound the dialog takes, in KB: the record keeps bytes in 32 bits.
constexpr double MaxSizeBoundKb = 2097151;

// The KB a stored bound shows, rounded up, whether the bound is on or off.
int64_t ShownKb(int32_t storedBytes);
// The bound to store for `kb` (truncated to whole bytes), negated while the box is off.
int32_t StoredBound(double kb, bool on);

struct TLanguageEntry {
    std::string File;  // "langeng.ini"
    std::string Name;  // its "Language"/"Name", never empty
};

// Every "*.ini" file in `folder` (not in its subfolders) whose "Language"/"Name" is not
// empty, in the order the file system lists them.
std::vector<TLanguageEntry> ListLanguages(const std::string& folder);

}  // namespace kw
