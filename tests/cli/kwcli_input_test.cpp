// kwcli's bad input: every input error ends with exit status 2, the language text,
// the position for errors inside FIND, and no job (nothing on standard output, no
// summary). Also the command-line errors and Ctrl-C (the archive options' errors are
// in kwcli_archive_test.cpp).

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"

namespace kw::test {
namespace {

class KwcliInput : public KwcliTest {
  protected:
    void SetUp() override {
        tree_.Write("root/a.txt", "needle ab)\n");
        root_ = tree_.Folder() + "root";
    }
    // The summary's first words: present only when a job ran.
    static std::string SummaryStart() {
        const std::string summary = LangText(196);
        return summary.substr(0, summary.find('%'));
    }
    TempFolder tree_;
    std::string root_;
};

struct InputErrorCase {
    const char* Name;
    std::vector<std::string> Args;  // ROOT stands for the fixture's folder
    std::string Message;
    int FindPosition;  // 0: no position line
};

std::vector<std::string> WithRoot(std::vector<std::string> args, const std::string& root) {
    for (std::string& arg : args) {
        for (size_t at = arg.find("ROOT"); at != std::string::npos; at = arg.find("ROOT")) {
            arg.replace(at, 4, root);
        }
    }
    return args;
}

TEST_F(KwcliInput, EachInputErrorStartsNothing) {
    const std::vector<InputErrorCase> cases{
        {"empty FIND", {"", "ROOT"}, LangText(237), 0},
        {"empty filter", {"needle", "ROOT", ""}, LangText(430), 0},
        {"filter of exclusions only", {"needle", "ROOT", "~*.txt"}, LangText(430), 0},
        {"filter ending in a backslash",
         {"needle", "ROOT", "*.txt\\"},
         LangTextFmt(431, {int64_t{6}}),
         0},
        {"include mask that does not compile",
         {"needle", "ROOT", "*.txt;[ab"},
         LangTextFmt(437, {"[ab", int64_t{4}}),
         0},
        {"empty folder list", {"needle", ""}, LangText(450), 0},
        {"folder list of exclusions only", {"needle", "~ROOT"}, LangText(450), 0},
        {"unclosed set in an excluded folder",
         {"needle", "/x;~a[b"},
         LangTextFmt(452, {int64_t{8}}),
         0},
        {"invalid character after a backslash",
         {"ne\\qdle", "ROOT"},
         LangTextFmt(126, {int64_t{4}}),
         4},
        {"positions count characters, not bytes",
         {"\xC3\xA9\\q", "ROOT"},
         LangTextFmt(126, {int64_t{3}}),
         3},
        {"FIND ending in a backslash", {"needle\\", "ROOT"}, LangTextFmt(127, {int64_t{7}}), 7},
        {"bad hexadecimal code", {"ab\\xZZ", "ROOT"}, LangTextFmt(125, {int64_t{4}}), 4},
        {"expression with an unclosed group", {"-e", "a(bc", "ROOT"}, LangText(1005), 4},
        {"expression with an unmatched )", {"-e", "ab)", "ROOT"}, LangText(1006), 3},
        {"expression with an unclosed set", {"-e", "x[ab", "ROOT"}, LangText(1015), 4},
    };
    for (const InputErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Message.empty());
        const TKwcliRun run = RunKwcli(WithRoot(c.Args, root_));
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find("kwcli: " + c.Message + "\n"), std::string::npos) << run.Err;
        const std::string where = "at position ";
        if (c.FindPosition > 0) {
            EXPECT_NE(run.Err.find(where + std::to_string(c.FindPosition) + " of FIND"),
                      std::string::npos)
                << run.Err;
        } else {
            EXPECT_EQ(run.Err.find(where), std::string::npos) << run.Err;
        }
        EXPECT_EQ(run.Err.find(SummaryStart()), std::string::npos) << run.Err;
    }
}

TEST_F(KwcliInput, PrunedIncludeFolderIsToldAndTheRestSearched) {
    tree_.Write("other/b.txt", "needle\n");
    const std::string other = tree_.Folder() + "other";
    const TKwcliRun run = RunKwcli({"needle", root_ + ";" + other + ";~" + other});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, root_ + "/a.txt\t1\n");
    EXPECT_NE(run.Err.find(LangText(239)), std::string::npos) << run.Err;
}

