// Tests of the decryption of ACE members: the key of a password, the decrypted
// packed data of every encrypted fixture member against reference files, and the
// password dialogue of the reader (asked again after a wrong one, never kept).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/archive/ace/AceCrypt.h"
#include "engine/archive/ace/AceKey.h"
#include "engine/archive/ace/AceReader.h"
#include "tests/engine/archive/ace/AceTestSupport.h"

namespace kw {
namespace {

using namespace acetest;

TEST(AceKey, PasswordsGiveTheArchiversKeys) {
    struct Case {
        const char* Password;
        std::array<uint32_t, 5> Key;
    };
    const Case cases[] = {
        {"1234", {0x42E17F0F, 0x0416C052, 0xBD187D39, 0xA7AF418F, 0x0B6311FD}},
        {"test", {0x56FAA4F4, 0x7492C6F7, 0xDF9D39D0, 0xC1E58B5B, 0xFE4AE668}},
        {"pass", {0x1B70B0B5, 0xC01C17B4, 0x8161351C, 0xC67B5596, 0x1827B4D8}},
        {"123456789", {0xB70ECB9C, 0xC63C99E5, 0xF1E50085, 0x4E0246FE, 0x3571369E}},
    };
    for (const Case& c : cases) EXPECT_EQ(ace::KeyFromPassword(c.Password), c.Key) << c.Password;
}

TEST(AceKey, PasswordsAreCutAfterFiftyBytes) {
    const std::string fifty(50, 'x');
    EXPECT_EQ(ace::KeyFromPassword(fifty + "tail"), ace::KeyFromPassword(fifty));
    EXPECT_NE(ace::KeyFromPassword(fifty.substr(1)), ace::KeyFromPassword(fifty));
    // A non-ASCII password is its UTF-8 bytes, cut even inside a character.
    const std::string umlauts = std::string(49, 'x') + "\xC3\xA4";
    EXPECT_EQ(ace::KeyFromPassword(umlauts), ace::KeyFromPassword(std::string(49, 'x') + "\xC3"));
    EXPECT_NE(ace::KeyFromPassword("p\xC3\xA4ss"), ace::KeyFromPassword("p\xE4ss"));
}

struct EncryptedMember {
    const char* Archive;
    const char* Member;
    const char* Password;
    const char* Reference;  // its decrypted packed data, in ace-reference/decrypted-packed
};

const EncryptedMember kEncrypted[] = {
    {"Ace.encrypted.ace", "exe\\test.exe", "test", "Ace.encrypted__exe_test.exe.bin"},
    {"Ace.encrypted.ace", "jpg\\test.jpg", "test", "Ace.encrypted__jpg_test.jpg.bin"},
    {"Ace.encrypted.ace", "Tect.txt", "test", "Ace.encrypted__Tect.txt.bin"},
    {"passwd.ace", "passwd.m4", "pass", "passwd__passwd.m4.bin"},
    {"passwd2.ace", "passwd2.m4", "1234", "passwd2__passwd2.m4.bin"},
};

std::vector<char> PackedBytes(const fs::path& archivePath, const TAceMember& m) {
    EXPECT_EQ(m.Pieces.size(), 1u);
    std::vector<char> whole = ReadFile(archivePath);
    const TAcePiece& piece = m.Pieces.at(0);
    EXPECT_LE(piece.Offset + piece.Size, whole.size());
    return std::vector<char>(
        whole.begin() + static_cast<std::ptrdiff_t>(piece.Offset),
        whole.begin() + static_cast<std::ptrdiff_t>(piece.Offset + piece.Size));
}

TEST(AceDecryption, PackedDataDecryptsToTheReference) {
    REQUIRE_FIXTURES();
    for (const EncryptedMember& c : kEncrypted) {
        TAceArchive archive;
        archive.Open((kFixtures / c.Archive).string());
        const int index = archive.IndexOf(c.Member);
        ASSERT_GE(index, 0) << c.Member;
        std::vector<char> data = PackedBytes(kFixtures / c.Archive, archive.Members()[index]);
        TAceCipher(c.Password).Decrypt(reinterpret_cast<uint8_t*>(data.data()), data.size());
        EXPECT_EQ(data, ReadFile(kReference / "decrypted-packed" / c.Reference)) << c.Member;
    }
}

TEST(AceDecryption, EncryptedMembersExtractWithTheirPassword) {
    REQUIRE_FIXTURES();
    for (const EncryptedMember& c : kEncrypted) {
        TAceArchive archive;
        archive.Open((kFixtures / c.Archive).string());
        archive.SetPasswordRequest(
            [&](const TAceMember&) -> std::optional<std::string> { return c.Password; });
        const int index = archive.IndexOf(c.Member);
        ASSERT_GE(index, 0) << c.Member;
        const TAceMember& m = archive.Members()[index];
        std::vector<char> data = archive.ExtractToVector(static_cast<size_t>(index));
        EXPECT_EQ(data.size(), m.OriginalSize) << c.Member;
        EXPECT_EQ(StandardCrc(data), ~m.Crc) << c.Member;
    }
}

// Every member of a solid encrypted archive starts its own cipher chain: any one of
// them decodes after the ones before it, with one question for the whole archive.
TEST(AceDecryption, SolidEncryptedMembersShareOnePassword) {
    REQUIRE_FIXTURES();
    TAceArchive archive;
    archive.Open((kFixtures / "Ace.encrypted.ace").string());
    ASSERT_TRUE(archive.IsSolid());
    int asked = 0;
    archive.SetPasswordRequest([&](const TAceMember&) -> std::optional<std::string> {
        ++asked;
        return std::string("test");
    });
    for (size_t i = archive.Members().size(); i-- > 0;) {
        const TAceMember& m = archive.Members()[i];
        std::vector<char> data = archive.ExtractToVector(i);
        if (!m.IsDirectory()) {
            EXPECT_EQ(StandardCrc(data), ~m.Crc) << m.Name;
        }
    }
    EXPECT_EQ(asked, 1);
}

// Rewrites one block header: flags set and cleared, the data size, and the header CRC.
std::vector<char> Rewritten(std::vector<char> block, uint16_t set, uint16_t clear,
                            std::optional<uint32_t> dataSize = std::nullopt) {
    uint16_t flags = static_cast<uint16_t>(uint8_t(block[5]) | uint8_t(block[6]) << 8);
    flags = static_cast<uint16_t>((flags | set) & ~clear);
    block[5] = static_cast<char>(flags);
    block[6] = static_cast<char>(flags >> 8);
    if (dataSize)
        for (int i = 0; i < 4; ++i) block[7 + i] = static_cast<char>(*dataSize >> (8 * i));
    const uint16_t crc = ace::HeaderCrc16(block.data() + 4, block.size() - 4);
    block[0] = static_cast<char>(crc);
    block[1] = static_cast<char>(crc >> 8);
    return block;
}

// No fixture has an encrypted member split across volumes. Ours joins the pieces and
// decrypts them as one cipher chain, so a volume may end inside a cipher block: the
// one member of passwd2.ace, cut after 20 of its 48 bytes, still decodes.
TEST(AceDecryption, SplitMemberDecryptsAsOneChain) {
    REQUIRE_FIXTURES();
    const std::vector<char> whole = ReadFile(kFixtures / "passwd2.ace");
    auto blockAt = [&](size_t at) {
        const size_t size = 4 + (uint8_t(whole.at(at + 2)) | uint8_t(whole.at(at + 3)) << 8);
        return std::vector<char>(whole.begin() + static_cast<std::ptrdiff_t>(at),
                                 whole.begin() + static_cast<std::ptrdiff_t>(at + size));
    };
    const std::vector<char> main = Rewritten(blockAt(0), ace::mfMultiVolume, 0);
    const std::vector<char> file = blockAt(main.size());
    const size_t dataAt = main.size() + file.size(), cut = 20;
    ASSERT_EQ(whole.size() - dataAt, 48u);
    auto volume = [&](uint16_t set, uint16_t clear, size_t from, size_t to) {
        std::vector<char> v = main;
        const std::vector<char> header = Rewritten(file, set, clear, uint32_t(to - from));
        v.insert(v.end(), header.begin(), header.end());
        v.insert(v.end(), whole.begin() + static_cast<std::ptrdiff_t>(dataAt + from),
                 whole.begin() + static_cast<std::ptrdiff_t>(dataAt + to));
        return v;
    };
    TempDir dir;
    WriteFile(dir.Path() / "split.ace", volume(ace::ffContinuedTo, 0, 0, cut));
    WriteFile(dir.Path() / "split.c00", volume(ace::ffContinuedFrom, 0, cut, 48));

    TAceArchive archive;
    archive.Open((dir.Path() / "split.ace").string());
    EXPECT_EQ(archive.ListError(), nullptr);
    ASSERT_EQ(archive.Members().size(), 1u);
    const TAceMember& m = archive.Members()[0];
    ASSERT_EQ(m.Pieces.size(), 2u);
    archive.SetPasswordRequest(
        [](const TAceMember&) -> std::optional<std::string> { return std::string("1234"); });
    const std::vector<char> data = archive.ExtractToVector(0);
    EXPECT_EQ(data, std::vector<char>(15859, 0));
    EXPECT_EQ(StandardCrc(data), ~m.Crc);
}

// A wrong answer is told apart by the member's CRC only, forgotten, and asked again;
// the right one then works; an empty answer stops.
TEST(AceDecryption, WrongPasswordIsAskedAgain) {
    REQUIRE_FIXTURES();
    TAceArchive archive;
    archive.Open((kFixtures / "passwd.ace").string());
    std::vector<std::string> answers = {"1234", "test", "pass", ""};
    size_t asked = 0;
    archive.SetPasswordRequest(
        [&](const TAceMember&) -> std::optional<std::string> { return answers.at(asked++); });
    auto extract = [&] {
        try {
            archive.ExtractToVector(0);
            return TArchiveErrorKind::NotAnArchive;  // stands for success here
        } catch (const EArchiveError& e) {
            return e.Kind;
        }
    };
    EXPECT_EQ(extract(), TArchiveErrorKind::WrongPassword);
    EXPECT_EQ(extract(), TArchiveErrorKind::WrongPassword);
    EXPECT_EQ(extract(), TArchiveErrorKind::NotAnArchive);
    EXPECT_EQ(extract(), TArchiveErrorKind::NotAnArchive);  // the right password is kept
    EXPECT_EQ(asked, 3u);
}

}  // namespace
}  // namespace kw
