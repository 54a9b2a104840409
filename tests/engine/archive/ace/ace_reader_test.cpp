// Tests of our ACE reader over the real archives in ../shared/fixtures/archives/ace:
// listing, extraction with independent CRC checks, volumes, self-extracting
// programs, passwords and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/archive/ace/AceHuffman.h"
#include "engine/archive/ace/AceReader.h"
#include "platform/Crc32.h"
#include "tests/engine/archive/ace/AceTestSupport.h"

namespace kw {
namespace {

using namespace acetest;

TArchiveErrorKind KindOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EArchiveError& e) {
        return e.Kind;
    }
    ADD_FAILURE() << "no archive error";
    return TArchiveErrorKind::NotAnArchive;
}

// ---- Every member of every readable archive -------------------------------------------

struct ArchiveCase {
    const char* File;
    size_t Members;  // entries as listed, folders included
    size_t Directories;
};

class AceEveryMember : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(AceEveryMember, ListsAndExtractsWithMatchingCrc) {
    REQUIRE_FIXTURES();
    const ArchiveCase& c = GetParam();
    TAceArchive archive;
    archive.Open((kFixtures / c.File).string());
    EXPECT_EQ(archive.ListError(), nullptr);
    EXPECT_EQ(archive.ArcType(), TAceArchive::atAce);
    ASSERT_EQ(archive.Members().size(), c.Members);
    size_t dirs = 0;
    for (size_t i = 0; i < archive.Members().size(); ++i) {
        const TAceMember& m = archive.Members()[i];
        if (m.IsDirectory()) ++dirs;
        std::vector<char> data = archive.ExtractToVector(i);
        EXPECT_EQ(data.size(), m.IsDirectory() ? 0 : m.OriginalSize) << m.Name;
        if (!m.IsDirectory()) {
            EXPECT_EQ(StandardCrc(data), ~m.Crc) << m.Name;
        }
    }
    EXPECT_EQ(dirs, c.Directories);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, AceEveryMember,
    ::testing::Values(ArchiveCase{"Ace.store.ace", 5, 2},
                      ArchiveCase{"Ace.store.largefile.ace", 1, 0},
                      ArchiveCase{"Ace.store.split.ace", 5, 2},
                      ArchiveCase{"Ace.method1.ace", 5, 2},
                      ArchiveCase{"Ace.method1-solid.ace", 5, 2}, ArchiveCase{"onefile.ace", 1, 0},
                      ArchiveCase{"zdir.ace", 30, 10}, ArchiveCase{"multivolume.ace", 78, 1},
                      ArchiveCase{"trps.ace", 1, 0}, ArchiveCase{"Patch.ace", 1, 0},
                      ArchiveCase{"ALCHT.ACE", 1, 0}, ArchiveCase{"Ace.method2.ace", 5, 2},
                      ArchiveCase{"Ace.method2-solid.ace", 5, 2}, ArchiveCase{"dir2.ace", 38, 3},
                      ArchiveCase{"multivol2.ace", 41, 4}),
    [](const auto& testInfo) {
        std::string name = testInfo.param.File;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
        return name;
    });

// ---- Known members: names, sizes and CRCs as published with the fixtures ---------------

struct KnownMember {
    const char* File;
    const char* Name;
    uint64_t Size;
    uint32_t StandardCrc;
};

