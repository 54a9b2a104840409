// Match lists: match records and their lines, group look-ups, the matched-lines
// count, file facts, the restore check and its status codes, the result list.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/search/MatchList.h"
#include "platform/FileSystem.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// Builds a match where just the lines matter; offset and length keep their defaults, because the
// line count is worked out from StartLine and EndLine alone.
TFoundMatch Lines(int32_t startLine, int32_t endLine) {
    TFoundMatch match;
    match.StartLine = startLine;
    match.EndLine = endLine;
    return match;
}

TEST(MatchRec, LinesComeFromTheText) {
    TMapString text;
    // Each pair is a line's offset and its length with the break included, so 4 + 3 + 2 covers all
    // nine bytes, and a CR LF counts as one break.
    text.SetText("ab\r\ncd\nef");  // lines (0,4) (4,3) (7,2)
    struct Case {
        int32_t offset, length, startLine, endLine;
    };
    const Case cases[] = {
        {0, 2, 0, 0},                // ends before the break: the byte after it is the CR
        {0, 4, 0, 1},                // takes the break: the byte after it starts line 1
        {2, 3, 0, 1},                // spans the CR LF
        {4, 2, 1, 1}, {7, 2, 2, 2},  // ends at the end of the text
        {3, 6, 0, 2},
    };
    for (const Case& c : cases) {
        TFoundMatch match = MakeMatchRec(text, c.offset, c.length);
        EXPECT_EQ(match.StartLine, c.startLine) << c.offset << "+" << c.length;
        EXPECT_EQ(match.EndLine, c.endLine) << c.offset << "+" << c.length;
        EXPECT_EQ(match.NewLength, -1);
        EXPECT_TRUE(match.SubMatches.empty());
    }
}

TEST(MatchList, MatchedLinesCountsDistinctLines) {
    struct Case {
        const char* name;
        std::vector<TFoundMatch> matches;
        int lines;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"two on one line, then one spanning", {Lines(0, 0), Lines(0, 0), Lines(2, 3)}, 3},
        {"one spanning three lines", {Lines(1, 3)}, 3},
        {"next starts where the last ended", {Lines(0, 1), Lines(1, 1)}, 2},
        {"separate lines", {Lines(0, 0), Lines(1, 1), Lines(5, 5)}, 3},
        {"first on line 0", {Lines(0, 0)}, 1},
    };
    for (const Case& c : cases) {
        TMatchList list;
        for (const TFoundMatch& match : c.matches) list.AddMatch(match);
        EXPECT_EQ(list.MatchedLines(), c.lines) << c.name;
    }
}