TEST_F(KwcliInput, CommandLineErrors) {
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string Says;
    } cases[] = {
        {"no arguments", {}, "FIND and FOLDERS are required"},
        {"FOLDERS missing", {"needle"}, "FIND and FOLDERS are required"},
        {"too many arguments", {"needle", "ROOT", "*", "extra"}, "too many arguments: extra"},
        {"unknown short option", {"-cq", "needle", "ROOT"}, "unknown option -q"},
        {"unknown long option", {"--fast", "needle", "ROOT"}, "unknown option --fast"},
        {"--replace without its text",
         {"needle", "ROOT", "--replace"},
         "option --replace needs a replacement text"},
        {"-j without its number", {"needle", "ROOT", "-j"}, "option -j needs a number"},
        {"-j 0", {"-j", "0", "needle", "ROOT"}, "from 1 to 256, not \"0\""},
        {"-j not a number", {"-jx", "needle", "ROOT"}, "from 1 to 256, not \"x\""},
        {"--jobs too many", {"--jobs=257", "needle", "ROOT"}, "from 1 to 256, not \"257\""},
        {"--jobs without its number", {"needle", "ROOT", "--jobs"}, "option --jobs needs a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKwcliRun run = RunKwcli(WithRoot(c.Args, root_));
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find(SummaryStart()), std::string::npos) << run.Err;
    }
}

TEST_F(KwcliInput, DoubleDashLetsFindStartWithADash) {
    tree_.Write("root/dash.txt", "x --fast y\n");
    const TKwcliRun run = RunKwcli({"--matches", "--", "--fast", root_});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, root_ + "/dash.txt\t1\n\t2\t6\t0\t0\n");
}

// Whole words are a rule of plain text; with an expression the option would be dropped
// silently, so kwcli says so and searches on.
TEST_F(KwcliInput, WholeWordWithAnExpressionIsWarnedAbout) {
    const TKwcliRun run = RunKwcli({"-w", "-e", "need", root_});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, root_ + "/a.txt\t1\n");
    EXPECT_NE(run.Err.find("-w has no effect with -e"), std::string::npos) << run.Err;
}

TEST_F(KwcliInput, HelpPrintsTheUsage) {
    const TKwcliRun run = RunKwcli({"--help"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Out.starts_with("usage: kwcli [OPTIONS] FIND FOLDERS [FILTER]\n")) << run.Out;
}

// An expression that backtracks for minutes over one file: Ctrl-C must end the job
// cleanly (the abort reaches the running match), with exit status 2.
// The system refuses every worker thread when no memory is left for a thread's stack:
// the job ends at once with the reason and exit status 2, instead of waiting forever for
// workers that never ran. Workers ask for a stack of their own size, so the stack limit
// cannot refuse them; the address space limit can. The least limit under which kwcli
// loads and starts leaves no room for a worker's stack. Sanitizers reserve far more address
// space than any such limit allows.
TEST_F(KwcliInput, RefusedWorkerThreadsEndTheJobWithTheReason) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs more address space than the limit leaves";
#endif
    const std::string prlimit = "/usr/bin/prlimit";  // util-linux: limits kwcli alone
    if (!std::filesystem::exists(prlimit)) GTEST_SKIP() << "no " << prlimit;
    std::optional<TKwcliRun> loaded;
    for (int megabytes = 16; megabytes <= 512 && !loaded; megabytes += 2) {
        const std::string limit = "--as=" + std::to_string(megabytes << 20);
        TKwcliRun run = RunKwcli({limit, KwcliPath(), "needle", root_}, "", prlimit);
        // 127: the loader gave up; -1: no memory even for the first allocation.
        if (run.Status != 127 && run.Status != -1) loaded = std::move(run);
    }
    ASSERT_TRUE(loaded) << "kwcli did not load under any limit tried";
    EXPECT_EQ(loaded->Status, 2) << loaded->Err;
    EXPECT_NE(loaded->Err.find("could not be started"), std::string::npos) << loaded->Err;
}

// Ctrl-C, the end of the terminal and a request to terminate each abort the job: the
// summary is printed and no temporary file is left behind.
TEST_F(KwcliInput, InterruptHangUpAndTerminateAbortTheJob) {
    tree_.Write("slow/big.txt", std::string(2000000, 'a'));  // a work budget of seconds
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TempFolder tmp;
        std::optional<std::string> oldTmp;
        if (const char* old = std::getenv("TMPDIR")) oldTmp = old;
        ::setenv("TMPDIR", tmp.Path().c_str(), 1);
        // The back-reference keeps it with the backtracker, which takes seconds here.
        TKwcliProcess process({"-e", "(a).*b.*c\\1", tree_.Folder() + "slow"});
        oldTmp ? ::setenv("TMPDIR", oldTmp->c_str(), 1) : ::unsetenv("TMPDIR");
        ASSERT_TRUE(process.Started());
        // The job has started once the handler is in place; a moment more puts the
        // signal in the middle of the search.
        ASSERT_TRUE(process.WaitUntilCatching(signal, std::chrono::seconds(20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        process.Signal(signal);
        const TKwcliRun run = process.Wait(std::chrono::seconds(10));
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(LangText(227)), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(SummaryStart()), std::string::npos) << run.Err;
        // (The runner keeps kwcli's output in a folder of its own there.)
        for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("~KW")) << entry.path();
    }
}

}  // namespace
}  // namespace kw::test
