// The replace worker through whole jobs: scripted prompt answers and their carry-over
// between files, the prompt's context and line numbers, read-only files, backups,
// templates with group references and write-back failures.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "engine/replace/Backups.h"
#include "engine/replace/ReplaceWorker.h"
#include "platform/FileSystem.h"
#include "tests/engine/JobHarness.h"
#include "tests/support/RecordingWriteBack.h"

namespace kw::test {
namespace {

// Answers from a script, in order; a question beyond the script is answered Cancel.
class TScriptedPrompt : public IReplacePrompt {
  public:
    // Without a script the first question is already answered Cancel, so a job that asks
    // unexpectedly does not hang and the question can be seen in Asked.
    explicit TScriptedPrompt(std::vector<int> answers = {}) : answers_(std::move(answers)) {}
    int Ask(const TReplaceQuestion& question) override {
        // Recorded before the answer is looked up, so the size is the number of this question
        // counted from 1: the first question takes answers_[0].
        Asked.push_back(question);
        if (OnAsk) OnAsk();
        return Asked.size() <= answers_.size() ? answers_[Asked.size() - 1] : raCancel;
    }
    std::vector<TReplaceQuestion> Asked;
    std::function<void()> OnAsk;  // runs while the worker waits for the answer

  private:
    std::vector<int> answers_;
};

// Runs search and replace jobs with a scripted prompt. The worker is given the address of Prompt,
// so a test can still set OnAsk before a job and read Asked after it on the same object.
class ReplaceJob : public TJobHarness {
  public:
    explicit ReplaceJob(std::vector<int> answers = {}) : Prompt(std::move(answers)) {
        UseReplaceWorker(Manager(), &Prompt);
    }
    // Searches the tree, then replaces in every listed file.
    void SearchThenReplace(uint32_t flags, const std::string& find, const std::string& replace,
                           const std::string& filter = "*") {
        Run(flags, Tree.Folder(), filter, find);
        // The second job passes no search text or folders: it replaces the matches that the first
        // one listed.
        Run(flags, "", "", "", JobKind::ReplaceAll, replace);
    }
    // Looks a result up by its name without the folder, since its place in the list may vary:
    // "ro/a.txt" is found as "a.txt". The first of several equal names wins. A missing result
    // throws, which fails the test instead of following a null pointer.
    const TMatchList& Result(const std::string& name) {
        for (int i = 0; i < Manager().ResultCount(); ++i) {
            if (Manager().FileNameOf(i) == name) return *Manager().GetResult(i);
        }
        throw std::runtime_error("no result for " + name);
    }
    // The status words of WM_FILE_STATUS by file name.
    std::vector<std::pair<std::string, int64_t>> StatusWords() {
        std::vector<std::pair<std::string, int64_t>> words;
        for (const TMessage& m : Messages()) {
            if (m.Msg == WM_FILE_STATUS) {
                // WParam is the index of the result and LParam the whole status word, which also
                // holds the template index in its upper bits.
                words.emplace_back(Manager().FileNameOf(static_cast<int>(m.WParam)), m.LParam);
            }
        }
        return words;
    }
    void SetSelected(std::vector<int> rows) {
        // The rows are captured by value because the manager asks for them during a later job,
        // when this call's argument is gone.
        Manager().SetSelectedResults([rows] { return rows; });
    }

