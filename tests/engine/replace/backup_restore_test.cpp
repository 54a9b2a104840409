// Backups and restore through whole jobs: the backup list, restoring a replaced file,
// the refusals after an edit or a deleted backup, read-only files and Delete Backup,
// which deletes only what the list names as a backup, also from lists of earlier versions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/replace/BackupList.h"
#include "engine/replace/Backups.h"
#include "engine/replace/ReplaceWorker.h"
#include "platform/FileSystem.h"
#include "tests/engine/JobHarness.h"

namespace kw::test {
namespace {

// Checks backups from two sides. Tests built on BackupJob replace "x" with "Y" in a tree, then
// restore or delete, and compare file contents, the result's Status and the WM_FILE_STATUS codes
// sent. The others call the list functions directly on files made by hand. Both sides meet in
// Backup.lst: a replace with backups appends a line to it, and DeleteAllBackups works through the
// lines and leaves the list empty.
class BackupJob : public TJobHarness {
  public:
    BackupJob() { UseReplaceWorker(Manager(), nullptr); }
    // Searches the tree for "x" and replaces it with "Y", making backups.
    void Replace(uint32_t flags = ofBackup) {
        // The filter "*.txt" keeps names such as "a.txt.Bak" out of the results.
        Run(flags, Tree.Folder(), "*.txt", "x");
        Run(flags, "", "", "", JobKind::ReplaceAll, "Y");
    }
    std::string List() const { return Program.Read("Backup.lst"); }
    // The codes of WM_FILE_STATUS sent since `from`.
    std::vector<int64_t> Statuses(size_t from = 0) const {
        std::vector<int64_t> codes;
        for (size_t i = from; i < Messages().size(); ++i) {
            // LParam is taken whole. Its upper 16 bits carry the template index, so a code equals
            // the bare status only for the first template, index 0.
            if (Messages()[i].Msg == WM_FILE_STATUS) codes.push_back(Messages()[i].LParam);
        }
        return codes;
    }
};

TEST(Backups, RestoreBringsBackTheOldContentsAndAllowsAnotherReplace) {
    BackupJob job;
    job.Tree.Write("a.txt", "x\n");
    job.Replace();
    const std::string backup = job.Tree.File("a.txt.Bak");
    ASSERT_EQ(job.List(), backup + "\r\n");
    // Messages pile up over the whole job; the mark leaves out the status the replace itself sent.
    const size_t mark = job.Messages().size();
    EXPECT_TRUE(RestoreResult(job.Manager(), 0));
    EXPECT_EQ(job.Statuses(mark), std::vector<int64_t>{rsRestored});
    EXPECT_EQ(job.Tree.Read("a.txt"), "x\n");
    EXPECT_FALSE(FileExists(backup));
    const TMatchList& result = *job.Manager().GetResult(0);
    EXPECT_EQ(result.Status, rsRestored);
    EXPECT_FALSE(result.HasBackup);
    // -1 means that the match has no replacement in the file, so it is no longer shown as
    // replaced.
    EXPECT_EQ(result.GetMatch(0)->NewLength, -1);
    EXPECT_EQ(job.Manager().BackupCount(), 0);
    EXPECT_EQ(job.List(), backup + "\r\n") << "the list is never rewritten by a restore";

    // A restored result is replaced again and listed again.
    job.Run(ofBackup, "", "", "", JobKind::ReplaceAll, "Y");
    EXPECT_EQ(job.Tree.Read("a.txt"), "Y\n");
    EXPECT_EQ(job.List(), backup + "\r\n" + backup + "\r\n");
    EXPECT_FALSE(RestoreResult(job.Manager(), 5)) << "an index outside the results";
}

struct RefusalCase {
    const char* Name;
    void (*Change)(BackupJob&);
    int Status;
    std::string File;
};

class RestoreRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RestoreRefusals, KeepBothFilesAndSendNotRestored) {
    const RefusalCase& c = GetParam();
    BackupJob job;
    job.Tree.Write("a.txt", "x\n");
    job.Replace();
    c.Change(job);
    const size_t mark = job.Messages().size();
    EXPECT_FALSE(RestoreResult(job.Manager(), 0));
    EXPECT_EQ(job.Statuses(mark), std::vector<int64_t>{rsRestoreFailed});
    // The message is the same for every refusal; the reason is found only in the result's own
    // status.
    EXPECT_EQ(job.Manager().GetResult(0)->Status, c.Status);
    EXPECT_EQ(job.Tree.Read("a.txt"), c.File);
}

void EditFile(BackupJob& job) {
    // A later write must show in the file time even on coarse clocks.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job.Tree.Write("a.txt", "edited\n");
}
void DeleteBackups(BackupJob&) {
    // The count of 1 proves that a backup was there to lose, so the refusal comes from its
    // deletion.
    EXPECT_EQ(DeleteAllBackups(BackupListPath), 1);
}
void EditBackup(BackupJob& job) {
    // The same wait as in EditFile, so that the backup's file time differs from the one it was
    // made with.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job.Tree.Write("a.txt.Bak", "other\n");
}

// An edited backup leaves the result at rsReplaced, since the replaced file itself is still as the
// replace wrote it.
INSTANTIATE_TEST_SUITE_P(
    Backups, RestoreRefusals,
    ::testing::Values(RefusalCase{"FileEdited", EditFile, rsFileChanged, "edited\n"},
                      RefusalCase{"BackupDeleted", DeleteBackups, rsBackupMissing, "Y\n"},
                      RefusalCase{"BackupEdited", EditBackup, rsReplaced, "Y\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST(Backups, RestoredReadOnlyFileStaysReadOnly) {
    BackupJob job;
    job.Tree.Write("a.txt", "x\n");
    FileSetReadOnly(job.Tree.File("a.txt"), true);
    // Without ofReplaceReadOnly the file would be skipped as rsReadOnly and there would be nothing
    // to restore.
    job.Replace(ofBackup | ofReplaceReadOnly);
    ASSERT_EQ(job.Tree.Read("a.txt"), "Y\n");
    EXPECT_TRUE(RestoreResult(job.Manager(), 0));
    EXPECT_EQ(job.Tree.Read("a.txt"), "x\n");
    EXPECT_NE(FileGetAttr(job.Tree.File("a.txt")) & faReadOnly, 0);
}

TEST(Backups, RestoreWithoutBackupIsNotTried) {
    BackupJob job;
    job.Tree.Write("a.txt", "x\n");
    job.Replace(0);
    const size_t mark = job.Messages().size();
    EXPECT_FALSE(RestoreResult(job.Manager(), 0));
    // Unlike a refused restore, this one sends no status message at all.
    EXPECT_TRUE(job.Statuses(mark).empty());
    EXPECT_EQ(job.Manager().GetResult(0)->Status, rsReplaced);
}

TEST(Backups, DeleteAllCountsOnlyBackupsThatWereThere) {
    TestProgramFolder program;
    TempFolder files;
    EXPECT_EQ(DeleteAllBackups(BackupListPath), 0) << "no list file";
    files.Write("a.txt.Bak", "a");
    files.Write("b.txt.Bak", "b");
    files.Write("keep.txt", "k");
    for (const char* name : {"a.txt.Bak", "gone.txt.Bak", "b.txt.Bak", "keep.txt"}) {
        AppendBackupList(BackupListPath, files.File(name));
    }
    // Of the four lines, gone.txt.Bak has no file and keep.txt lacks the ".Bak" ending, which
    // leaves 2.
    EXPECT_EQ(DeleteAllBackups(BackupListPath), 2);
    EXPECT_FALSE(FileExists(files.File("a.txt.Bak")));
    EXPECT_TRUE(FileExists(files.File("keep.txt"))) << "a list line that names no backup";
    // The list is emptied even though the file of one line was kept.
    EXPECT_EQ(program.Read("Backup.lst"), "");
}

// A name holding a line break must come back whole: split in two, its halves could
// name other files, and Delete Backup would delete them.
TEST(Backups, ANameWithALineBreakIsListedWholeAndDeleteBackupTakesOnlyIt) {
    BackupJob job;
    // Exactly the path that the first half of the split name would give.
    job.Tree.Write("v.Bak", "not a backup");
    job.Tree.Write("v.Bak\nw.txt", "x\n");
    job.Replace();
    ASSERT_EQ(job.Tree.Read("v.Bak\nw.txt"), "Y\n");
    const std::string backup = job.Tree.File("v.Bak\nw.txt.Bak");
    ASSERT_TRUE(FileExists(backup));
    EXPECT_EQ(job.List(), "\"" + job.Tree.Folder() + "v.Bak\\nw.txt.Bak\"\r\n");
    EXPECT_EQ(DeleteAllBackups(BackupListPath), 1);
    EXPECT_FALSE(FileExists(backup));
    EXPECT_EQ(job.Tree.Read("v.Bak"), "not a backup");
}

TEST(Backups, ListLinesReadBackWhole) {
    // Plain names stay as earlier versions wrote them; the others are quoted.
    const struct {
        std::string Path, Line;
    } cases[] = {
        {"/d/a.txt.Bak", "/d/a.txt.Bak"},    {"/d/a\\nb \"c\".Bak", "/d/a\\nb \"c\".Bak"},
        {"/d/a\nb.Bak", "\"/d/a\\nb.Bak\""}, {"/d/a\r\nb\\.Bak", "\"/d/a\\r\\nb\\\\.Bak\""},
        {"\"q\".Bak", "\"\"q\".Bak\""},      {"\"", "\"\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        // In these cases a path is quoted only when it holds a line break or begins with a quote.
        // Inside the quotes, line breaks and backslashes are escaped but quotes are not, so a lone
        // quote becomes three.
        EXPECT_EQ(BackupListLine(c.Path), c.Line);
        EXPECT_EQ(BackupListPathOf(c.Line), c.Path);
    }
    // The first has an unknown escape; the second ends in a backslash with nothing left to escape
    // before the closing quote.
    for (const char* damaged : {"\"/d/a\\q.Bak\"", "\"/d/a.Bak\\\""}) {
        EXPECT_EQ(BackupListPathOf(damaged), std::nullopt) << damaged;
    }
}

// Lists as earlier versions wrote them, or edited by hand: only an absolute path that
// names a regular file ending in ".Bak" is deleted.
TEST(Backups, DeleteAllTakesOnlyWhatTheListNamesAsABackup) {
    namespace fs = std::filesystem;
    TestProgramFolder program;
    TempFolder files;
    files.Write("plain.txt.Bak", "b");
    files.Write("a\\nb.Bak", "literal backslash");
    files.Write("a\nb.Bak", "line break");
    files.Write("rel.Bak", "relative");
    files.Write("target.txt", "t");
    fs::create_symlink(files.File("target.txt"), files.Path() / "link.Bak");
    fs::create_directory(files.Path() / "dir.Bak");
    // The name matches the damaged line's undecoded text, so falling back to the raw text would
    // delete this file.
    files.Write("bad\\q.Bak", "b");
    const std::string d = files.Folder();
    // The lines end variously in CRLF, LF and a lone CR. Only the first two name deletable
    // backups, hence the count of 2.
    const std::string list = d + "plain.txt.Bak\r\n" + d + "a\\nb.Bak\n" + "rel.Bak\r\n" + d +
                             "link.Bak\r" + d + "dir.Bak\r\n\"" + d + "bad\\q.Bak\"\r\n";
    std::ofstream(BackupListPath, std::ios::binary) << list;
    const fs::path saved = fs::current_path();
    // Makes "rel.Bak" resolve to the existing file, so that its survival shows the line was
    // refused and not merely missed.
    fs::current_path(files.Path());
    const int deleted = DeleteAllBackups(BackupListPath);
    fs::current_path(saved);
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(FileExists(files.File("plain.txt.Bak")));
    EXPECT_FALSE(FileExists(files.File("a\\nb.Bak")));
    EXPECT_EQ(files.Read("a\nb.Bak"), "line break") << "a plain line is never decoded";
    EXPECT_EQ(files.Read("rel.Bak"), "relative") << "where a relative line was made is unknown";
    EXPECT_TRUE(fs::is_symlink(files.Path() / "link.Bak")) << "a backup is never a link";
    EXPECT_TRUE(fs::is_directory(files.Path() / "dir.Bak"));
    EXPECT_TRUE(FileExists(files.File("bad\\q.Bak"))) << "a damaged quoted line names nothing";
    EXPECT_EQ(program.Read("Backup.lst"), "");
}

TEST(Backups, ARelativeBackupIsListedByItsAbsolutePath) {
    namespace fs = std::filesystem;
    TestProgramFolder program;
    TempFolder files;
    files.Write("a.txt.Bak", "b");
    const fs::path saved = fs::current_path();
    fs::current_path(files.Path());
    AppendBackupList(BackupListPath, "a.txt.Bak");
    // Put back before the deletion, which must then find the file from the list line alone.
    fs::current_path(saved);
    EXPECT_EQ(program.Read("Backup.lst"), files.File("a.txt.Bak") + "\r\n");
    EXPECT_EQ(DeleteAllBackups(BackupListPath), 1);
    EXPECT_FALSE(FileExists(files.File("a.txt.Bak")));
}

TEST(Backups, AppendsAndDeletionsFromTwoThreadsLoseNoBackup) {
    // A deletion never runs between a backup's creation and its list line being read,
    // so every backup is either deleted by it or still listed afterwards.
    TestProgramFolder program;
    TempFolder files;
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            const std::string name = "f" + std::to_string(i) + ".Bak";
            files.Write(name, "b");
            AppendBackupList(BackupListPath, files.File(name));
        }
    });
    int deleted = 0;
    for (int i = 0; i < 50; ++i) deleted += DeleteAllBackups(BackupListPath);
    // The last sweep must follow the join, or backups listed after it would go uncounted.
    writer.join();
    deleted += DeleteAllBackups(BackupListPath);
    // Each backup counts once, in whichever sweep deletes it. If a line were appended after a
    // sweep had read the list but before it emptied it, that line would be lost and the sum would
    // be 199.
    EXPECT_EQ(deleted, 200);
}

}  // namespace
}  // namespace kw::test
