// What the ACE tests share: where the fixture archives are, and an independent CRC.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kw {
namespace acetest {

namespace fs = std::filesystem;

inline const fs::path kFixtures =
    fs::path(KW_SOURCE_DIR) / ".." / "shared" / "fixtures" / "archives" / "ace";

// Outputs of the fixtures' encrypted and sound members, made with another reader.
inline const fs::path kReference = kFixtures.parent_path() / "ace-reference";

#define REQUIRE_FIXTURES()                                                     \
    do {                                                                       \
        if (!fs::is_directory(kFixtures)) {                                    \
            GTEST_SKIP() << "ACE fixtures not found in " << kFixtures.string() \
                         << " (../shared/fixtures/archives/ace)";              \
        }                                                                      \
    } while (false)

// The standard CRC-32 (zlib, ZIP), bit by bit: independent of the reader's tables.
inline uint32_t StandardCrc(const std::vector<char>& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

inline std::vector<char> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& path, const std::vector<char>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("kw-ace-test-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace acetest
}  // namespace kw
