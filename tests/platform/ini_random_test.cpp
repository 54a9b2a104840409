// TIniFile on random and truncated bytes: every read finishes, the lists agree with
// each other, and a value written into such a file reads back. (Writes sync to disk,
// so only every 20th file is written to keep the run short.)

#include <gtest/gtest.h>

#include <random>

#include "platform/IniFile.h"
#include "tests/platform/PlatformTestSupport.h"

namespace kw {
namespace {

std::string RandomBytes(std::mt19937& random) {
    static const std::string alphabet = std::string("\r\n[]=\"' \t;$0x1aBk") + '\0' + "\xC3\xA9";
    std::uniform_int_distribution<int> length(0, 160);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string bytes;
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
        if (random() % 97 == 0) bytes += std::string(2100 + random() % 200, 'L');  // a long line
        bytes += alphabet[pick(random)];
    }
    return bytes;
}

void CheckConsistent(const TIniFile& ini) {
    for (const std::string& section : ini.ReadSections()) {
        ASSERT_TRUE(ini.SectionExists(section)) << section;
        const std::vector<std::string> keys = ini.ReadSection(section);
        const std::vector<std::string> values = ini.ReadSectionValues(section);
        ASSERT_EQ(keys.size(), values.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            ASSERT_TRUE(ini.ValueExists(section, keys[i]));
            const std::string value = ini.ReadString(section, keys[i], "");
            ASSERT_LE(value.size(), TIniFile::MaxValueLength);
            ASSERT_EQ(values[i], keys[i] + "=" + value);
            ini.ReadInteger(section, keys[i], 0);
        }
    }
}

TEST(IniFileRandomInput, ReadsFinishAndWritesReadBack) {
    test::TempDir dir;
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = RandomBytes(random);
        if (round % 3 == 0) bytes.resize(random() % (bytes.size() + 1));  // truncated
        // A new file each round: rewriting one file in place makes some file systems
        // flush it on every close, which only slows the test down.
        const std::string path = dir.Write("random" + std::to_string(round) + ".ini", bytes);
        TIniFile ini(path);
        CheckConsistent(ini);
        if (round % 20 != 0) {
            std::filesystem::remove(path);
            continue;
        }

        const std::string section = round % 40 ? "Option" : "bk";
        const std::string value = "v" + std::to_string(round);
        ini.WriteString(section, "Key", value);
        ASSERT_EQ(ini.ReadString(section, "key", ""), value) << "round " << round;
        CheckConsistent(ini);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace kw
