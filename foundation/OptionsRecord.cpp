// Loading and saving the options record, and the statistics counter rule.
#include "foundation/OptionsRecord.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "foundation/Settings.h"
#include "platform/AtomicFile.h"

namespace kw {

TOptionsRecord Options{};

namespace {

void ResetAfterFailedLoad(TOptionsRecord& record) {
    record.FilterIndex = 0;
    record.StatFilesSearched = 0;
    record.StatFilesFound = 0;
    record.StatFilesReplaced = 0;
    record.StatBackups = 0;
    record.Flags = DefaultFlags;
}

// Up to 78 bytes of the file; false when it cannot be opened or read.
bool ReadOptionsBytes(const std::string& path, std::array<char, OptionsFileSize>& bytes,
                      size_t& count) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.read(bytes.data(), bytes.size());
    if (in.bad()) return false;
    count = static_cast<size_t>(in.gcount());
    return true;
}

}  // namespace

void LoadOptions() {
    LoadOptions(OptionsPath, Options);
}

void LoadOptions(const std::string& path) {
    LoadOptions(path, Options);
}

void LoadOptions(const std::string& path, TOptionsRecord& record) {
    std::array<char, OptionsFileSize> bytes{};
    size_t count = 0;
    if (!ReadOptionsBytes(path, bytes, count)) {
        ResetAfterFailedLoad(record);
        return;
    }
    // A short file overwrites only the bytes it holds; the tail keeps its value.
    std::memcpy(&record, bytes.data(), count);
    if (count == OldOptionsFileSize) {
        // Bytes 24..35 of the older layout are not statistics.
        record.StatFilesSearched = 0;
        record.StatFilesFound = 0;
        record.StatFilesReplaced = 0;
        record.StatBackups = 0;
        record.FolderAttrExclude = 4;  // exclude system folders
    }
    record.VersionMark = OptionsVersionMark;
    if (record.ArchiveKinds > MaxArchiveKinds) record.ArchiveKinds = FallbackArchiveKinds;
}

void SaveOptions() {
    SaveOptions(OptionsPath, Options);
}

void SaveOptions(const TOptionsRecord& record) {
    SaveOptions(OptionsPath, record);
}

void SaveOptions(const std::string& path, const TOptionsRecord& record) {
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
    WriteFileAtomically(path, bytes);
}

int32_t AddStatistic(int32_t counter, int32_t amount) {
    constexpr int64_t max = std::numeric_limits<int32_t>::max();
    int64_t sum = int64_t{counter} + amount;
    if (sum > max) sum -= max;
    // A sum below the 32-bit range (only from two large negative values) wraps.
    return static_cast<int32_t>(sum);
}

}  // namespace kw
