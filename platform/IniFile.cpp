// TIniFile: settings and language files read and rewritten on every call.
// Line rules: "[name]" opens a section; "key=value" holds a value, the key being the
// trimmed text before the first "="; a line whose first non-blank is ";" is a comment;
// every other line is kept untouched. Before the first section nothing is seen.

#include "platform/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

namespace kw {
namespace {

constexpr std::string_view Blanks = " \t";

// Read-change-replace cycles of all objects in this process take turns, so two threads
// writing the same file cannot lose each other's change.
std::mutex writeMutex;

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string LowerCopy(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

enum class TLineKind { Other, Section, Key };

struct TLine {
    TLineKind Kind = TLineKind::Other;
    std::string_view Name;      // section or key name, trimmed
    std::string_view RawValue;  // everything after the first "=" of a key line
};

TLine Classify(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    if (!trimmed.empty() && trimmed[0] == '[') {
        const size_t close = trimmed.find(']');
        if (close != std::string_view::npos) {
            return {TLineKind::Section, Trim(trimmed.substr(1, close - 1)), {}};
        }
    }
    if (!trimmed.empty() && trimmed[0] == ';') return {};
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string_view key = Trim(text.substr(0, equals));
    if (key.empty()) return {};
    return {TLineKind::Key, key, text.substr(equals + 1)};
}

// The cut never splits a UTF-8 sequence: a partial character at the end is dropped too.
std::string CutValue(std::string_view value) {
    if (value.size() <= TIniFile::MaxValueLength) return std::string(value);
    size_t end = TIniFile::MaxValueLength;
    size_t lead = end - 1;
    while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(value[lead]) & 0xC0) == 0x80) {
        --lead;
    }
    const unsigned char first = static_cast<unsigned char>(value[lead]);
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (lead + length > end) end = lead;
    return std::string(value.substr(0, end));
}

std::string ValueOf(std::string_view raw) {
    std::string_view value = Trim(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return CutValue(value);
}

// "12", "-7", "$1F", "0x1f"; hexadecimal covers 32 bits, so "$FFFFFFFF" is -1.
std::optional<int> ParseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with('$')) {
        base = 16, text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16, text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    int64_t value;
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFu) return std::nullopt;
        value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    } else {
        if (magnitude > 0x80000000u) return std::nullopt;
        value = static_cast<int64_t>(magnitude);
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// The lines of a file without their line ends (LF or CR LF). A UTF-8 byte-order mark,
// which some editors put at the start, is set aside so the first line still counts,
// and put back when the file is written.
class TIniLines {
  public:
    explicit TIniLines(std::string_view bytes) {
        if (bytes.starts_with(ByteOrderMark)) {
            bom_ = true;
            bytes.remove_prefix(ByteOrderMark.size());
        }
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = bytes.find('\n', start);
            if (end == std::string_view::npos) end = bytes.size();
            std::string_view line = bytes.substr(start, end - start);
            if (line.ends_with('\r')) line.remove_suffix(1);
            lines_.emplace_back(line);
            start = end + 1;
        }
    }

    std::vector<std::string>& Lines() { return lines_; }
    TLine At(size_t index) const { return Classify(lines_[index]); }
    size_t Size() const { return lines_.size(); }

    std::optional<size_t> FindSection(std::string_view name, size_t from = 0) const {
        for (size_t i = from; i < lines_.size(); ++i) {
            const TLine line = At(i);
            if (line.Kind == TLineKind::Section && EqualNoCase(line.Name, name)) return i;
        }
        return std::nullopt;
    }

    // One past the section's last line: the next section header or the end.
    size_t SectionEnd(size_t header) const {
        size_t i = header + 1;
        while (i < lines_.size() && At(i).Kind != TLineKind::Section) ++i;
        return i;
    }

    std::optional<size_t> FindKey(size_t header, std::string_view key) const {
        const size_t end = SectionEnd(header);
        for (size_t i = header + 1; i < end; ++i) {
            const TLine line = At(i);
            if (line.Kind == TLineKind::Key && EqualNoCase(line.Name, key)) return i;
        }
        return std::nullopt;
    }

    // The section's last key line, or the header when it has none.
    size_t LastKeyLine(size_t header) const {
        size_t last = header;
        const size_t end = SectionEnd(header);
        for (size_t i = header + 1; i < end; ++i) {
            if (At(i).Kind == TLineKind::Key) last = i;
        }
        return last;
    }

    // A new section at the end, after a blank line unless the file is empty or ends
    // with one already.
    void AppendSection(std::string_view name, const std::vector<std::string>& keyLines) {
        if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
        std::string header(1, '[');
        header.append(name).push_back(']');
        lines_.push_back(std::move(header));
        lines_.insert(lines_.end(), keyLines.begin(), keyLines.end());
    }

    // Removes the section's header through its last key line, and the blank lines that
    // separated it from what follows; a comment leading into the next section stays.
    void RemoveSectionAt(size_t header) {
        size_t end = LastKeyLine(header) + 1;
        while (end < lines_.size() && Trim(lines_[end]).empty()) ++end;
        lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(header),
                     lines_.begin() + static_cast<ptrdiff_t>(end));
    }

    std::string Join() const {
        std::string bytes = bom_ ? std::string(ByteOrderMark) : std::string();
        for (const std::string& line : lines_) bytes += line + "\r\n";
        return bytes;
    }

  private:
    static constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    bool bom_ = false;
    std::vector<std::string> lines_;
};

