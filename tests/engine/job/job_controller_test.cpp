// The job controller: the message sequence of a job, abort, the replace entry with
// an empty result list, the enumeration worker limit, every input error of a start,
// and the result queries.

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "escape/EscapeDecoder.h"
#include "foundation/TextIds.h"
#include "platform/FileSystem.h"
#include "tests/engine/JobHarness.h"

namespace kw::test {
namespace {

using namespace std::chrono_literals;

TEST(JobMessages, SearchPostsStartFoundFilesAndEnd) {
    TJobHarness job;
    job.Tree.Write("a.txt", "one needle\n");
    job.Tree.Write("b.txt", "nothing here\n");
    job.Tree.Write("sub/c.txt", "needle needle\n");
    job.Run(ofSubFolders, job.Tree.Folder(), "*.txt", "needle");

    const std::vector<TMessage>& messages = job.Messages();
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages.front().Msg, WM_JOB_START);
    EXPECT_EQ(messages.front().WParam, 0);
    EXPECT_EQ(messages.front().LParam, 0);
    EXPECT_EQ(messages.back().Msg, WM_JOB_END);
    EXPECT_EQ(messages.back().WParam, 0);
    EXPECT_EQ(messages.back().LParam, 0);
    // Both found messages have the same number, so this sequence holds whichever of the two files
    // is found first.
    EXPECT_EQ(job.Numbers(),
              (std::vector<uint32_t>{WM_JOB_START, WM_FILE_FOUND, WM_FILE_FOUND, WM_JOB_END}));
    // The indexes are collected in a set because the order of finding is left open. Requiring
    // exactly 0 and 1 for two messages also rules out a gap or an index that is sent twice.
    std::set<int64_t> indexes;
    for (const TMessage& m : messages) {
        if (m.Msg != WM_FILE_FOUND) continue;
        EXPECT_EQ(m.LParam, 0);
        EXPECT_TRUE(m.Text.empty());
        indexes.insert(m.WParam);
    }
    EXPECT_EQ(indexes, (std::set<int64_t>{0, 1}));
    EXPECT_EQ(job.Found(),
              (std::set<std::string>{job.Tree.File("a.txt"), job.Tree.File("sub/c.txt")}));
    // One match in a.txt plus two in sub/c.txt gives 3. The next count is also 3, but for another
    // reason: b.txt counts as searched although it has no match.
    EXPECT_EQ(job.Manager().TotalMatches(), 3);
    EXPECT_EQ(job.Manager().FilesSearched(), 3);
    EXPECT_EQ(job.Manager().ReplacedCount(), 0);
}

TEST(JobMessages, EmptyTreeStillEndsOnce) {
    TJobHarness job;
    job.Run(ofSubFolders, job.Tree.Folder(), "*", "x");
    // An existing folder without files is no error, so there is no WM_FILE_SKIPPED here, unlike
    // for the missing folder in the next test.
    EXPECT_EQ(job.Numbers(), (std::vector<uint32_t>{WM_JOB_START, WM_JOB_END}));
    EXPECT_EQ(job.Manager().FilesSearched(), 0);
}

// Former bug: a folder given that does not exist gave "0 files searched" and nothing
// else. It is reported, with the reason, as something the job could not search.
TEST(JobMessages, MissingFolderIsReportedAsNotSearched) {
    TJobHarness job;
    job.Run(ofSubFolders, job.Tree.File("not-there"), "*", "x");
    EXPECT_EQ(job.Numbers(), (std::vector<uint32_t>{WM_JOB_START, WM_FILE_SKIPPED, WM_JOB_END}));
    const auto skipped = job.Manager().SkippedFiles();
    ASSERT_EQ(skipped.size(), 1u);
    // The folder was given without a slash at its end but is reported with one.
    EXPECT_EQ(skipped[0].Path, job.Tree.File("not-there") + "/");
    // The expected reason is made from ENOENT by FileErrorReason, so the wording of the message
    // can change without breaking this test.
    EXPECT_EQ(skipped[0].Reason, FileErrorReason(ENOENT));
    EXPECT_EQ(job.Manager().FilesSearched(), 0);
    // The next job starts with an empty list.
    job.Run(ofSubFolders, job.Tree.Folder(), "*", "x");
    EXPECT_EQ(job.Manager().SkippedCount(), 0);
}

TEST(JobMessages, AbortEndsOnceWithLParamOne) {
    TJobHarness job;
    // Enough folders and matches that the job is still running when aborted.
    for (int f = 0; f < 40; ++f) {
        // This makes 40 * 5 = 200 files with 20,000 one-letter matches each, four million in all.
        for (int i = 0; i < 5; ++i) {
            job.Tree.Write("d" + std::to_string(f) + "/s/f" + std::to_string(i) + ".txt",
                           std::string(20000, 'x'));
        }
    }
    job.Start(ofSubFolders, job.Tree.Folder(), "*", "x");
    EXPECT_TRUE(job.Manager().IsBusy());
    job.Manager().AbortAndWait();
    EXPECT_FALSE(job.Manager().IsBusy());
    // The wait alone does not show the messages. The port is drained here so that an end message
    // still queued in it is counted, too.
    job.Port().ProcessMessages();
    ASSERT_EQ(job.Count(WM_JOB_END), 1);
    EXPECT_EQ(job.Messages().back().Msg, WM_JOB_END);
    // LParam 1 marks a job that was stopped, and 0 one that ran to its normal end.
    EXPECT_EQ(job.Messages().back().LParam, 1);
    // Nothing arrives after the end.
    std::this_thread::sleep_for(50ms);
    job.Port().ProcessMessages();
    EXPECT_EQ(job.Count(WM_JOB_END), 1);
    EXPECT_EQ(job.Messages().back().Msg, WM_JOB_END);

    // The next job clears the flag and ends normally.
    job.Run(0, job.Tree.Folder() + "d0/s", "f0.txt", "x");
    EXPECT_EQ(job.Messages().back().LParam, 0);
    EXPECT_EQ(job.Manager().ResultCount(), 1);
}

// A worker whose thread the system refuses (as it does when thread stacks cannot be
// had), and one whose work raises.
class TRefusedWorker : public TKWThread {
  public:
    using TKWThread::TKWThread;
    // The throw takes the place of starting a thread, so Execute is not reached. EAGAIN is also
    // the error with which std::thread reports that no thread can be had, which lets the case run
    // without using up system resources.
    void Start() override { throw std::system_error(EAGAIN, std::generic_category(), "no thread"); }

