// The automaton path against the backtracker alone: every match and every group of
// random expressions over random subjects must be the same, also from random start
// positions and run ends, with the CR LF pair cleared, and with a cache so small that it
// is cleared and given up all the time; the edge cases of where matches may start and
// end; programs the automaton leaves to the backtracker; the cache's limit; Abort.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "patterns/RegExpr.h"
#include "tests/patterns/RegExprDifferential.h"

namespace kw {
namespace {

using test::RecordRuns;
using test::RunRecord;
using test::Scenario;

struct Tally {
    int compared = 0;
    TRegExprAutomatonStats stats;
    void Add(const TRegExprAutomatonStats& s) {
        stats.AutomatonRuns += s.AutomatonRuns;
        stats.BacktrackRuns += s.BacktrackRuns;
        stats.GaveUp += s.GaveUp;
        stats.SpanMisses += s.SpanMisses;
        stats.CacheClears += s.CacheClears;
        stats.LiteralHits += s.LiteralHits;
    }
};

std::string Describe(const Scenario& s) {
    unsigned m = s.modifiers;
    std::string letters;
    for (const auto& [bit, letter] :
         {std::pair{rmI, 'i'}, {rmS, 's'}, {rmG, 'g'}, {rmM, 'm'}, {rmX, 'x'}}) {
        if (m & bit) letters += letter;
    }
    return "expression \"" + test::Printable(s.expression) + "\" (" + letters + ") on \"" +
           test::Printable(s.subject) + "\" from " + std::to_string(s.from) + " length " +
           std::to_string(s.length) + (s.pairCleared ? " without the CR LF pair" : "") +
           (s.cacheBytes ? " cache " + std::to_string(s.cacheBytes) : "");
}

// Both paths over one scenario; a failure names the first run that differs.
void Compare(const Scenario& s, Tally& tally) {
    TRegExpr oracle, automaton;
    test::ApplyScenario(oracle, s, TRegExprEngine::BacktrackOnly);
    test::ApplyScenario(automaton, s, TRegExprEngine::Automatic);
    const std::vector<RunRecord> expected = RecordRuns(oracle, s);
    // Runs the backtracker gives up on as too complex have no answer to compare with.
    for (const RunRecord& r : expected) {
        if (r.error == reeTooComplex) return;
    }
    const std::vector<RunRecord> found = RecordRuns(automaton, s);
    tally.Add(automaton.AutomatonStats());
    ++tally.compared;
    for (size_t i = 0; i < std::max(expected.size(), found.size()); ++i) {
        const std::string want = i < expected.size() ? test::Describe(expected[i]) : "(no run)";
        const std::string got = i < found.size() ? test::Describe(found[i]) : "(no run)";
        ASSERT_EQ(got, want) << Describe(s) << ", run " << i;
    }
}

Scenario RandomScenario(test::ExpressionGenerator& gen, const std::string& expression,
                        unsigned modifiers) {
    Scenario s;
    s.expression = expression;
    s.modifiers = modifiers;
    s.subject = gen.Subject();
    if (gen.OneIn(4) && !s.subject.empty()) {
        const int size = static_cast<int>(s.subject.size());
        s.from = gen.Pick(1, size + 1);
        if (gen.OneIn(2)) s.length = static_cast<size_t>(gen.Pick(1, size));
    }
    s.pairCleared = gen.OneIn(6);
    return s;
}

TEST(RegExprAutomaton, RandomExpressionsGiveTheBacktrackersMatchesAndGroups) {
    test::ExpressionGenerator gen(20270101);
    Tally tally;
    for (int round = 0; round < 4000; ++round) {
        const std::string expression = gen.Expression();
        const unsigned modifiers = gen.Modifiers();
        for (int k = 0; k < 4; ++k) {
            Compare(RandomScenario(gen, expression, modifiers), tally);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(tally.compared, 12000);
    // Most programs have an automaton, and it answered most of their runs.
    EXPECT_GT(tally.stats.AutomatonRuns, 2 * tally.stats.BacktrackRuns);
    EXPECT_GT(tally.stats.LiteralHits, 1000u);
    EXPECT_EQ(tally.stats.SpanMisses, 0u);
    std::printf(
        "%d scenarios: %llu runs by the automaton (%llu places of a required literal), "
        "%llu by the backtracker\n",
        tally.compared, static_cast<unsigned long long>(tally.stats.AutomatonRuns),
        static_cast<unsigned long long>(tally.stats.LiteralHits),
        static_cast<unsigned long long>(tally.stats.BacktrackRuns));
}

// With room for only a few states the cache is cleared all the time, and runs are given
// up to the backtracker; no result may move.
TEST(RegExprAutomaton, ATinyCacheChangesNoResult) {
    test::ExpressionGenerator gen(777);
    Tally tally;
    for (int round = 0; round < 1500; ++round) {
        const std::string expression = gen.Expression();
        const unsigned modifiers = gen.Modifiers();
        for (int k = 0; k < 3; ++k) {
            Scenario s = RandomScenario(gen, expression, modifiers);
            s.cacheBytes = static_cast<size_t>(gen.Pick(600, 4000));
            Compare(s, tally);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(tally.stats.CacheClears, 100u);
    EXPECT_GT(tally.stats.GaveUp, 10u);
    EXPECT_GT(tally.stats.AutomatonRuns, 1000u);
    EXPECT_EQ(tally.stats.SpanMisses, 0u);
}

struct EdgeCase {
    const char* expression;
    const char* modifiers;  // applied to the defaults (r s g)
    std::string subject;
    int64_t from;
    size_t length;
    const char* pair;      // "" clears it, nullptr keeps CR LF
    const char* expected;  // group 0 of every successive match, or "none"
};

std::string MatchList(const std::vector<RunRecord>& runs) {
    std::string out;
    for (const RunRecord& r : runs) {
        if (r.error != 0) return out + "error " + std::to_string(r.error);
        if (!r.found) break;
        out += (out.empty() ? "" : " ") + std::to_string(r.groups[0].first) + "," +
               std::to_string(r.groups[0].second);
    }
    return out.empty() ? "none" : out;
}

// Empty matches only where a match may start and never at the run end, runs that resume
// between CR and LF, run ends before the text end, matches that start or end inside a
// line break, loops whose body may be empty, and the paired separator.
TEST(RegExprAutomaton, EdgesOfStartsEndsAndLines) {
    const EdgeCase cases[] = {
        {"x*", "", "abc", 1, 0, nullptr, "none"},
        {"x*", "", "axb", 1, 0, nullptr, "2,1"},
        {"a??", "", "bab", 1, 0, nullptr, "2,0"},
        {"\\A|b", "", "bab", 1, 0, nullptr, "1,0 3,1"},
        {"^", "m", "abc", 1, 0, nullptr, "none"},
        {"^", "", "abc", 1, 0, nullptr, "1,0"},
        {"\\A", "", "", 1, 0, nullptr, "1,0"},
        {"x*$", "m", "ab\r\nx", 1, 0, nullptr, "5,1"},
        {"(?i)^", "", "abc", 1, 0, nullptr, "none"},
        {"a\\r|^\\n", "m", "a\r\nb", 1, 0, nullptr, "1,2"},
        {"^\\n", "m", "\r\n", 2, 0, nullptr, "none"},
        {"^b", "m", "ab", 2, 0, nullptr, "none"},
        {"^b", "m", "\nb", 2, 0, nullptr, "2,1"},
        {"\\Ab", "", "ab", 2, 0, nullptr, "none"},
        {"a$", "m", "ab", 1, 1, nullptr, "1,1"},
        {"a$", "m", "ab", 1, 0, nullptr, "none"},
        {"a.", "-s", "abc", 1, 0, "bc", "none"},
        {"a.", "-s", "abc", 1, 2, "bc", "1,2"},
        {"\\n|^\\n", "m", "\r\n\n", 1, 0, nullptr, "2,1 3,1"},
        {"\\r^", "m", "x\r", 1, 0, nullptr, "2,1"},
        {"\\r^", "m", "x\r\n", 1, 0, nullptr, "none"},
        {"b\\s^", "m", "a\nb\n", 1, 0, nullptr, "3,2"},
        {"^\\n", "m", "a\r\nb", 1, 0, "", "3,1"},
        {"$\\n", "m", "a\r\nb", 1, 0, "", "3,1"},
        {"\\r$", "m", "a\r\r\n", 1, 0, nullptr, "2,1"},
        {".$", "m-s", "ab\r\ncd", 1, 0, nullptr, "2,1 6,1"},
        {"((a?)b)*", "", "abbab", 1, 0, nullptr, "1,5"},
        {"(a|b?c)+", "", "acbcx", 1, 0, nullptr, "1,4"},
        {"(a?)?", "", "ab", 1, 0, nullptr, "1,1"},
        {"(a?)??", "", "ab", 1, 0, nullptr, "1,0"},
        {"(a|ab)(c|bcd)(d*)", "", "abcd", 1, 0, nullptr, "1,4"},
        {"(ab|a)*?b", "", "abab", 1, 0, nullptr, "1,4"},
        {"(a+?){2,3}", "", "aaaa", 1, 0, nullptr, "1,3"},
        {"(a|aa)*[cd]", "", std::string(60, 'a') + "c", 1, 0, nullptr, "1,61"},
        {"\\w+\\s*\\(", "", "f (x) g\n(y) h_2(", 1, 0, nullptr, "1,3 7,3 13,4"},
    };
    for (const EdgeCase& c : cases) {
        Scenario s;
        unsigned modifiers = rmR | rmS | rmG;
        ASSERT_TRUE(TRegExpr::ParseModifierLetters(c.modifiers, modifiers));
        s.expression = c.expression;
        s.modifiers = modifiers;
        s.subject = c.subject;
        s.from = c.from;
        s.length = c.length;
        for (const TRegExprEngine engine :
             {TRegExprEngine::Automatic, TRegExprEngine::BacktrackOnly}) {
            SCOPED_TRACE(Describe(s) +
                         (engine == TRegExprEngine::Automatic ? ", automaton" : ", backtracker"));
            TRegExpr re;
            test::ApplyScenario(re, s, engine);
            if (c.pair != nullptr) re.SetPairedSeparator(c.pair);
            EXPECT_EQ(MatchList(RecordRuns(re, s)), c.expected);
        }
    }
}

// Loops whose body may match nothing are refused when compiling, whichever path runs.
TEST(RegExprAutomaton, EmptyCapableLoopsDoNotCompile) {
    for (const char* expression : {"(a?)*", "(a|)+", "(a{0,3})*", "((a*)*)*", "(^|a)+"}) {
        SCOPED_TRACE(expression);
        TRegExpr re;
        re.SetExpressionText(expression);
        EXPECT_THROW(re.CompileExpression(), ERegExpr);
    }
}

// Back-references, loops nested deeper than the backtracker allows, repeats too long to
// unroll and other paired separators stay with the backtracker, with its results and
// errors.
TEST(RegExprAutomaton, ProgramsTheAutomatonCannotRunStayWithTheBacktracker) {
    std::string nested11 = "a", nested8 = "a";
    for (int i = 0; i < 11; ++i) nested11 = "(" + nested11 + "){1,2}";
    for (int i = 0; i < 8; ++i) nested8 = "(" + nested8 + "){1,2}";
    const struct {
        std::string expression;
        const char* pair;
        std::string subject;
        bool supported;
        const char* expected;
    } cases[] = {
        {"(a+)b\\1", nullptr, "xaabaa", false, "2,5"},
        {"(?i)(a)\\1", nullptr, "aA", false, "1,2"},
        {"b|" + nested11, nullptr, "b", false, "1,1"},
        {"b|" + nested11, nullptr, "a", false, "error 1038"},
        {nested8, nullptr, "aa", true, "1,2"},
        {"a{1,20000}", nullptr, "xaaa", false, "2,3"},
        {"(ab){9000}", nullptr, "ab", false, "none"},
        {"a.", "bc", "abcad", false, "4,2"},
        {"ab", "bc", "xab", true, "2,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression.substr(0, 60) + " on " + c.subject);
        TRegExpr re;
        re.SetModifierByIndex(3, false);  // s
        if (c.pair != nullptr) re.SetPairedSeparator(c.pair);
        re.SetExpressionText(c.expression);
        Scenario s;
        s.subject = c.subject;
        EXPECT_EQ(MatchList(RecordRuns(re, s)), c.expected);
        EXPECT_EQ(re.AutomatonStats().Supported, c.supported);
    }
}

// An expression whose automaton has more states than fit: the cache stays under its
// limit, is cleared, and the runs it thrashes on go to the backtracker.
TEST(RegExprAutomaton, TheCacheStaysUnderItsLimit) {
    std::string text;
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245 + 12345;
        text += (x >> 16) & 1 ? 'a' : 'b';
    }
    text[text.size() - 17] = 'a';  // a match, which the backtracker finds in one pass
    text += "x";
    const size_t limits[] = {TRegExpr::DefaultAutomatonMemory, 64 * 1024};
    for (const size_t limit : limits) {
        SCOPED_TRACE(limit);
        TRegExpr re, oracle;
        re.SetAutomatonMemory(limit);
        oracle.SetEngine(TRegExprEngine::BacktrackOnly);
        // 2^17 states tell the last 17 bytes apart.
        for (TRegExpr* r : {&re, &oracle}) r->SetExpressionText("(a|b)*a(a|b){16}x");
        ASSERT_TRUE(re.ExecText(text));
        ASSERT_TRUE(oracle.ExecText(text));
        EXPECT_EQ(re.GroupPos(0), oracle.GroupPos(0));
        EXPECT_EQ(re.GroupLen(0), oracle.GroupLen(0));
        EXPECT_EQ(re.GroupPos(1), oracle.GroupPos(1));
        const TRegExprAutomatonStats stats = re.AutomatonStats();
        EXPECT_TRUE(stats.Supported);
        EXPECT_LE(stats.PeakCacheBytes, limit);
        EXPECT_GT(stats.PeakCacheBytes, limit / 2);
        EXPECT_GT(stats.CacheClears, 0u);
    }
}

// A long counted repeat of one byte class makes a new state of thousands of members at
// nearly every byte; once that has cost more than its allowance for the bytes scanned,
// the backtracker (which counts the repeat at once) takes over for good, with the same
// matches.
TEST(RegExprAutomaton, StatesTooCostlyForTheBytesScannedLeaveTheSearchToTheBacktracker) {
    std::string text(200000, 'a');
    for (size_t i = 0; i < text.size(); i += 97) text[i] = 'z';
    TRegExpr re, oracle;
    oracle.SetEngine(TRegExprEngine::BacktrackOnly);
    for (TRegExpr* r : {&re, &oracle}) r->SetExpressionText("[a-y]{1,3000}");
    std::vector<std::pair<int64_t, int64_t>> found, expected;
    for (bool f = re.ExecText(text); f; f = re.ExecAgain()) {
        found.emplace_back(re.GroupPos(0), re.GroupLen(0));
    }
    for (bool f = oracle.ExecText(text); f; f = oracle.ExecAgain()) {
        expected.emplace_back(oracle.GroupPos(0), oracle.GroupLen(0));
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found.size(), 2062u);
    const TRegExprAutomatonStats stats = re.AutomatonStats();
    EXPECT_TRUE(stats.Supported);
    EXPECT_GT(stats.GaveUp, 2000u);
    EXPECT_LT(stats.AutomatonRuns, 10u);
    // And for good: the next text goes to the backtracker at once.
    ASSERT_TRUE(re.ExecText("bb"));
    EXPECT_EQ(re.AutomatonStats().AutomatonRuns, stats.AutomatonRuns);
}

TEST(RegExprAutomaton, AbortStopsAFreshRunAtOnce) {
    std::atomic<bool> aborted{true};
    TRegExpr re;
    re.SetAbortFlag(&aborted);
    re.SetExpressionText("\\w+\\s*\\(");
    int code = 0;
    try {
        re.ExecText(std::string(100, 'a') + "(");
    } catch (const ERegExpr& e) {
        code = e.ErrorCode;
    }
    EXPECT_EQ(code, reeAborted);
    EXPECT_EQ(re.AutomatonStats().AutomatonRuns, 0u);
    aborted = false;
    EXPECT_TRUE(re.ExecText(std::string(100, 'a') + "("));
    EXPECT_EQ(re.AutomatonStats().AutomatonRuns, 1u);
}

}  // namespace
}  // namespace kw
