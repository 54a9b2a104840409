// The matcher: match and group positions for every node kind, the start-up shortcuts'
// rule for empty matches, lines and separators, continuing runs, the run errors, and the
// limits that keep a run from overflowing the stack or ignoring Abort.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "patterns/RegExpr.h"
#include "platform/Thread.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

// Modifier letters applied to a new engine before a case runs, e.g. "-s" or "im".
void ApplyModifiers(TRegExpr& re, const std::string& letters) {
    unsigned modifiers = re.Modifiers();
    ASSERT_TRUE(TRegExpr::ParseModifierLetters(letters, modifiers));
    const unsigned bits[] = {rmI, rmR, rmS, rmG, rmM, rmX};
    for (int index = 1; index <= 6; ++index) {
        re.SetModifierByIndex(index, (modifiers & bits[index - 1]) != 0);
    }
}

// "pos,len" of groups 0..2 ("-" for unset), or "none" when nothing matched.
std::string Outcome(TRegExpr& re, std::string_view text) {
    if (!re.ExecText(text)) return "none";
    std::string out;
    for (int n = 0; n <= 2; ++n) {
        if (n > 0) out += " ";
        out += re.GroupPos(n) < 0
                   ? "-"
                   : std::to_string(re.GroupPos(n)) + "," + std::to_string(re.GroupLen(n));
    }
    return out;
}

struct MatchCase {
    const char* expression;
    const char* modifiers;
    std::string text;
    const char* expected;  // Outcome()
};

void RunCases(const std::vector<MatchCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " on \"" + c.text + "\" with " + c.modifiers);
        TRegExpr re;
        ApplyModifiers(re, c.modifiers);
        re.SetExpressionText(c.expression);
        EXPECT_EQ(Outcome(re, c.text), c.expected);
    }
}

TEST(RegExprMatch, AtomsAndGroups) {
    RunCases({
        {"abc", "", "xxabcx", "3,3 - -"},
        {"ab*", "", "abbbc", "1,4 - -"},
        {"abc*", "", "abx", "1,2 - -"},
        {"a{x", "", "aa{x", "2,3 - -"},
        {"a{,3}", "", "a{,3}", "1,5 - -"},
        {"{3}", "", "{3}", "1,3 - -"},
        {"\\q\\b", "", "qb", "1,2 - -"},
        {"\\t\\n\\r\\f\\a\\e\\x41\\x7a", "",
         "\t\n\r\f\a\x1b"
         "Az",
         "1,8 - -"},
        {"a\\x00b", "", std::string("ab"), "none"},
        {"[]a]+", "", "x]a]", "2,3 - -"},
        {"[a-]+", "", "x-a-", "2,3 - -"},
        {"[a-\\d]+", "", "x-a5b", "2,3 - -"},
        {"[\\d-z]+", "", "a0-za", "2,3 - -"},
        {"[a-c-e]+", "", "-bed", "1,3 - -"},
        {"[^\\W\\d]+", "", "1ab_2", "2,3 - -"},
        {"[\\x41-\\x43]+", "", "zABCD", "2,3 - -"},
        {"\\s+\\S", "", "a \t\r\nb", "2,5 - -"},
        {"\\w+", "", "  ab_9 ", "3,4 - -"},
        {"\\W", "", "ab!", "3,1 - -"},
        {"\\d+\\D", "", "a12b", "2,3 - -"},
        {"(a)|b", "", "b", "1,1 - -"},
        {"(a)(b)?", "", "a", "1,1 1,1 -"},
        {"(a(b)c)", "", "xabc", "2,3 2,3 3,1"},
        {"(a|ab)(c|bcd)", "", "abcd", "1,4 1,1 2,3"},
        {"(a+)+b", "", "aaab", "1,4 1,3 -"},
        {"(a*)b", "", "b", "1,1 1,0 -"},
        {"(a)*b", "", "aab", "1,3 2,1 -"},
        {"(\\d+)-\\1", "", "12-12", "1,5 1,2 -"},
        {"(\\d+)-\\1", "", "12-13", "none"},
        {"(a)\\1", "i", "aA", "1,2 1,1 -"},
        {"(a)\\1", "", "aA", "none"},
        {"(a)|\\1x", "", "x", "none"},  // an unset group fails
        {"(a*)\\1*b", "", "b", "1,1 1,0 -"},
        {"(ab)\\1{2}", "", "abababab", "1,6 1,2 -"},
        {"(a)\\1{2,}?", "", "aaaa", "1,3 1,1 -"},
    });
}