  protected:
    void Execute() override {}
};

class TRaisingWorker : public TKWThread {
  public:
    using TKWThread::TKWThread;

  protected:
    // The exception leaves Execute, so the test can pass only if the code that calls Execute
    // catches it and hands its text to the job.
    void Execute() override { throw std::runtime_error("the disk caught fire"); }
};

// Either way the job ends, ends as stopped (never as a normal end with results
// silently missing), and says why; the next job starts clean.
TEST(JobErrors, AWorkerThatCannotStartOrRaisesEndsTheJobWithItsError) {
    const struct {
        const char* name;
        bool replace;  // the replace worker fails, else the archive worker
        bool refused;  // its thread is refused, else its work raises
        const char* error;
    } cases[] = {
        {"archive worker refused", false, true, "could not be started: no thread"},
        {"archive worker raising", false, false, "the disk caught fire"},
        {"replace worker refused", true, true, "could not be started: no thread"},
        {"replace worker raising", true, false, "the disk caught fire"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJobHarness job;
        job.Tree.Write("a.txt", "x");
        // a.txt gives the replace worker a match to work on, and b.zip gives the archive worker a
        // file. That b.zip holds no real archive does not matter, as the archive worker under test
        // fails before reading it.
        job.Tree.Write("b.zip", "x");
        // Bit 0 stands for the first archive pattern, "*.ZIP". Together with ofSearchArchives it
        // brings in b.zip, which the "*.txt" filter would not match.
        Options.ArchiveKinds = 1;
        // Both branches name std::unique_ptr<TKWThread> outright because the conditional operator
        // needs one common type. Pointers to the two worker classes do not convert to each other,
        // so two make_unique calls would not compile here.
        const auto factory = [refused = c.refused](TThreadManager& manager) {
            return refused ? std::unique_ptr<TKWThread>(new TRefusedWorker(manager))
                           : std::unique_ptr<TKWThread>(new TRaisingWorker(manager));
        };
        (c.replace ? job.Manager().SetReplaceWorkerFactory(factory)
                   : job.Manager().SetArchiveWorkerFactory(factory));
        job.Run(ofSearchArchives, job.Tree.Folder(), "*.txt", "x",
                c.replace ? JobKind::NewReplace : JobKind::Search, "y");
        ASSERT_EQ(job.Messages().back().Msg, WM_JOB_END);
        EXPECT_EQ(job.Messages().back().LParam, 1);
        EXPECT_FALSE(job.Manager().IsBusy());
        // Only a part of the text is looked for: std::system_error may add the system's
        // description of EAGAIN after "no thread", and that wording differs between platforms.
        EXPECT_NE(job.Manager().JobError().find(c.error), std::string::npos)
            << job.Manager().JobError();

        // Both factories are emptied, whichever was set. The job that follows has neither
        // ofSearchArchives nor a replace, so it needs no such worker, and its empty JobError shows
        // that the old error text does not carry over.
        job.Manager().SetReplaceWorkerFactory({});
        job.Manager().SetArchiveWorkerFactory({});
        job.Run(0, job.Tree.Folder(), "*.txt", "x");
        EXPECT_EQ(job.Messages().back().LParam, 0);
        EXPECT_EQ(job.Manager().JobError(), "");
    }
}

TEST(JobMessages, ReplaceAllOnEmptyResultsStartsAndEnds) {
    TJobHarness job;
    std::vector<int> targets;
    // The collector gets targets by reference, and targets is destroyed before job because it is
    // declared later. The job must therefore have ended before the test returns, which Run ensures
    // by going on until the end message.
    job.Manager().SetReplaceWorkerFactory([&targets](TThreadManager& manager) {
        return std::make_unique<TTargetCollector>(manager, targets);
    });
    // Folder, filter and search text may be empty here because ReplaceAll works on the results
    // already held. A search with an empty filter or no folder is refused with an error.
    job.Run(0, "", "", "", JobKind::ReplaceAll, "new");
    ASSERT_EQ(job.Messages().size(), 2u);
    EXPECT_EQ(job.Messages()[0].Msg, WM_JOB_START);
    // WParam tells the kind of job, in the start and the end message alike: 2 for ReplaceAll,
    // against 0 for the plain search in the first test.
    EXPECT_EQ(job.Messages()[0].WParam, 2);
    EXPECT_EQ(job.Messages()[1].Msg, WM_JOB_END);
    EXPECT_EQ(job.Messages()[1].WParam, 2);
    EXPECT_EQ(job.Messages()[1].LParam, 0);
    EXPECT_TRUE(targets.empty());
}

TEST(JobMessages, ReplaceTargetsComeFromTheEndOnceEach) {
    TJobHarness job;
    for (int i = 0; i < 3; ++i) job.Tree.Write("f" + std::to_string(i) + ".txt", "hit");
    job.Run(0, job.Tree.Folder(), "*", "hit");
    // The replace below takes its targets from these three results, so without them its checks
    // would mean nothing.
    ASSERT_EQ(job.Manager().ResultCount(), 3);

    std::vector<int> targets;
    job.Manager().SetReplaceWorkerFactory([&targets](TThreadManager& manager) {
        return std::make_unique<TTargetCollector>(manager, targets);
    });
    job.Run(0, "", "", "", JobKind::ReplaceAll, "new");
    // The order itself is compared here, not just the set: three results are handed out as 2, 1,
    // 0.
    EXPECT_EQ(targets, (std::vector<int>{2, 1, 0}));
    // No template existed before this job, so "new" became number 0.
    EXPECT_EQ(job.Manager().TemplateIndex(), 0);
    EXPECT_EQ(job.Manager().ResultCount(), 3) << "a replace keeps the results";

    // The same text again reuses its template; another text gets the next one.
    targets.clear();
    job.Run(0, "", "", "", JobKind::ReplaceAll, "new");
    EXPECT_EQ(job.Manager().TemplateIndex(), 0);
    EXPECT_EQ(targets.size(), 3u) << "each replace job hands the results out anew";
    job.Run(0, "", "", "", JobKind::ReplaceAll, "other");
    EXPECT_EQ(job.Manager().TemplateIndex(), 1);
}

TEST(JobMessages, ReplaceJobsAreRefusedWithoutAReplaceWorker) {
    TJobHarness job;
    EXPECT_THROW(job.Start(0, job.Tree.Folder(), "*", "x", JobKind::NewReplace, "y"), Exception);
    EXPECT_TRUE(job.Messages().empty());
    // Messages are checked before and after the port is drained, since a start message that was
    // posted by mistake might show up only once it is processed.
    job.Port().ProcessMessages();
    EXPECT_TRUE(job.Messages().empty());
}

TEST(JobMessages, EightFoldersStartFiveWorkersAndQueueTheRest) {
    TJobHarness job;
    std::string folders;
    for (int f = 0; f < 8; ++f) {
        const std::string name = "f" + std::to_string(f);
        job.Tree.Write(name + "/x.txt", "hit");
        // Every part ends with ";", so the list has an empty part at its end. It must not count as
        // a ninth folder, or the queue below would hold 4 instead of 3.
        folders += job.Tree.File(name) + ";";
    }
    job.Tree.Write("f0/sub/y.txt", "hit");
    job.Start(ofSubFolders, folders, "*", "hit");
    EXPECT_EQ(job.Manager().FilterWorkers(), 5);
    // Each worker stops at its first call into the main thread until the port is
    // drained, so none has taken a second folder yet.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The workers reach their first call at different times, so the test polls. The deadline turns
    // a worker that never gets there into a failed check instead of a test that hangs.
    while (job.Port().PendingCount() < 6 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(job.Port().PendingCount(), 6u);  // the start message and five calls
    // Eight folders less the five taken by the workers leave three.
    EXPECT_EQ(job.Manager().FolderQueueCount(), 3u);
    // Handling those calls ends no worker, so a subfolder found now must wait.
    job.Port().ProcessMessages();
    EXPECT_EQ(job.Manager().FilterWorkers(), 5);
    job.Drain();
    // Eight x.txt files plus f0/sub/y.txt. The last one is found only if the subfolder that had to
    // wait is taken from the queue later.
    EXPECT_EQ(job.Manager().ResultCount(), 9);
    EXPECT_EQ(job.Manager().FolderQueueCount(), 0u);
}

// ---- Input errors

struct TInputErrorCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores, and
    // must differ from case to case.
    const char* name;
    uint32_t flags;
    const char* folders;  // "@" stands for the fixture folder
    const char* filter;
    const char* find;
    int text;      // language text of the message, 0 to skip the check
    int position;  // OnInputError position, 0 when it must not be called
};

class InputErrors : public ::testing::TestWithParam<TInputErrorCase> {};

TEST_P(InputErrors, StartNothingAndKeepThePreviousJob) {
    const TInputErrorCase& c = GetParam();
    TJobHarness job;
    job.Tree.Write("a.txt", "abc");
    // A good job runs first, so that there are results, texts and masks which the refused start
    // could damage.
    job.Run(0, job.Tree.Folder(), "*.txt", "abc");
    ASSERT_EQ(job.Manager().ResultCount(), 1);
    const size_t before = job.Messages().size();

    std::vector<std::pair<int, bool>> reported;
    job.Manager().OnInputError = [&reported](TThreadManager&, int position, bool inSearch) {
        reported.push_back({position, inSearch});
    };
    std::string folders = c.folders;
    // Only the first "@" is replaced, which is enough because no case holds more than one.
    if (const size_t at = folders.find('@'); at != std::string::npos) {
        folders.replace(at, 1, job.Tree.Path().string());
    }
    try {
        job.Start(c.flags, folders, c.filter, c.find);
        // FAIL returns from the test at once, so the checks below run only after a start that
        // raised an error.
        FAIL() << "no error raised";
    } catch (const Exception& error) {
        // Syntax errors carry 0 here; for them it is only required that the message is not empty.
        if (c.text != 0) {
            EXPECT_EQ(error.Message(), LangText(c.text));
        }
        EXPECT_FALSE(error.Message().empty());
    }
    if (c.position == 0) {
        EXPECT_TRUE(reported.empty());
    } else {
        ASSERT_EQ(reported.size(), 1u);
        // The flag is true when the position lies in the search text. An error in the replacement
        // text reports false, as TemplateEscapeErrorIsReportedInTheReplacementText shows.
        EXPECT_EQ(reported[0], std::make_pair(c.position, true));
    }
    job.Port().ProcessMessages();
    EXPECT_EQ(job.Messages().size(), before) << "nothing may be posted";
    EXPECT_FALSE(job.Manager().IsBusy());
    EXPECT_EQ(job.Manager().ResultCount(), 1) << "the previous results stay";
    // A start has to check all its input before it stores any of it. In the EscapeAtFive case,
    // filter and folder are valid and only the search text fails, yet the filter must still read
    // "*.txt" and not "*".
    EXPECT_EQ(job.Manager().SearchText, "abc");
    EXPECT_EQ(job.Manager().FilterText, "*.txt");
    EXPECT_EQ(job.Manager().FolderText, job.Tree.Folder());
    EXPECT_EQ(job.Manager().IncludeMasks(), std::vector<std::string>{"*.txt"});
    EXPECT_EQ(job.Manager().PlainPattern(), "abc");
}

// Positions count from 1. In abc\q the backslash is character 4 and the q that makes it invalid is
// 5; in ab\x4 the position is that of the x, 4; in a|* it is that of the star, 3. The unclosed
// group in ab(cd is reported at 5, the length of the text.
INSTANTIATE_TEST_SUITE_P(
    Start, InputErrors,
    ::testing::Values(
        TInputErrorCase{"EmptyFilter", 0, "@", "", "x", TextNoIncludeMask, 0},
        TInputErrorCase{"OnlyExclusions", 0, "@", "~*.bak", "x", TextNoIncludeMask, 0},
        TInputErrorCase{"FilterSyntax", 0, "@", "a~b", "x", 0, 0},
        TInputErrorCase{"NoFolder", 0, "", "*", "x", TextNoIncludeFolder, 0},
        TInputErrorCase{"OnlyExcludedFolder", 0, "~tmp", "*", "x", TextNoIncludeFolder, 0},
        TInputErrorCase{"FolderSyntax", 0, "@;~[ab", "*", "x", 0, 0},
        TInputErrorCase{"EscapeAtFive", 0, "@", "*", "abc\\q", 0, 5},
        TInputErrorCase{"ShortHex", 0, "@", "*", "ab\\x4", 0, 4},
        TInputErrorCase{"ExpressionUnclosedGroup", ofRegExpr, "@", "*", "ab(cd", 0, 5},
        TInputErrorCase{"ExpressionNothingToRepeat", ofRegExpr, "@", "*", "a|*", 0, 3}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(InputErrorsMore, TemplateEscapeErrorIsReportedInTheReplacementText) {
    TJobHarness job;
    // The factory only has to be set, since a replace without one is refused before its texts
    // matter. The escape error comes first, so no worker is needed and null will do.
    job.Manager().SetReplaceWorkerFactory(
        [](TThreadManager&) -> std::unique_ptr<TKWThread> { return nullptr; });
    std::vector<std::pair<int, bool>> reported;
    job.Manager().OnInputError = [&reported](TThreadManager&, int position, bool inSearch) {
        reported.push_back({position, inSearch});
    };
    EXPECT_THROW(job.Start(0, job.Tree.Folder(), "*", "x", JobKind::NewReplace, "ab\\q"),
                 EEscapeError);
    // In ab\q the q is character 4, and false says that the position belongs to the replacement
    // text.
    EXPECT_EQ(reported, (std::vector<std::pair<int, bool>>{{4, false}}));
    // A failed start must leave no template behind, or the next valid text would get number 1
    // instead of 0.
    EXPECT_EQ(job.Manager().Templates().Count(), 0);
    job.Port().ProcessMessages();
    EXPECT_TRUE(job.Messages().empty());
}

TEST(InputErrorsMore, PrunedFoldersShowTheInformationAndGoOn) {
    TJobHarness job;
    job.Tree.Write("keep/a.txt", "x");
    job.Tree.Write("tmp/b.txt", "x");
    const std::string folders = job.Tree.File("keep") + ";" + job.Tree.File("tmp") + ";~tmp";
    job.Run(0, folders, "*", "x");
    // The exclusion "~tmp" removes the second include folder but "keep" remains, so the user gets
    // an information box and the job runs, instead of an error that ends the start.
    ASSERT_EQ(job.Boxes.Shown.size(), 1u);
    EXPECT_EQ(job.Boxes.Shown[0].first, LangText(TitleInformation));
    EXPECT_EQ(job.Boxes.Shown[0].second, LangText(TextExcludedIncludeFolders));
    EXPECT_EQ(job.Found(), std::set<std::string>{job.Tree.File("keep/a.txt")});
    EXPECT_EQ(job.Manager().ExcludeFolders(), std::vector<std::string>{"*/tmp"});
}

TEST(InputErrorsMore, AStartWhileRunningIsRefused) {
    TJobHarness job;
    job.Tree.Write("a.txt", "x");
    job.Start(0, job.Tree.Folder(), "*", "x");
    // The port is not drained between the two starts. The worker of the first job waits at its
    // first call into the main thread, so that job cannot have ended by now, however fast the
    // machine is.
    EXPECT_THROW(job.Start(0, job.Tree.Folder(), "*", "x"), Exception);
    job.Drain();
    // The refused start posted no start message of its own and did not disturb the running job.
    EXPECT_EQ(job.Count(WM_JOB_START), 1);
}

// ---- Result queries

TEST(ResultQueries, DisplayFolderIsRelativeToTheOneIncludeFolder) {
    TJobHarness job;
    job.Tree.Write("top.txt", "x");
    job.Tree.Write("sub/deeper/a.txt", "x");
    job.Run(ofSubFolders, job.Tree.Folder(), "*", "x");
    TThreadManager& m = job.Manager();
    ASSERT_EQ(m.ResultCount(), 2);
    EXPECT_EQ(m.BaseFolderOrEmpty(), job.Tree.Folder());
    std::set<std::string> shown;
    // Results may come in any order, so the folders are compared as a set and not by index.
    for (int i = 0; i < m.ResultCount(); ++i) shown.insert(m.DisplayFolderOf(i));
    EXPECT_EQ(shown, (std::set<std::string>{"./", "./sub/deeper/"}));

    // Two include folders: full folders.
    job.Run(ofSubFolders, job.Tree.File("sub") + ";" + job.Tree.Folder() + "top.txt", "*", "x");
    // Only "sub" gives a result. The second entry names a file where a folder is expected, but it
    // still counts as an include folder and so switches off the relative display.
    ASSERT_EQ(m.ResultCount(), 1);
    EXPECT_EQ(m.DisplayFolderOf(0), job.Tree.Folder() + "sub/deeper/");
    EXPECT_EQ(m.BaseFolderOrEmpty(), "");
    EXPECT_EQ(m.DisplayFolderOf(5), "");
}

TEST(ResultQueries, RelativeDisplayFolderForms) {
    const struct {
        const char* folder;
        const char* base;
        const char* shown;
    } cases[] = {
        {"/data/a/", "/data/a/", "./"},
        {"/data/a/sub/", "/data/a/", "./sub/"},
        {"/data/b/x/", "/data/a/", "./../b/x/"},
        {"/other/", "/data/a/", "./../../other/"},
        {"/data/A/", "/data/a/", "./../A/"},  // names differ in case: another folder
        {"/data/a/arc.zip", "/data/a/", "./arc.zip"},
        {"src/lib/", "src/", "./lib/"},
    };
    for (const auto& c : cases) {
        // For /data/b/x/ seen from /data/a/ the common part is /data/. One "../" leaves "a" and
        // then b/x/ follows, which gives ./../b/x/. From the same base, /other/ shares only the
        // root and takes two steps up.
        EXPECT_EQ(RelativeDisplayFolder(c.folder, c.base), c.shown)
            << c.folder << " from " << c.base;
    }
}

TEST(ResultQueries, IndexesOutsideTheResultsGiveNone) {
    TJobHarness job;
    TThreadManager& m = job.Manager();
    // No job has run, so the result list is empty and even index 0 lies outside it.
    for (int i : {-1, 0, 3}) {
        EXPECT_EQ(m.GetResult(i), nullptr);
        EXPECT_EQ(m.FullPathOf(i), "");
        EXPECT_EQ(m.FolderOf(i), "");
        EXPECT_EQ(m.MatchCountOf(i), 0);
        EXPECT_EQ(m.MatchedLinesOf(i), 0);
        // No archive is -1 and not 0, because 0 is the index of the first archive in the list.
        EXPECT_EQ(m.ArcIndexOf(i), -1);
        EXPECT_FALSE(m.IsArchiveMember(i));
        EXPECT_EQ(m.ArchiveTypeOf(i), 0);
    }
    // This is the value ArcIndexOf gives when there is no archive, so its result can be passed on
    // without a check in between.
    EXPECT_EQ(m.ArchiveNameOf(-1), "");
}

TEST(ResultQueries, ElapsedTextUsesTheDurationPattern) {
    TJobHarness job;
    job.Manager().StartTime = 1.0;
    // Times are counted in days, so seconds are divided by 86400. 3723 seconds are 1 * 3600 + 2 *
    // 60 + 3, which is 01:02:03.
    job.Manager().EndTime = 1.0 + (3723.0 / 86400.0);
    // The space in front belongs to the expected text.
    EXPECT_EQ(job.Manager().ElapsedText(), " 01:02:03");
}

}  // namespace
}  // namespace kw::test
