// kwcli --replace end to end: the status column, backups (and a backup list that cannot
// be written), read-only files, the result log beside the program, input errors in the replacement,
// and a replace killed at random moments, which must leave each file with exactly its old or its
// new contents.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "foundation/TextIds.h"
#include "platform/FileSystem.h"
#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"

namespace kw::test {
namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KwcliReplace : public KwcliTest {
  protected:
    std::string Root() const { return tree_.Folder(); }
    TempFolder tree_;
};

TEST_F(KwcliReplace, ReplacesEveryFoundFileAndPrintsItsStatus) {
    tree_.Write("a.txt", "one x two x\n");
    tree_.Write("b.txt", "nothing\n");
    tree_.Write("c.txt", "x\r\nx");
    const TPrivateKwcli kwcli;
    const TKwcliRun run =
        RunKwcli({"--sort", "--replace", "Y\\tZ", "x", Root()}, "", kwcli.Program());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Root() + "a.txt\t2\t1\n" + Root() + "c.txt\t2\t1\n");
    EXPECT_EQ(tree_.Read("a.txt"), "one Y\tZ two Y\tZ\n");
    EXPECT_EQ(tree_.Read("b.txt"), "nothing\n");
    EXPECT_EQ(tree_.Read("c.txt"), "Y\tZ\r\nY\tZ");
    EXPECT_FALSE(FileExists(tree_.File("a.txt.Bak"))) << "no backup without --backup";
    // The log beside the program holds this job's report.
    const std::string log = ReadWhole(kwcli.File("KWResult.Txt"));
    EXPECT_NE(log.find(tree_.File("c.txt") + " - replaced\r\n"), std::string::npos) << log;
}

// A link in the tree that leads out of it is left alone and named with its target, unless
// --follow-links-out allows it; the link stays a link either way.
TEST_F(KwcliReplace, ALinkLeadingOutOfTheFoldersIsWrittenOnlyWithFollowLinksOut) {
    tree_.Write("tree/own.txt", "x\n");
    tree_.Write("etc/victim.txt", "safe x\n");
    std::filesystem::create_symlink(tree_.File("etc/victim.txt"), tree_.File("tree/planted.txt"));
    const std::string tree = Root() + "tree";
    const TKwcliRun kept = RunKwcli({"--sort", "-r", "--replace", "Y", "x", tree});
    EXPECT_EQ(kept.Status, 2) << kept.Err;
    EXPECT_EQ(kept.Out, tree + "/own.txt\t1\t1\n" + tree + "/planted.txt\t1\t9\n");
    EXPECT_NE(kept.Err.find(tree + "/planted.txt: " +
                            LangTextFmt(TextLinkLeadsOutside, {tree_.File("etc/victim.txt")})),
              std::string::npos)
        << kept.Err;
    EXPECT_EQ(tree_.Read("etc/victim.txt"), "safe x\n");

    const TKwcliRun allowed =
        RunKwcli({"--sort", "-r", "--follow-links-out", "--replace", "Y", "x", tree});
    EXPECT_EQ(allowed.Status, 0) << allowed.Err;
    EXPECT_EQ(allowed.Out, tree + "/planted.txt\t1\t1\n");
    EXPECT_EQ(tree_.Read("etc/victim.txt"), "safe Y\n");
    EXPECT_TRUE(std::filesystem::is_symlink(tree_.File("tree/planted.txt")));
}

TEST_F(KwcliReplace, BackupsGroupsAndReadOnlyFiles) {
    tree_.Write("a.txt", "aabb\n");
    tree_.Write("ro.txt", "ab\n");
    FileSetReadOnly(tree_.File("ro.txt"), true);
    TKwcliRun run =
        RunKwcli({"--sort", "-ce", "--backup", "--replace", "\\2\\1", "(a+)(b+)", Root()});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Root() + "a.txt\t1\t1\n" + Root() + "ro.txt\t1\t5\n");
    EXPECT_EQ(tree_.Read("a.txt"), "bbaa\n");
    EXPECT_EQ(tree_.Read("a.txt.Bak"), "aabb\n");
    EXPECT_EQ(tree_.Read("ro.txt"), "ab\n");

    run = RunKwcli({"--read-only", "--replace=", "ab", Root(), "ro.txt"});
    EXPECT_EQ(run.Out, Root() + "ro.txt\t1\t1\n") << run.Err;
    EXPECT_EQ(tree_.Read("ro.txt"), "\n");
    EXPECT_NE(FileGetAttr(tree_.File("ro.txt")) & faReadOnly, 0);
}

