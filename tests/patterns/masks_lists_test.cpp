// The filter-line and folder-list grammars: how entries are split and escaped,
// which language text and position each error carries, pruning of covered
// include folders, EncodeListEntry reading back, and random input.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "escape/EscapeDecoder.h"
#include "patterns/FileMasks.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

using Strings = std::vector<std::string>;

// Texts without a backslash, so the language lookup hands them over unchanged.
const std::map<int, std::string> kTexts = {
    {430, "no include mask"},     {431, "trailing backslash at %d"},
    {432, "escaped tilde at %d"}, {433, "bad backslash at %d"},
    {434, "bad ~ at %d"},         {435, "open bracket at %d"},
    {436, "bad mask %s at %d"},   {437, "bad include %s at %d"},
    {451, "bad folder %s at %d"}, {452, "open folder bracket at %d"},
};

// GoogleTest builds a new fixture for each test, so the folder with kTexts is in place before a
// test body runs. The expected messages below are these texts with %s and %d filled in, so a
// changed wording has to be changed in both places.
class MaskLists : public ::testing::Test {
  protected:
    test::TestProgramFolder folder{kTexts};
};

// The two lists hold the masks in line order as they look after parsing: an exclusion has lost its
// leading tilde, and an escape outside brackets has lost its backslash.
struct FilterCase {
    const char* name;
    std::string line;
    Strings include;
    Strings exclude;
};

TEST_F(MaskLists, FilterLineSplitsIntoIncludeAndExclusionMasks) {
    // With an opening parenthesis and a later closing one, only the text between them is the list;
    // otherwise the whole line is, which makes "(*.c" a mask. Inside the brackets of an exclusion,
    // semicolon, tilde, blank and backslash are plain characters. So "~[;~ \]x;*" is first split
    // after the x, giving the exclusion "[;~ \]x" and the include "*".
    const FilterCase cases[] = {
        {"named filter", "Text (*.txt; *.htm;~*.bak)", {"*.txt", "*.htm"}, {"*.bak"}},
        {"bare list", "*.cpp;*.h;~moc_*", {"*.cpp", "*.h"}, {"moc_*"}},
        {"lone tilde at the end", "*.txt;~", {"*.txt"}, {}},
        {"escaped tilde first", "\\~a", {"~a"}, {}},
        {"escaped tilde in an exclusion", "*;~\\~x", {"*"}, {"~x"}},
        {"escaped semicolon", "a\\;b;c", {"a;b", "c"}, {}},
        {"blanks: leading skipped, others kept", " *.txt ; ~ *.bak ", {"*.txt "}, {"*.bak "}},
        {"brackets of an exclusion are copied", "~[;~ \\]x;*", {"*"}, {"[;~ \\]x"}},
        {"a set in an include", "[ab]*;c", {"[ab]*", "c"}, {}},
        {"open parenthesis only", "(*.c", {"(*.c"}, {}},
        {"text after the parentheses", "C files (*.c;*.h) and more", {"*.c", "*.h"}, {}},
        {"empty entries", ";;*.c;;", {"*.c"}, {}},
    };
    for (const auto& c : cases) {
        // Both lists start with a stale entry, so the exact comparison also proves that a
        // successful parse replaces their content instead of appending to it.
        Strings include = {"old"};
        Strings exclude = {"old"};
        ParseFileMaskList(c.line, include, exclude);
        EXPECT_EQ(include, c.include) << c.name;
        EXPECT_EQ(exclude, c.exclude) << c.name;
    }
}

struct ErrorCase {
    const char* name;
    std::string text;
    std::string message;
    int position;  // 0: a plain Exception without position
};

