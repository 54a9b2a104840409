/*
 * Find reads the file before locking, then under the lock compares path and bytes with the last
 * parse and calls Parse only when either differs.
 */
#include "platform/IniSectionCache.h"

#include <utility>

#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace kw {

std::optional<std::string> TIniSectionCache::Find(const std::string& path, std::string_view key) {
    std::string bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const EFileError&) {
        return std::nullopt;  // missing or unreadable: as TIniFile, every key is missing
    }
    std::lock_guard lock(mutex_);
    // After a failed Parse the old path_ and bytes_ can still match although values_ is
    // incomplete, so parsed_ is tested too.
    if (!parsed_ || path != path_ || bytes != bytes_) Parse(path, std::move(bytes));
    const auto found = values_.find(IniNameKey(key));
    if (found == values_.end()) return std::nullopt;
    // The copy is made under the lock, as another thread's Parse may clear values_.
    return found->second;
}

void TIniSectionCache::Parse(const std::string& path, std::string bytes) {
    parsed_ = false;  // stays so if parsing fails half-way
    values_.clear();
    for (auto& [key, value] : IniSectionValues(bytes, section_)) {
        values_.emplace(IniNameKey(key), std::move(value));
    }
    path_ = path;
    bytes_ = std::move(bytes);
    parsed_ = true;
}

}  // namespace kw
