// The options file: byte-exact round trip, the load rules for missing, old and short
// files, the statistics counter rule and the flag helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "foundation/OptionsRecord.h"
#include "platform/KwException.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

using Bytes = std::string;

// Views the record as its raw memory, so comparisons also cover reserved bytes that no test names,
// and a failure shows up even if no field was checked.
Bytes BytesOf(const TOptionsRecord& record) {
    return Bytes(reinterpret_cast<const char*>(&record), sizeof record);
}

// Inverse of BytesOf. The copy takes sizeof record bytes whatever it is given, so callers must
// pass a string of exactly that length.
TOptionsRecord RecordOf(const Bytes& bytes) {
    TOptionsRecord record;
    EXPECT_EQ(bytes.size(), sizeof record);
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

// The generator comes in by reference, so successive calls continue one sequence and give
// different bytes, while the fixed seeds in the tests keep every run repeatable.
Bytes RandomBytes(std::mt19937& random, size_t count) {
    Bytes bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// What any load does after the bytes are in place.
TOptionsRecord AfterLoadRules(TOptionsRecord record) {
    // The mark is forced whatever the file held, so a random stored value does not survive a load.
    record.VersionMark = OptionsVersionMark;
    if (record.ArchiveKinds > 7) record.ArchiveKinds = 3;
    return record;
}

class OptionsFile : public ::testing::Test {
  protected:
    // Must stay declared before path, whose initializer calls folder.File; members are initialized
    // in declaration order.
    test::TempFolder folder;
    std::string path = folder.File("kw.dat");
};

TEST_F(OptionsFile, SaveWritesTheRecordAndLoadGivesItBack) {
    std::mt19937 random(20240521);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // Random bytes nearly always break the load rules, yet the file must equal them exactly:
        // saving applies no rules, only loading does.
        TOptionsRecord saved = RecordOf(RandomBytes(random, OptionsFileSize));
        SaveOptions(path, saved);
        EXPECT_EQ(folder.Read("kw.dat"), BytesOf(saved));

        // The target starts with other random bytes, so a byte that the load failed to write would
        // show up as a difference.
        TOptionsRecord loaded = RecordOf(RandomBytes(random, OptionsFileSize));
        LoadOptions(path, loaded);
        EXPECT_EQ(BytesOf(loaded), BytesOf(AfterLoadRules(saved)));
    }
}

TEST_F(OptionsFile, RecordThatAlreadyObeysTheRulesComesBackUnchanged) {
    std::mt19937 random(7);
    TOptionsRecord saved = RecordOf(RandomBytes(random, OptionsFileSize));
    // Both fields are given values the load rules leave alone; a random 32-bit ArchiveKinds would
    // almost surely exceed 7 and come back as 3.
    saved.ArchiveKinds = 5;
    saved.VersionMark = OptionsVersionMark;
    SaveOptions(path, saved);
    TOptionsRecord loaded{};
    LoadOptions(path, loaded);
    EXPECT_EQ(BytesOf(loaded), BytesOf(saved));  // reserved bytes included
}

TEST_F(OptionsFile, MissingFileGivesDefaultsAndFirstSaveHasNoVersionMark) {
    TOptionsRecord record{};
    LoadOptions(path, record);
    // VersionMark stays 0 here, because a missing file gives defaults without going through the
    // rules of a successful load.
    TOptionsRecord expected{};
    expected.Flags = 24;
    EXPECT_EQ(BytesOf(record), BytesOf(expected));

    SaveOptions(path, record);
    // Offset 74 holds the two bytes of VersionMark. The mark appears only with the next load,
    // which finds a file to read.
    EXPECT_EQ(folder.Read("kw.dat").substr(74, 2), Bytes(2, '\0'));
    LoadOptions(path, record);
    EXPECT_EQ(record.VersionMark, 366);
    EXPECT_EQ(record.Flags, 24u);
}

TEST_F(OptionsFile, UnreadableFileResetsOnlyFlagsFilterIndexAndStatistics) {
    std::mt19937 random(3);
    const TOptionsRecord before = RecordOf(RandomBytes(random, OptionsFileSize));
    std::filesystem::create_directory(path);  // a folder where the file should be

    for (const std::string& unreadable : {path, folder.File("missing.dat")}) {
        SCOPED_TRACE(unreadable);
        TOptionsRecord record = before;
        LoadOptions(unreadable, record);
        // Starting from the random record proves that everything else is untouched, including an
        // ArchiveKinds above 7 and a VersionMark other than 366.
        TOptionsRecord expected = before;
        expected.Flags = 24;
        expected.FilterIndex = 0;
        expected.StatFilesSearched = expected.StatFilesFound = 0;
        expected.StatFilesReplaced = expected.StatBackups = 0;
        EXPECT_EQ(BytesOf(record), BytesOf(expected));
    }
}

TEST_F(OptionsFile, OldLayoutKeepsItsFieldsAndZeroesTheStatistics) {
    std::mt19937 random(11);
    Bytes file = RandomBytes(random, OldOptionsFileSize);
    const uint32_t kinds = 5, flags = 0x4A1;
    const int32_t filterIndex = 7;
    // Known values go to offsets 0, 16 and 20 of otherwise random bytes. Kinds is 5, within the
    // limit of 7, so the load rule does not alter it.
    std::memcpy(&file[0], &kinds, 4);
    std::memcpy(&file[16], &flags, 4);
    std::memcpy(&file[20], &filterIndex, 4);
    folder.Write("kw.dat", file);

    const TOptionsRecord before = RecordOf(RandomBytes(random, OptionsFileSize));
    TOptionsRecord record = before;
    LoadOptions(path, record);

    EXPECT_EQ(record.ArchiveKinds, kinds);
    EXPECT_EQ(BytesOf(record).substr(4, 12), file.substr(4, 12));
    EXPECT_EQ(record.Flags, flags);
    EXPECT_EQ(record.FilterIndex, filterIndex);
    EXPECT_EQ(record.StatFilesSearched, 0);
    EXPECT_EQ(record.StatFilesFound, 0);
    EXPECT_EQ(record.StatFilesReplaced, 0);
    EXPECT_EQ(record.StatBackups, 0);
    // This value comes from the load itself, not from the file, whose other bytes are random.
    EXPECT_EQ(record.FolderAttrExclude, 4u);
    EXPECT_EQ(record.VersionMark, 366);
    // From offset 44 on the old file says nothing: those bytes keep their value.
    EXPECT_EQ(BytesOf(record).substr(44, 30), BytesOf(before).substr(44, 30));
    // The comparison pauses at offset 74, where the previous one ends (44 + 30), and resumes at
    // 76, since the two bytes between are the version mark that the load sets.
    EXPECT_EQ(BytesOf(record).substr(76), BytesOf(before).substr(76));
}

TEST_F(OptionsFile, ShortAndLongFilesOverwriteOnlyTheBytesTheyHold) {
    std::mt19937 random(5);
    // OldOptionsFileSize must stay out of this list: a file of that length follows the old layout
    // and zeroes the statistics instead of keeping them. Length 0 is an existing empty file, so it
    // changes no bytes and does not bring in the defaults of a missing one.
    for (size_t length : {0, 1, 3, 17, 35, 37, 57, 66, 74, 75, 77, 78, 79, 200}) {
        SCOPED_TRACE(length);
        const Bytes file = RandomBytes(random, length);
        folder.Write("kw.dat", file);
        const TOptionsRecord before = RecordOf(RandomBytes(random, OptionsFileSize));
        TOptionsRecord record = before;
        LoadOptions(path, record);

        Bytes expected = BytesOf(before);
        // With length 17, bytes 0 to 16 come from the file and the rest from before; with 200, the
        // bytes beyond the record are ignored.
        expected.replace(0, std::min(length, OptionsFileSize), file.substr(0, OptionsFileSize));
        // The rules run on the merged record, because a 3-byte file replaces only part of
        // ArchiveKinds and the mixed value is what gets checked.
        EXPECT_EQ(BytesOf(record), BytesOf(AfterLoadRules(RecordOf(expected))));
    }
}

TEST_F(OptionsFile, ArchiveKindsAboveSevenLoadAsZipAndRar) {
    // A value above 7 is replaced as a whole, not masked: 9 loads as 3, whereas keeping its low
    // three bits would give 1.
    const struct {
        uint32_t stored, loaded;
    } cases[] = {{0, 0}, {1, 1}, {7, 7}, {8, 3}, {9, 3}, {0x80000000u, 3}, {0xFFFFFFFFu, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TOptionsRecord record{};
        record.ArchiveKinds = c.stored;
        SaveOptions(path, record);
        LoadOptions(path, record);
        EXPECT_EQ(record.ArchiveKinds, c.loaded);
    }
}

TEST_F(OptionsFile, FailedSaveRaisesAndLeavesNoFile) {
    const std::string inMissingFolder = folder.File("no/such/folder/kw.dat");
    EXPECT_THROW(SaveOptions(inMissingFolder, TOptionsRecord{}), Exception);
    EXPECT_FALSE(std::filesystem::exists(inMissingFolder));
}

TEST_F(OptionsFile, SaveReplacesAnOlderLongerFile) {
    // Old content longer than the record would leave a tail of 'x' behind if saving did not cut
    // the file down.
    folder.Write("kw.dat", Bytes(500, 'x'));
    TOptionsRecord record{};
    record.Flags = ofRegExpr;
    SaveOptions(path, record);
    EXPECT_EQ(folder.Read("kw.dat"), BytesOf(record));
}

TEST(GlobalOptions, LoadAndSaveUseTheOptionsPathOfTheProgramFolder) {
    test::TestProgramFolder program;
    // Options is global and outlives the test, so it is cleared here and again at the end to keep
    // tests independent of their order.
    Options = TOptionsRecord{};
    LoadOptions();
    EXPECT_EQ(Options.Flags, 24u);
    Options.FilterIndex = 2;
    SaveOptions();
    EXPECT_EQ(program.Read("kw.dat"), BytesOf(Options));

    TOptionsRecord edited = Options;
    edited.ArchiveKinds = 6;
    // Saving a separate record reaches the same file, so the following LoadOptions() brings the
    // edit into Options.
    SaveOptions(edited);
    LoadOptions();
    EXPECT_EQ(Options.ArchiveKinds, 6u);
    EXPECT_EQ(Options.FilterIndex, 2);
    EXPECT_EQ(Options.VersionMark, 366);
    Options = TOptionsRecord{};
}

// A sum may reach the maximum exactly; beyond it only the excess remains. From max - 47, adding
// 100 uses 47 to reach the maximum and leaves 53. The plain sum would overflow int32_t, which is
// undefined for signed integers.
TEST(AddStatistic, AddsAndStartsAgainPastTheMaximum) {
    constexpr int32_t max = 2147483647;
    const struct {
        int32_t counter, amount, sum;
    } cases[] = {
        {0, 0, 0},   {0, 5, 5},           {40, 2, 42},     {max - 1, 1, max}, {max, 0, max},
        {max, 1, 1}, {max - 47, 100, 53}, {max, max, max}, {10, -3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counter << " + " << c.amount);
        EXPECT_EQ(AddStatistic(c.counter, c.amount), c.sum);
    }
}

TEST(FlagHelpers, ChangeOnlyTheGivenBits) {
    // These bits must come through every change below, so setting or clearing a flag cannot
    // rebuild the word from known flags alone.
    const uint32_t unknownBits = 64 | 256 | 4096 | 0x80000000u;
    uint32_t flags = unknownBits | ofBackup;
    flags = WithFlag(flags, ofRegExpr | ofWholeWord, true);
    EXPECT_EQ(flags, unknownBits | ofBackup | ofRegExpr | ofWholeWord);
    flags = WithFlag(flags, ofBackup | ofWholeWord, false);
    EXPECT_EQ(flags, unknownBits | ofRegExpr);
    EXPECT_TRUE(HasFlag(flags, ofRegExpr));
    EXPECT_TRUE(HasFlag(flags, ofRegExpr | ofBackup));  // any bit of the mask
    EXPECT_FALSE(HasFlag(flags, ofBackup));
    // An empty mask has no bit to match; a test for "all bits of the mask present" would wrongly
    // answer true.
    EXPECT_FALSE(HasFlag(flags, 0));
}

TEST(FlagHelpers, ArchiveKindBits) {
    uint32_t kinds = 0;
    // The kind is a bit number, not a mask: kind 2 adds 4 and kind 0 adds 1, giving 5.
    kinds = WithArchiveKind(kinds, 2, true);
    kinds = WithArchiveKind(kinds, 0, true);
    EXPECT_EQ(kinds, 5u);
    EXPECT_TRUE(HasArchiveKind(kinds, 0));
    EXPECT_FALSE(HasArchiveKind(kinds, 1));
    EXPECT_TRUE(HasArchiveKind(kinds, 2));
    EXPECT_EQ(WithArchiveKind(kinds, 0, false), 4u);
    // A kind outside the word neither reads as set nor changes anything.
    for (int kind : {-1, 32, 33, 1000}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(HasArchiveKind(0xFFFFFFFFu, kind));
        // Shifting a 32-bit value by a negative count or by 32 or more is undefined in C++, so the
        // range has to be checked first. If 33 wrapped round to bit 1, kinds would change from 5
        // to 7 here.
        EXPECT_EQ(WithArchiveKind(kinds, kind, true), kinds);
    }
}

}  // namespace
}  // namespace kw