// Runs one failing text through either parser. Handlers are tried in order, so the one that can
// check a position stands before the general one, which accepts only cases that expect position 0.
void ExpectError(const ErrorCase& c, bool folderList) {
    Strings include = {"kept"};
    Strings exclude = {"kept too"};
    try {
        if (folderList) {
            ParseFolderList(c.text, include, exclude, true, true);
        } else {
            ParseFileMaskList(c.text, include, exclude);
        }
        ADD_FAILURE() << c.name << ": no error";
    } catch (const EFilterException& e) {
        EXPECT_EQ(e.Message(), c.message) << c.name;
        EXPECT_EQ(e.Position, c.position) << c.name;
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.message) << c.name;
        EXPECT_EQ(c.position, 0) << c.name << ": raised without a position";
    }
    // A line that fails leaves the caller's lists as they were.
    EXPECT_EQ(include, Strings{"kept"}) << c.name;
    EXPECT_EQ(exclude, Strings{"kept too"}) << c.name;
}

TEST_F(MaskLists, FilterLineErrorsCarryTheirTextAndPosition) {
    // 31 starred elements, one more than a mask may have. The "*;~" in front supplies a valid
    // include, so the error can only come from the exclusion; substr(3) cuts it off again to get
    // the bare mask.
    const std::string stars = std::string("*;~") + [] {
        std::string s;
        for (int i = 0; i < 31; ++i) s += "*a";
        return s;
    }();
    // Positions start at 1 but have two origins. Errors in the grammar count from the start of the
    // whole line, even with parentheses: "x (*;~[ab) y" reports 10, the place of the closing
    // parenthesis. Errors from compiling a mask count inside that mask: "*;~[a-]" reports 5, one
    // past the four characters of "[a-]", and the 31st starred "a" is at 2 * 31 = 62.
    const ErrorCase cases[] = {
        {"only separators", ";;", "no include mask", 0},
        {"only exclusions", "~*.bak;~*.tmp", "no include mask", 0},
        {"parentheses the wrong way round", "a)b(c", "no include mask", 0},
        {"empty line", "", "no include mask", 0},
        {"tilde inside a mask", "a~b", "bad ~ at 2", 2},
        {"second tilde", "*;~~a", "bad ~ at 4", 4},
        {"escaped tilde inside a mask", "a\\~b", "escaped tilde at 2", 2},
        {"unknown escape", "a\\xb", "bad backslash at 2", 2},
        {"trailing backslash", "*;a\\", "trailing backslash at 4", 4},
        {"open bracket", "*;~[ab", "open bracket at 7", 7},
        {"open bracket in parentheses", "x (*;~[ab) y", "open bracket at 10", 10},
        {"tilde in parentheses", "x (a~b)", "bad ~ at 5", 5},
        {"exclusion that does not compile", "*;~[a-]", "bad mask [a-] at 5", 5},
        {"too many stars", stars, "bad mask " + stars.substr(3) + " at 62", 62},
        // Former bugs: an include that does not compile matched nothing, silently.
        {"include with an open bracket", "*.c;[ab", "bad include [ab at 4", 4},
        {"include with too many stars", stars.substr(3),
         "bad include " + stars.substr(3) + " at 62", 62},
    };
    for (const auto& c : cases) ExpectError(c, false);
}

struct FolderCase {
    const char* name;
    std::string text;
    bool prune;
    bool store;
    Strings include;
    Strings exclude;
    bool removed;
};