TEST(RegExprMatch, Quantifiers) {
    RunCases({
        {"a{2,3}?", "", "aaaa", "1,2 - -"},
        {"a{2,3}", "", "aaaa", "1,3 - -"},
        {"a{2}", "", "a aa", "3,2 - -"},
        {"a{2,}", "", "aaaaa", "1,5 - -"},
        {"a{0}b", "", "ab", "2,1 - -"},
        {"a*?b", "", "aab", "1,3 - -"},
        {"a+?", "", "aaa", "1,1 - -"},
        {"a??b", "", "ab", "1,2 - -"},
        {"a*", "-g", "aaa", "1,0 - -"},
        {"a+", "-g", "aaa", "1,1 - -"},
        {"a+?", "-g", "aaa", "1,1 - -"},
        {"(ab)+", "", "ababa", "1,4 3,2 -"},
        {"(ab)+?", "", "ababa", "1,2 1,2 -"},
        {"(ab)*?c", "", "ababc", "1,5 3,2 -"},
        {"(ab){2}", "", "abababab", "1,4 3,2 -"},
        {"(ab){1,2}?c", "", "ababc", "1,5 3,2 -"},
        {"(a|b){2,3}c", "", "ababc", "2,4 4,1 -"},
        {"(a|b){2,3}?b", "", "ababc", "1,4 3,1 -"},
        {"((a)|b)+", "", "ab", "1,2 2,1 1,1"},
        {"(a(b)?)+", "", "aba", "1,3 3,1 2,1"},  // an inner group keeps its last text
        {"(x)??a", "", "xa", "1,2 1,1 -"},
        {"(x)??x", "", "xx", "1,1 - -"},
        {"((a){1,2}b){2}", "", "aabab", "1,5 4,2 4,1"},
        {"(a|ab){1,2}?c", "", "abc", "1,3 1,2 -"},
        {".*c", "", "abcbc", "1,5 - -"},
        {"[ab]*c", "", "abcbc", "1,3 - -"},
        {"(.)*c", "-s", "abcbc", "1,5 4,1 -"},  // '.' without s is complex
    });
}

TEST(RegExprMatch, EmptyMatchesOnlyWhereAMatchCanStart) {
    RunCases({
        {"x*", "", "abc", "none"},
        {"x*", "", "axb", "2,1 - -"},
        {"$", "", "abc", "none"},
        {"\\d|\\D", "", "abc", "1,1 - -"},
        {"^", "", "abc", "1,0 - -"},
        {"^", "", "", "1,0 - -"},
        {"a*", "", "", "none"},
        {"a?", "", "bab", "2,1 - -"},
        {"a*?", "", "ba", "2,0 - -"},
        {"(a|)", "", "b", "none"},
        {"^$", "", "", "1,0 - -"},
    });
}

