// kwcli on files of many matches: every match's lines as the line rules give them.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"

namespace kw::test {
namespace {

class KwcliMatchMemory : public KwcliTest {};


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

}  // namespace
}  // namespace kw::test