TEST(AceKnownMembers, MatchThePublishedValues) {
    REQUIRE_FIXTURES();
    const KnownMember rows[] = {
        {"Ace.method1.ace", "exe\\test.exe", 45056, 0xcfb109c8},
        {"Ace.method1.ace", "jpg\\test.jpg", 40372, 0x088814e3},
        {"Ace.method1-solid.ace", "Tect.txt.txt", 15498, 0x9bd160fa},
        {"Ace.store.split.ace", "jpg\\test.jpg", 40372, 0x088814e3},  // split across volumes
        {"onefile.ace", "CHANGES.LOG", 38729, 0xb8a7cc4e},
        {"trps.ace", "CRT30KG.exe", 13312, 0xe6a1b63b},
        {"Patch.ace", "Patch.exe", 3072, 0x5443b831},
        {"ALCHT.ACE", "slots.crd", 103688, 0x0ec051fd},
        {"zdir.ace", "zman\\man1\\xx\\mmmmmm\\fsckme.flg", 24, 0x6f59665b},
        {"multivolume.ace", "aclocal\\libtool.m4", 306297, 0x4244f3b4},  // spans all volumes
        {"multivolume.ace", "aclocal\\yad.m4", 1154, 0xa35c312e},        // last member
        {"Ace.method2.ace", "jpg\\test.jpg", 40372, 0x088814e3},         // ACE 2.0 LZ77
        {"Ace.method2.ace", "Tect.txt.txt", 15498, 0x9bd160fa},
        // The executable filter: 32-bit call and 16-bit jump operands, positions counted
        // from the member's start (ftpdmin.exe is not the first member of its solid chain
        // and also holds a delta region).
        {"Ace.method2.ace", "exe\\test.exe", 45056, 0xcfb109c8},
        {"Ace.method2-solid.ace", "exe\\test.exe", 45056, 0xcfb109c8},
        {"dir2.ace", "dir2\\lessecho", 9588, 0xff5d6012},
        {"multivol2.ace", "multivol2\\ftpdmin.exe", 65536, 0x9eba7f9a},
        {"multivol2.ace", "multivol2\\sdl2.m4", 8060, 0x0ae512a6},  // split across volumes
    };
    for (const KnownMember& row : rows) {
        SCOPED_TRACE(std::string(row.File) + " " + row.Name);
        TAceArchive archive;
        archive.Open((kFixtures / row.File).string());
        int index = archive.IndexOf(row.Name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(archive.Members()[index].OriginalSize, row.Size);
        std::vector<char> data = archive.ExtractToVector(static_cast<size_t>(index));
        EXPECT_EQ(data.size(), row.Size);
        EXPECT_EQ(StandardCrc(data), row.StandardCrc);
    }
}

TEST(AceSolid, MembersExtractInAnyOrder) {
    REQUIRE_FIXTURES();
    TAceArchive archive;
    archive.Open((kFixtures / "zdir.ace").string());
    std::vector<std::vector<char>> forward;
    for (size_t i = 0; i < archive.Members().size(); ++i)
        forward.push_back(archive.ExtractToVector(i));
    // Going back restarts the solid chain; skipping ahead decodes the members between.
    for (size_t i = archive.Members().size(); i-- > 0;)
        EXPECT_EQ(archive.ExtractToVector(i), forward[i]) << archive.Members()[i].Name;
    std::vector<char> out;
    archive.Extract(archive.Members().back().Name,
                    [&](const char* p, size_t n) { out.insert(out.end(), p, p + n); });
    EXPECT_EQ(out, forward.back());
}

// The packed bytes of member `name`, all its pieces joined.
std::vector<uint8_t> PackedBytes(const TAceArchive& archive, const std::string& name) {
    const TAceMember& m = archive.Members().at(static_cast<size_t>(archive.IndexOf(name)));
    std::vector<uint8_t> packed;
    for (const TAcePiece& piece : m.Pieces) {
        std::vector<char> volume = ReadFile(archive.Volumes()[piece.Volume]);
        packed.insert(packed.end(), volume.begin() + static_cast<ptrdiff_t>(piece.Offset),
                      volume.begin() + static_cast<ptrdiff_t>(piece.Offset + piece.Size));
    }
    return packed;
}

// A solid member copies from the members before it. Decoded without them, by a decoder
// that held other bytes and was reset, its first copy must be refused: the window is
// never cleared, so letting a copy reach behind the data decoded since the reset would
// hand out stale or never-written memory.
TEST(AceSolid, MemberWithoutItsChainCannotReachBehindItsStart) {
    REQUIRE_FIXTURES();
    TAceArchive archive;
    archive.Open((kFixtures / "multivolume.ace").string());
    const std::string first = "aclocal\\ac_check_krb5.m4", name = "aclocal\\gtk-2.0.m4";
    const TAceMember& m = archive.Members().at(static_cast<size_t>(archive.IndexOf(name)));
    const TAceMember& m0 = archive.Members().at(static_cast<size_t>(archive.IndexOf(first)));
    ASSERT_LT(m.PackedSize * 10, m.OriginalSize);  // small only thanks to the member before
    ace::TAceDecoder decoder;
    const ace::TByteSink discard = [](const char*, size_t) {};
    std::vector<uint8_t> other = PackedBytes(archive, first);
    decoder.Decode(other.data(), other.size(), m0.OriginalSize, m0.DictionaryBits(), false,
                   discard);
    decoder.Reset();
    std::vector<uint8_t> packed = PackedBytes(archive, name);
    EXPECT_EQ(KindOf([&] {
                  decoder.Decode(packed.data(), packed.size(), m.OriginalSize, m.DictionaryBits(),
                                 false, discard);
              }),
              TArchiveErrorKind::CorruptData);
}

// The filters see the decoded bytes in chunks; how the chunks fall must not change
// the result. Decodes a solid chain straight through the decoder with tiny chunks, so
// call and jump operands and delta regions are cut at every possible place.
std::vector<char> DecodeChainUpTo(const fs::path& file, const std::string& name, size_t chunk) {
    TAceArchive archive;
    archive.Open(file.string());
    ace::TAceDecoder decoder(chunk);
    for (const TAceMember& m : archive.Members()) {
        if (m.IsDirectory()) continue;
        std::vector<uint8_t> packed;
        for (const TAcePiece& piece : m.Pieces) {
            std::vector<char> volume = ReadFile(archive.Volumes()[piece.Volume]);
            packed.insert(packed.end(), volume.begin() + static_cast<ptrdiff_t>(piece.Offset),
                          volume.begin() + static_cast<ptrdiff_t>(piece.Offset + piece.Size));
        }
        std::vector<char> out;
        if (m.Compression == ace::ctStored) {
            decoder.AddStored(packed.data(), packed.size());
            out.assign(packed.begin(), packed.end());
        } else {
            decoder.Decode(packed.data(), packed.size(), m.OriginalSize, m.DictionaryBits(),
                           m.Compression == ace::ctBlocked,
                           [&](const char* p, size_t n) { out.insert(out.end(), p, p + n); });
        }
        if (m.Name == name) return out;
    }
    ADD_FAILURE() << "no member " << name;
    return {};
}

TEST(AceBlocked, FiltersGiveTheSameBytesWhateverTheChunks) {
    REQUIRE_FIXTURES();
    struct Row {
        const char* File;
        const char* Name;
        uint32_t StandardCrc;
    };
    const Row rows[] = {
        {"Ace.method2.ace", "exe\\test.exe", 0xcfb109c8},         // executable filter
        {"multivol2.ace", "multivol2\\ftpdmin.exe", 0x9eba7f9a},  // and delta, mid-chain
    };
    for (const Row& row : rows)
        for (size_t chunk : {1, 2, 3, 4, 5, 7, 4096}) {
            SCOPED_TRACE(std::string(row.Name) + " chunk " + std::to_string(chunk));
            EXPECT_EQ(StandardCrc(DecodeChainUpTo(kFixtures / row.File, row.Name, chunk)),
                      row.StandardCrc);
        }
}

// ---- Finding the archive ---------------------------------------------------------------

TEST(AceDetect, TypeComesFromTheContents) {
    REQUIRE_FIXTURES();
    TempDir dir;
    std::vector<char> archive = ReadFile(kFixtures / "onefile.ace");

    // A self-extracting program: a stub, then the archive, named like a program.
    std::vector<char> sfx = {'M', 'Z'};
    sfx.resize(7000, '\x90');
    const char fakeMagic[] = "**ACE** not a header";
    std::copy(fakeMagic, fakeMagic + sizeof fakeMagic, sfx.begin() + 100);
    sfx.insert(sfx.end(), archive.begin(), archive.end());
    WriteFile(dir.Path() / "setup.exe", sfx);

    const std::string text = "plain text that only looks like an archive by its name\n";
    WriteFile(dir.Path() / "notes.ace", std::vector<char>(text.begin(), text.end()));
    WriteFile(dir.Path() / "empty.ace", {});
    WriteFile(dir.Path() / "renamed.txt", archive);

    EXPECT_EQ(TAceArchive::Detect((kFixtures / "onefile.ace").string()), TAceArchive::atAce);
    EXPECT_EQ(TAceArchive::Detect((dir.Path() / "renamed.txt").string()), TAceArchive::atAce);
    EXPECT_EQ(TAceArchive::Detect((dir.Path() / "setup.exe").string()), TAceArchive::atAceExe);
    EXPECT_EQ(TAceArchive::Detect((dir.Path() / "notes.ace").string()), 0);
    EXPECT_EQ(TAceArchive::Detect((dir.Path() / "empty.ace").string()), 0);
    EXPECT_EQ(TAceArchive::Detect((dir.Path() / "absent.ace").string()), 0);

    TAceArchive a;
    EXPECT_EQ(KindOf([&] { a.Open((dir.Path() / "notes.ace").string()); }),
              TArchiveErrorKind::NotAnArchive);
    EXPECT_EQ(KindOf([&] { a.Open((dir.Path() / "absent.ace").string()); }), TArchiveErrorKind::Io);

    a.Open((dir.Path() / "setup.exe").string());
    EXPECT_EQ(a.ArcType(), TAceArchive::atAceExe);
    ASSERT_EQ(a.Members().size(), 1u);
    EXPECT_EQ(StandardCrc(a.ExtractToVector(0)), 0xb8a7cc4eu);
}

// ---- Volumes ------------------------------------------------------------------------------

TEST(AceVolumes, MissingMiddleVolumeKeepsTheMembersBeforeIt) {
    REQUIRE_FIXTURES();
    TempDir dir;
    fs::copy_file(kFixtures / "multivolume.ace", dir.Path() / "multivolume.ace");
    fs::copy_file(kFixtures / "multivolume.c01", dir.Path() / "multivolume.c01");
    TAceArchive archive;
    archive.Open((dir.Path() / "multivolume.ace").string());
    ASSERT_NE(archive.ListError(), nullptr);
    EXPECT_EQ(archive.ListError()->Kind, TArchiveErrorKind::MissingVolume);
    EXPECT_NE(std::string(archive.ListError()->what()).find("multivolume.c00"), std::string::npos);

    int split = archive.IndexOf("aclocal\\libtool.m4");
    ASSERT_GE(split, 0);
    EXPECT_FALSE(archive.Members()[split].Complete);
    EXPECT_EQ(KindOf([&] { archive.ExtractToVector(static_cast<size_t>(split)); }),
              TArchiveErrorKind::MissingVolume);
    int before = archive.IndexOf("aclocal\\lcmessage.m4");
    ASSERT_GE(before, 0);
    EXPECT_EQ(StandardCrc(archive.ExtractToVector(static_cast<size_t>(before))), 0xd1594a4du);
}

TEST(AceVolumes, UpperCaseNamesFindUpperCaseVolumes) {
    REQUIRE_FIXTURES();
    TempDir dir;
    fs::copy_file(kFixtures / "Ace.store.split.ace", dir.Path() / "SPLIT.ACE");
    fs::copy_file(kFixtures / "Ace.store.split.c00", dir.Path() / "SPLIT.C00");
    TAceArchive archive;
    archive.Open((dir.Path() / "SPLIT.ACE").string());
    EXPECT_EQ(archive.ListError(), nullptr);
    EXPECT_EQ(StandardCrc(archive.ExtractToVector(archive.IndexOf("jpg\\test.jpg"))), 0x088814e3u);
}

// ---- Passwords -----------------------------------------------------------------------------

TEST(AcePasswords, EncryptedMembersNeedAnAnswer) {
    REQUIRE_FIXTURES();
    TAceArchive archive;
    archive.Open((kFixtures / "passwd.ace").string());
    ASSERT_EQ(archive.Members().size(), 1u);
    EXPECT_TRUE(archive.Members()[0].IsEncrypted());

    EXPECT_EQ(KindOf([&] { archive.ExtractToVector(0); }), TArchiveErrorKind::PasswordCancelled);

    int asked = 0;
    archive.SetPasswordRequest([&](const TAceMember& m) -> std::optional<std::string> {
        EXPECT_EQ(m.Name, "passwd.m4");
        ++asked;
        return std::nullopt;
    });
    EXPECT_EQ(KindOf([&] { archive.ExtractToVector(0); }), TArchiveErrorKind::PasswordCancelled);
    EXPECT_EQ(asked, 1);

    // A wrong password is forgotten, so the next attempt asks again.
    archive.SetPasswordRequest([&](const TAceMember&) -> std::optional<std::string> {
        ++asked;
        return std::string("not the password");
    });
    EXPECT_EQ(KindOf([&] { archive.ExtractToVector(0); }), TArchiveErrorKind::WrongPassword);
    EXPECT_EQ(KindOf([&] { archive.ExtractToVector(0); }), TArchiveErrorKind::WrongPassword);
    EXPECT_EQ(asked, 3);
}

// Encrypted data that does not decode to the member's CRC is a wrong password: each try
// ends so and is forgotten, never as data. (What the members hold, by size and CRC:
// passwd.m4 is aclocal\gettext.m4 of multivolume.ace; passwd2.m4 is 15,859 zero bytes,
// which 48 packed bytes can hold.)
TEST(AcePasswords, UndecodableEncryptedDataIsAWrongPassword) {
    REQUIRE_FIXTURES();
    for (const char* file : {"passwd.ace", "passwd2.ace"}) {
        TAceArchive archive;
        archive.Open((kFixtures / file).string());
        ASSERT_EQ(archive.Members().size(), 1u);
        int asked = 0;
        archive.SetPasswordRequest([&](const TAceMember&) -> std::optional<std::string> {
            return "try" + std::to_string(asked++);
        });
        for (int attempt = 0; attempt < 10; ++attempt)
            EXPECT_EQ(KindOf([&] { archive.ExtractToVector(0); }), TArchiveErrorKind::WrongPassword)
                << file << " attempt " << attempt;
        EXPECT_EQ(asked, 10) << file;
    }
}

// ---- Damaged and hostile archives ----------------------------------------------------------

TEST(AceDamaged, CraftedFixturesGiveErrorsOrHarmlessNames) {
    REQUIRE_FIXTURES();
    TAceArchive archive;
    archive.Open((kFixtures / "out_of_bounds.ace").string());
    ASSERT_NE(archive.ListError(), nullptr);
    EXPECT_EQ(archive.ListError()->Kind, TArchiveErrorKind::Truncated);
    EXPECT_TRUE(archive.Members().empty());

    // Names that climb out of a folder are only reported; extraction goes to the sink.
    const std::pair<const char*, const char*> traversal[] = {
        {"dirtraversal1.ace", "../../../../../../../tmp/unace-dir-traversal"},
        {"dirtraversal2.ace", "/tmp/unace-dir-traversal"},
    };
    for (const auto& [file, name] : traversal) {
        archive.Open((kFixtures / file).string());
        ASSERT_EQ(archive.Members().size(), 1u) << file;
        EXPECT_EQ(archive.Members()[0].Name, name);
        EXPECT_TRUE(archive.ExtractToVector(0).empty());
    }
}

// Patches the original size of the first member and repairs the header CRC, so only
// the decoder can notice the lie.
TEST(AceDamaged, LyingSizesEndInAnError) {
    REQUIRE_FIXTURES();
    TempDir dir;
    std::vector<char> bytes = ReadFile(kFixtures / "onefile.ace");
    size_t mainSize = 4 + static_cast<uint8_t>(bytes[2]) + 256 * static_cast<uint8_t>(bytes[3]);
    size_t file = mainSize;  // the file header follows the main header
    size_t headerSize =
        4 + static_cast<uint8_t>(bytes[file + 2]) + 256 * static_cast<uint8_t>(bytes[file + 3]);
    const uint32_t sizes[] = {0x7FFFFFFF, 38728, 38730, 1};
    for (uint32_t size : sizes) {
        std::vector<char> patched = bytes;
        for (int i = 0; i < 4; ++i) patched[file + 11 + i] = static_cast<char>(size >> (8 * i));
        uint32_t crc = Crc32Update(kCrc32Start, patched.data() + file + 4, headerSize - 4);
        patched[file] = static_cast<char>(crc & 0xFF);
        patched[file + 1] = static_cast<char>((crc >> 8) & 0xFF);
        WriteFile(dir.Path() / "lying.ace", patched);
        TAceArchive archive;
        archive.Open((dir.Path() / "lying.ace").string());
        ASSERT_EQ(archive.Members().size(), 1u);
        ASSERT_EQ(archive.Members()[0].OriginalSize, size);
        TArchiveErrorKind kind = KindOf([&] { archive.ExtractToVector(0); });
        EXPECT_TRUE(kind == TArchiveErrorKind::Truncated || kind == TArchiveErrorKind::BadCrc ||
                    kind == TArchiveErrorKind::CorruptData)
            << size;
    }
}

// Random flips and cuts of real archives: every run ends in an archive error or in
// members whose CRC checks; never a crash, a hang or a read outside a buffer.
TEST(AceDamaged, RandomCorruptionNeverCrashes) {
    REQUIRE_FIXTURES();
    TempDir dir;
    const char* seeds[] = {"onefile.ace",   "Patch.ace",  "ALCHT.ACE",
                           "trps.ace",      "zdir.ace",   "Ace.method1-solid.ace",
                           "Ace.store.ace", "passwd.ace", "Ace.method2-solid.ace",
                           "dir2.ace"};
    std::mt19937 random(20260);
    int errors = 0, clean = 0;
    for (int run = 0; run < 240; ++run) {
        std::vector<char> bytes = ReadFile(kFixtures / seeds[run % std::size(seeds)]);
        ASSERT_FALSE(bytes.empty());
        int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
        if (run % 5 == 0) bytes.resize(random() % bytes.size());
        WriteFile(dir.Path() / "bad.ace", bytes);
        TAceArchive archive;
        archive.SetPasswordRequest([](const TAceMember&) { return std::string("1234"); });
        try {
            archive.Open((dir.Path() / "bad.ace").string());
            for (size_t i = 0; i < archive.Members().size(); ++i) {
                try {
                    std::vector<char> data = archive.ExtractToVector(i);
                    const TAceMember& m = archive.Members()[i];
                    if (!m.IsDirectory()) {
                        EXPECT_EQ(StandardCrc(data), ~m.Crc);
                    }
                    ++clean;
                } catch (const EArchiveError&) {
                    ++errors;
                }
            }
        } catch (const EArchiveError&) {
            ++errors;
        }
    }
    EXPECT_GT(errors, 0);
}

// ---- The archiver's code order -----------------------------------------------------------

TEST(AceHuffman, WidthSortKeepsTheArchiversTieOrder) {
    // Widths of a pre-code taken from a real archive; a stable sort orders the ties
    // differently and decodes nothing but garbage.
    const std::vector<uint8_t> widths = {2, 3, 3, 4, 6, 5, 6, 4, 2, 4};
    const std::vector<uint16_t> expected = {4, 6, 5, 9, 7, 3, 1, 2, 0, 8};
    EXPECT_EQ(ace::SortByWidth(widths, widths.size()), expected);
}

TEST(AceHuffman, OversubscribedWidthsAreRejected) {
    ace::THuffman code;
    EXPECT_THROW(code.Build({1, 1, 1}, 3, 11), EArchiveError);
    EXPECT_NO_THROW(code.Build({1, 2, 2}, 3, 11));
}

}  // namespace
}  // namespace kw
