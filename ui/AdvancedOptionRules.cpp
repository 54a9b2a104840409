// Size bounds in KB and the language list of the advanced options.
#include "ui/AdvancedOptionRules.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/IniFile.h"

namespace kw {

int64_t ShownKb(int32_t storedBytes) {
    // Widened before taking the absolute value, because the lowest 32-bit number has no positive
    // counterpart in 32 bits.
    const int64_t bytes = std::abs(int64_t{storedBytes});
    // Adding 1023 rounds up: 1 and 1024 bytes both show 1 KB, 1025 bytes show 2.
    return (bytes + 1023) / 1024;
}

int32_t StoredBound(double kb, bool on) {
    // Must come before the cast: the upper limit gives 2147482624 bytes, while one KB more would
    // no longer fit in 32 bits.
    const double clamped = std::clamp(kb, 0.0, MaxSizeBoundKb);
    const auto bytes = static_cast<int32_t>(std::trunc(clamped * 1024));
    return on ? bytes : -bytes;
}

std::vector<TLanguageEntry> ListLanguages(const std::string& folder) {
    std::vector<TLanguageEntry> entries;
    std::error_code ec;
    // With the error code, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path& path = entry.path();
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        std::string extension = path.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != ".ini") continue;
        std::string name = TIniFile(path.string()).ReadString("Language", "Name", "");
        if (!name.empty()) entries.push_back({path.filename().string(), std::move(name)});
    }
    return entries;
}

}  // namespace kw