TEST(RegExprMatch, LinesAndSeparators) {
    RunCases({
        {"^b", "m", "a\r\nb", "4,1 - -"},
        {"^b", "", "a\r\nb", "none"},
        {"^\\n", "m", "a\r\nb", "none"},  // no line start between CR and LF
        {"^\\n", "m", "a\n\nb", "3,1 - -"},
        {"\\r$", "m", "a\r\nb", "none"},  // no line end between CR and LF
        {"a$", "m", "xa\r\nb", "2,1 - -"},
        {"a$", "m", "xa\rb", "2,1 - -"},
        {"a$", "", "xa\r\n", "none"},
        {"a$", "", "xa", "2,1 - -"},
        {"a\\Z", "m", "a\nb", "none"},
        {"\\Ab", "m", "a\nb", "none"},
        {"^[ab]$", "m", "\nb\n", "2,1 - -"},
        {"a.b", "-s", "a\rb", "none"},
        {"a.b", "-s", "a\nb", "none"},
        {"a.b", "-s", "a-b", "1,3 - -"},
        {"a.b", "", "a\nb", "1,3 - -"},
        {"a.*", "", "ab\r\nc", "1,5 - -"},
        {"a.*", "-s", "ab\r\nc", "1,2 - -"},
    });
}

TEST(RegExprMatch, CaseInsensitiveAndCyrillicRanges) {
    RunCases({
        {"abc", "i", "xAbC", "2,3 - -"},
        {"[a-c]+", "i", "xAbCd", "2,3 - -"},
        {"[^a]", "i", "Ab", "2,1 - -"},
        {"a*b", "i", "AaB", "1,3 - -"},
        // Code page 1251: а-я (224..255) takes ё (184) along, А-Я (192..223) Ё (168).
        {"[\xE0-\xFF]", "", "\xB8", "1,1 - -"},
        {"[\xE0-\xFF]", "-r", "\xB8", "none"},
        {"[\xC0-\xDF]", "", "\xA8", "1,1 - -"},
        {"[\xE0-\xDF]+", "", "\xA8\xB8\xC0\xFF", "1,4 - -"},
        // Only ASCII letters change case: other bytes are parts of UTF-8 characters.
        {"\xC3\xA9", "i", "\xC3\x89", "none"},
    });
}

TEST(RegExprMatch, TextEndsAtItsFirstZeroByte) {
    TRegExpr re;
    re.SetExpressionText("c");
    EXPECT_FALSE(re.ExecText(std::string_view("ab\0cd", 5)));
    re.SetExpressionText("b$");
    EXPECT_TRUE(re.ExecText(std::string_view("ab\0cd", 5)));
    EXPECT_TRUE(re.ExecText("xxb", 0));  // length 0: up to the 0 byte
    EXPECT_EQ(re.GroupPos(0), 3);
}

// In place, the bytes are read where they lie: a buffer of exactly the text's size, with
// no 0 after it, must give what the copying run gives (the sanitizer run catches a read
// past the end).
TEST(RegExprExec, InPlaceRunsStopAtTheTextEnd) {
    struct Case {
        const char* expression;
        std::string text;
    };
    const Case cases[] = {
        {"d$", "abcd"},
        {"\\bend\\b", "the end"},
        {"x*$", "axx"},
        {"(a|b)+", "abab"},
        {"\\d{2,}", "a1234"},
        {"^$", "a\r\n"},
        {"(\\w+)\\s\\1", "ab ab"},
        {"[^z]+", "xyz!"},
        {"c", std::string("ab\0cd", 5)},  // the text ends at its first 0 byte
        {"b.", "ab"},
        {"q?", "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " on \"" + c.text + "\"");
        const std::string& text = c.text;
        auto exact = std::make_unique_for_overwrite<char[]>(text.size());
        std::memcpy(exact.get(), text.data(), text.size());
        TRegExpr copied, inPlace;
        copied.SetExpressionText(c.expression);
        inPlace.SetExpressionText(c.expression);
        bool a = copied.ExecText(text);
        bool b = inPlace.ExecTextInPlace(std::string_view(exact.get(), text.size()));
        for (int round = 0; a || b; ++round) {
            ASSERT_EQ(a, b) << "match " << round;
            for (int n = 0; n <= 1; ++n) {
                EXPECT_EQ(inPlace.GroupPos(n), copied.GroupPos(n)) << "match " << round;
                EXPECT_EQ(inPlace.GroupLen(n), copied.GroupLen(n)) << "match " << round;
            }
            a = copied.ExecAgain();
            b = inPlace.ExecAgain();
        }
    }
    // An empty view without any data is an empty text for both.
    TRegExpr re;
    re.SetExpressionText("x?");
    const bool onEmpty = re.ExecText(std::string_view("", 0));
    EXPECT_EQ(re.ExecText(std::string_view()), onEmpty);
    EXPECT_EQ(re.ExecTextInPlace(std::string_view()), onEmpty);
}