TEST(MatchList, GetMatchAndGetSubMatchAnswerNoneOutside) {
    TMatchList list;
    TFoundMatch match;
    match.Offset = 10;
    match.Length = 5;
    TSubMatches groups = TMatchList::NewSubMatches(2);
    // Index 0 here is group 1 in GetSubMatch, since group 0 stands for the whole match and is not
    // stored among the groups.
    groups[0] = {1, 2};  // group 2 stays unset
    match.SubMatches = groups;
    list.AddMatch(match);
    TFoundMatch plain;
    plain.Length = 3;
    list.AddMatch(plain);

    EXPECT_EQ(list.MatchCount(), 2);
    EXPECT_EQ(list.GetMatch(0)->Offset, 10);
    EXPECT_EQ(list.GetMatch(-1), nullptr);
    EXPECT_EQ(list.GetMatch(2), nullptr);

    struct Case {
        int i, g;
        TSubMatchRec expected;
    };
    // Group 0 is made from the match itself and is relative to its start: the first match has
    // offset 10 and length 5, yet the answer is {0, 5}. An unset group and a look-up out of range
    // give the same {-1, -1}, so a caller can't tell them apart.
    const Case cases[] = {
        {0, 0, {0, 5}},                                         // the whole match
        {0, 1, {1, 2}},    {0, 2, {-1, -1}},                    // took no part
        {0, 3, {-1, -1}},                                       // beyond the groups
        {0, -1, {-1, -1}}, {1, 0, {0, 3}},   {1, 1, {-1, -1}},  // a plain match has no groups
        {2, 0, {-1, -1}},                                       // no such match
        {-1, 1, {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.GetSubMatch(c.i, c.g), c.expected) << c.i << "," << c.g;

    // GetMatch hands out the held record, not a copy, so a change made through the pointer shows
    // up in a later Match call.
    list.GetMatch(1)->NewLength = 7;
    EXPECT_EQ(list.Match(1).NewLength, 7);
    list.DropMatches();
    EXPECT_EQ(list.MatchCount(), 0);
}

// A front end that printed a file's matches lets the records go; the result log and
// the summary still count them, and nothing can reach a released record.
TEST(MatchList, ReleasedRecordsKeepTheirCount) {
    TMatchList list;
    list.AddMatch(TFoundMatch{});
    list.AddMatch(TFoundMatch{});
    list.ReleaseMatchRecords();
    EXPECT_EQ(list.MatchCount(), 2);
    EXPECT_EQ(list.HeldCount(), 0);
    EXPECT_EQ(list.GetMatch(0), nullptr);
    EXPECT_EQ(list.GetSubMatch(0, 0), (TSubMatchRec{-1, -1}));
    // Adding goes on after a release: the two released matches and this held one make three.
    list.AddMatch(TFoundMatch{});
    EXPECT_EQ(list.MatchCount(), 3);
    // Unlike ReleaseMatchRecords, DropMatches also forgets the count, for released and held
    // matches alike.
    list.DropMatches();
    EXPECT_EQ(list.MatchCount(), 0);
}

TEST(MatchList, StartsEmpty) {
    TMatchList list;
    // -1 marks a plain file; an index from 0 up marks an archive member, so 0 could not serve as
    // the default.
    EXPECT_EQ(list.ArcIndex, -1);
    EXPECT_EQ(list.Status, rsFound);
    EXPECT_EQ(list.MatchCount(), 0);
    EXPECT_FALSE(list.HasBackup);
    EXPECT_EQ(TMatchList::NewSubMatches(3), TSubMatches(3, TSubMatchRec{-1, -1}));
    // A negative count gives an empty set; turned into an unsigned size it would ask for a huge
    // one.
    EXPECT_TRUE(TMatchList::NewSubMatches(-1).empty());
}

TEST(MatchList, NameAndFolderParts) {
    // The cut comes after the last slash, which stays with the folder, so folder plus name gives
    // the path back. A path ending in a slash has no name, and one without a slash has no folder.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/data/docs/a.txt", "a.txt", "/data/docs/"},
        {"/a.txt", "a.txt", "/"},
        {"a.txt", "a.txt", ""},
        {"docs/guide/", "", "docs/guide/"},
        {"", "", ""},
    };
    for (const auto& [path, name, folder] : cases) {
        TMatchList list;
        list.ArcIndex = 0;  // a member: no file system look-up
        list.SetFileName(path);
        EXPECT_EQ(list.FileNamePart(), name) << path;
        EXPECT_EQ(list.FolderPart(), folder) << path;
    }
}

// ---- file facts and the restore check

class MatchListFiles : public ::testing::Test {
  public:  // the case table below reaches in
    test::TempFolder folder_;

    // Moves a file's last-write time by whole seconds.
    void Touch(const std::string& name, int seconds) {
        // The shift is relative to the time the file already has, so a test needs no waiting and
        // does not depend on how finely the file system keeps time.
        fs::path path = folder_.File(name);
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
    }
    TFileTime LastWriteOf(const std::string& name) {
        // The result is dereferenced unchecked, so the file must exist when this is called.
        return GetFileInfo(folder_.File(name))->LastWrite;
    }

    // A replaced file with its backup, as the replace worker leaves it.
    std::unique_ptr<TMatchList> Replaced() {
        fs::remove_all(folder_.File("a.txt"));  // an earlier case may have left a folder
        folder_.Write("a.txt", "new");
        folder_.Write("a.txt.Bak", "old");
        // The backup must get its time before SetBackup records it. Touched afterwards, it would
        // count as written since, and CanRestore would refuse every case that reaches that check.
        Touch("a.txt.Bak", -100);
        auto list = std::make_unique<TMatchList>();
        list->SetFileName(folder_.File("a.txt"));
        list->SetBackup(folder_.File("a.txt.Bak"));
        list->Status = rsReplaced;
        list->HasBackup = true;
        return list;
    }
};

TEST_F(MatchListFiles, SetFileNameReadsFactsOfPlainFilesOnly) {
    folder_.Write("a.txt", "12345");
    TMatchList plain;
    plain.SetFileName(folder_.File("a.txt"));
    EXPECT_EQ(plain.Size, 5u);
    EXPECT_EQ(plain.LastWrite, LastWriteOf("a.txt"));
    EXPECT_EQ(plain.Attributes & faDirectory, 0);

    folder_.Write("a.txt", "1234567");
    plain.SetFileName(folder_.File("a.txt"));  // same name: nothing read again
    EXPECT_EQ(plain.Size, 5u);
    plain.ReadFileInfo(folder_.File("a.txt"));
    EXPECT_EQ(plain.Size, 7u);
    plain.ReadFileInfo(folder_.File("gone.txt"));  // missing: nothing changes
    EXPECT_EQ(plain.Size, 7u);

    // The file on disk exists and holds 7 bytes by now, so a Size of 0 shows that no look-up took
    // place for a member.
    TMatchList member;
    member.ArcIndex = 2;
    member.SetFileName(folder_.File("a.txt"));
    EXPECT_EQ(member.FileName, folder_.File("a.txt"));
    EXPECT_EQ(member.Size, 0u);
    EXPECT_EQ(member.LastWrite, 0);
}

TEST_F(MatchListFiles, SetBackupTakesTheBackupsTime) {
    folder_.Write("b.Bak", "x");
    TMatchList list;
    list.SetBackup(folder_.File("b.Bak"));
    EXPECT_EQ(list.BackupName, folder_.File("b.Bak"));
    EXPECT_EQ(list.BackupTime, LastWriteOf("b.Bak"));

    const TFileTime kept = list.BackupTime;
    // A missing backup still hands over its name, but the time recorded earlier stays.
    list.SetBackup(folder_.File("missing.Bak"));
    EXPECT_EQ(list.BackupName, folder_.File("missing.Bak"));
    EXPECT_EQ(list.BackupTime, kept);
    list.SetBackup("");
    EXPECT_EQ(list.BackupName, "");
}

TEST_F(MatchListFiles, CanRestoreAndItsStatusCodes) {
    struct Case {
        const char* name;
        std::function<void(MatchListFiles&, TMatchList&)> change;
        bool canRestore;
        uint8_t status;
    };
    // The status column is what the check leaves behind. A changed file or a missing backup gets a
    // code of its own, while a backup written since and an archive member are refused with
    // rsReplaced left as it was. With no backup name the check passes.
    const Case cases[] = {
        {"untouched", [](MatchListFiles&, TMatchList&) {}, true, rsReplaced},
        {"file edited after the replace",
         [](MatchListFiles& t, TMatchList&) { t.Touch("a.txt", 5); }, false, rsFileChanged},
        {"file deleted",
         [](MatchListFiles& t, TMatchList&) { fs::remove(t.folder_.File("a.txt")); }, false,
         rsFileChanged},
        {"file replaced by a folder",
         [](MatchListFiles& t, TMatchList&) {
             // The file has to go first, as a directory can't be created under a name that a file
             // holds.
             fs::remove(t.folder_.File("a.txt"));
             fs::create_directory(t.folder_.File("a.txt"));
         },
         false, rsFileChanged},
        {"backup deleted",
         [](MatchListFiles& t, TMatchList&) { fs::remove(t.folder_.File("a.txt.Bak")); }, false,
         rsBackupMissing},
        {"backup written since", [](MatchListFiles& t, TMatchList&) { t.Touch("a.txt.Bak", 7); },
         false, rsReplaced},
        {"no backup name", [](MatchListFiles&, TMatchList& l) { l.BackupName.clear(); }, true,
         rsReplaced},
        {"archive member",
         [](MatchListFiles& t, TMatchList& l) {
             l.ArcIndex = 0;
             // With the file gone as well, a plain result would turn to rsFileChanged; the
             // unchanged status shows that a member is refused without that check.
             fs::remove(t.folder_.File("a.txt"));
         },
         false, rsReplaced},
    };
    for (const Case& c : cases) {
        // Each case spoils the files on disk, so both are written anew and recorded in a new list.
        std::unique_ptr<TMatchList> list = Replaced();
        c.change(*this, *list);
        // CanRestore writes Status as well as answering, so it has to run before the status is
        // compared.
        EXPECT_EQ(list->CanRestore(), c.canRestore) << c.name;
        EXPECT_EQ(list->Status, c.status) << c.name;
    }
}

TEST(MatchList, LastWriteDateIsLocalDateTime) {
    TMatchList list;
    const TDateTime when = EncodeDateTime(2021, 3, 4, 5, 6, 7, 0);
    list.LastWrite = DateTimeToFileTime(when);
    // The date is a floating-point value that went through a file time and back, hence a tolerance
    // instead of equality.
    EXPECT_NEAR(list.LastWriteDate(), when, 1e-9);
}

TEST(MatchClassList, CountsReplacedAndAnswersNoneOutside) {
    TMatchClassList results;
    // Two of the five are rsReplaced; a restored result and a failed replace do not count.
    for (uint8_t status : {rsFound, rsReplaced, rsRestored, rsReplaced, rsReplaceError}) {
        auto list = std::make_unique<TMatchList>();
        list->Status = status;
        results.Add(std::move(list));
    }
    EXPECT_EQ(results.Count(), 5);
    EXPECT_EQ(results.ReplacedCount(), 2);
    EXPECT_EQ(results.Items(5), nullptr);
    EXPECT_EQ(results.Items(-1), nullptr);
    // Removes the first replaced result, so the count falls from 2 to 1 and the restored one moves
    // from index 2 to 1.
    results.Delete(1);
    EXPECT_EQ(results.ReplacedCount(), 1);
    EXPECT_EQ(results.Items(1)->Status, rsRestored);  // those behind moved up
}

}  // namespace
}  // namespace kw
