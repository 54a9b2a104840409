// One section of an INI file, looked up by key as TIniFile::ReadString reads it, for a
// caller that asks for many keys one at a time (the language texts). Every lookup still
// reads the file, so a change is seen by the next lookup; only the parsing is kept, for
// as long as the file holds the same bytes.
// Thread safety: Find may be called from any thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kw {

class TIniSectionCache {
  public:
    explicit TIniSectionCache(std::string section) : section_(std::move(section)) {}

    // The value of `key` in the section of the file at `path`; nullopt when the file,
    // the section or the key is missing, or the file cannot be read.
    std::optional<std::string> Find(const std::string& path, std::string_view key);

  private:
    void Parse(const std::string& path, std::string bytes);

    const std::string section_;
    std::mutex mutex_;
    bool parsed_ = false;
    std::string path_;
    std::string bytes_;
    std::unordered_map<std::string, std::string> values_;  // by key in lower case
};

}  // namespace kw
