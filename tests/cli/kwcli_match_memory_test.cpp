// kwcli on files of many matches: every match's lines as the line rules give them, and a
// file whose matches would pass the match memory limit of kw.ini named with its reason
// (and left alone by a replace) instead of the process growing until it is killed.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/TextIds.h"
#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"

namespace kw::test {
namespace {

class KwcliMatchMemory : public KwcliTest {};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line of each offset by the line rules: CR LF, a lone CR and a lone LF end a line,
// and a break at the very end starts no new one.
std::vector<int64_t> LineOfEachOffset(const std::string& text) {
    std::vector<int64_t> lines(text.size() + 1);
    int64_t line = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool lineStarts = i > 0 && i < text.size() &&
                                (text[i - 1] == '\n' || (text[i - 1] == '\r' && text[i] != '\n'));
        if (lineStarts) ++line;
        lines[i] = line;
    }
    return lines;
}

// Every match line of --matches: OFFSET LENGTH STARTLINE ENDLINE, lines from the rules.
TEST_F(KwcliMatchMemory, MatchLinesOfManyMatchesFollowTheLineRules) {
    std::string mixed;
    const char* const breaks[] = {"\n", "\r\n", "\r", "", "\r\r\n", "\n\r"};
    for (int i = 0; i < 20000; ++i) mixed += std::string("ab") + breaks[i % 6];
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> find;
    } cases[] = {
        {"plain", mixed, {"ab"}},
        {"plain over a CR LF", mixed, {"b\\r\\na"}},
        {"expression over breaks", mixed, {"-e", "b\\s+a"}},
        {"one line", std::string(70000, 'a'), {"a"}},
        {"ends with a break", "ab\r\nab\r\n", {"-e", "ab\\r\\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tree;
        tree.Write("f.txt", c.text);
        std::vector<std::string> args{"--matches"};
        args.insert(args.end(), c.find.begin(), c.find.end());
        args.push_back(tree.Folder());
        const TKwcliRun run = RunKwcli(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::vector<int64_t> lines = LineOfEachOffset(c.text);
        std::istringstream out(run.Out);
        std::string line;
        std::getline(out, line);  // the file line
        int matches = 0;
        for (; std::getline(out, line); ++matches) {
            std::istringstream fields(line);
            int64_t offset = 0, length = 0, start = 0, end = 0;
            fields >> offset >> length >> start >> end;
            ASSERT_EQ(start, lines[static_cast<size_t>(offset)]) << line;
            ASSERT_EQ(end, lines[static_cast<size_t>(offset + length)]) << line;
        }
        EXPECT_GT(matches, 0);
    }
}

// With "Match Memory=1", a file of 200,000 matches (6 MB of records) is named with
// the reason and the others are printed; a replace leaves that file as it was.
TEST_F(KwcliMatchMemory, AFileWithTooManyMatchesToHoldIsNamedWithItsReason) {
    const TPrivateKwcli kwcli;
    std::ofstream(kwcli.File("kw.ini")) << "[Option]\r\nMatch Memory=1\r\n";
    const std::string many(200000, 'a');
    const std::string reason = LangTextFmt(TextTooManyMatches, {int64_t{1}});
    ASSERT_FALSE(reason.empty());
    const std::vector<std::vector<std::string>> jobs{{"--matches", "a"},
                                                     {"--json", "--matches", "a"},
                                                     {"--replace", "b", "a"},
                                                     {"-e", "--replace", "\\1b", "(a)"}};
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.back());
        TempFolder tree;
        tree.Write("many.txt", many);
        tree.Write("few.txt", "a a");
        std::vector<std::string> args = job;
        args.push_back(tree.Folder());
        const TKwcliRun run = RunKwcli(args, "", kwcli.Program());
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Out.find(tree.File("few.txt")), std::string::npos) << run.Out;
        EXPECT_EQ(run.Out.find(tree.File("many.txt") + "\t"), std::string::npos) << run.Out;
        if (job.front() == "--json") {
            EXPECT_NE(run.Out.find("\"reason\":\"" + reason + "\""), std::string::npos);
        } else {
            EXPECT_NE(run.Err.find("kwcli: " + tree.File("many.txt") + ": " + reason + "\n"),
                      std::string::npos)
                << run.Err;
        }
        EXPECT_EQ(ReadWhole(tree.File("many.txt")), many) << "left as it was";
    }
}

}  // namespace
}  // namespace kw::test
