// The expression compiler: program bytes of small programs, every compile error with
// its position and message, the modifier letters and indexes, the paired separator, and
// the group lister.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patterns/RegExpr.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

using Bytes = std::vector<uint8_t>;

// Language texts for the error codes: "E<code>", and the fallback text 1000.
std::map<int, std::string> ErrorTexts() {
    std::map<int, std::string> texts{{1000, "regular expression error"}};
    for (int code : {1004, 1005, 1006, 1008, 1009, 1010, 1011, 1012, 1013, 1015, 1017, 1018, 1020,
                     1021, 1022, 1024, 1029, 1031, 1032, 1033, 1037, 1038, 1040, 1041, 1042}) {
        texts[code] = "E" + std::to_string(code);
    }
    return texts;
}

Bytes Compile(const std::string& expression, unsigned modifiersOff = 0, unsigned modifiersOn = 0) {
    TRegExpr re;
    for (int index = 1; index <= 6; ++index) {
        const unsigned bit = 1u << (index - 1);
        if (modifiersOff & bit) re.SetModifierByIndex(index, false);
        if (modifiersOn & bit) re.SetModifierByIndex(index, true);
    }
    re.SetExpressionText(expression);
    re.CompileExpression();
    return re.CompiledProgram()->code;
}

// A node: kind, next offset (little-endian), operand.
Bytes Node(uint8_t kind, int32_t next, Bytes operand = {}) {
    operand.insert(operand.begin(),
                   {kind, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8),
                    static_cast<uint8_t>(next >> 16), static_cast<uint8_t>(next >> 24)});
    return operand;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all{216};
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(RegExprProgram, SmallProgramsByteForByte) {
    // "ab*": the run "ab" leaves its last byte to the star.
    EXPECT_EQ(Compile("ab*"), Join({Node(6, 24), Node(8, 7, {'a', 0}), Node(10, 12),
                                    Node(8, 0, {'b', 0}), Node(0, 0)}));
    // Small sets: ascending, padded with the highest member; an empty one is 0 0 0.
    EXPECT_EQ(Compile("[cab]"), Join({Node(6, 13), Node(25, 8, {'a', 'b', 'c'}), Node(0, 0)}));
    EXPECT_EQ(Compile("[^b]"), Join({Node(6, 13), Node(26, 8, {'b', 'b', 'b'}), Node(0, 0)}));
    EXPECT_EQ(Compile("\\x00"), Join({Node(6, 13), Node(25, 8, {0, 0, 0}), Node(0, 0)}));
    // With i a member brings its other case along.
    EXPECT_EQ(Compile("[a]", 0, rmI),
              Join({Node(6, 13), Node(25, 8, {'A', 'a', 'a'}), Node(0, 0)}));
    // Four members make a full set; a negated one is stored inverted.
    Bytes bitmap(32, 0);
    bitmap['a' / 8] = 0x1E;  // a b c d
    Bytes inverted(bitmap);
    for (auto& b : inverted) b = static_cast<uint8_t>(~b);
    EXPECT_EQ(Compile("[a-d]"), Join({Node(6, 42), Node(27, 37, bitmap), Node(0, 0)}));
    EXPECT_EQ(Compile("[^abcd]"), Join({Node(6, 42), Node(27, 37, inverted), Node(0, 0)}));
}

TEST(RegExprProgram, QuantifierForms) {
    // Greedy * on a group: branch, the group, back to the branch, or a nothing exit.
    EXPECT_EQ(Compile("(a)*"),
              Join({Node(6, 47), Node(6, 32), Node(38, 5), Node(6, 12), Node(8, 7, {'a', 0}),
                    Node(53, 5), Node(7, -27), Node(6, 5), Node(9, 5), Node(0, 0)}));
    // Counted on a simple atom: minimum and maximum before the repeated node.
    EXPECT_EQ(Compile("a{2,5}"), Join({Node(6, 25), Node(18, 20, {2, 0, 0, 0, 5, 0, 0, 0}),
                                       Node(8, 0, {'a', 0}), Node(0, 0)}));
    // Lazy ? on a group: a loop entry, the group and a lazy loop pointing back to it.
    EXPECT_EQ(Compile("(a)??"),
              Join({Node(6, 49), Node(23, 27), Node(38, 5), Node(6, 12), Node(8, 7, {'a', 0}),
                    Node(53, 5), Node(33, 17, {0, 0, 0, 0, 1, 0, 0, 0, 22, 0, 0, 0}), Node(0, 0)}));
    // {n,} is unbounded at 2147483646; with g off every quantifier is lazy.
    const Bytes unbounded = Compile("x{3,}", rmG);
    EXPECT_EQ(unbounded, Join({Node(6, 25), Node(32, 20, {3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0x7F}),
                               Node(8, 0, {'x', 0}), Node(0, 0)}));
    EXPECT_EQ(Compile("x*", rmG)[6], 30);
    EXPECT_EQ(Compile("x*?")[6], 30);
    EXPECT_EQ(Compile("x+?")[6], 31);
}

