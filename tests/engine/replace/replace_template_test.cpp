// Replacement templates: references found in the typed text, escapes decoded
// around them, the literal pieces, input errors with their positions and the
// assembled replacement.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/replace/ReplaceTemplate.h"
#include "escape/EscapeDecoder.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

using Refs = std::vector<TSubExprRef>;

std::vector<std::string> SegmentsOf(const TMapSubExpr& t) {
    std::vector<std::string> out;
    for (int k = 0; k <= t.RefCount(); ++k) out.push_back(t.Segment(k));
    return out;
}

struct ParseCase {
    const char* name;
    std::string typed;
    std::string decoded;
    Refs refs;
    std::vector<std::string> segments;
};

TEST(TemplateParse, ReferencesAndPieces) {
    const ParseCase cases[] = {
        {"two references", R"(a\1b\2)", R"(a\1b\2)", {{1, 1}, {4, 2}}, {"a", "b", ""}},
        {"no reference", "plain", "plain", {}, {"plain"}},
        {"empty", "", "", {}, {""}},
        {"whole match", R"(\0)", R"(\0)", {{0, 0}}, {"", ""}},
        {"adjacent", R"(\1\2)", R"(\1\2)", {{0, 1}, {2, 2}}, {"", "", ""}},
        {"escapes decoded around", R"(\t\1\r\n)", "\t\\1\r\n", {{1, 1}}, {"\t", "\r\n"}},
        {"hex before a reference shifts it", R"(\x41\x42\9)", R"(AB\9)", {{2, 9}}, {"AB", ""}},
        {"decoded backslash and x", R"(\\x)", R"(\x)", {}, {R"(\x)"}},
        {"zero byte is ordinary",
         R"(\x00\1)",
         std::string("\0\\1", 3),
         {{1, 1}},
         {std::string(1, '\0'), ""}},
        {"digit after a plain letter", "a1", "a1", {}, {"a1"}},
        {"escaped backslash then reference", R"(\\\1)", R"(\\1)", {{1, 1}}, {R"(\)", ""}},
        // Former bug: an escaped backslash before a digit became a reference,
        // so a literal backslash and digit could not be written at all.
        {"escaped backslash before digit", R"(\\1)", R"(\1)", {}, {R"(\1)"}},
        {"hex backslash before digit", R"(\x5C2)", R"(\2)", {}, {R"(\2)"}},
    };
    for (const ParseCase& c : cases) {
        TMapSubExpr t;
        t.SetTemplate(c.typed);
        EXPECT_EQ(t.Text(), c.decoded) << c.name;
        EXPECT_EQ(t.Refs(), c.refs) << c.name;
        EXPECT_EQ(SegmentsOf(t), c.segments) << c.name;
        EXPECT_EQ(t.Source(), c.typed) << c.name;
    }
}

TEST(TemplateParse, RefAccessOutsideRaises) {
    TMapSubExpr t;
    t.SetTemplate(R"(x\1y\2z)");
    EXPECT_EQ(t.GetRef(1), (TSubExprRef{4, 2}));
    for (int bad : {-1, 2}) {
        EXPECT_THROW(t.GetRef(bad), EMapSubExpr) << bad;
        EXPECT_THROW(t.SetRef(bad, 0, 0), EMapSubExpr) << bad;
    }
    for (int bad : {-1, 3}) EXPECT_THROW(t.Segment(bad), EMapSubExpr) << bad;
    try {
        t.SetRef(5, 0, 0);
        FAIL();
    } catch (const EMapSubExpr& e) {
        EXPECT_STREQ(e.what(), "The Index is Out of Bounds");
    }

    t.SetRef(0, 4, 3);
    EXPECT_EQ(t.GetRef(0), (TSubExprRef{4, 3}));
}

TEST(TemplateParse, MovedReferencesNeverReadOutsideTheText) {
    TMapSubExpr t;
    t.SetTemplate(R"(ab\1cd)");  // 6 bytes
    t.SetRef(0, 100, 1);
    EXPECT_EQ(SegmentsOf(t), (std::vector<std::string>{"ab\\1cd", ""}));
    t.SetRef(0, -50, 1);
    EXPECT_EQ(SegmentsOf(t), (std::vector<std::string>{"", "ab\\1cd"}));
}