TEST(RegExprExec, ContinuingAndPositions) {
    TRegExpr re;
    re.SetExpressionText("a*?");
    ASSERT_TRUE(re.ExecText("aab"));
    EXPECT_EQ(re.GroupPos(0), 1);
    EXPECT_EQ(re.GroupLen(0), 0);
    ASSERT_TRUE(re.ExecAgain());  // an empty match moves on by one
    EXPECT_EQ(re.GroupPos(0), 2);
    EXPECT_FALSE(re.ExecAgain());
    EXPECT_EQ(re.GroupPos(0), -1);  // a failed run leaves the groups unset

    re.SetExpressionText("(\\d+)");
    ASSERT_TRUE(re.ExecText("a1b22c333"));
    std::vector<std::pair<int64_t, int64_t>> found;
    do {
        found.emplace_back(re.GroupPos(1), re.GroupLen(1));
    } while (re.ExecAgain());
    EXPECT_EQ(found, (std::vector<std::pair<int64_t, int64_t>>{{2, 1}, {4, 2}, {7, 3}}));

    ASSERT_TRUE(re.ExecFrom(5));
    EXPECT_EQ(re.GroupPos(0), 5);
    EXPECT_EQ(re.GroupLen(0), 1);
    EXPECT_FALSE(re.ExecFrom(7, 6));  // the text ends after byte 6
    EXPECT_TRUE(re.ExecFrom(7, 8));
    EXPECT_EQ(re.GroupLen(0), 2);  // and the repeat stops at the end given
    EXPECT_FALSE(re.ExecFrom(11));
    EXPECT_FALSE(re.ExecFrom(10));
    for (int n : {-1, 15, 3}) {
        EXPECT_EQ(re.GroupPos(n), -1);
        EXPECT_EQ(re.GroupLen(n), -1);
    }

    // A changed modifier recompiles before the next run.
    re.SetExpressionText("A");
    EXPECT_FALSE(re.ExecText("a"));
    re.SetModifierByIndex(1, true);
    EXPECT_TRUE(re.ExecText("a"));
}

TEST(RegExprExec, RunErrors) {
    test::TestProgramFolder folder({{1031, "no input"},
                                    {1032, "bad position"},
                                    {1033, "no match yet"},
                                    {1038, "loops too deep"}});
    const auto code = [](auto&& run) {
        try {
            run();
        } catch (const ERegExpr& e) {
            EXPECT_EQ(e.CompilePos, 0);
            return e.ErrorCode;
        }
        return 0;
    };
    TRegExpr re;
    re.SetExpressionText("a");
    EXPECT_EQ(code([&] { re.ExecFrom(1); }), 1031);
    EXPECT_EQ(code([&] { re.ExecAgain(); }), 1033);
    re.ExecText("b");
    EXPECT_EQ(code([&] { re.ExecFrom(0); }), 1032);
    EXPECT_EQ(code([&] { re.ExecFrom(-3); }), 1032);
    EXPECT_EQ(code([&] { re.ExecAgain(); }), 1033);

    // Eleven complex loops inside each other.
    std::string nested = "a";
    for (int i = 0; i < 11; ++i) nested = "(" + nested + "){1,2}";
    re.SetExpressionText(nested);
    EXPECT_EQ(code([&] { re.ExecText("aa"); }), 1038);
    nested = "a";
    for (int i = 0; i < 10; ++i) nested = "(" + nested + "){1,2}";
    re.SetExpressionText(nested);
    EXPECT_TRUE(re.ExecText("aa"));
}