// The file is replaced and its backup kept, but Delete Backups will never find it: a
// warning and a failure, not a silent success.
TEST_F(KwcliReplace, BackupListThatCannotBeWrittenIsAFailureWithItsReason) {
    const TPrivateKwcli kwcli;
    std::filesystem::create_directory(kwcli.File("Backup.lst"));
    const std::string warning = LangTextFmt(
        TextBackupNotListed,
        {tree_.File("a.txt.Bak"), FileErrorText("Cannot open", kwcli.File("Backup.lst"), EISDIR)});
    const struct {
        std::vector<std::string> Format;
        std::string Line;  // how the file's line starts
    } formats[] = {
        {{}, tree_.File("a.txt") + "\t1\t1\n"},
        {{"--json"},
         "{\"type\":\"file\",\"path\":\"" + tree_.File("a.txt") +
             "\",\"hits\":1,\"status\":1,\"error\":\"" + warning.substr(0, 20)},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.Line);
        tree_.Write("a.txt", "x\n");
        std::vector<std::string> args = format.Format;
        args.insert(args.end(), {"--backup", "--replace", "Y", "x", Root(), "a.txt"});
        const TKwcliRun run = RunKwcli(args, "", kwcli.Program());
        EXPECT_EQ(run.Status, 2);
        EXPECT_TRUE(run.Out.starts_with(format.Line)) << run.Out;
        EXPECT_EQ(tree_.Read("a.txt"), "Y\n");
        EXPECT_EQ(tree_.Read("a.txt.Bak"), "x\n");
        EXPECT_NE(run.Err.find("kwcli: " + tree_.File("a.txt") + ": " + warning + "\n"),
                  std::string::npos)
            << run.Err;
    }
}

TEST_F(KwcliReplace, ReplacementEscapeErrorNamesItsPosition) {
    tree_.Write("a.txt", "x\n");
    const TKwcliRun run = RunKwcli({"--replace", "ab\\q", "x", Root()});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("at position 4 of the replacement"), std::string::npos) << run.Err;
    EXPECT_EQ(tree_.Read("a.txt"), "x\n");
}

TEST_F(KwcliReplace, FailedWriteIsAFailureWithTheSystemsMessage) {
    namespace fs = std::filesystem;
    tree_.Write("ro/a.txt", "x\n");
    fs::permissions(tree_.Path() / "ro", fs::perms(0555));
    if (std::ofstream(tree_.File("ro/probe"))) GTEST_SKIP() << "folder permissions not enforced";
    const TKwcliRun run = RunKwcli({"-r", "--replace", "Y", "x", Root()});
    fs::permissions(tree_.Path() / "ro", fs::perms(0755));
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, tree_.File("ro/a.txt") + "\t1\t4\n");
    EXPECT_NE(run.Err.find("Permission denied"), std::string::npos) << run.Err;
    EXPECT_EQ(tree_.Read("ro/a.txt"), "x\n");
}

// A full disk, as any user (root included) meets it: kwcli runs with a file-size limit
// below the new contents, so writing the work file fails with the system's message.
TEST_F(KwcliReplace, FullDiskLeavesTheOldContentsAndSaysWhy) {
    const std::string old(64 * 1024, 'x');
    tree_.Write("big.txt", old);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    // kwcli inherits the limit and the ignored signal, so its write fails with EFBIG
    // instead of the process being stopped by SIGXFSZ.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TKwcliProcess process({"--replace", "yy", "x", Root(), "big.txt"});
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    const TKwcliRun run = process.Wait();
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, tree_.File("big.txt") + "\t65536\t4\n");
    EXPECT_NE(run.Err.find("File too large"), std::string::npos) << run.Err;
    EXPECT_EQ(tree_.Read("big.txt"), old);
    std::error_code error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree_.Path(), error),
                            std::filesystem::directory_iterator()),
              1)
        << "no work file is left beside the target";
}

// A short version of the kill test; tests/fault/kwcli_kill.sh runs the long one on a
// file of 200 MB.
TEST_F(KwcliReplace, KilledAtRandomMomentsLeavesOldOrNewContents) {
    std::string old, replaced;
    for (int line = 0; old.size() < 24 * 1024 * 1024; ++line) {
        old += "line " + std::to_string(line) + " holds a needle and some more text\n";
        replaced += "line " + std::to_string(line) + " holds a pin and some more text\n";
    }
    std::mt19937 random(12345);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 8; ++round) {
        tree_.Write("big.txt", old);
        TKwcliProcess process({"--replace", "pin", "needle", Root(), "big.txt"});
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 600));
        process.Signal(SIGKILL);
        process.Wait();
        const std::string now = tree_.Read("big.txt");
        ASSERT_TRUE(now == old || now == replaced) << "round " << round << ": a half-written file";
        sawOld += now == old;
        sawNew += now == replaced;
        // A killed writer may leave its unfinished temporary file beside the target.
        for (const auto& entry : std::filesystem::directory_iterator(tree_.Path())) {
            if (entry.path().filename() != "big.txt") std::filesystem::remove(entry.path());
        }
    }
    RecordProperty("old", sawOld);
    RecordProperty("new", sawNew);
}

}  // namespace
}  // namespace kw::test
