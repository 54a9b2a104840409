// Writing and reading the lines of the backup list file.

#include "engine/replace/BackupList.h"

#include <filesystem>

namespace kw {

namespace {

// A line break would split the path when the list is read, and a leading quote could pass for the
// quoted form. A backslash alone needs no quotes, because unquoted lines are read back unchanged.
bool NeedsQuotes(std::string_view path) {
    return path.find_first_of("\r\n") != std::string_view::npos || path.starts_with('"');
}

// The length test keeps a lone quote from counting as both the opening and the closing one.
bool IsQuoted(std::string_view line) {
    return line.size() >= 2 && line.front() == '"' && line.back() == '"';
}

}  // namespace

// A path "/a", LF, "b" becomes the single line "/a\nb" in quotes, with the LF written as backslash
// and n. Quotes inside stay as they are, since the reader strips just the outer pair.
std::string BackupListLine(const std::string& path) {
    if (!NeedsQuotes(path)) return path;
    std::string line = "\"";
    for (const char c : path) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                break;
            default:
                line += c;
        }
    }
    return line + '"';
}

std::optional<std::string> BackupListPathOf(std::string_view line) {
    if (!IsQuoted(line)) return std::string(line);
    const std::string_view inner = line.substr(1, line.size() - 2);
    std::string path;
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') {
            path += inner[i];
            continue;
        }
        // A backslash with nothing after it makes the line invalid, as does an unknown escape
        // below: no path is returned rather than a guessed one.
        if (++i == inner.size()) return std::nullopt;
        switch (inner[i]) {
            case '\\':
                path += '\\';
                break;
            case 'r':
                path += '\r';
                break;
            case 'n':
                path += '\n';
                break;
            default:
                return std::nullopt;
        }
    }
    return path;
}

std::vector<std::string> BackupListLines(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        // Empty pieces are dropped, so CR LF ends one line, not two. A last line without a line
        // break is kept.
        if (end > start) lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool IsDeletableBackup(const std::string& path) {
    if (!path.starts_with('/') || !path.ends_with(".Bak")) return false;
    std::error_code error;
    // symlink_status does not follow a link, so a link is refused even when it leads to a regular
    // file. A missing path gives false, not an exception.
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

}  // namespace kw