TEST(RegExprProgram, NodeKindsOfAtoms) {
    const struct {
        const char* expression;
        unsigned on;
        unsigned off;
        uint8_t kind;  // of the node after the top branch
    } cases[] = {
        {"^", 0, 0, 1},     {"^", rmM, 0, 34},  {"\\A", rmM, 0, 1},  {"$", 0, 0, 2},
        {"$", rmM, 0, 35},  {"\\Z", rmM, 0, 2}, {".", 0, 0, 3},      {".", 0, rmS, 36},
        {"\\d", 0, 0, 12},  {"\\D", 0, 0, 13},  {"\\s", 0, 0, 27},   {"\\W", 0, 0, 27},
        {"a", rmI, 0, 20},  {"\\1", 0, 0, 28},  {"\\1", rmI, 0, 29}, {"(?#c)", 0, 0, 19},
        {"(?i)", 0, 0, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Compile(c.expression, c.off, c.on)[6], c.kind);
    }
}

TEST(RegExprProgram, StartupData) {
    const auto startup = [](const char* expression, unsigned on = 0) {
        TRegExpr re;
        if (on & rmI) re.SetModifierByIndex(1, true);
        re.SetExpressionText(expression);
        re.CompileExpression();
        return *re.CompiledProgram();
    };
    EXPECT_EQ(startup("abc").firstByte, 'a');
    EXPECT_EQ(startup("abc", rmI).firstByte, 0);
    EXPECT_EQ(startup("a|b").firstByte, 0);
    EXPECT_TRUE(startup("^ab").anchored);
    EXPECT_FALSE(startup("^a|b").anchored);
    // The longest top-level literal when the alternative starts with a repeat; the
    // later one on equal lengths.
    EXPECT_EQ(startup("x*abc(d)efgh").RequiredLiteral(), "efgh");
    EXPECT_EQ(startup("x*ab.cd").RequiredLiteral(), "cd");
    EXPECT_EQ(startup("xab*cd").RequiredLiteral(), "");
    EXPECT_EQ(startup("(ab)*cd").RequiredLiteral(), "cd");

    const auto set = startup("(?i)x*k|[0-1]|\\d?-").firstSet;
    std::string members;
    for (int b = 0; b < 256; ++b) {
        if (set.Has(static_cast<uint8_t>(b))) members += static_cast<char>(b);
    }
    EXPECT_EQ(members, "-0123456789KXkx");
    // A lazy optional group that can be empty loops back to itself in the walk.
    EXPECT_EQ(startup("(a?)??b").firstSet.Count(), 2);
    EXPECT_EQ(startup("$").firstSet.Count(), 0);
}

