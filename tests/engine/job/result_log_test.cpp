// The result log: reports of each job kind, worded by the shipped language texts;
// a search starts the log afresh and replaces of listed files append to it.

#include <gtest/gtest.h>

#include "engine/job/ResultLog.h"
#include "engine/replace/ReplaceWorker.h"
#include "patterns/RegExpr.h"
#include "tests/engine/JobHarness.h"

namespace kw::test {
namespace {

// Runs whole jobs over a small file tree and compares the report text they leave with literal
// fragments, CRLF line ends included. LogJob joins the two steps, running a job and then writing
// its report, so a test can read KWResult.Txt back and check it by substring, prefix or count.
// Results stay with the job's manager between runs, which lets a replace pass empty folders and
// search text and still act on the files listed before. The archive test takes the report as a
// string instead, and the viewer test drives OpenLog with an opener that records calls rather than
// starting anything.
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LogJob : public TJobHarness {
  public:
    LogJob() { UseReplaceWorker(Manager(), nullptr); }
    void RunAndLog(uint32_t flags, const std::string& folders, const std::string& find,
                   JobKind kind, const std::string& replace) {
        Run(flags, folders, "*", find, kind, replace);
        // Comes after Run because the report lists the results the job left in the manager.
        WriteLogReport(Manager(), flags, ResultLogPath);
    }
    std::string Log() const { return Program.Read("KWResult.Txt"); }
};

TEST(ResultLog, SearchThenTwoReplacesLeaveThreeReports) {
    LogJob job;
    job.Tree.Write("a.txt", "x x\n");
    job.Tree.Write("b.txt", "x\n");
    // Seeded so that the check below can tell a log started afresh from one appended to.
    job.Program.Write("KWResult.Txt", "an older log\r\n");
    job.RunAndLog(ofCaseSensitive | ofBackup, job.Tree.Folder(), "x", JobKind::Search, "");
    const std::string search = job.Log();
    EXPECT_EQ(search.find("an older log"), std::string::npos) << "a search starts afresh";
    EXPECT_NE(search.find("Job: Search\r\nSearch for: \"x\"\r\n"), std::string::npos);
    EXPECT_NE(search.find("Folders: " + job.Tree.Folder() +
                          "\r\nFile filter: *\r\n\r\n"
                          "Options:\r\n    Match case: On\r\n    Whole word: Off\r\n"
                          "    Regular expression: Off\r\n    Subfolders: Off\r\n"
                          "    Backup files: On\r\n    Replace read-only files: Off\r\n\r\n"),
              std::string::npos)
        << search;
    // The fragment starts at the dot, so it holds whichever number a.txt gets in the list.
    EXPECT_NE(search.find(". Hits: 2, " + job.Tree.File("a.txt") + "\r\n"), std::string::npos);
    // Two matches in a.txt plus one in b.txt make 3; the text stops at "time:" because the
    // duration varies.
    EXPECT_NE(search.find("Found 3 matches in 2 files, time:"), std::string::npos);
    EXPECT_NE(search.find(", 2 files searched, 0 files replaced.\r\n"), std::string::npos);

    job.RunAndLog(0, "", "", JobKind::ReplaceAll, "Y");
    // The files are already replaced here; this run is for the N/A wording of an empty
    // replacement, and its report still counts both files as replaced.
    job.RunAndLog(0, "", "", JobKind::ReplaceAll, "");
    const std::string log = job.Log();
    // The search report must survive as an exact prefix, which shows that the replaces only
    // append.
    EXPECT_TRUE(log.starts_with(search));
    EXPECT_EQ(Occurrences(log, "Seekwright report, started "), 3);
    EXPECT_EQ(Occurrences(log, "Job: Replace in listed files\r\n\r\nReplace with: "), 2);
    EXPECT_NE(log.find("Replace with: \"Y\"\r\n\r\n" + job.Tree.File("b.txt") + " - replaced"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Replace with: N/A\r\n"), std::string::npos);
    EXPECT_NE(log.find("Replaced in 2 files, time:"), std::string::npos);
    // Each replace report lists every result by its state at that moment.
    EXPECT_EQ(Occurrences(log, job.Tree.File("a.txt") + " - replaced\r\n"), 2);
    EXPECT_EQ(Occurrences(log, "Replaced in 2 files, time:"), 2);
}

TEST(ResultLog, NewSearchWithReplaceWritesTwoLinesPerFileAndNA) {
    LogJob job;
    job.Tree.Write("a.txt", "x\n");
    job.RunAndLog(0, job.Tree.Folder(), "x", JobKind::NewReplace, "");
    const std::string log = job.Log();
    EXPECT_NE(log.find("Job: Search and replace\r\nSearch for: \"x\"\r\nReplace with: N/A\r\n"),
              std::string::npos)
        << log;
    // With a single result the number is certain to be 1, so the hit line and the state line can
    // be checked as one run of text.
    EXPECT_NE(log.find("1. Hits: 1, " + job.Tree.File("a.txt") + "\r\n" + job.Tree.File("a.txt") +
                       " - replaced\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(job.Tree.Read("a.txt"), "\n");
}

TEST(ResultLog, EmptySearchHasZeroCounts) {
    LogJob job;
    job.RunAndLog(0, job.Tree.Folder(), "x", JobKind::Search, "");
    const std::string log = job.Log();
    EXPECT_EQ(Occurrences(log, "Hits:"), 0);
    // Without results the Finished line follows the blank line directly.
    EXPECT_NE(log.find("\r\n\r\nFinished "), std::string::npos);
    EXPECT_NE(log.find("Found 0 matches in 0 files, time:"), std::string::npos);
    EXPECT_TRUE(log.ends_with(", 0 files searched, 0 files replaced.\r\n")) << log;
}

TEST(ResultLog, ArchiveMemberAndAbortedLines) {
    LogJob job;
    job.Run(0, job.Tree.Folder(), "*", "x");    // an empty job, then a result made by hand
    job.Manager().SetArchiveWorkerFactory({});  // the made-up archive is never examined
    job.Manager().AddArchives({"/data/docs.zip"});
    auto member = std::make_unique<TMatchList>();
    // Index of the archive added above; through it the report line gets "/data/docs.zip - " before
    // the member's name.
    member->ArcIndex = 0;
    member->FileName = "guide/intro.txt";
    member->AddMatch(TFoundMatch{});
    job.Manager().AddResult(std::move(member));
    job.Manager().Abort();
    const std::string report = LogReport(job.Manager(), 0);
    EXPECT_NE(report.find("1. Hits: 1, /data/docs.zip - guide/intro.txt\r\n"
                          "The job was aborted.\r\n\r\nFinished "),
              std::string::npos)
        << report;
}

// Former bug: a skip whose reason the language file lacks was not a skip at all. Its
// line names the kind in English; the line's own wording stays the language's.
TEST(ResultLog, ASkipWhoseReasonTextIsMissingNamesItsKind) {
    LogJob job;
    std::map<int, std::string> texts = ShippedTexts();
    texts.erase(reeTooComplex);
    texts.erase(TextExpressionError);
    job.Program.WriteLanguage(texts);
    // The text has no b or c, so the expression must fail, but only after trying the ways to split
    // the run into "a" and "aa": 5 letters already allow 8, and the number grows exponentially
    // with the length.
    job.Tree.Write("runaway.txt", std::string(5000, 'a'));
    // The back-reference keeps the expression with the backtracker, where it runs away.
    job.RunAndLog(ofRegExpr, job.Tree.Folder(), "(a|aa)*[bc]\\1?", JobKind::Search, "");
    const std::string line = "Not searched: " + job.Tree.File("runaway.txt") +
                             " - the expression is too complex for this file";
    EXPECT_NE(job.Log().find(line + "\r\n"), std::string::npos) << job.Log();
    // The list of skipped files must word the line as the log does.
    EXPECT_NE(SkippedFilesText(job.Manager(), 10).find(line), std::string::npos);
}

class RecordingOpener : public ILogOpener {
  public:
    void StartProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override {
        Started.push_back(program);
        // Keeps the arguments of the last start only, while Started collects every program.
        Arguments = arguments;
    }
    void OpenDocument(const std::string& path) override { Opened.push_back(path); }
    std::vector<std::string> Started, Opened, Arguments;
};

TEST(ResultLog, OpenLogUsesTheViewerWithThePathAsOneArgument) {
    TestProgramFolder program;
    RecordingOpener opener;
    // No viewer is set yet, so the path goes to OpenDocument.
    OpenLog(opener, "/logs/my log; rm -rf.txt");
    EXPECT_EQ(opener.Opened, std::vector<std::string>{"/logs/my log; rm -rf.txt"});
    SettingsFile->WriteString("Option", "Log Viewer", "/usr/bin/less");
    OpenLog(opener, "/logs/my log; rm -rf.txt");
    EXPECT_EQ(opener.Started, std::vector<std::string>{"/usr/bin/less"});
    // Splitting at spaces would give four arguments here: "/logs/my", "log;", "rm" and "-rf.txt".
    EXPECT_EQ(opener.Arguments, std::vector<std::string>{"/logs/my log; rm -rf.txt"});
}

}  // namespace
}  // namespace kw::test
