// kwcli end to end on fixture trees: which files each filter lets through, the plain
// and expression matching rules as printed by --matches, the path forms, the order
// options, the exit statuses and the summary.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"

namespace kw::test {
namespace {

// Runs kwcli on small trees and compares what it prints with text worked out beforehand, mostly
// from tables of cases. A row gives the arguments and the expected result; the loop below it adds
// the options and folder common to the table, and SCOPED_TRACE names the row in a failure.
// Standard output is usually compared whole, so an extra file or match fails as surely as a
// missing one. Where order matters, --sort is passed, since the order of results is otherwise not
// fixed.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        // The search goes on behind the inserted text, so a replacement that itself contains
        // `from` is not replaced again. `from` must not be empty, or the loop would never end.
        at += to.size();
    }
    return text;
}

// PATH<TAB>HITS lines of the given files (relative to `root`), sorted by path.
std::string SortedFileLines(const std::string& root, const std::map<std::string, int>& hits) {
    std::vector<std::string> lines;
    for (const auto& [name, count] : hits) {
        lines.push_back(root + name + "\t" + std::to_string(count) + "\n");
    }
    // Whole lines can stand in for paths here: the tab after the name sorts before every printable
    // character, so a name that begins another one still comes first. The order is by byte value,
    // which puts C.TXT before a.txt, and kwcli's --sort has to agree.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

// ---- Filters

class FilterTree : public KwcliTest {
  protected:
    void SetUp() override {
        // Each of these files has one hit and b.log has two. none.txt has no hit, so it appears in
        // no expected list even where a mask takes it.
        for (const char* name : {"a.txt", "C.TXT", "README", ".hidden.txt", "sub/d.txt", "sub/g.md",
                                 "sub/bin/e.txt", "bin/f.txt"}) {
            tree_.Write(std::string("root/") + name, "a needle here\n");
        }
        tree_.Write("root/b.log", "needle needle\n");
        tree_.Write("root/none.txt", "nothing to see\n");
        root_ = tree_.Folder() + "root";
    }
    TempFolder tree_;
    std::string root_;
};

// Folders and Filter are lists separated by semicolons, in which a leading ~ excludes.
struct FilterCase {
    const char* Name;
    std::vector<std::string> Flags;
    std::string Folders;  // ROOT stands for the fixture's root folder
    std::string Filter;
    std::map<std::string, int> Expected;  // names under ROOT/ and their hits
};

TEST_F(FilterTree, EachFilterChoosesTheFilesSearched) {
    const std::map<std::string, int> top{
        {"a.txt", 1}, {"C.TXT", 1}, {"README", 1}, {".hidden.txt", 1}, {"b.log", 2}};
    // Some rows differ only in what an exclusion reaches. With -r, ~bin drops both bin/f.txt and
    // sub/bin/e.txt, while ~ROOT/sub/bin drops only the latter. The masks ~.*, ~c* and ~a* remove
    // .hidden.txt, C.TXT and a.txt, leaving the three files in subfolders. In the row with three
    // include masks, a.txt fits them all and must still be listed once.
    const std::vector<FilterCase> cases{
        {"top folder only without -r", {}, "ROOT", "*", top},
        {"*.* takes names without a dot too", {}, "ROOT", "*.*", top},
        {"subfolders with -r",
         {"-r"},
         "ROOT",
         "*",
         {{"a.txt", 1},
          {"C.TXT", 1},
          {"README", 1},
          {".hidden.txt", 1},
          {"b.log", 2},
          {"sub/d.txt", 1},
          {"sub/g.md", 1},
          {"sub/bin/e.txt", 1},
          {"bin/f.txt", 1}}},
        {"include masks ignore case",
         {"-r"},
         "ROOT",
         "*.txt",
         {{"a.txt", 1},
          {"C.TXT", 1},
          {".hidden.txt", 1},
          {"sub/d.txt", 1},
          {"sub/bin/e.txt", 1},
          {"bin/f.txt", 1}}},
        {"a file two masks take is searched once",
         {},
         "ROOT",
         "*.txt;*.t*;a*",
         {{"a.txt", 1}, {"C.TXT", 1}, {".hidden.txt", 1}}},
        {"exclusion masks on names, ignoring case",
         {"-r"},
         "ROOT",
         "*.txt;~.*;~c*;~a*",
         {{"sub/bin/e.txt", 1}, {"bin/f.txt", 1}, {"sub/d.txt", 1}}},
        {"relative exclusion folder at any depth",
         {"-r"},
         "ROOT;~bin",
         "*.txt",
         {{"a.txt", 1}, {"C.TXT", 1}, {".hidden.txt", 1}, {"sub/d.txt", 1}}},
        {"absolute exclusion folder only there",
         {"-r"},
         "ROOT;~ROOT/sub/bin",
         "*.txt",
         {{"a.txt", 1}, {"C.TXT", 1}, {".hidden.txt", 1}, {"sub/d.txt", 1}, {"bin/f.txt", 1}}},
        {"two include folders",
         {},
         "ROOT/sub;ROOT/bin",
         "*",
         {{"sub/d.txt", 1}, {"sub/g.md", 1}, {"bin/f.txt", 1}}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = c.Flags;
        // The arguments after the options are the text to find, the folders and the filter, in
        // that order. Every ROOT in the folder list is filled in, including one behind a ~.
        args.insert(args.end(), {"--sort", "needle", Replaced(c.Folders, "ROOT", root_), c.Filter});
        const TKwcliRun run = RunKwcli(args);
        EXPECT_EQ(run.Out, SortedFileLines(root_ + "/", c.Expected));
        EXPECT_EQ(run.Status, 0) << run.Err;
    }
}

// ---- Matching rules, as --matches prints them

struct MatchCase {
    const char* Name;
    std::string Content;
    std::vector<std::string> Args;  // flags and FIND
    // Offsets and lengths are in bytes, lines count from 0, and group starts count from the start
    // of the match. For k2=v2 on the second line, 8, 5, 1, 1 is the match itself, and 0,2 and 3,2
    // are its two groups.
    std::string Matches;            // the lines after the file line
};

class MatchRules : public KwcliTest {};

TEST_F(MatchRules, MatchLinesFollowTheRules) {
    // Contents with a zero byte are built with an explicit length, since a plain literal would end
    // at that byte. The accented letter and "ab" are separate literals because a and b are hex
    // digits and would be read as part of the escape. That letter takes two bytes, so the match
    // after it is at offset 2. In "aaaa" the search resumes behind each match, giving 0 and 2 but
    // not 1.
    const std::vector<MatchCase> cases{
        // Plain text.
        {"occurrences never overlap", "aaaa", {"aa"}, "\t0\t2\t0\t0\n\t2\t2\t0\t0\n"},
        {"case ignored by default",
         "abc aBc ABC",
         {"ABC"},
         "\t0\t3\t0\t0\n\t4\t3\t0\t0\n\t8\t3\t0\t0\n"},
        {"match case with -c", "abc aBc ABC", {"-c", "ABC"}, "\t8\t3\t0\t0\n"},
        {"whole words", "ab ab ab", {"-w", "ab"}, "\t0\t2\t0\t0\n\t3\t2\t0\t0\n\t6\t2\t0\t0\n"},
        {"whole word needs a word start", "abab ab", {"-w", "ab"}, "\t5\t2\t0\t0\n"},
        {"underscore is a delimiter", "ab_ab", {"-w", "ab"}, "\t0\t2\t0\t0\n\t3\t2\t0\t0\n"},
        {"non-ASCII bytes are delimiters",
         "\xC3\xA9"
         "ab\xC3\xA9",
         {"-w", "ab"},
         "\t2\t2\t0\t0\n"},
        {"whole word ending the file", "x\nab", {"-cw", "ab"}, "\t2\t2\t1\t1\n"},
        {"escapes match across lines", "one\r\ntwo\r\n", {"e\\r\\nt"}, "\t2\t4\t0\t1\n"},
        {"lines counted for later matches", "x\ny\nneedle\n", {"needle"}, "\t4\t6\t2\t2\n"},
        {"plain text reads past a zero byte",
         std::string("a\0needle", 8),
         {"needle"},
         "\t2\t6\t0\t0\n"},
        // Expressions.
        {"expression stops at the first zero byte",
         std::string("needle\0needle", 13),
         {"-e", "needle"},
         "\t0\t6\t0\t0\n"},
        {"empty matches are not recorded", "axxb", {"-e", "x*"}, "\t1\t2\t0\t0\n"},
        {"expression ignores case by default",
         "Foo foo",
         {"-e", "f(o+)"},
         "\t0\t3\t0\t0\t1,2\n\t4\t3\t0\t0\t1,2\n"},
        {"expression with -c", "Foo foo", {"-ce", "f(o+)"}, "\t4\t3\t0\t0\t1,2\n"},
        {"groups count from the match",
         "key=val\nk2=v2\n",
         {"-e", "(\\w+)=(\\w+)"},
         "\t0\t7\t0\t0\t0,3\t4,3\n\t8\t5\t1\t1\t0,2\t3,2\n"},
        {"a group without part in the match",
         "ab",
         {"-e", "(a)|(b)"},
         "\t0\t1\t0\t0\t0,1\t-1,-1\n\t1\t1\t0\t0\t-1,-1\t0,1\n"},
        {"whole word with an expression is the expression's business",
         "abab",
         {"-e", "-w", "ab"},
         "\t0\t2\t0\t0\n\t2\t2\t0\t0\n"},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each row keeps f.txt the only file searched, so one file line is
        // expected.
        TempFolder tree;
        tree.Write("f.txt", c.Content);
        std::vector<std::string> args{"--matches"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        args.push_back(tree.Path().string());
        const TKwcliRun run = RunKwcli(args);
        // The hit count is taken from the number of expected match lines, so the two cannot
        // disagree. A row needs at least one match: a file without hits has no line at all, and
        // the exit status would not be 0.
        const int hits = static_cast<int>(std::count(c.Matches.begin(), c.Matches.end(), '\n'));
        EXPECT_EQ(run.Out, tree.File("f.txt") + "\t" + std::to_string(hits) + "\n" + c.Matches);
        EXPECT_EQ(run.Status, 0) << run.Err;
    }
}

// ---- Paths, order, statuses and the summary

class KwcliOutput : public KwcliTest {
  protected:
    void SetUp() override {
        // The 40 files go round seven folders, so d1 gets numbers 1, 8, 15, 22, 29 and 36. One to
        // three x's stand before the hit, which puts it at offset i % 3 + 2.
        for (int i = 0; i < 40; ++i) {
            tree_.Write("root/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
                        std::string(static_cast<size_t>(i % 3 + 1), 'x') + " hit\n");
        }
    }
    TempFolder tree_;
};

TEST_F(KwcliOutput, PathsKeepTheFormOfTheFolderGiven) {
    const struct {
        const char* Name;
        std::string Folder;
        std::string Cwd;
        std::string Prefix;
    } cases[] = {
        {"absolute folder", tree_.Folder() + "root/d1", "", tree_.Folder() + "root/d1/"},
        {"relative folder", "root/d1", tree_.Folder(), "root/d1/"},
        {"trailing separator", "root/d1/", tree_.Folder(), "root/d1/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKwcliRun run = RunKwcli({"--sort", "hit", c.Folder}, c.Cwd);
        // Names are ordered as text, not as numbers, so f8 comes last. The prefix must be exactly
        // the folder as typed, with one separator added only if it had none.
        EXPECT_EQ(run.Out, c.Prefix + "f1.txt\t1\n" + c.Prefix + "f15.txt\t1\n" + c.Prefix +
                               "f22.txt\t1\n" + c.Prefix + "f29.txt\t1\n" + c.Prefix +
                               "f36.txt\t1\n" + c.Prefix + "f8.txt\t1\n");
        EXPECT_EQ(run.Status, 0) << run.Err;
    }
}

// Names may hold tabs and line breaks; with -0 a NUL ends each path, so a script can
// still take the output apart (the counts and match lines keep their tabs).
TEST_F(KwcliOutput, NullEndsEachPathForNamesWithTabsAndLineBreaks) {
    const std::string odd = "tab\there\nand a line break.txt";
    tree_.Write("odd/" + odd, "hit\n");
    const std::string folder = tree_.Folder() + "odd";
    for (const char* option : {"-0", "--null"}) {
        SCOPED_TRACE(option);
        const TKwcliRun run = RunKwcli({option, "--matches", "hit", folder});
        EXPECT_EQ(run.Status, 0) << run.Err;
        // The NUL takes the place of the tab after the path. It is added as a one-character string
        // because the literal "\0" would count as empty and add nothing.
        EXPECT_EQ(run.Out, folder + "/" + odd + std::string(1, '\0') + "1\n\t0\t3\t0\t0\n");
    }
    const TKwcliRun combined = RunKwcli({"-0r", "hit", folder});
    EXPECT_EQ(combined.Out, folder + "/" + odd + std::string(1, '\0') + "1\n");
}

TEST_F(KwcliOutput, SortOrdersWhatResultOrderPrintsAsItComes) {
    const std::string root = tree_.Folder() + "root";
    const TKwcliRun unsorted = RunKwcli({"-r", "--matches", "hit", root});
    const TKwcliRun sorted = RunKwcli({"-r", "--matches", "--sort", "hit", root});
    ASSERT_EQ(unsorted.Status, 0) << unsorted.Err;
    ASSERT_EQ(sorted.Status, 0) << sorted.Err;
    // Only the set of lines can be compared, as the unsorted run may print the files in any order.
    EXPECT_EQ(unsorted.SortedLines(), sorted.SortedLines());
    // Sorted: file lines in path order, each followed by its own match line.
    std::vector<std::string> files;
    std::istringstream in(sorted.Out);
    for (std::string line; std::getline(in, line);) {
        // Match lines begin with a tab and file lines with a path, which tells them apart.
        if (!line.starts_with('\t')) files.push_back(line);
    }
    EXPECT_EQ(files.size(), 40u);
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    // Every file's single match line comes straight after it: "xx hit" -> offset 3.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "/f" + std::to_string(i) + ".txt\t1\n";
        // Each number is used once across all folders, so the first place found is the right file.
        const size_t at = sorted.Out.find(name);
        ASSERT_NE(at, std::string::npos);
        const std::string match = "\t" + std::to_string(i % 3 + 2) + "\t3\t0\t0\n";
        EXPECT_EQ(sorted.Out.compare(at + name.size(), match.size(), match), 0) << name;
    }
}

TEST_F(KwcliOutput, ExitStatusAndSummary) {
    const std::string root = tree_.Folder() + "root";
    const std::string marker = "\x01";
    // Three x's stand only in files with i % 3 == 2, that is 2, 5 and so on to 38, which makes 13.
    // Searched counts the files read whether or not they matched, so it stays 40 when nothing is
    // found and drops to 0 only when the filter lets no file through.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        int Status;
        int64_t Hits, Files, Searched;
    } cases[] = {
        {"found", {"-r", "hit", root}, 0, 40, 40, 40},
        {"found in some", {"-r", "xxx hit", root}, 0, 13, 13, 40},
        {"nothing found", {"-r", "absent", root}, 1, 0, 0, 40},
        {"no file passes the filter", {"-r", "hit", root, "*.none"}, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKwcliRun run = RunKwcli(c.Args);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_EQ(run.Out.empty(), c.Files == 0);
        // The summary is text 196; its elapsed time varies, so compare around it.
        const std::string summary =
            LangTextFmt(196, {c.Hits, c.Files, marker, c.Searched, int64_t{0}});
        // The marker was put where the elapsed time goes. The text before it and the text after it
        // are looked for separately, and cut + 1 steps over its single byte.
        const size_t cut = summary.find(marker);
        ASSERT_NE(cut, std::string::npos);
        EXPECT_NE(run.Err.find(summary.substr(0, cut)), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(summary.substr(cut + 1) + "\n"), std::string::npos) << run.Err;
    }
}

// As grep does: each file or folder that could not be searched is named on standard
// error with the reason, counted in the summary, and the exit status is 2 even when
// other files matched, since the answer is incomplete.
TEST_F(KwcliOutput, WhatCouldNotBeSearchedIsNamedWithTheReason) {
    // With no b or c in the file the expression cannot match, but a run of 20000 a's can be split
    // into a and aa in a vast number of ways, all of which a backtracker would try. The search is
    // given up, and the file must be reported, not passed off as having no match.
    tree_.Write("hard/runaway.txt", std::string(20000, 'a') + "\n");
    tree_.Write("hard/short.txt", "aab\n");
    const std::string missing = tree_.Folder() + "missing";
    const std::string hard = tree_.Folder() + "hard";
    // The back-reference keeps the expression with the backtracker, where it runs away
    // (the automaton would find in one pass that there is no match).
    const TKwcliRun run = RunKwcli({"-e", "(a|aa)*[bc]\\1?", hard + ";" + missing});
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_EQ(run.Out, hard + "/short.txt\t1\n");
    EXPECT_NE(run.Err.find("kwcli: " + hard + "/runaway.txt: " + LangText(1041) + "\n"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("kwcli: " + missing + "/: No such file or directory\n"),
              std::string::npos)
        << run.Err;
    // The two are the runaway file and the missing folder, which counts as one.
    EXPECT_NE(run.Err.find(LangTextFmt(25007, {int64_t{2}})), std::string::npos) << run.Err;

    // Nothing else left out: the usual statuses.
    EXPECT_EQ(RunKwcli({"-e", "(a|aa)*[bc]\\1?", tree_.Folder() + "hard", "short.txt"}).Status, 0);
}

// Former bug: without the language file's words for why, a file that could not be
// searched counted as searched without matches, and the exit status said 1. It is
// named with the reason in English, and the status stays 2.
TEST_F(KwcliOutput, WhatCouldNotBeSearchedIsNamedWithoutALanguageFile) {
    using namespace std::string_literals;
    tree_.Write("hard/runaway.txt", std::string(20000, 'a') + "\n");
    tree_.Write("hard/short.txt", "aab\n");
    const std::string hard = tree_.Folder() + "hard";
    const struct {
        const char* name;
        std::optional<std::string> languageFile;  // nothing: no lang folder at all
    } cases[] = {
        {"NoLanguageFolder", std::nullopt},
        {"EmptyFile", ""},
        {"Garbage",
         "\x7f"
         "ELF\x02\x01\0\0[Str\xffing\r\n0248=\x01\n\0=\xfe"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPrivateKwcli kwcli;
        std::filesystem::remove_all(kwcli.File("lang"));
        if (c.languageFile) {
            std::filesystem::create_directory(kwcli.File("lang"));
            std::ofstream(kwcli.File("lang/langeng.ini"), std::ios::binary) << *c.languageFile;
        }
        const TKwcliRun run = RunKwcli({"-e", "(a|aa)*[bc]\\1?", hard}, "", kwcli.Program());
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_EQ(run.Out, hard + "/short.txt\t1\n");
        EXPECT_NE(run.Err.find("kwcli: " + hard +
                               "/runaway.txt: the expression is too complex for this file\n"),
                  std::string::npos)
            << run.Err;
    }
}

// Former bug: a bad escape in the progress line's text failed every search with the
// codec's error. The text is the language file's fault and fails no job.
TEST_F(KwcliOutput, ABrokenLanguageTextFailsNoSearch) {
    tree_.Write("one/f.txt", "hit\n");
    const TPrivateKwcli kwcli;
    const std::string language = kwcli.File("lang/langeng.ini");
    std::ifstream in(language, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    const size_t at = text.find("\n0248=");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 7, "\\q");
    std::ofstream(language, std::ios::binary | std::ios::trunc) << text;
    const TKwcliRun run = RunKwcli({"hit", tree_.Folder() + "one"}, "", kwcli.Program());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, tree_.Folder() + "one/f.txt\t1\n");
}

}  // namespace
}  // namespace kw::test