TEST_F(MaskLists, FolderListSplitsAndPrefixesRelativeExclusions) {
    const FolderCase cases[] = {
        {"relative exclusion", "/data/a;~temp", false, true, {"/data/a"}, {"*/temp"}, false},
        {"unstored prefix", "/data/a;~temp", false, false, {"/data/a"}, {"temp"}, false},
        {"relative path", "~sub/temp", false, true, {}, {"*/sub/temp"}, false},
        {"absolute exclusion", "/d;~/abs/x", false, true, {"/d"}, {"/abs/x"}, false},
        {"escaped semicolon", "/a\\;b;/c", false, false, {"/a;b", "/c"}, {}, false},
        {"backslashes otherwise plain", "/a\\b;/c\\", false, false, {"/a\\b", "/c\\"}, {}, false},
        {"backslash then tilde inside", "/a\\~b", false, false, {"/a\\~b"}, {}, false},
        {"tilde inside is plain", "/a~b;~x~y", false, false, {"/a~b"}, {"x~y"}, false},
        {"escaped leading tilde", "\\~home;~~x", false, false, {"~home"}, {"~x"}, false},
        {"blanks", " /a ; /b", false, false, {"/a ", "/b"}, {}, false},
        {"brackets copied", "~[a;b]x", false, true, {}, {"*/[a;b]x"}, false},
        {"nothing", "", false, false, {}, {}, false},
    };
    for (const auto& c : cases) {
        Strings include = {"old"};
        Strings exclude = {"old"};
        EXPECT_EQ(ParseFolderList(c.text, include, exclude, c.prune, c.store), c.removed) << c.name;
        EXPECT_EQ(include, c.include) << c.name;
        EXPECT_EQ(exclude, c.exclude) << c.name;
    }
}

TEST_F(MaskLists, PruningRemovesCoveredIncludeFolders) {
    // An exclusion covers the folder it names and everything below it, ignoring ASCII case, and
    // the comparison ends at a separator: "/data/a" removes "/data/a/sub" but not "/data/ab". The
    // exclusion itself stays in its list even when it has removed an include.
    const FolderCase cases[] = {
        {"the same folder", "/A;~/A", true, true, {}, {"/A"}, true},
        {"no pruning asked", "/A;~/A", false, true, {"/A"}, {"/A"}, false},
        {"one of two", "/data/a;/data/b;~/data/a", true, true, {"/data/b"}, {"/data/a"}, true},
        {"a folder inside", "/data/a/sub;~/data/a", true, false, {}, {"/data/a"}, true},
        {"only a longer name", "/data/ab;~/data/a", true, false, {"/data/ab"}, {"/data/a"}, false},
        {"case differs", "/x/Temp;/y;~TEMP", true, true, {"/y"}, {"*/TEMP"}, true},
        {"relative at depth", "/x/temp;/x/y;~temp", true, true, {"/x/y"}, {"*/temp"}, true},
        {"trailing separator given", "/x/;~/x/", true, true, {}, {"/x/"}, true},
        {"both copies", "/a;/b;/a;~/a", true, false, {"/b"}, {"/a"}, true},
        {"the root covers all", "/a;/b;~/", true, true, {}, {"/"}, true},
        {"a mask", "/data/x1;/data/y1;~/data/x?", true, true, {"/data/y1"}, {"/data/x?"}, true},
    };
    for (const auto& c : cases) {
        Strings include;
        Strings exclude;
        EXPECT_EQ(ParseFolderList(c.text, include, exclude, c.prune, c.store), c.removed) << c.name;
        EXPECT_EQ(include, c.include) << c.name;
        EXPECT_EQ(exclude, c.exclude) << c.name;
    }
}

TEST_F(MaskLists, StoredExclusionsMatchTheFolderAtAnyDepth) {
    Strings include;
    Strings exclude;
    ParseFolderList("/data;~temp;~/data/old", include, exclude, false, true);
    ASSERT_EQ(exclude, (Strings{"*/temp", "/data/old"}));
    const std::pair<std::string, bool> paths[] = {
        {"/data/temp/", true},       {"/data/a/b/TEMP/", true}, {"/temp/", true},
        {"/data/temporary/", false}, {"/data/old/", true},      {"/x/data/old/", false},
    };
    for (const auto& [path, excluded] : paths) {
        bool hit = false;
        for (const auto& entry : exclude) hit = hit || MatchMaskText(path, entry + "/");
        EXPECT_EQ(hit, excluded) << path;
    }
}

