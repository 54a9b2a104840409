// The archive layer over the real RAR and ACE archives in ../shared/fixtures/archives:
// type detection, listing and extraction with independent CRC checks, what the
// readers refuse and why, missing volumes, and damaged or hostile archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/job/JobRecords.h"
#include "tests/engine/archive/ArchiveSupport.h"

namespace kw {
namespace {

using namespace arctest;

// One member as the archive must present it. Names are compared exactly with the stored spelling,
// so RAR rows use "/" and ACE rows use "\\". Crc covers the unpacked bytes and is checked against
// a sum the test computes itself over the extracted data.
struct TExpected {
    std::string Name;
    uint64_t Size;
    uint32_t Crc;
};

// The same three files are packed in many of the RAR fixtures, so their rows share these
// constants. The ACE rows repeat the sizes and sums under their own names: "exe\\test.exe" is
// again 45056 bytes with 0xcfb109c8.
const TExpected kExe{"exe/test.exe", 45056, 0xcfb109c8};
const TExpected kJpg{"jpg/test.jpg", 40372, 0x088814e3};
const TExpected kTxt{"тест.txt", 15498, 0x9bd160fa};

struct TReadable {
    std::string File;  // relative to the fixture folder
    // Expected both from DetectArcType, which gets only the path, and from the opened reader.
    int Type;
    std::vector<TExpected> Members;  // in archive order
};

// Members are compared by index, so a new row must follow the order inside the archive, which
// differs between sets: Rar.rar starts with kTxt, Rar4.rar with kExe. A volume set is entered by
// its first part only. The {0, 0} of the empty text file is a real expectation, because the CRC-32
// of no bytes is 0.
const std::vector<TReadable> kReadable = {
    {"rar/Rar.rar", atRar, {kTxt, kExe, kJpg}},
    {"rar/Rar4.rar", atRar, {kExe, kJpg, kTxt}},
    {"rar/Rar.none.rar", atRar, {kExe, kJpg, kTxt}},
    {"rar/Rar.multi.part01.rar", atRar, {kExe, kJpg, kTxt}},
    {"rar/Rar5.rar", atRar, {kExe, kJpg, kTxt}},
    {"rar/Rar5.none.rar", atRar, {kExe, kJpg, kTxt}},
    {"rar/Rar5.solid.rar", atRar, {kTxt, kExe, kJpg}},
    {"rar/Rar5.comment.rar", atRar, {kExe, kJpg, kTxt}},
    {"rar/Rar5.multi.part01.rar", atRar, {kExe, kJpg, kTxt}},
    {"rar/Rar5.crc_blake2.rar", atRar, {kExe, kJpg, kTxt}},
    {"rar/test_read_format_rar_sfx.exe",
     atRarExe,
     {{"test.txt", 16, 0x97d612f1},
      {"testshortcut.lnk", 441, 0x5b5cd737},
      {"testdir/test.txt", 16, 0x97d612f1}}},
    {"rar/test_read_format_rar5_sfx.exe", atRarExe, {{"test.txt.txt", 3, 0x884863d2}}},
    {"rar/test_read_format_rar_unicode.rar",  // its symbolic link is no member we search
     atRar,
     {{"表だよ/新しいフォルダ/新規テキスト ドキュメント.txt", 0, 0},
      {"表だよ/漢字長いファイル名long-filename-in-漢字.txt", 5, 0x426f9ddc},
      {"abcdefghijklmnopqrsテスト.txt", 16, 0x15b6d005}}},
    {"ace/Ace.store.ace",
     atAce,
     {{"exe\\test.exe", 45056, 0xcfb109c8},
      {"jpg\\test.jpg", 40372, 0x088814e3},
      {"Tect.txt.txt", 15498, 0x9bd160fa}}},
    {"ace/Ace.method1.ace",
     atAce,
     {{"exe\\test.exe", 45056, 0xcfb109c8},
      {"jpg\\test.jpg", 40372, 0x088814e3},
      {"Tect.txt.txt", 15498, 0x9bd160fa}}},
    {"ace/Ace.method1-solid.ace",
     atAce,
     {{"exe\\test.exe", 45056, 0xcfb109c8},
      {"jpg\\test.jpg", 40372, 0x088814e3},
      {"Tect.txt.txt", 15498, 0x9bd160fa}}},
    {"ace/Ace.store.split.ace",
     atAce,
     {{"exe\\test.exe", 45056, 0xcfb109c8},
      {"jpg\\test.jpg", 40372, 0x088814e3},
      {"Tect.txt", 15498, 0x9bd160fa}}},
    {"ace/Ace.store.largefile.ace", atAce, {{"alice29.txt", 152089, 0x66007dba}}},
    {"ace/onefile.ace", atAce, {{"CHANGES.LOG", 38729, 0xb8a7cc4e}}},
    {"ace/trps.ace", atAce, {{"CRT30KG.exe", 13312, 0xe6a1b63b}}},
    {"ace/Patch.ace", atAce, {{"Patch.exe", 3072, 0x5443b831}}},
    {"ace/ALCHT.ACE", atAce, {{"slots.crd", 103688, 0x0ec051fd}}},
};

TEST(ArcFixtures, EveryMemberListsWithItsSizeAndExtractsWithItsCrc) {
    REQUIRE_ARCHIVE_FIXTURES();
    for (const TReadable& a : kReadable) {
        SCOPED_TRACE(a.File);
        std::string path = (kArchiveFixtures / a.File).string();
        EXPECT_EQ(DetectArcType(path), a.Type);
        TListing listing;
        // The events write into listing for as long as the reader is used. Declaring listing first
        // means it is destroyed after the reader.
        std::unique_ptr<TArcReader> reader = OpenArchive(path, RecordingEvents(listing));
        EXPECT_EQ(reader->ArcType(), a.Type);
        ListInto(*reader, "*", listing);
        // The streamed part runs only when the check fails, that is when Errors has an element, so
        // front() is not called on an empty list.
        EXPECT_TRUE(listing.Errors.empty()) << listing.Errors.front();
        // Fatal on purpose: the loops below index both lists with the same i. A mismatch ends the
        // whole test, so the archives after this one are not checked in that run.
        ASSERT_EQ(listing.Members.size(), a.Members.size());
        for (size_t i = 0; i < a.Members.size(); ++i) {
            EXPECT_EQ(listing.Members[i].Name, a.Members[i].Name);
            EXPECT_EQ(listing.Members[i].Size, a.Members[i].Size);
        }
        // Backwards too, so that a reader kept open between members must start over.
        for (size_t i = a.Members.size(); i-- > 0;) {
            // The loop condition compares before it decrements, so three members are visited as 2,
            // 1, 0 and the unsigned index does not wrap inside the body.
            std::string bytes = ExtractText(*reader, a.Members[i].Name);
            EXPECT_EQ(bytes.size(), a.Members[i].Size) << a.Members[i].Name;
            EXPECT_EQ(StandardCrc(bytes), a.Members[i].Crc) << a.Members[i].Name;
        }
    }
}

TEST(ArcFixtures, LargeVolumeSetListsEveryMember) {
    REQUIRE_ARCHIVE_FIXTURES();
    TListing listing;
    auto reader = OpenArchive(
        (kArchiveFixtures / "rar/test_read_format_rar_multivolume.part0001.rar").string(),
        RecordingEvents(listing));
    ListInto(*reader, "*", listing);
    EXPECT_EQ(
        Names(listing.Members),
        (std::vector<std::string>{"ppmd_lzss_conversion_test.txt", "LibarchiveAddingTest.html",
                                  "testdir/test.txt", "testdir/LibarchiveAddingTest.html"}));
    // The fourth member is extracted before the third, so the reader has to go back within the
    // volume set.
    EXPECT_EQ(StandardCrc(ExtractText(*reader, "testdir/LibarchiveAddingTest.html")), 0x5e05a663u);
    EXPECT_EQ(StandardCrc(ExtractText(*reader, "testdir/test.txt")), 0xbec8a242u);
}

// Archives whose members libarchive cannot read: each is refused by name, listed
// members are only those that read, and no password is asked for.
struct TRefused {
    std::string File;
    // One reason stands for the whole archive; a fixture that mixes reasons does not fit this
    // table.
    TArcRefusal Refusal;
    std::vector<std::string> Listed;  // members that still read
};

// In a solid archive a member is packed using the data of those before it, so one member can still
// read while the others are refused. An empty list means that no member may be listed at all.
const std::vector<TRefused> kRefused = {
    {"rar/Rar.solid.rar", TArcRefusal::SolidRar4, {"тест.txt"}},
    {"rar/Rar.comment.rar", TArcRefusal::SolidRar4, {"тест.txt"}},
    {"rar/Rar15.rar", TArcRefusal::OldRarMethod, {}},
    {"rar/Rar2.rar", TArcRefusal::OldRarMethod, {}},
    {"rar/Rar.encrypted_filesOnly.rar", TArcRefusal::EncryptedRar, {}},
    {"rar/test_read_format_rar_encryption_data.rar", TArcRefusal::EncryptedRar, {}},
    {"rar/Rar5.encrypted_filesOnly.rar", TArcRefusal::EncryptedRar, {}},
};

TEST(ArcFixtures, UnreadableRarMembersAreRefusedWithTheirReason) {
    REQUIRE_ARCHIVE_FIXTURES();
    for (const TRefused& a : kRefused) {
        SCOPED_TRACE(a.File);
        TListing listing;
        // Passwords are supplied although none may be used: if the reader did ask, it would get an
        // answer and the question would show up in Asked.
        auto reader = OpenArchive((kArchiveFixtures / a.File).string(),
                                  RecordingEvents(listing, {"test", "12345678"}));
        ListInto(*reader, "*", listing);
        EXPECT_EQ(Names(listing.Members), a.Listed);
        // Exactly one entry is expected, however many members are refused for that reason.
        EXPECT_EQ(listing.Refusals, std::vector<TArcRefusal>{a.Refusal});
        EXPECT_TRUE(listing.Asked.empty());
        // Comparing with kTxt.Crc works because "тест.txt" is the only name in any Listed above. A
        // row with another readable member needs a sum of its own.
        for (const std::string& name : a.Listed)
            EXPECT_EQ(StandardCrc(ExtractText(*reader, name)), kTxt.Crc);
        // Asking for a refused member by name gives the same reason, even with the
        // right password offered.
        reader->SetPasswords({"test", "12345678"});
        // Members() also holds the refused members, which listing.Members leaves out; those are
        // the ones tried here.
        for (const TArcMember& m : reader->Members()) {
            if (std::count(a.Listed.begin(), a.Listed.end(), m.Name)) continue;
            try {
                ExtractText(*reader, m.Name);
                ADD_FAILURE() << m.Name << " extracted";
            } catch (const EArcRefused& e) {
                // The exception must carry the same reason that the listing reported through its
                // event.
                EXPECT_EQ(e.Refusal, a.Refusal) << e.Message();
            }
        }
    }
}

TEST(ArcFixtures, EncryptedRarHeadersRefuseTheWholeArchive) {
    REQUIRE_ARCHIVE_FIXTURES();
    for (const char* file :
         {"rar/Rar.Encrypted.rar", "rar/test_read_format_rar_encryption_header.rar"}) {
        SCOPED_TRACE(file);
        std::string path = (kArchiveFixtures / file).string();
        EXPECT_EQ(DetectArcType(path), atRar);
        try {
            // The refusal comes from opening, before there is a reader to list with, unlike
            // archives where only the file data is encrypted. The type is still detected as RAR.
            OpenArchive(path);
            ADD_FAILURE() << "opened";
        } catch (const EArcRefused& e) {
            EXPECT_EQ(e.Refusal, TArcRefusal::EncryptedHeaders);
            EXPECT_NE(e.Message().find("encrypted"), std::string::npos);
        }
    }
}

TEST(ArcFixtures, ArchiveAfterAPictureIsNoArchiveOfOurs) {
    REQUIRE_ARCHIVE_FIXTURES();
    std::string path = (kArchiveFixtures / "rar/Rar.jpeg.jpg").string();
    // Zero means no archive type. Data in front of the archive is not the whole reason: the
    // self-extracting fixtures above also begin with a program and are detected as atRarExe.
    EXPECT_EQ(DetectArcType(path), 0);
    try {
        OpenArchive(path);
        ADD_FAILURE() << "opened";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Kind, TArchiveErrorKind::NotAnArchive);
    }
}

// A fresh folder with copies of some fixture files, removed at the end.
class TCopyFolder {
  public:
    TCopyFolder() {
        std::string pattern = (fs::temp_directory_path() / "kw-arc-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of a non-const
        // string.
        path_ = mkdtemp(pattern.data());
    }
    ~TCopyFolder() { fs::remove_all(path_); }
    // Only the file name is kept, so "rar/Rar.multi.part01.rar" and its other parts land side by
    // side, where the reader looks for volumes. Two fixtures with the same file name cannot share
    // a folder, since copy_file throws when the target exists.
    std::string Copy(const std::string& fixture) {
        fs::path to = path_ / fs::path(fixture).filename();
        fs::copy_file(kArchiveFixtures / fixture, to);
        // Replaces whatever mode came along with the fixture, so a read-only original still gives
        // a writable copy.
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
        return to.string();
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

TEST(ArcFixtures, MissingMiddleVolumeIsNamedAndTheMembersBeforeItStillRead) {
    REQUIRE_ARCHIVE_FIXTURES();
    struct TCase {
        // The first entry is the volume that gets opened.
        std::vector<std::string> Present;
        // Volumes count from 1. For ACE the .ace file is 1, .c00 is 2 and .c01 is 3, so a lost
        // .c00 is reported as 2.
        int MissingId;
        std::string MissingName;
    };
    const std::vector<TCase> cases = {
        {{"rar/Rar.multi.part01.rar", "rar/Rar.multi.part02.rar", "rar/Rar.multi.part04.rar",
          "rar/Rar.multi.part05.rar", "rar/Rar.multi.part06.rar"},
         3,
         "Rar.multi.part03.rar"},
        {{"rar/Rar5.multi.part01.rar", "rar/Rar5.multi.part02.rar", "rar/Rar5.multi.part04.rar"},
         3,
         "Rar5.multi.part03.rar"},
        {{"ace/multivolume.ace", "ace/multivolume.c01"}, 2, "multivolume.c00"},
        {{"ace/Ace.store.split.ace"}, 2, "Ace.store.split.c00"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.MissingName);
        TCopyFolder folder;
        for (const std::string& f : c.Present) folder.Copy(f);
        TListing listing;
        auto reader = OpenArchive((folder.Path() / fs::path(c.Present[0]).filename()).string(),
                                  RecordingEvents(listing));
        ListInto(*reader, "*", listing);
        // One report is expected even where later volumes are present. The check is fatal because
        // the next line reads element 0.
        ASSERT_EQ(listing.MissingVolumes.size(), 1u);
        EXPECT_EQ(listing.MissingVolumes[0], std::make_pair(c.MissingId, c.MissingName));
        // Whatever is listed is whole.
        for (const TArcMember& m : listing.Members)
            EXPECT_EQ(ExtractText(*reader, m.Name).size(), m.Size) << m.Name;
    }
}

TEST(ArcFixtures, SplitMemberBeforeTheMissingVolumeIsNotListed) {
    REQUIRE_ARCHIVE_FIXTURES();
    TCopyFolder folder;
    std::string path = folder.Copy("ace/Ace.store.split.ace");
    TListing listing;
    auto reader = OpenArchive(path, RecordingEvents(listing));
    ListInto(*reader, "*", listing);
    // With all its volumes this set lists three members, as kReadable shows. From the first volume
    // alone only the one that is complete there may appear.
    EXPECT_EQ(Names(listing.Members), std::vector<std::string>{"exe\\test.exe"});
    EXPECT_EQ(StandardCrc(ExtractText(*reader, "exe\\test.exe")), 0xcfb109c8u);
}

// Crafted archives: names that climb out of a folder, headers that lie. They give
// errors or members read into our own sink; nothing is written anywhere else.
TEST(ArcFixtures, HostileArchivesWriteNothingOutsideOurTemporaryFile) {
    REQUIRE_ARCHIVE_FIXTURES();
    const fs::path escape = "/tmp/unace-dir-traversal";
    // Only a change counts, so a file already at that path before the test does not fail it.
    bool existed = fs::exists(escape);
    for (const char* file :
         {"ace/dirtraversal1.ace", "ace/dirtraversal2.ace", "ace/out_of_bounds.ace",
          "rar/Rar.malformed_512byte.rar", "rar/test_read_format_rar_invalid1.rar"}) {
        SCOPED_TRACE(file);
        TCopyFolder work;
        TListing listing;
        std::unique_ptr<TArcReader> reader;
        try {
            reader = OpenArchive((kArchiveFixtures / file).string(), RecordingEvents(listing));
        } catch (const EArchiveError&) {
            continue;  // refused outright
        }
        ListInto(*reader, "*", listing);
        // Goes through Members() rather than the listing, so members that were not reported are
        // tried too.
        for (const TArcMember& m : reader->Members()) {
            std::string target = (work.Path() / "~KWmember").string();
            // The byte put here makes the failure check below meaningful: a target left untouched
            // would have size 1, not 0. The temporary stream closes at the end of the statement,
            // before extraction starts.
            std::ofstream(target).put('x');
            try {
                reader->ExtractToFile(m.Name, target);
                EXPECT_EQ(fs::file_size(target), m.Size);
            } catch (const EArchiveError&) {
                EXPECT_EQ(fs::file_size(target), 0u) << "a failed member leaves no bytes";
            }
            // Folders are counted as well, so a stored path recreated below the work folder would
            // raise the count above the single target file.
            size_t files = 0;
            for (auto it = fs::recursive_directory_iterator(work.Path());
                 it != fs::recursive_directory_iterator(); ++it)
                ++files;
            EXPECT_EQ(files, 1u);
        }
    }
    EXPECT_EQ(fs::exists(escape), existed);
}

TEST(ArcFixtures, TraversalNamesAreReportedAsStored) {
    REQUIRE_ARCHIVE_FIXTURES();
    TListing listing;
    auto reader = OpenArchive((kArchiveFixtures / "ace/dirtraversal2.ace").string(),
                              RecordingEvents(listing));
    ListInto(*reader, "*", listing);
    EXPECT_EQ(Names(listing.Members), std::vector<std::string>{"/tmp/unace-dir-traversal"});
    // The name has no dot, so there is no extension to report, which differs from an empty one.
    EXPECT_EQ(MemberExtension(listing.Members[0].Name), std::nullopt);
}

// A wrong answer asks again; an empty one gives up. (That "1234" opens passwd.ace
// is not established here: the ZIP tests show the right-password path.)
TEST(ArcFixtures, AceWrongPasswordIsAskedAgainUntilTheAnswerIsEmpty) {
    REQUIRE_ARCHIVE_FIXTURES();
    TListing listing;
    auto reader = OpenArchive((kArchiveFixtures / "ace/passwd.ace").string(),
                              RecordingEvents(listing, {"wrong", "also wrong"}));
    ListInto(*reader, "*.m4", listing);
    // Two answers but three questions: the third finds no answer left, which counts as the empty
    // one and ends the asking.
    EXPECT_EQ(listing.Asked, (std::vector<std::string>{"passwd.m4", "passwd.m4", "passwd.m4"}));
    EXPECT_TRUE(listing.Members.empty());
    EXPECT_TRUE(reader->FoundPasswords().empty());

    // The search worker's side: the job's passwords, no requests.
    auto worker = OpenArchive((kArchiveFixtures / "ace/passwd.ace").string());
    // Opened without events, this reader has nobody to ask, so a wrong password has to surface as
    // an exception.
    worker->SetPasswords({"wrong"});
    try {
        ExtractText(*worker, "passwd.m4");
        ADD_FAILURE() << "extracted with a wrong password";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Kind, TArchiveErrorKind::WrongPassword);
    }
}

TEST(ArcFixtures, EmptyPasswordAnswerStopsAsking) {
    REQUIRE_ARCHIVE_FIXTURES();
    TListing listing;
    auto reader =
        OpenArchive((kArchiveFixtures / "ace/passwd.ace").string(), RecordingEvents(listing, {}));
    ListInto(*reader, "*", listing);
    ListInto(*reader, "*.m4", listing);
    // The count covers both listings: giving up during "*" also holds for the later "*.m4" pass on
    // the same reader.
    EXPECT_EQ(listing.Asked.size(), 1u);
    EXPECT_TRUE(listing.Members.empty());
}

}  // namespace
}  // namespace kw