// Former bug: the matcher recursed on the thread's stack once per repetition, so a
// long line crashed a thread with a small stack (2 MB under `ulimit -s unlimited`) or
// was given up as too complex. The backtrack stack is on the heap now: deep matches
// succeed, and only its memory budget or the work budget ends a run.
TEST(RegExprLimits, DeepMatchesNeedNoThreadStack) {
    test::TestProgramFolder folder({{1041, "too complex"}});
    const std::string as(100000, 'a');
    std::string abs;
    for (int i = 0; i < 20000; ++i) abs += "ab";
    const struct {
        const char* expression;
        const std::string& text;
        int64_t length;  // of the first match; -1: none
    } deep[] = {
        {"(ab)+", abs, 40000},     {"(a){1,}?$", as, 100000}, {"(a|b)*$", as, 100000},
        {"(a|aa)+?$", as, 100000}, {"((a)|b)*", abs, 40000},  {"(a)*b", as + "b", 100001},
        {"a*b|a+$", as, 100000},
    };
    // A thread with a stack of 256 KB runs them as well as the main thread does, on the
    // automaton path (where the backtracker fills the groups of the one match) and on the
    // backtracker alone.
    TThread small;
    small.Start(
        [&] {
            for (const auto& c : deep) {
                for (const TRegExprEngine engine :
                     {TRegExprEngine::Automatic, TRegExprEngine::BacktrackOnly}) {
                    SCOPED_TRACE(c.expression);
                    TRegExpr re;
                    re.SetEngine(engine);
                    re.SetExpressionText(c.expression);
                    try {
                        EXPECT_EQ(re.ExecText(c.text), c.length >= 0);
                        EXPECT_EQ(re.GroupLen(0), c.length);
                    } catch (const ERegExpr& e) {
                        ADD_FAILURE() << "error " << e.ErrorCode;
                    }
                }
            }
        },
        256 * 1024);
    small.Join();
}

TEST(RegExprLimits, MemoryBudgetEndsADeepRunAsTooComplex) {
    test::TestProgramFolder folder({{1041, "too complex"}});
    const std::string text(100000, 'a');
    TRegExpr re;
    re.SetEngine(TRegExprEngine::BacktrackOnly);
    re.SetMemoryBudget(1 << 20);
    for (const char* expression : {"(a|aa)*[bc]", "(a|b)*\\d", "(a)+\\d", "(a){1,}?$"}) {
        SCOPED_TRACE(expression);
        re.SetExpressionText(expression);
        int code = 0;
        try {
            re.ExecText(text);
        } catch (const ERegExpr& e) {
            code = e.ErrorCode;
            EXPECT_EQ(e.Message(), "too complex");
        }
        EXPECT_EQ(code, reeTooComplex);
        EXPECT_EQ(re.GroupPos(0), -1);
    }
    // Flat repeats of single bytes push one frame whatever their count.
    re.SetExpressionText("a*b|a+$");
    ASSERT_TRUE(re.ExecText(text));
    EXPECT_EQ(re.GroupLen(0), 100000);
    // The same object runs on after the error.
    re.SetExpressionText("(a)*");
    EXPECT_TRUE(re.ExecText(text.substr(0, 500)));
    EXPECT_EQ(re.GroupLen(0), 500);
    // Nested empty-capable loops are refused when compiling.
    re.SetExpressionText("((a*)*)*");
    EXPECT_THROW(re.CompileExpression(), ERegExpr);
}

