// Random expressions made of the syntax's special bytes, and random subjects: the
// compiler and the matcher either succeed or raise ERegExpr, never crash or hang, group
// bounds stay inside the text, and the group lister counts what the compiler numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "patterns/RegExpr.h"

namespace kw {
namespace {

using namespace regexpr;

// The number of capturing groups in a program, read node by node in byte order.
int ProgramGroups(const std::vector<uint8_t>& code) {
    int groups = 0;
    size_t at = 1;
    while (at < code.size()) {
        const uint8_t kind = code[at];
        const uint8_t* op = code.data() + at + NodeHeaderSize;
        size_t operand = 0;
        switch (kind) {
            case nkLiteral:
            case nkLiteralCI:
                operand = std::strlen(reinterpret_cast<const char*>(op)) + 1;
                break;
            case nkSmallSet:
            case nkSmallNegSet:
                operand = SmallSetSize;
                break;
            case nkFullSet:
                operand = FullSetSize;
                break;
            case nkCounted:
            case nkLazyCounted:
                operand = 8;  // the repeated node follows as the next node in order
                break;
            case nkLoop:
            case nkLazyLoop:
                operand = 12;
                break;
            case nkBackRef:
            case nkBackRefCI:
                operand = 1;
                break;
            default:
                if (IsGroupOpen(kind)) groups = std::max(groups, kind - nkOpenBase);
                break;
        }
        at += NodeHeaderSize + operand;
    }
    return groups;
}

TEST(RegExprFuzz, RandomSpecialBytesNeverCrashOrHang) {
    static const std::string patternBytes = "ab()()[]]{}|*+?^$.\\\\-,0129dswDSWAZxi#: \n";
    static const std::string subjectBytes = "aab\r\n-09A ";
    std::mt19937 rng(7);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int compiled = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string expression;
        const size_t length = 1 + pick(12);
        for (size_t i = 0; i < length; ++i) expression += patternBytes[pick(patternBytes.size())];
        SCOPED_TRACE("expression \"" + expression + "\"");
        TRegExpr re;
        for (int index = 1; index <= 6; ++index) re.SetModifierByIndex(index, pick(2) == 0);
        re.SetExpressionText(expression);
        try {
            re.CompileExpression();
        } catch (const ERegExpr& e) {
            ASSERT_GE(e.CompilePos, 0);
            ASSERT_LE(e.CompilePos, static_cast<int>(expression.size()));
            continue;
        }
        ++compiled;
        std::vector<TRegExprGroup> list;
        if (expression.find('#') == std::string::npos) {
            ASSERT_EQ(TRegExpr::ListGroups(expression, list, false), 0);
            ASSERT_EQ(static_cast<int>(list.size()) - 1, ProgramGroups(re.CompiledProgram()->code));
        }
        std::string text;
        const size_t textLength = pick(14);
        for (size_t i = 0; i < textLength; ++i) text += subjectBytes[pick(subjectBytes.size())];
        SCOPED_TRACE("text \"" + text + "\"");
        try {
            for (bool found = re.ExecText(text); found; found = re.ExecAgain()) {
                for (int g = 0; g <= 14; ++g) {
                    if (re.GroupPos(g) < 0) continue;
                    ASSERT_GE(re.GroupPos(g), 1);
                    ASSERT_GE(re.GroupLen(g), 0);
                    ASSERT_LE(re.GroupPos(g) - 1 + re.GroupLen(g),
                              static_cast<int64_t>(text.size()));
                }
            }
        } catch (const ERegExpr& e) {
            // Only the limits may stop a run of a program we compiled.
            ASSERT_TRUE(e.ErrorCode == reeLoopsTooDeep || e.ErrorCode == reeTooComplex)
                << e.ErrorCode;
        }
    }
    EXPECT_GT(compiled, 1000);
}

}  // namespace
}  // namespace kw
