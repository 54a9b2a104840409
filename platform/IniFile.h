// INI profile access on a settings or language file.
// Every read goes to the file and every write replaces the file atomically at once:
// there is no cache, so a value written by another object or process is seen by the
// next read. Names compare case-insensitively; values are bytes (UTF-8 in practice).
// Thread safety: an object may be used from several threads; each call is one file access.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/KwException.h"

namespace kw {

// A write the system refused; the message names the file.
class EIniFileError : public Exception {
  public:
    EIniFileError(const std::string& message, std::string path)
        : Exception(message), Path(std::move(path)) {}
    std::string Path;
};

class TIniFile {
  public:
    static constexpr size_t MaxValueLength = 2047;     // longer values are cut when read
    static constexpr size_t MaxNameListBytes = 16384;  // names + one terminator each

    explicit TIniFile(std::string path);

    const std::string& FileName() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    std::vector<std::string> ReadSection(std::string_view section) const;  // key names, file order
    std::vector<std::string> ReadSections() const;                         // section names
    std::vector<std::string> ReadSectionValues(std::string_view section) const;  // "key=value"
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Rewrites the section to hold exactly `values` (key, value), in that order, in one
    // file replacement: where the section stood, or appended when it is new. Later
    // duplicates of a key in `values` are dropped; an empty list leaves an empty section.
    void ReplaceSection(std::string_view section,
                        const std::vector<std::pair<std::string, std::string>>& values);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // Writes reach the file at once; kept so callers can mark the end of a batch.
    void UpdateFile() {}

  private:
    std::string path_;
};

// The keys of `section` in the INI text `bytes`, each with its value as ReadString
// gives it: the first line of each key (names compared case-insensitively), in file order.
std::vector<std::pair<std::string, std::string>> IniSectionValues(std::string_view bytes,
                                                                  std::string_view section);

// A section or key name in the form in which names compare: trimmed, ASCII lower case.
std::string IniNameKey(std::string_view name);

}  // namespace kw
