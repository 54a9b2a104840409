// Cross-check: a few thousand random small expressions and subjects, run through the
// engine and through the reference matcher of RegExprReference.h, must give the same
// matches (every successive match of a subject) and the same group positions; once with
// the automaton finding the matches, once with the backtracker alone.
#include <gtest/gtest.h>

#include <string>

#include "patterns/RegExpr.h"
#include "tests/patterns/RegExprReference.h"

namespace kw {
namespace {

std::string Show(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

struct Found {
    bool matched = false;
    long start = -1, end = -1;
    std::vector<long> groupStart, groupEnd;
};

// The reference's first match from `from` on, with the engine's rule that an empty
// match is only found where a match can start: an empty match at p may be passed over,
// a non-empty one never. `skippable` collects the positions that may be passed over.
Found ReferenceSearch(test::RefMatcher& ref, const std::string& text, size_t from, int groups,
                      std::vector<size_t>& skippable) {
    Found f;
    for (size_t p = from; p <= text.size(); ++p) {
        size_t e;
        test::RefState st;
        if (!ref.MatchAt(p, e, st)) continue;
        if (e == p) {
            skippable.push_back(p);
            continue;
        }
        f.matched = true;
        f.start = static_cast<long>(p);
        f.end = static_cast<long>(e);
        for (int g = 1; g <= groups; ++g) {
            const bool set = st.start[g] >= 0 && st.end[g] >= 0;
            f.groupStart.push_back(set ? st.start[g] : -1);
            f.groupEnd.push_back(set ? st.end[g] : -1);
        }
        return f;
    }
    return f;
}

// Whether the reference also gives exactly this empty match at p.
bool ReferenceEmptyMatch(test::RefMatcher& ref, size_t p, const Found& engine, int groups) {
    size_t e;
    test::RefState st;
    if (!ref.MatchAt(p, e, st) || e != p) return false;
    for (int g = 1; g <= groups; ++g) {
        const bool set = st.start[g] >= 0 && st.end[g] >= 0;
        if ((set ? st.start[g] : -1) != engine.groupStart[g - 1]) return false;
        if ((set ? st.end[g] : -1) != engine.groupEnd[g - 1]) return false;
    }
    return true;
}

Found EngineFound(TRegExpr& re, int groups) {
    Found f;
    f.matched = true;
    f.start = static_cast<long>(re.GroupPos(0) - 1);
    f.end = f.start + static_cast<long>(re.GroupLen(0));
    for (int g = 1; g <= groups; ++g) {
        const int64_t pos = re.GroupPos(g);
        f.groupStart.push_back(pos < 0 ? -1 : static_cast<long>(pos - 1));
        f.groupEnd.push_back(pos < 0 ? -1 : static_cast<long>(pos - 1 + re.GroupLen(g)));
    }
    return f;
}

int CountGroups(const test::RefNode& n) {
    int count = n.kind == test::RefNode::Group ? 1 : 0;
    for (const auto& c : n.children) count += CountGroups(*c);
    return count;
}

class RegExprCrossCheck : public ::testing::TestWithParam<TRegExprEngine> {};

TEST_P(RegExprCrossCheck, RandomExpressionsAgreeWithTheReference) {
    test::RefGenerator gen(20261215);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        const auto tree = gen.Expression();
        const std::string expression = test::RenderRef(*tree);
        const int groups = CountGroups(*tree);
        test::RefOptions options;
        options.ignoreCase = gen.Pick(0, 3) == 0;
        options.dotAll = gen.Pick(0, 1) == 0;
        options.greedy = gen.Pick(0, 5) != 0;
        options.multiLine = gen.Pick(0, 2) == 0;

        TRegExpr re;
        re.SetEngine(GetParam());
        re.SetModifierByIndex(1, options.ignoreCase);
        re.SetModifierByIndex(3, options.dotAll);
        re.SetModifierByIndex(4, options.greedy);
        re.SetModifierByIndex(5, options.multiLine);
        re.SetExpressionText(expression);
        for (int s = 0; s < 4; ++s) {
            const std::string text = gen.Subject();
            SCOPED_TRACE("expression \"" + Show(expression) + "\" on \"" + Show(text) +
                         "\" i=" + std::to_string(options.ignoreCase) + " s=" +
                         std::to_string(options.dotAll) + " g=" + std::to_string(options.greedy) +
                         " m=" + std::to_string(options.multiLine));
            test::RefMatcher ref(*tree, text, options);
            size_t from = 0;
            bool more;
            try {
                more = re.ExecText(text);
            } catch (const ERegExpr& e) {
                FAIL() << "engine error " << e.ErrorCode;
            }
            for (int guard = 0; guard <= 12; ++guard) {
                std::vector<size_t> skippable;
                const Found expected = ReferenceSearch(ref, text, from, groups, skippable);
                if (!more) {
                    ASSERT_FALSE(expected.matched) << "engine found nothing from " << from
                                                   << ", reference a match at " << expected.start;
                    break;
                }
                const Found found = EngineFound(re, groups);
                ++compared;
                if (found.start == found.end) {
                    // An empty match must be one the reference gives too, at a position
                    // before any non-empty one.
                    ASSERT_TRUE(!expected.matched || found.start < expected.start)
                        << "empty engine match at " << found.start;
                    ASSERT_TRUE(ReferenceEmptyMatch(ref, found.start, found, groups))
                        << "engine's empty match at " << found.start << " unknown to the reference";
                } else {
                    ASSERT_TRUE(expected.matched) << "engine matched at " << found.start;
                    ASSERT_EQ(found.start, expected.start);
                    ASSERT_EQ(found.end, expected.end);
                    ASSERT_EQ(found.groupStart, expected.groupStart);
                    ASSERT_EQ(found.groupEnd, expected.groupEnd);
                }
                from = static_cast<size_t>(found.end + (found.start == found.end ? 1 : 0));
                more = re.ExecAgain();
            }
        }
    }
    EXPECT_GT(compared, 3000);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, RegExprCrossCheck,
                         ::testing::Values(TRegExprEngine::Automatic,
                                           TRegExprEngine::BacktrackOnly),
                         [](const auto& testInfo) {
                             return testInfo.param == TRegExprEngine::Automatic ? "Automaton"
                                                                                : "Backtracker";
                         });

}  // namespace
}  // namespace kw