TEST(RegExprCompile, ErrorsWithTheirPositions) {
    test::TestProgramFolder folder(ErrorTexts());
    const std::string fifteen = [] {
        std::string s;
        for (int i = 0; i < 15; ++i) s += "(a)";
        return s;
    }();
    const struct {
        std::string expression;
        int code;
        int position;  // 1-based position of the byte at fault, or the length at the end
    } cases[] = {
        {fifteen, 1004, 43},
        {"(a", 1005, 2},
        {"((a)", 1005, 4},
        {"a)", 1006, 2},
        {"(a))", 1006, 4},
        {"(a{0,3})*", 1008, 9},
        {"(a*)+", 1008, 5},
        {"^*", 1008, 2},
        {"(?i){2}", 1008, 5},
        {"a**", 1009, 3},
        {"a{2}{3}", 1009, 5},
        {"a*??", 1009, 4},
        {"a+{", 1009, 3},
        {"\\xZZ", 1010, 3},
        {"\\x4Z", 1010, 4},
        {"[\\xg0]", 1010, 4},
        {"[z-a]", 1011, 4},
        {"[a-\\x20]", 1011, 7},
        {"[a\\", 1012, 3},
        {"\\x4", 1013, 3},
        {"[\\x4", 1013, 4},
        {"[abc", 1015, 4},
        {"a[]b", 1015, 4},
        {"[a-", 1015, 3},
        {"*a", 1017, 1},
        {"a|?", 1017, 3},
        {"(+)", 1017, 2},
        {"a\\", 1018, 2},
        {"a{123456789}", 1020, 11},
        {"a{1,123456789}", 1020, 13},
        {"x{2,1}", 1021, 6},
        {"(?#abc", 1022, 6},
        {"(?q)", 1024, 3},
        {"(?i-q)", 1024, 5},
        {"(?i", 1024, 3},
        {"(?:a)", 1024, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        TRegExpr re;
        re.SetExpressionText(c.expression);
        try {
            re.CompileExpression();
            ADD_FAILURE() << "compiled";
        } catch (const ERegExpr& e) {
            EXPECT_EQ(e.ErrorCode, c.code);
            EXPECT_EQ(e.CompilePos, c.position);
            EXPECT_EQ(e.Message(), "E" + std::to_string(c.code));
        }
        EXPECT_EQ(re.LastError(), c.code);
        EXPECT_FALSE(re.IsCompiled());
        EXPECT_EQ(re.ErrorPosition(), 0);
    }
}

TEST(RegExprCompile, AcceptedBorderCases) {
    test::TestProgramFolder folder(ErrorTexts());
    for (const char* expression :
         {"(a{1,3})*", "(a?)?",       "a{,3}", "a{x",   "a{",   "{",    "{3}",
          "x{0}",      "a{12345678}", "[]a]",  "[^]a]", "[a-]", "[-a]", "[a-\\d]",
          "[\\d-z]",   "(?i)",        "(?#x)", "(?)",   "(?-)", "\\q",  "\\b",
          "a|",        "|",           "()",    "(|a)",  "\\1",  "(a)??"}) {
        SCOPED_TRACE(expression);
        TRegExpr re;
        re.SetExpressionText(expression);
        EXPECT_NO_THROW(re.CompileExpression());
    }
    // Fourteen groups is the limit; modifier groups and comments are not groups.
    std::string fourteen;
    for (int i = 0; i < 14; ++i) fourteen += "(a)";
    TRegExpr re;
    re.SetExpressionText(fourteen + "(?i)(?#c)");
    EXPECT_NO_THROW(re.CompileExpression());
}

TEST(RegExprCompile, ErrorsOutsideCompilingAndTheFallbackText) {
    test::TestProgramFolder folder({{1000, "fallback"}, {1029, "no expression"}});
    TRegExpr re;
    try {
        re.CompileExpression();
        ADD_FAILURE();
    } catch (const ERegExpr& e) {
        EXPECT_EQ(e.ErrorCode, 1029);
        EXPECT_EQ(e.CompilePos, 0);
        EXPECT_EQ(e.Message(), "no expression");
    }
    re.SetExpressionText("");  // an empty text leaves no expression
    EXPECT_THROW(re.CompileExpression(), ERegExpr);
    try {
        re.SetModifierByIndex(7, true);
        ADD_FAILURE();
    } catch (const ERegExpr& e) {
        EXPECT_EQ(e.ErrorCode, 1037);
        EXPECT_EQ(e.Message(), "fallback");  // text 1037 is empty
    }
    EXPECT_THROW(re.SetModifierByIndex(0, true), ERegExpr);
    for (const char* pair : {"a", "aa", "abc"}) {
        SCOPED_TRACE(pair);
        try {
            re.SetPairedSeparator(pair);
            ADD_FAILURE();
        } catch (const ERegExpr& e) {
            EXPECT_EQ(e.ErrorCode, 1040);
        }
    }
    EXPECT_NO_THROW(re.SetPairedSeparator("\n\r"));
    EXPECT_NO_THROW(re.SetPairedSeparator(""));
}

TEST(RegExprModifiers, LettersAndIndexes) {
    const struct {
        const char* letters;
        unsigned before;
        bool ok;
        unsigned after;
    } cases[] = {
        {"i-x", rmX, true, rmI},
        {"", rmS, true, rmS},
        {"-", rmS, true, rmS},
        {"IRSGMX", 0, true, rmI | rmR | rmS | rmG | rmM | rmX},
        {"-sg", rmS | rmG | rmM, true, rmM},
        {"m-i", rmI, true, rmM},
        {"q", rmS, false, rmS},
        {"i q", 0, false, 0},
        {"i-:", 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        unsigned modifiers = c.before;
        EXPECT_EQ(TRegExpr::ParseModifierLetters(c.letters, modifiers), c.ok);
        EXPECT_EQ(modifiers, c.after);
    }

    TRegExpr re;
    EXPECT_EQ(re.Modifiers(), unsigned{rmR | rmS | rmG});
    const unsigned bits[] = {rmI, rmR, rmS, rmG, rmM, rmX};
    for (int index = 1; index <= 6; ++index) {
        SCOPED_TRACE(index);
        const bool was = re.ModifierByIndex(index);
        re.SetModifierByIndex(index, !was);
        EXPECT_EQ((re.Modifiers() & bits[index - 1]) != 0, !was);
        re.SetModifierByIndex(index, was);
    }
}

TEST(RegExprModifiers, InlineModifiersLastToTheEndOfTheirGroup) {
    // "(?i)" inside a group: its literal is case-insensitive, the one after is not.
    const Bytes inner = Compile("((?i)a)b");
    ASSERT_GE(inner.size(), 30u);
    EXPECT_EQ(inner[16], 19);  // the modifier group's comment node
    EXPECT_EQ(inner[21], 20);  // 'a' case-insensitive
    EXPECT_EQ(inner[33], 8);   // 'b' exact
    // With x: whitespace and comments vanish, a literal run drops its blanks.
    TRegExpr re;
    re.SetModifierByIndex(6, true);
    re.SetExpressionText("a b # note\r\nc");
    ASSERT_TRUE(re.ExecText("xabc"));
    EXPECT_EQ(re.GroupPos(0), 2);
    EXPECT_EQ(re.GroupLen(0), 3);
}

TEST(RegExprListGroups, EntriesAndErrorResults) {
    const auto value = [](int position, int length) { return (length << 16) | position; };
    std::vector<TRegExprGroup> list;
    ASSERT_EQ(TRegExpr::ListGroups("a(b)(c(d))", list, false), 0);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].Text, "a(b)(c(d))");
    EXPECT_EQ(list[0].Value, value(1, 10));
    EXPECT_EQ(list[1].Text, "b");
    EXPECT_EQ(list[1].Value, value(2, 3));
    EXPECT_EQ(list[2].Text, "c(d)");
    EXPECT_EQ(list[2].Value, value(5, 6));
    EXPECT_EQ(list[3].Text, "d");
    EXPECT_EQ(list[3].Value, value(7, 3));

    const struct {
        const char* expression;
        bool comments;
        int result;
        size_t entries;  // when the result is 0
    } cases[] = {
        {"a)b", false, 2, 0},          {"(a", false, -1, 0},      {"[ab", false, ~1, 0},
        {"x[ab", false, ~2, 0},        {"(?ia", false, -1, 0},    {"(?i)a", false, 0, 1},
        {"(?#(x)", false, 0, 1},       {"\\(a\\)", false, 0, 1},  {"[(]", false, 0, 1},
        {"[]()]", false, 0, 1},        {"[^]()]", false, 0, 1},   {"[\\]()]", false, 0, 1},
        {"#(\n(b)", true, 0, 2},       {"#(\n(b)", false, -1, 0}, {"(?x)#(\r\n(b)", false, 0, 2},
        {"(?-x)#(\n(b)", true, -1, 0}, {"", false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(TRegExpr::ListGroups(c.expression, list, c.comments), c.result);
        if (c.result == 0) {
            EXPECT_EQ(list.size(), c.entries);
        }
    }
}

}  // namespace
}  // namespace kw