TEST_F(MaskLists, FolderListErrorsCarryTheirTextAndPosition) {
    const ErrorCase cases[] = {
        {"open bracket", "/a;~[ab", "open folder bracket at 8", 8},
        {"does not compile", "/a;~[a-]", "bad folder */[a-]/ at 8", 8},
        {"absolute does not compile", "~/x/[a-]", "bad folder /x/[a-]/ at 9", 9},
    };
    for (const auto& c : cases) ExpectError(c, true);
    // Without pruning the entry is still checked.
    Strings include;
    Strings exclude;
    EXPECT_THROW(ParseFolderList("/a;~[a-]", include, exclude, false, false), EFilterException);
}

TEST_F(MaskLists, EncodedEntriesReadBackAsThemselves) {
    // A semicolon is escaped anywhere, a tilde only as the first character. In "~a;~b" the second
    // tilde needs no backslash, because the escaped semicolon before it starts no new entry.
    const std::pair<std::string, std::string> cases[] = {
        {"a;b", "a\\;b"},       {"~a", "\\~a"},     {"/home/PROGRA~1", "/home/PROGRA~1"},
        {"~a;~b", "\\~a\\;~b"}, {"plain", "plain"},
    };
    for (const auto& [entry, encoded] : cases) EXPECT_EQ(EncodeListEntry(entry), encoded);

    // Joined as the folder editor joins them, random entries split back unchanged.
    std::mt19937 rng(5);
    const std::string chars = "/a;~\\ b";
    for (int round = 0; round < 2000; ++round) {
        Strings includes(rng() % 4);
        Strings excludes(rng() % 3);
        std::string text;
        for (auto* list : {&includes, &excludes}) {
            for (auto& entry : *list) {
                // A leading blank or a trailing backslash has no encoding.
                entry = (rng() % 3 == 0 ? "~/" : "/") + std::to_string(round);
                for (size_t n = rng() % 6; n > 0; --n) entry += chars[rng() % chars.size()];
                // The fixed last letter keeps a random backslash off the end, where it would
                // escape the semicolon that joins the next entry.
                entry += "x";
                // The exclusion mark goes on after encoding, so it stays unescaped while a tilde
                // of the entry's own does not: "~/7x" is written as "~\~/7x".
                text += (list == &excludes ? "~" : "") + EncodeListEntry(entry) + ";";
            }
        }
        // Both lists can be empty, and pop_back on an empty string is undefined.
        if (!text.empty()) text.pop_back();
        Strings include;
        Strings exclude;
        // Both flags must be off: pruning could drop a covered include, and storing would prefix
        // exclusions such as "~/7x", so neither list would compare equal.
        ParseFolderList(text, include, exclude, false, false);
        ASSERT_EQ(include, includes) << text;
        ASSERT_EQ(exclude, excludes) << text;
    }
}

TEST_F(MaskLists, RandomAndTruncatedListsEndCleanly) {
    std::mt19937 rng(31);
    const std::string chars = "()~;\\[]-^a*?/ ";
    for (int round = 0; round < 5000; ++round) {
        std::string text(rng() % 20, ' ');
        for (char& c : text) c = chars[rng() % chars.size()];
        // Each text is also tried with its tail cut off in steps of four, which leaves brackets
        // and escapes unfinished: ten characters are parsed at lengths 10, 6 and 2.
        for (size_t cut = 0; cut <= text.size(); cut += 4) {
            const std::string part = text.substr(0, text.size() - cut);
            Strings include;
            Strings exclude;
            try {
                ParseFileMaskList(part, include, exclude);
                // A filter line without an include raises an error, so a normal return means at
                // least one was found.
                EXPECT_FALSE(include.empty()) << part;
            } catch (const EFilterException& e) {
                EXPECT_GE(e.Position, 1) << part;
            } catch (const Exception&) {
            }
            try {
                // The two remainders run through all four flag combinations within six rounds. An
                // empty folder list is valid, so there is no handler for an error without a
                // position; one would fail the test.
                ParseFolderList(part, include, exclude, round % 2 == 0, round % 3 == 0);
            } catch (const EFilterException& e) {
                EXPECT_GE(e.Position, 1) << part;
            }
        }
    }
}

}  // namespace
}  // namespace kw