// On the automaton path the searches above that find nothing end at once without
// backtracking; the budget still bounds the backtracker filling the groups of a match,
// here one long match of a loop with a group.
TEST(RegExprLimits, MemoryBudgetOnTheAutomatonPath) {
    test::TestProgramFolder folder({{1041, "too complex"}});
    const std::string text(100000, 'a');
    TRegExpr re;
    re.SetMemoryBudget(1 << 20);
    for (const char* expression : {"(a|aa)*[bc]", "(a|b)*\\d", "(a)+\\d"}) {
        SCOPED_TRACE(expression);
        re.SetExpressionText(expression);
        EXPECT_FALSE(re.ExecText(text));
    }
    re.SetExpressionText("(a){1,}?$");
    int code = 0;
    try {
        re.ExecText(text);
    } catch (const ERegExpr& e) {
        code = e.ErrorCode;
    }
    EXPECT_EQ(code, reeTooComplex);
    EXPECT_EQ(re.GroupPos(0), -1);
    // Without groups to fill, the automaton's match is the answer.
    re.SetExpressionText("a{1,}?$");
    ASSERT_TRUE(re.ExecText(text));
    EXPECT_EQ(re.GroupLen(0), 100000);
}

// Former bug: expressions whose work grows with the square or the power of the text ran
// for minutes or hours. The work budget ends them with reeTooComplex in about a second,
// while a text of the same length with a match is still matched.
TEST(RegExprLimits, RunawayWorkEndsAsTooComplex) {
    test::TestProgramFolder folder({{1041, "too complex"}});
    const struct {
        const char* expression;
        std::string text;
    } runaways[] = {
        // The required literal is in the text, so only the budget can end these.
        {"(?i)x+y", "Y" + std::string(100000, 'x')},       // square of the length
        {"(?i)(a+)+b", "B" + std::string(100000, 'a')},    // exponential backtracking
        {"(?i)(\\w+\\s?)+$", std::string(30, 'w') + "!"},  // nested repeats, short text
    };
    for (const auto& c : runaways) {
        SCOPED_TRACE(c.expression);
        TRegExpr re;
        re.SetEngine(TRegExprEngine::BacktrackOnly);
        re.SetExpressionText(c.expression);
        int code = 0;
        try {
            re.ExecText(c.text);
        } catch (const ERegExpr& e) {
            code = e.ErrorCode;
        }
        EXPECT_EQ(code, reeTooComplex);
        // The automaton finds no match in one pass.
        TRegExpr automaton;
        automaton.SetExpressionText(c.expression);
        EXPECT_FALSE(automaton.ExecText(c.text));
    }
    TRegExpr re;
    re.SetEngine(TRegExprEngine::BacktrackOnly);
    re.SetExpressionText("(?i)x+y");
    EXPECT_TRUE(re.ExecText(std::string(100000, 'x') + "y"));
    EXPECT_EQ(re.GroupLen(0), 100001);
    // The budget is adjustable: a small one gives up on an ordinary search.
    re.SetWorkBudget(1000, 0);
    EXPECT_THROW(re.ExecText("y" + std::string(2000, 'x')), ERegExpr);
    re.SetWorkBudget(TRegExpr::DefaultWorkBase, TRegExpr::DefaultWorkPerByte);
    EXPECT_FALSE(re.ExecText(std::string(2000, 'x')));
    // On the automaton path the budget bounds only the filling of groups.
    TRegExpr automaton;
    automaton.SetWorkBudget(1000, 0);
    automaton.SetExpressionText("(?i)x+y");
    EXPECT_TRUE(automaton.ExecText(std::string(40000, 'x') + "y"));
    automaton.SetExpressionText("(?i)(x+)y");
    EXPECT_THROW(automaton.ExecText(std::string(40000, 'x') + "y"), ERegExpr);
}