// Adds `name` unless it is already listed (compared without case) or the list's byte
// budget, one terminating zero per name, is spent. Returns false once it is spent.
bool AddLimitedName(std::vector<std::string>& names, std::unordered_set<std::string>& seen,
                    size_t& used, std::string_view name) {
    if (!seen.insert(LowerCopy(name)).second) return true;
    if (used + name.size() + 1 > TIniFile::MaxNameListBytes) return false;
    used += name.size() + 1;
    names.emplace_back(name);
    return true;
}

std::string ReadBytesOrEmpty(const std::string& path) {
    try {
        return ReadFileBytes(path);
    } catch (const EFileError&) {
        return {};  // missing or unreadable: every key has its default
    }
}

[[noreturn]] void ThrowWriteError(const std::string& path, const std::string& reason) {
    throw EIniFileError("Cannot write settings file " + path + ": " + reason, path);
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// Names and values that could not be read back as written are refused: a line break
// would split the line and could plant other keys, a "=" would end the key early.
void CheckWritable(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
        ThrowWriteError(path, "a line break cannot be stored in a settings file");
    }
    if (section.find(']') != section.npos) ThrowWriteError(path, "invalid section name");
    const std::string_view trimmedKey = Trim(key);
    if (trimmedKey.empty() || trimmedKey.find('=') != trimmedKey.npos || trimmedKey[0] == '[' ||
        trimmedKey[0] == ';') {
        ThrowWriteError(path, "invalid key name \"" + std::string(key) + "\"");
    }
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

namespace {

// Reads the file for a change: a missing file is empty, an unreadable one is an error
// (writing it from nothing would wipe what we could not see).
std::string ReadForWrite(const std::string& path) {
    try {
        return ReadFileBytes(path);
    } catch (const EFileError& error) {
        if (error.Error == ENOENT) return {};
        ThrowWriteError(path, error.Reason);
    }
}

// One read-change-replace cycle; `change` returns false when nothing changed.
void Modify(const std::string& path, const std::function<bool(TIniLines&)>& change) {
    std::lock_guard lock(writeMutex);
    TIniLines lines(ReadForWrite(path));
    if (!change(lines)) return;
    try {
        WriteFileAtomically(path, lines.Join());
    } catch (const EFileError& error) {
        ThrowWriteError(path, error.Reason);
    }
}

std::optional<std::string> FindValue(const std::string& path, std::string_view section,
                                     std::string_view key) {
    const TIniLines lines(ReadBytesOrEmpty(path));
    const std::optional<size_t> header = lines.FindSection(Trim(section));
    if (!header) return std::nullopt;
    const std::optional<size_t> line = lines.FindKey(*header, Trim(key));
    if (!line) return std::nullopt;
    return ValueOf(lines.At(*line).RawValue);
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    return FindValue(path_, section, key).value_or(std::string(defaultValue));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const std::optional<std::string> value = FindValue(path_, section, key);
    if (!value) return defaultValue;
    return ParseInteger(*value).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckWritable(path_, section, key, value);
    const std::string_view name = Trim(section);
    const std::string_view keyName = Trim(key);
    const std::string keyLine = std::string(keyName) + "=" + std::string(value);
    Modify(path_, [&](TIniLines& lines) {
        std::vector<std::string>& text = lines.Lines();
        const std::optional<size_t> header = lines.FindSection(name);
        if (!header) {
            lines.AppendSection(name, {keyLine});
        } else if (const std::optional<size_t> line = lines.FindKey(*header, keyName)) {
            text[*line] = std::string(lines.At(*line).Name) + "=" + std::string(value);
        } else {
            const size_t at = lines.LastKeyLine(*header) + 1;
            text.insert(text.begin() + static_cast<ptrdiff_t>(at), keyLine);
        }
        return true;
    });
}

void TIniFile::ReplaceSection(std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& values) {
    CheckWritable(path_, section, "k", "");
    const std::string_view name = Trim(section);
    std::vector<std::string> keyLines;
    std::unordered_set<std::string> seen;
    for (const auto& [key, value] : values) {
        CheckWritable(path_, section, key, value);
        if (seen.insert(LowerCopy(Trim(key))).second) {
            keyLines.push_back(std::string(Trim(key)) + "=" + value);
        }
    }
    Modify(path_, [&](TIniLines& lines) {
        const std::optional<size_t> first = lines.FindSection(name);
        if (!first) {
            if (keyLines.empty()) return false;
            lines.AppendSection(name, keyLines);
            return true;
        }
        // Later sections of the same name go first, so the first one's index holds.
        while (const std::optional<size_t> later = lines.FindSection(name, *first + 1)) {
            lines.RemoveSectionAt(*later);
        }
        std::vector<std::string>& text = lines.Lines();
        const auto begin = text.begin() + static_cast<ptrdiff_t>(*first + 1);
        text.erase(begin, text.begin() + static_cast<ptrdiff_t>(lines.LastKeyLine(*first) + 1));
        text.insert(text.begin() + static_cast<ptrdiff_t>(*first + 1), keyLines.begin(),
                    keyLines.end());
        return true;
    });
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    const TIniLines lines(ReadBytesOrEmpty(path_));
    std::vector<std::string> names;
    const std::optional<size_t> header = lines.FindSection(Trim(section));
    if (!header) return names;
    std::unordered_set<std::string> seen;
    size_t used = 0;
    const size_t end = lines.SectionEnd(*header);
    for (size_t i = *header + 1; i < end; ++i) {
        const TLine line = lines.At(i);
        if (line.Kind == TLineKind::Key && !AddLimitedName(names, seen, used, line.Name)) break;
    }
    return names;
}

std::vector<std::string> TIniFile::ReadSections() const {
    const TIniLines lines(ReadBytesOrEmpty(path_));
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    size_t used = 0;
    for (size_t i = 0; i < lines.Size(); ++i) {
        const TLine line = lines.At(i);
        if (line.Kind == TLineKind::Section && !AddLimitedName(names, seen, used, line.Name)) break;
    }
    return names;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> values;
    for (auto& [key, value] : IniSectionValues(ReadBytesOrEmpty(path_), section)) {
        values.push_back(std::move(key) + "=" + value);
    }
    return values;
}

std::string IniNameKey(std::string_view name) {
    return LowerCopy(Trim(name));
}

std::vector<std::pair<std::string, std::string>> IniSectionValues(std::string_view bytes,
                                                                  std::string_view section) {
    const TIniLines lines(bytes);
    std::vector<std::pair<std::string, std::string>> values;
    const std::optional<size_t> header = lines.FindSection(Trim(section));
    if (!header) return values;
    std::unordered_set<std::string> seen;
    const size_t end = lines.SectionEnd(*header);
    for (size_t i = *header + 1; i < end; ++i) {
        const TLine line = lines.At(i);
        if (line.Kind != TLineKind::Key || !seen.insert(LowerCopy(line.Name)).second) continue;
        values.emplace_back(std::string(line.Name), ValueOf(line.RawValue));
    }
    return values;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return TIniLines(ReadBytesOrEmpty(path_)).FindSection(Trim(section)).has_value();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(path_, section, key).has_value();
}

void TIniFile::EraseSection(std::string_view section) {
    const std::string_view name = Trim(section);
    // Every section of that name goes, so a later duplicate does not surface.
    Modify(path_, [name](TIniLines& lines) {
        bool changed = false;
        while (const std::optional<size_t> header = lines.FindSection(name)) {
            lines.RemoveSectionAt(*header);
            changed = true;
        }
        return changed;
    });
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    const std::string_view name = Trim(section);
    const std::string_view keyName = Trim(key);
    Modify(path_, [name, keyName](TIniLines& lines) {
        const std::optional<size_t> header = lines.FindSection(name);
        if (!header) return false;
        bool changed = false;
        while (const std::optional<size_t> line = lines.FindKey(*header, keyName)) {
            lines.Lines().erase(lines.Lines().begin() + static_cast<ptrdiff_t>(*line));
            changed = true;
        }
        return changed;
    });
}

}  // namespace kw