    TScriptedPrompt Prompt;
};

constexpr uint32_t Ask = ofPromptReplace;

// One scripted conversation about a single file. Questions is the number of times the worker may
// ask, so a "to all" answer that failed to silence the later questions shows up even when the file
// ends up right.
struct AnswerCase {
    const char* Name;
    std::string Before;
    std::vector<int> Answers;
    std::string After;
    int Status;
    size_t Questions;
};

class OneFileAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(OneFileAnswers, WriteWhatWasAnswered) {
    const AnswerCase& c = GetParam();
    ReplaceJob job(c.Answers);
    job.Tree.Write("a.txt", c.Before);
    // Backups are on in every case, so the checks below also prove that a file left as it was
    // keeps no backup.
    job.SearchThenReplace(Ask | ofBackup, "x", "Y");
    EXPECT_EQ(job.Tree.Read("a.txt"), c.After);
    EXPECT_EQ(job.Result("a.txt").Status, c.Status);
    EXPECT_EQ(job.Prompt.Asked.size(), c.Questions);
    // A backup stays only with a replaced file.
    EXPECT_EQ(FileExists(job.Tree.File("a.txt.Bak")), c.Status == rsReplaced);
    EXPECT_EQ(job.Result("a.txt").HasBackup, c.Status == rsReplaced);
}

INSTANTIATE_TEST_SUITE_P(
    Replace, OneFileAnswers,
    ::testing::Values(
        AnswerCase{"OneYes", "a x b\n", {raYes}, "a Y b\n", rsReplaced, 1},
        AnswerCase{"AllNo", "x\nx\n", {raNo, raNo}, "x\nx\n", rsFound, 2},
        AnswerCase{"YesThenCancel", "x\nx\n", {raYes, raCancel}, "x\nx\n", rsReplaceError, 2},
        AnswerCase{"YesAndNoOnOneLine", "x x\nx\n", {raYes, raNo, raNo}, "Y x\nx\n", rsReplaced, 3},
        AnswerCase{"YesToAllAsksOnce", "x\nx\nx", {raNo, raYesToAll}, "x\nY\nY", rsReplaced, 2},
        AnswerCase{
            "NoToAllKeepsTheRest", "x x\nx\n", {raYes, raNoToAll}, "Y x\nx\n", rsReplaced, 2},
        AnswerCase{"CrLfLines", "x\r\nx\r\n", {raNo, raYes}, "x\r\nY\r\n", rsReplaced, 2},
        AnswerCase{"Abort", "x\nx\n", {raAbort}, "x\nx\n", rsReplaceError, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// The first match was answered Yes before the cancel, so its new length must not remain in the
// result of a file that was never written.
TEST(Replace, CancelledFileCarriesTheLanguageText) {
    ReplaceJob job({raYes, raCancel});
    job.Tree.Write("a.txt", "x x\n");
    job.SearchThenReplace(Ask, "x", "Y");
    EXPECT_EQ(job.Result("a.txt").ErrorText, LangText(TextFileLeftUnchanged));
    EXPECT_EQ(job.Result("a.txt").GetMatch(0)->NewLength, -1) << "nothing is shown as replaced";
}

// The context reaches from the start of the previous line to the end of the next one. The typed
// "A\\nB" holds a backslash and an n, which become a line break, so each replacement adds a line.
TEST(Replace, PromptShowsContextAndShiftedLineNumbers) {
    ReplaceJob job({raYes, raYes, raYes});
    job.Tree.Write("a.txt", "one x\ntwo x\nthree x four\nlast\n");
    job.SearchThenReplace(Ask, "x", "A\\nB");
    ASSERT_EQ(job.Prompt.Asked.size(), 3u);
    const auto& q = job.Prompt.Asked;
    EXPECT_EQ(q[0].Before, "one ");
    EXPECT_EQ(q[0].Found, "x");
    EXPECT_EQ(q[0].New, "A\nB");
    EXPECT_EQ(q[0].After, "\ntwo x\n");
    EXPECT_EQ(q[0].FirstLine, 0);
    // The earlier replacement shows in its new form, and the lines below it moved down.
    EXPECT_EQ(q[1].Before, "B\ntwo ");
    EXPECT_EQ(q[1].FirstLine, 1);
    EXPECT_EQ(q[2].Before, "B\nthree ");
    EXPECT_EQ(q[2].After, " four\nlast\n");
    EXPECT_EQ(q[2].FirstLine, 3);
    EXPECT_EQ(q[0].FilePath, job.Tree.File("a.txt"));
    EXPECT_EQ(job.Tree.Read("a.txt"), "one A\nB\ntwo A\nB\nthree A\nB four\nlast\n");
}

// This answer ends the run itself: one question and one status message for two files, so the
// second file is not even reported. StopReplace is still set when the job is over.
TEST(Replace, NoToAllFilesStopsTheRun) {
    ReplaceJob job({raNoToAllFiles});
    job.Tree.Write("a.txt", "x\n");
    job.Tree.Write("b.txt", "x\n");
    job.SearchThenReplace(Ask, "x", "Y");
    EXPECT_EQ(job.Prompt.Asked.size(), 1u);
    EXPECT_EQ(job.Tree.Read("a.txt"), "x\n");
    EXPECT_EQ(job.Tree.Read("b.txt"), "x\n");
    EXPECT_EQ(job.Count(WM_FILE_STATUS), 1);
    EXPECT_TRUE(job.Manager().StopReplace);
}

TEST(Replace, YesToAllFilesSwitchesLaterFilesToTheFastPath) {
    // The first file asked about becomes "x\nY\n": No for its first match, and the second answer
    // for the rest of it and for the other files.
    ReplaceJob job({raNo, raYesToAllFiles});
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) job.Tree.Write(name, "x\nx\n");
    job.SearchThenReplace(Ask, "x", "Y");
    EXPECT_EQ(job.Prompt.Asked.size(), 2u);
    // Which file comes first is not fixed, so the outcomes are counted instead of being tied to
    // names: one half replaced, two wholly replaced.
    int whole = 0, half = 0;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        const std::string text = job.Tree.Read(name);
        whole += text == "Y\nY\n";
        half += text == "x\nY\n";
        EXPECT_EQ(job.Result(name).Status, rsReplaced);
    }
    EXPECT_EQ(half, 1);
    EXPECT_EQ(whole, 2);
}

// Unlike the answer that stops the run, Cancel still brings the later file to an end with its own
// rsReplaceError, but without asking again.
TEST(Replace, CancelCarriesOverToLaterFiles) {
    ReplaceJob job({raCancel});
    job.Tree.Write("a.txt", "x\n");
    job.Tree.Write("b.txt", "x\n");
    job.SearchThenReplace(Ask, "x", "Y");
    EXPECT_EQ(job.Prompt.Asked.size(), 1u);
    EXPECT_EQ(job.Result("a.txt").Status, rsReplaceError);
    EXPECT_EQ(job.Result("b.txt").Status, rsReplaceError);
}

// A declined file stays rsFound, the state of one still to be replaced, so the job has to remember
// that it was already handled or it would ask forever. The second job asks once more; its question
// is beyond the script and counts as Cancel.
TEST(Replace, DeclinedFileIsNotHandedOutAgain) {
    ReplaceJob job({raNo});
    job.Tree.Write("a.txt", "x\n");
    job.SearchThenReplace(Ask, "x", "Y");
    job.Run(Ask, "", "", "", JobKind::ReplaceAll, "Y");
    EXPECT_EQ(job.Prompt.Asked.size(), 2u) << "a second job may ask again";
    EXPECT_EQ(job.Count(WM_FILE_STATUS), 2);
}

TEST(Replace, NewSearchWithReplaceUsesTheFastPathWithoutAsking) {
    ReplaceJob job;
    job.Tree.Write("a.txt", "ab ab\n");
    job.Tree.Write("s/b.txt", "xab\n");
    // After a plain search "\\0" stands for itself, so the four characters of the replacement go
    // in as typed. That is where the new length of 4 comes from.
    job.Run(ofSubFolders, job.Tree.Folder(), "*", "ab", JobKind::NewReplace, "[\\0]");
    EXPECT_EQ(job.Tree.Read("a.txt"), "[\\0] [\\0]\n") << "plain search: no group references";
    EXPECT_EQ(job.Tree.Read("s/b.txt"), "x[\\0]\n");
    EXPECT_TRUE(job.Prompt.Asked.empty());
    EXPECT_EQ(job.Result("a.txt").GetMatch(1)->NewLength, 4);
}

// The second job gets no expression and uses that of the search. In "aabb" the groups hold "aa"
// and "bb", giving "aa-bb"; in "cab" the c lies outside the match and stays.
TEST(Replace, GroupReferencesFromTheExpression) {
    ReplaceJob job;
    job.Tree.Write("a.txt", "aabb cab\n");
    job.SearchThenReplace(ofRegExpr | ofCaseSensitive, "(a+)(b+)", "\\1-\\2");
    EXPECT_EQ(job.Tree.Read("a.txt"), "aa-bb ca-b\n");
}

// The status is in the low 16 bits of the word and the template index above them. Each job brings
// a new replacement text, so "one" is template 0 and "two" is template 1, which gives rsReplaced |
// (1 << 16) for the second file.
TEST(Replace, StatusWordCarriesTheTemplateIndex) {
    ReplaceJob job;
    job.Tree.Write("a.txt", "x\n");
    job.Tree.Write("b.txt", "x\n");
    job.Run(0, job.Tree.Folder(), "a.txt;b.txt", "x");
    job.SetSelected({0});
    job.Run(0, "", "", "", JobKind::ReplaceSelect, "one");
    job.SetSelected({1});
    job.Run(0, "", "", "", JobKind::ReplaceSelect, "two");
    const auto words = job.StatusWords();
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].second, rsReplaced | (0 << 16));
    EXPECT_EQ(words[1].second, rsReplaced | (1 << 16));
    EXPECT_EQ(job.Manager().GetResult(1)->AppliedTemplate, 1);
}

struct ReadOnlyCase {
    const char* Name;
    uint32_t Flags;
    std::string After;
    int Status;
};

class ReadOnlyFiles : public ::testing::TestWithParam<ReadOnlyCase> {};

// The attribute is checked in every case, as a replaced file must come out read-only again. The
// scripted Yes is used just by the case that sets Ask.
TEST_P(ReadOnlyFiles, SkipOrReplaceAndStayReadOnly) {
    const ReadOnlyCase& c = GetParam();
    ReplaceJob job({raYes});
    job.Tree.Write("a.txt", "x\n");
    // Set after the file is written, since the attribute would stand in the way of that write.
    FileSetReadOnly(job.Tree.File("a.txt"), true);
    job.SearchThenReplace(c.Flags, "x", "Y");
    EXPECT_EQ(job.Tree.Read("a.txt"), c.After);
    EXPECT_EQ(job.Result("a.txt").Status, c.Status);
    EXPECT_NE(FileGetAttr(job.Tree.File("a.txt")) & faReadOnly, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Replace, ReadOnlyFiles,
    ::testing::Values(ReadOnlyCase{"Skipped", 0, "x\n", rsReadOnly},
                      ReadOnlyCase{"FastPath", ofReplaceReadOnly | ofBackup, "Y\n", rsReplaced},
                      ReadOnlyCase{"Asked", ofReplaceReadOnly | Ask, "Y\n", rsReplaced}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST(Replace, ReadOnlyFileThenAnotherFileAsked) {
    // The interactive path after a read-only file must still be able to build its work file.
    ReplaceJob job({raYes, raYes});
    job.Tree.Write("a.txt", "x\n");
    job.Tree.Write("b.txt", "x\n");
    FileSetReadOnly(job.Tree.File("b.txt"), true);
    job.SearchThenReplace(ofReplaceReadOnly | Ask, "x", "Y");
    EXPECT_EQ(job.Tree.Read("a.txt"), "Y\n");
    EXPECT_EQ(job.Tree.Read("b.txt"), "Y\n");
}

TEST(Replace, BackupHoldsTheOldContentsAndIsListed) {
    ReplaceJob job;
    job.Tree.Write("a.txt", "old x\n");
    job.SearchThenReplace(ofBackup, "x", "Y");
    EXPECT_EQ(job.Tree.Read("a.txt"), "old Y\n");
    EXPECT_EQ(job.Tree.Read("a.txt.Bak"), "old x\n");
    const TMatchList& result = job.Result("a.txt");
    EXPECT_EQ(result.BackupName, job.Tree.File("a.txt.Bak"));
    EXPECT_EQ(result.Size, 6u) << "the facts of the replaced file";
    EXPECT_EQ(job.Manager().BackupCount(), 1);
    // The list holds the full path of the backup and ends each line with CR LF.
    EXPECT_EQ(job.Program.Read("Backup.lst"), job.Tree.File("a.txt.Bak") + "\r\n");
}

// A replacing search that reaches one file by two paths replaces it once: the second
// visit would apply the first one's offsets to the already changed file.
TEST(Replace, AFileReachedByTwoPathsIsReplacedOnce) {
    namespace fs = std::filesystem;
    // Run with and without backups, as both ways of replacing have to visit the file once.
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "with backups" : "without backups");
        ReplaceJob job;
        // The replacement begins with the found text, so a second visit would not go unnoticed:
        // "foo" at offset 4 becomes "foobar", and the same offset and length applied again would
        // give "linefoobarbar end".
        job.Tree.Write("d/a.txt", "linefoo end\n");
        fs::create_symlink(job.Tree.File("d/a.txt"), job.Tree.Path() / "d" / "link.txt");
        const std::string d = job.Tree.Folder() + "d";
        // The file is reachable in two ways at once: the folder is listed twice, and a link inside
        // it leads to the same file. One result must remain.
        job.Run(ofSubFolders | (backup ? ofBackup : 0u), d + ";" + d, "*.txt", "foo",
                JobKind::NewReplace, "foobar");
        EXPECT_EQ(job.Tree.Read("d/a.txt"), "linefoobar end\n");
        EXPECT_EQ(job.Manager().ResultCount(), 1);
        // A rename onto the link's own path would have turned it into an ordinary file.
        EXPECT_TRUE(fs::is_symlink(job.Tree.Path() / "d" / "link.txt"));
    }
}

// A backup is a new file in the backup's place: an old link there is replaced, never
// written through, so a link planted as "a.txt.Bak" cannot make us overwrite its target.
TEST(Replace, BackupReplacesALinkInItsPlaceInsteadOfWritingThroughIt) {
    namespace fs = std::filesystem;
    ReplaceJob job;
    job.Tree.Write("a.txt", "old x\n");
    job.Tree.Write("outside/victim.txt", "precious\n");
    fs::create_symlink(job.Tree.File("outside/victim.txt"), job.Tree.Path() / "a.txt.Bak");
    // The filter limits the search to a.txt, so the link matters only as the place where the
    // backup goes.
    job.SearchThenReplace(ofBackup, "x", "Y", "a.txt");
    EXPECT_EQ(job.Tree.Read("a.txt"), "old Y\n");
    EXPECT_EQ(job.Tree.Read("outside/victim.txt"), "precious\n");
    // is_symlink looks at the entry itself and does not follow it, so this tells a new file from a
    // link that was written through.
    EXPECT_FALSE(fs::is_symlink(job.Tree.Path() / "a.txt.Bak"));
    EXPECT_EQ(job.Tree.Read("a.txt.Bak"), "old x\n");
}

TEST(Replace, KeepsPermissionsAndWritesThroughLinks) {
    namespace fs = std::filesystem;
    ReplaceJob job;
    job.Tree.Write("real.txt", "x\n");
    fs::permissions(job.Tree.File("real.txt"), fs::perms(0640));
    fs::create_directory(job.Tree.Path() / "links");
    fs::create_symlink(job.Tree.File("real.txt"), job.Tree.Path() / "links" / "link.txt");
    // Only the link is listed; the file it leads to lies in the searched folder.
    job.Run(ofSubFolders, job.Tree.Folder(), "link.txt", "x");
    job.Run(0, "", "", "", JobKind::ReplaceAll, "Y");
    EXPECT_EQ(job.Tree.Read("real.txt"), "Y\n");
    EXPECT_TRUE(fs::is_symlink(job.Tree.Path() / "links" / "link.txt"));
    EXPECT_EQ(fs::status(job.Tree.File("real.txt")).permissions(), fs::perms(0640));
}

// A link planted in the tree that leads to a file the search would not list itself is
// not written through unless the job allows it; the file is named with the target.
TEST(Replace, ALinkLeadingOutsideTheSearchedFoldersIsLeftAloneUnlessAllowed) {
    namespace fs = std::filesystem;
    const struct {
        const char* Name;
        JobKind Kind;
        uint32_t Flags;
    } jobs[] = {
        {"replacing search", JobKind::NewReplace, 0},
        {"replace after a search", JobKind::ReplaceAll, 0},
        {"with backups", JobKind::ReplaceAll, ofBackup},
        {"asking", JobKind::ReplaceAll, Ask},
    };
    for (const auto& j : jobs) {
        for (const bool allowed : {false, true}) {
            SCOPED_TRACE(std::string(j.Name) + (allowed ? ", allowed" : ", by default"));
            ReplaceJob job({raYesToAllFiles});
            job.Tree.Write("tree/own.txt", "x\n");
            job.Tree.Write("etc/victim.txt", "safe x\n");
            fs::create_symlink(job.Tree.File("etc/victim.txt"), job.Tree.File("tree/planted.txt"));
            const uint32_t flags = ofSubFolders | j.Flags | (allowed ? ofFollowLinksOut : 0u);
            const std::string tree = job.Tree.Folder() + "tree";
            if (j.Kind == JobKind::NewReplace) {
                job.Run(flags, tree, "*.txt", "x", JobKind::NewReplace, "Y");
            } else {
                job.Run(flags, tree, "*.txt", "x");
                job.Run(flags, "", "", "", JobKind::ReplaceAll, "Y");
            }
            EXPECT_EQ(job.Tree.Read("tree/own.txt"), "Y\n");
            EXPECT_TRUE(fs::is_symlink(job.Tree.File("tree/planted.txt")));
            const TMatchList& planted = job.Result("planted.txt");
            if (allowed) {
                EXPECT_EQ(job.Tree.Read("etc/victim.txt"), "safe Y\n");
                EXPECT_EQ(planted.Status, rsReplaced);
            } else {
                EXPECT_EQ(job.Tree.Read("etc/victim.txt"), "safe x\n");
                EXPECT_EQ(planted.Status, rsReplaceError);
                EXPECT_EQ(planted.ErrorText,
                          LangTextFmt(TextLinkLeadsOutside, {job.Tree.File("etc/victim.txt")}));
                EXPECT_FALSE(fs::exists(job.Tree.File("tree/planted.txt.Bak")));
                EXPECT_FALSE(fs::exists(job.Tree.File("etc/victim.txt.Bak")));
            }
        }
    }
}

// Keeps files of this process below `bytes` while it lives: writes beyond fail with
// EFBIG, as on a full disk, also for a process that may write anywhere.
class TFileSizeLimit {
  public:
    // The signal is ignored before the limit is lowered: by default SIGXFSZ ends the process, and
    // only when it is ignored does the write return EFBIG. Just the soft limit changes, because a
    // lowered hard limit could not be raised again without privileges. Both settings hold for the
    // whole process, so the worker's thread is covered too.
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        // Comes after the limit is lifted, so no write can meet the limit while the signal has its
        // default action.
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit old_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST(Replace, WriteFailureOnAFullDiskKeepsTheOldContentsAndSaysWhy) {
    namespace fs = std::filesystem;
    ReplaceJob job;
    // 3002 bytes, well above the limit of 1000, so the new contents cannot be written in full.
    const std::string old = std::string(3000, '.') + "x\n";
    job.Tree.Write("a.txt", old);
    job.Run(0, job.Tree.Folder(), "*", "x");
    {
        // Limits the replace alone: the search ran before it, and the block ends before the
        // results are checked.
        TFileSizeLimit limit(1000);
        job.Run(0, "", "", "", JobKind::ReplaceAll, "Y");
    }
    EXPECT_EQ(job.Tree.Read("a.txt"), old);
    EXPECT_EQ(job.Result("a.txt").Status, rsNotReplaced);
    // Part of the system's text for EFBIG, so the cause has to reach the result's error text.
    EXPECT_NE(job.Result("a.txt").ErrorText.find("too large"), std::string::npos)
        << job.Result("a.txt").ErrorText;
    EXPECT_EQ(job.Boxes.Shown.size(), 1u) << "the retry box was shown";
    // The folder must hold a.txt and nothing else; the job makes no backup, so a second entry
    // could only be a leftover.
    EXPECT_EQ(std::distance(fs::directory_iterator(job.Tree.Path()), {}), 1)
        << "no temporary file is left";
}

// A file left as it was after its backup was made takes its backup away, but only the
// one this run wrote: a backup someone else put in its place meanwhile (here while the
// write error is shown) stays.
TEST(Replace, AFailedReplaceRemovesOnlyTheBackupItWrote) {
    for (const bool replacedMeanwhile : {false, true}) {
        SCOPED_TRACE(replacedMeanwhile ? "backup replaced meanwhile" : "backup as written");
        ReplaceJob job;
        job.Tree.Write("a.txt", "x\n");
        struct TBoxes : IMessageBoxes {
            std::function<void()> OnShow;
            int Show(const std::string&, const std::string&, unsigned) override {
                if (OnShow) OnShow();
                return IDCANCEL;
            }
        } boxes;
        if (replacedMeanwhile) {
            boxes.OnShow = [&job] { job.Tree.Write("a.txt.Bak", "a newer backup\n"); };
        }
        SetMessageBoxes(&boxes);
        job.Run(ofBackup, job.Tree.Folder(), "a.txt", "x");
        {
            TFileSizeLimit limit(1000);  // the backup fits, the new contents do not
            job.Run(ofBackup, "", "", "", JobKind::ReplaceAll, std::string(3000, 'Y'));
        }
        SetMessageBoxes(&job.Boxes);
        EXPECT_EQ(job.Tree.Read("a.txt"), "x\n");
        EXPECT_EQ(job.Result("a.txt").Status, rsNotReplaced);
        if (replacedMeanwhile) {
            EXPECT_EQ(job.Tree.Read("a.txt.Bak"), "a newer backup\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(job.Tree.File("a.txt.Bak")));
        }
    }
}

TEST(Replace, WriteFailureInAReadOnlyFolder) {
    namespace fs = std::filesystem;
    ReplaceJob job;
    job.Tree.Write("ro/a.txt", "x\n");
    job.Run(ofSubFolders, job.Tree.Folder(), "*", "x");
    // The file itself stays writable. What is forbidden is creating or renaming entries in the
    // folder, which putting a new file in its place needs.
    fs::permissions(job.Tree.Path() / "ro", fs::perms(0555));
    // A privileged user can write despite the mode, and the replace would then succeed, so the
    // test has nothing to check.
    if (std::ofstream(job.Tree.File("ro/probe"))) GTEST_SKIP() << "folder permissions not enforced";
    job.Run(0, "", "", "", JobKind::ReplaceAll, "Y");
    // Given back before the checks, because deleting the file during cleanup needs write
    // permission on its folder.
    fs::permissions(job.Tree.Path() / "ro", fs::perms(0755));
    EXPECT_EQ(job.Tree.Read("ro/a.txt"), "x\n");
    EXPECT_EQ(job.Result("a.txt").Status, rsNotReplaced);
    EXPECT_NE(job.Result("a.txt").ErrorText.find("Permission denied"), std::string::npos);
    // The message has to name the folder, since the permissions of the file would not explain the
    // failure.
    EXPECT_NE(job.Result("a.txt").ErrorText.find("in the folder " + job.Tree.File("ro")),
              std::string::npos)
        << job.Result("a.txt").ErrorText;
}

// Lines another program appends while the file is replaced must not be lost: the new
// contents were built from the old bytes, so the file is left as the other writer made
// it, with a status and a message that say why.
TEST(Replace, FileThatGrowsWhileBeingReplacedIsLeftAlone) {
    for (const uint32_t backup : {0u, uint32_t{ofBackup}}) {
        SCOPED_TRACE(backup ? "with backups" : "without backups");
        ReplaceJob job({raYes});
        job.Tree.Write("a.txt", "one x\n");
        // Appends while the question is open, after the worker has read the text it asks about.
        // The stream is a temporary that closes at the end of the statement, so the line is in the
        // file before the answer Yes is returned.
        job.Prompt.OnAsk = [&job] {
            std::ofstream(job.Tree.File("a.txt"), std::ios::app) << "appended line\n";
        };
        job.Run(ofPromptReplace | backup, job.Tree.Folder(), "*", "x");
        job.Run(ofPromptReplace | backup, "", "", "", JobKind::ReplaceAll, "Y");
        // One question means that the append ran exactly once; without it the checks below would
        // prove nothing.
        ASSERT_EQ(job.Prompt.Asked.size(), 1u);
        EXPECT_EQ(job.Tree.Read("a.txt"), "one x\nappended line\n");
        EXPECT_EQ(job.Result("a.txt").Status, rsReplaceError);
        EXPECT_NE(job.Result("a.txt").ErrorText.find("changed while being replaced"),
                  std::string::npos)
            << job.Result("a.txt").ErrorText;
        EXPECT_FALSE(FileExists(job.Tree.File("a.txt.Bak"))) << "no backup of a file left alone";
    }
}

TEST(Replace, FileChangedSinceTheSearchIsLeftAlone) {
    ReplaceJob job;
    job.Tree.Write("a.txt", "0123456789 x\n");
    job.Run(0, job.Tree.Folder(), "*", "x");
    // The match was listed at offset 11, but the file now has 6 bytes, so the stored position lies
    // beyond its end.
    job.Tree.Write("a.txt", "short\n");
    job.Run(ofBackup, "", "", "", JobKind::ReplaceAll, "Y");
    EXPECT_EQ(job.Tree.Read("a.txt"), "short\n");
    EXPECT_EQ(job.Result("a.txt").Status, rsReplaceError);
    // Backups were asked for, yet a refused file must not leave one behind.
    EXPECT_FALSE(FileExists(job.Tree.File("a.txt.Bak")));
}

// The offsets a search recorded belong to the file it read. Each case changes the
// searched file before the replace of the listed results, in a way the replace must
// notice: a changed size, another file under the name (also one with the same size
// and time, a link to a file elsewhere, or a folder), or other bytes at the match where
// even the time was put back. The file is left alone with its reason, its backup from an
// earlier run is neither overwritten nor removed, and the untouched file beside it is
// still replaced, on every path of the worker.
struct StaleCase {
    const char* Name;
    std::function<void(TJobHarness&)> Change;
    std::string Expected;  // a.txt afterwards, as the change left it (unless a folder)
};

// Gives `path` the modification time it had in `before`.
void PutTimeBack(const std::string& path, const struct stat& before) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st;
}

// a.txt holds "one x two\n": the match is the "x" at offset 4.
const std::vector<StaleCase>& StaleCases() {
    namespace fs = std::filesystem;
    static const std::vector<StaleCase> cases = {
        {"SameSizeOverwrite", [](TJobHarness& job) { job.Tree.Write("a.txt", "x one two\n"); },
         "x one two\n"},
        {"SameSizeOverwriteWithTheTimePutBack",
         [](TJobHarness& job) {
             const std::string path = job.Tree.File("a.txt");
             const struct stat before = StatOf(path);
             std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << "x one";
             PutTimeBack(path, before);
         },
         "x one two\n"},
        {"Prepend",
         [](TJobHarness& job) {
             job.Tree.Write("a.txt", "fourteen bytes" + std::string("one x two\n"));
         },
         "fourteen bytesone x two\n"},
        {"Truncate", [](TJobHarness& job) { job.Tree.Write("a.txt", "one "); }, "one "},
        {"SwapForALinkElsewhere",
         [](TJobHarness& job) {
             fs::remove(job.Tree.File("a.txt"));
             fs::create_symlink(job.Tree.File("outside/victim.txt"), job.Tree.File("a.txt"));
         },
         "safex data\n"},
        {"SwapForAnotherFileWithTheSameSizeAndTime",
         [](TJobHarness& job) {
             const struct stat before = StatOf(job.Tree.File("a.txt"));
             job.Tree.Write("other.tmp", "ONE x TWO\n");
             PutTimeBack(job.Tree.File("other.tmp"), before);
             fs::rename(job.Tree.File("other.tmp"), job.Tree.File("a.txt"));
         },
         "ONE x TWO\n"},
        {"MadeAFolder",
         [](TJobHarness& job) {
             fs::remove(job.Tree.File("a.txt"));
             fs::create_directory(job.Tree.File("a.txt"));
         },
         "" /* a folder: it stays empty */},
    };
    return cases;
}

TEST(Replace, AFileChangedSinceTheSearchIsLeftAloneWithItsReason) {
    namespace fs = std::filesystem;
    const struct {
        const char* Name;
        uint32_t Flags;
    } paths[] = {{"batched", 0}, {"with backups", ofBackup}, {"asking", Ask}};
    for (const auto& path : paths) {
        for (const StaleCase& c : StaleCases()) {
            SCOPED_TRACE(std::string(path.Name) + ", " + c.Name);
            ReplaceJob job({raYes, raYes});
            job.Tree.Write("a.txt", "one x two\n");
            job.Tree.Write("b.txt", "x\n");
            job.Tree.Write("outside/victim.txt", "safex data\n");
            job.Run(path.Flags, job.Tree.Folder(), "*.txt", "x");
            ASSERT_EQ(job.Manager().ResultCount(), 2);
            job.Tree.Write("a.txt.Bak", "an earlier backup\n");
            c.Change(job);
            job.Run(path.Flags, "", "", "", JobKind::ReplaceAll, "Y");
            if (fs::is_directory(job.Tree.File("a.txt"))) {
                EXPECT_TRUE(fs::is_empty(job.Tree.File("a.txt"))) << "the folder stays empty";
            } else {
                EXPECT_EQ(job.Tree.Read("a.txt"), c.Expected);
            }
            EXPECT_EQ(job.Tree.Read("outside/victim.txt"), "safex data\n");
            EXPECT_EQ(job.Result("a.txt").Status, rsReplaceError);
            EXPECT_EQ(job.Result("a.txt").ErrorText, LangText(TextChangedSinceSearch));
            EXPECT_EQ(job.Tree.Read("a.txt.Bak"), "an earlier backup\n");
            EXPECT_EQ(job.Tree.Read("b.txt"), "Y\n");
            EXPECT_EQ(job.Result("b.txt").Status, rsReplaced);
            if (std::string(c.Name) == "SwapForALinkElsewhere") {
                EXPECT_TRUE(fs::is_symlink(job.Tree.File("a.txt"))) << "the link stays a link";
            }
        }
    }
}

// A program that takes no lock writes to the file between the replace's last check and
// its rename. The replace cannot take it back, but what that program wrote must not
// vanish: it is kept in a copy beside the file, and the file is reported with the copy's
// name; the backup keeps the contents the replace started from.
TEST(Replace, WhatAnotherProgramWroteJustBeforeTheRenameIsKeptAndReported) {
    const struct {
        const char* Name;
        uint32_t Flags;
    } paths[] = {{"batched", 0}, {"with backups", ofBackup}, {"asking", Ask}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.Name);
        ReplaceJob job({raYes});
        test::TRecordingWriteBack calls;
        UseReplaceWorker(job.Manager(), &job.Prompt, &calls);
        job.Tree.Write("a.txt", "one x two\n");
        const std::string target = job.Tree.File("a.txt");
        calls.BeforeRename = [&](const std::string& to) {
            if (to == target) std::ofstream(to, std::ios::app) << "added\n";
        };
        job.SearchThenReplace(path.Flags, "x", "Y");
        EXPECT_EQ(job.Tree.Read("a.txt"), "one Y two\n");
        EXPECT_EQ(job.Tree.Read("a.txt.~kw-conflict"), "one x two\nadded\n");
        EXPECT_EQ(job.Result("a.txt").Status, rsReplaceError);
        EXPECT_EQ(job.Result("a.txt").ErrorText,
                  LangTextFmt(TextWrittenMeanwhileKept, {target + ".~kw-conflict"}));
        if (path.Flags & ofBackup) {
            EXPECT_EQ(job.Tree.Read("a.txt.Bak"), "one x two\n");
        }
    }
}

// Former race: the window read a result's status, error text, size and time through
// the record the replace worker was writing. It reads copies published with each
// status instead; under ThreadSanitizer this test reads them throughout a replace.
TEST(Replace, TheWindowReadsPublishedCopiesWhileAReplaceRuns) {
    ReplaceJob job;
    for (int i = 0; i < 60; ++i) job.Tree.Write("f" + std::to_string(i) + ".txt", "ab ab ab\n");
    // Start returns while the job is still running, which lets the loop below read during the
    // replace; Run would come back only after the end.
    job.Start(0, job.Tree.Folder(), "*", "ab", JobKind::NewReplace, "xyz");
    int replacedSeen = 0;
    while (job.EndsOfJob() == 0) {
        // Messages are handled between the reads, so the end of the job can arrive and stop the
        // loop.
        job.Port().ProcessMessages();
        for (int i = 0; i < job.Manager().ResultCount(); ++i) {
            const auto facts = job.Manager().ResultFacts(i);
            replacedSeen += facts.Status == rsReplaced;
            EXPECT_TRUE(facts.ErrorText.empty()) << facts.ErrorText;
        }
    }
    // Handles what is still waiting, so the checks below see the final state.
    job.Drain();
    ASSERT_EQ(job.Manager().ResultCount(), 60);
    for (int i = 0; i < 60; ++i) {
        const auto facts = job.Manager().ResultFacts(i);
        EXPECT_EQ(facts.Status, rsReplaced);
        // "ab ab ab\n" has 9 bytes and "xyz xyz xyz\n" has 12, so the size of the searched file
        // would be noticed.
        EXPECT_EQ(facts.Size, 12u) << "the size of the replaced file";
    }
    // With 60 results the last index is 59; an index past it gives empty facts and does not fail.
    EXPECT_EQ(job.Manager().ResultFacts(60).Status, 0) << "no result, no facts";
}

// Whole jobs through a recording double of the write-back calls: many files in a few
// folders, so the files replaced without questions go in several batches, and a
// read-only file, which takes the one-file path. Every file is replaced and reported,
// and for every batch no rename precedes the flush covering its work file, and the
// folders are flushed after the renames.
TEST(Replace, EveryRenameFollowsTheFlushOfItsWorkFileAndPrecedesAFlushOfItsFolder) {
    // The double answers in both ways: one flush can cover the whole file system, or each file
    // needs its own. The order has to hold in both.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole file system" : "file by file");
        ReplaceJob job;
        test::TRecordingWriteBack calls;
        calls.WholeFileSystem = whole;
        // Sets the worker up again, now with the recording calls, in place of the one from the
        // constructor. It must happen before the job starts.
        UseReplaceWorker(job.Manager(), &job.Prompt, &calls);
        constexpr int Files = 150;
        // The remainder spreads the files over f0, f1 and f2, 50 in each. The numbers are unique
        // across the folders, so Result can find each file by its name alone.
        for (int i = 0; i < Files; ++i)
            job.Tree.Write("f" + std::to_string(i % 3) + "/" + std::to_string(i) + ".txt",
                           "a x b\n");
        FileSetReadOnly(job.Tree.File("f0/0.txt"), true);
        job.Run(ofSubFolders | ofReplaceReadOnly, job.Tree.Folder(), "*", "x", JobKind::NewReplace,
                "Y");
        for (int i = 0; i < Files; ++i) {
            const std::string name = std::to_string(i) + ".txt";
            EXPECT_EQ(job.Tree.Read("f" + std::to_string(i % 3) + "/" + name), "a Y b\n") << name;
            EXPECT_EQ(job.Result(name).Status, rsReplaced) << name;
        }
        EXPECT_EQ(job.Count(WM_FILE_STATUS), Files);
        // An empty text means that no call broke the order; otherwise the text appears in the
        // failure message.
        EXPECT_EQ(test::TRecordingWriteBack::CheckDurableOrder(calls.Calls()), "");
        // One rename per file, the read-only one included, so no file is replaced by another route
        // or renamed twice.
        EXPECT_EQ(calls.Count(test::TRecordingWriteBack::TKind::Rename), Files);
        EXPECT_NE(FileGetAttr(job.Tree.File("f0/0.txt")) & faReadOnly, 0);
    }
}

}  // namespace
}  // namespace kw::test