TEST(TemplateParse, SameTextIsNotParsedAgain) {
    TMapSubExpr t;
    t.SetTemplate(R"(a\1)");
    t.SetRef(0, 0, 7);  // only a re-parse would undo this
    t.SetTemplate(R"(a\1)");
    EXPECT_EQ(t.GetRef(0), (TSubExprRef{0, 7}));
    t.SetTemplate(R"(b\2)");
    EXPECT_EQ(t.GetRef(0), (TSubExprRef{1, 2}));
}

// Input errors are worded with the user's language texts and carry the 1-based
// position in the typed text; the template keeps what it held.
TEST(TemplateParse, InputErrorsWithPositions) {
    test::TestProgramFolder program({{123, "short hex at %d"},
                                     {125, "bad hex at %d"},
                                     {126, "bad escape at %d"},
                                     {127, "trailing at %d"}});
    struct Case {
        std::string typed;
        int position;
        std::string message;
    };
    const Case cases[] = {
        {R"(ab\q)", 4, "bad escape at 4"}, {R"(abc\)", 4, "trailing at 4"},
        {R"(\1\x4)", 4, "short hex at 4"}, {R"(\xG1)", 2, "bad hex at 2"},
        {R"(\1\2\)", 5, "trailing at 5"},  {R"(\\\q\3)", 4, "bad escape at 4"},
    };
    for (const Case& c : cases) {
        TMapSubExpr t;
        t.SetTemplate(R"(keep\1)");
        try {
            t.SetTemplate(c.typed);
            ADD_FAILURE() << c.typed << " raised nothing";
        } catch (const EEscapeError& e) {
            EXPECT_EQ(e.Position, c.position) << c.typed;
            EXPECT_EQ(e.Message(), c.message) << c.typed;
        }
        EXPECT_EQ(t.Source(), R"(keep\1)") << c.typed;
        EXPECT_EQ(t.Text(), R"(keep\1)") << c.typed;
        EXPECT_EQ(t.RefCount(), 1) << c.typed;
        // Former bug: the failed text was remembered as parsed, so trying it
        // again passed silently.
        EXPECT_THROW(t.SetTemplate(c.typed), EEscapeError) << c.typed;
    }
}

TEST(TemplateGroups, GroupTextTakesWhatTheMatchHolds) {
    const std::string match = "key=value";
    struct Case {
        int32_t start, length;
        std::string text;
    };
    const Case cases[] = {
        {-1, -1, ""},                                      // took no part
        {0, 3, "key"}, {4, 5, "value"}, {4, 50, "value"},  // cut at the end of the match
        {9, 1, ""},                                        // starts at the end
        {20, 2, ""},   {2, 0, ""},      {2, -3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMapSubExpr::GroupText(match, c.start, c.length), c.text)
            << c.start << "," << c.length;
}

TEST(TemplateGroups, AssembleFillsTheReferences) {
    const std::string match = "key=value";
    const TSubMatches groups = {{0, 3}, {4, 5}, {-1, -1}};  // group 3 took no part
    const std::pair<std::string, std::string> cases[] = {
        {R"(\2=\1)", "value=key"},  {R"([\0])", "[key=value]"},
        {R"(<\3|\4|\9>)", "<||>"},  // unset, and beyond the expression's groups
        {"fixed", "fixed"},         {R"(\1\1\r\n)", "keykey\r\n"},
        {R"(\\1:\1)", R"(\1:key)"},
    };
    for (const auto& [typed, replacement] : cases) {
        TMapSubExpr t;
        t.SetTemplate(typed);
        EXPECT_EQ(t.Assemble(match, groups), replacement) << typed;
    }
    TMapSubExpr plain;
    plain.SetTemplate(R"(<\0\1>)");
    EXPECT_EQ(plain.Assemble("hit", {}), "<hit>");  // a plain search has no groups
}

TEST(TemplateList, HoldsTemplatesAsStrings) {
    TMapStringList templates;
    auto t = std::make_unique<TMapSubExpr>();
    t->SetTemplate(R"(x\1)");
    templates.Add(std::move(t));
    auto* found = dynamic_cast<TMapSubExpr*>(templates.Items(0));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Source(), R"(x\1)");
}

}  // namespace
}  // namespace kw