// A text without the literal every match holds is rejected in one scan, whatever
// backtracking the expression would need there; in either case when the literal ignores
// case, and the literal's case in the text does not matter then.
TEST(RegExprLimits, TextsWithoutTheRequiredLiteralEndAtOnce) {
    const std::string as(100000, 'a');
    const struct {
        const char* expression;
        std::string text;
        bool matches;
    } cases[] = {
        {"(a+)+b", as, false},
        {"(?i)(a+)+b", as, false},
        {"(?i)(a+)+bc", as + "B", false},
        {"(?i)x+yz", std::string(100000, 'x') + "Yz", true},
        {"(?-i)(a+)+B", as + "b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        TRegExpr re;
        re.SetWorkBudget(1000, 2);  // one pass over the text, far too little to backtrack
        re.SetExpressionText(c.expression);
        EXPECT_EQ(re.ExecText(c.text), c.matches);
    }
}

TEST(RegExprLimits, AbortStopsACatastrophicRun) {
    test::TestProgramFolder folder({{1042, "aborted"}});
    std::atomic<bool> aborted{false};
    TRegExpr re;
    re.SetEngine(TRegExprEngine::BacktrackOnly);  // the automaton ends this run at once
    re.SetAbortFlag(&aborted);
    re.SetWorkBudget(UINT64_MAX, 0);      // only the abort may end this run
    re.SetExpressionText("(a|aa)*[cd]");  // exponential in the length of the a-run
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        aborted = true;
    });
    int code = 0;
    try {
        re.ExecText(std::string(60, 'a') + "b");
    } catch (const ERegExpr& e) {
        code = e.ErrorCode;
    }
    stopper.join();
    EXPECT_EQ(code, reeAborted);
    // The flag stays set: a fresh run stops at once, even in a long plain scan.
    EXPECT_THROW(re.ExecText(std::string(60, 'a')), ERegExpr);
    aborted = false;
    re.SetExpressionText("c");
    EXPECT_FALSE(re.ExecText(std::string(60, 'a')));
}

TEST(RegExprExec, SeparateObjectsDoNotShareState) {
    TRegExpr search, check;
    search.SetExpressionText("(b+)");
    check.SetExpressionText("(a)");
    ASSERT_TRUE(search.ExecText("abba"));
    ASSERT_TRUE(check.ExecText("xa"));
    EXPECT_EQ(search.GroupPos(1), 2);
    EXPECT_EQ(search.GroupLen(1), 2);
    EXPECT_EQ(check.GroupPos(1), 2);
    EXPECT_FALSE(search.ExecAgain());
}

// A run clears only the groups its program may set: those of an earlier program with
// more groups must read as unset all the same, whichever path found the match.
TEST(RegExprExec, AProgramWithFewerGroupsLeavesNoneOfTheOldOnesSet) {
    for (const TRegExprEngine engine : {TRegExprEngine::Automatic, TRegExprEngine::BacktrackOnly}) {
        TRegExpr re;
        re.SetEngine(engine);
        re.SetExpressionText("(a)(b)(c)");
        ASSERT_TRUE(re.ExecText("abc"));
        EXPECT_EQ(re.GroupPos(3), 3);
        re.SetExpressionText("(b)");
        ASSERT_TRUE(re.ExecText("abc"));
        EXPECT_EQ(re.GroupPos(1), 2);
        for (int n : {2, 3}) EXPECT_EQ(re.GroupPos(n), -1) << n;
        re.SetExpressionText("c");
        ASSERT_TRUE(re.ExecText("abc"));
        for (int n : {1, 2, 3}) EXPECT_EQ(re.GroupPos(n), -1) << n;
        EXPECT_FALSE(re.ExecAgain());
        EXPECT_EQ(re.GroupPos(0), -1);
    }
}

TEST(RegExprExec, PairedSeparatorSetting) {
    TRegExpr re;
    re.SetModifierByIndex(5, true);  // m
    re.SetExpressionText("^\\n");
    EXPECT_FALSE(re.ExecText("a\r\nb"));
    re.SetPairedSeparator("");  // no pair: LF after CR starts a line of its own
    EXPECT_TRUE(re.ExecText("a\r\nb"));
    re.SetPairedSeparator("\r\n");
    EXPECT_FALSE(re.ExecText("a\r\nb"));
}

}  // namespace
}  // namespace kw
