// Input histories: reading, writing and reordering.

#include "ui/InputHistory.h"

#include <algorithm>

#include "platform/IniFile.h"

namespace kw {

namespace {

// Keeps each history as a list in memory and as a section of the settings file. ReadHistory strips
// the brackets that WriteHistory puts on, and MoveToFront reorders the list in between. It ignores
// case for ASCII letters only, so the other bytes of a UTF-8 text must match exactly.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

// "key=value" split at the first "="; a line without one is all key.
std::pair<std::string, std::string> SplitPair(const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return {line, {}};
    return {line.substr(0, eq), line.substr(eq + 1)};
}

}  // namespace

THistory ReadHistory(const TIniFile& ini, const std::string& section) {
    THistory list;
    for (const std::string& line : ini.ReadSectionValues(section)) {
        const std::string value = SplitPair(line).second;
        // Two characters are the bare brackets, so "()" is dropped as empty, while "(abc)" gives
        // "abc".
        if (value.size() > 2) list.push_back(value.substr(1, value.size() - 2));
    }
    return list;
}

void WriteHistory(TIniFile& ini, const std::string& section, const THistory& list, size_t start) {
    if (start >= list.size()) {
        ini.EraseSection(section);
        return;
    }
    std::vector<std::pair<std::string, std::string>> values;
    for (size_t i = start; i < list.size(); ++i) {
        if (list[i].empty()) continue;
        // The keys count the entries kept, not the index, so they have no gaps: "a", "", "b"
        // become 1=(a) and 2=(b).
        values.emplace_back(std::to_string(values.size() + 1), "(" + list[i] + ")");
    }
    ini.ReplaceSection(section, values);
}

bool MoveToFront(THistory& list, const std::string& text, int limit, int position) {
    if (text.empty()) return false;
    const auto found = std::find_if(list.begin(), list.end(), [&text](const std::string& entry) {
        return SameTextNoCase(entry, text);
    });
    const int i = found == list.end() ? -1 : static_cast<int>(found - list.begin());
    if (i >= 0 && i < position) return false;
    position = std::clamp(position, 0, static_cast<int>(list.size()));
    if (i < 0) {
        list.insert(list.begin() + position, text);
        // The entries in front of `position` do not use up the limit: with limit 10 and position 3
        // the list keeps 13.
        const size_t keep = static_cast<size_t>(std::max(0, limit) + position);
        if (list.size() > keep) list.resize(keep);
    } else {
        // The entry keeps its stored spelling when `text` differs in case. It stood at or after
        // `position`, so `position` is still valid once it is erased.
        std::string entry = std::move(list[i]);
        list.erase(list.begin() + i);
        list.insert(list.begin() + position, std::move(entry));
    }
    return true;
}

THistory ReadDefaultFilters(const TIniFile& ini) {
    THistory filters;
    for (const std::string& line : ini.ReadSectionValues(SectionDefaultFilter)) {
        // "Sources=*.c;*.h" becomes "Sources (*.c;*.h)".
        const auto [name, masks] = SplitPair(line);
        filters.push_back(name + " (" + masks + ")");
    }
    return filters;
}

}  // namespace kw
