// The regular-expression engine: compiles an expression into a byte-coded program of
// linked nodes and runs it over a text by backtracking, one byte at a time. There is no
// substitution here; replacement templates use the group positions a run reports.
//
// Thread safety: one TRegExpr is used by one thread at a time (the job controller
// compiles it, then the search worker runs it). The compiled program is only read
// while a run goes on; the run state (input copy, group bounds, loop counters) belongs
// to the object, so two objects never share anything. The abort flag handed to
// SetAbortFlag may be set from any thread.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/RegExprProgram.h"
#include "platform/KwException.h"

namespace kw {

namespace regexpr {
class Automaton;
}

// Error codes; the message of each is language text of the same number.
enum TRegExprError : int {
    reeTooManyGroups = 1004,
    reeGroupNotClosed = 1005,
    reeUnmatchedParen = 1006,
    reeEmptyRepeat = 1008,
    reeNestedQuantifier = 1009,
    reeBadHexDigit = 1010,
    reeBadRange = 1011,
    reeSetTrailingBackslash = 1012,
    reeHexTooShort = 1013,
    reeSetNotClosed = 1015,
    reeNothingToRepeat = 1017,
    reeTrailingBackslash = 1018,
    reeBraceTooLong = 1020,
    reeBraceMinAboveMax = 1021,
    reeCommentNotClosed = 1022,
    reeBadModifiers = 1024,
    reeRepeatOfUncountable = 1026,
    reeCorruptNodeKind = 1027,
    reeNoEndOfProgram = 1028,
    reeNoExpression = 1029,
    reeBadProgramMarker = 1030,
    reeNoInput = 1031,
    reeBadStartPosition = 1032,
    reeNoPreviousMatch = 1033,
    reeBadModifierIndex = 1037,
    reeLoopsTooDeep = 1038,
    reeLoopOutsideLoop = 1039,
    reeBadPairedSeparator = 1040,
    // A run that needs more stack than its budget gives up instead of overflowing
    // the stack; the search reports that one file as not searched.
    reeTooComplex = 1041,
    // The abort flag was set while a run went on.
    reeAborted = 1042,
};

class ERegExpr : public Exception {
  public:
    ERegExpr(const std::string& message, int errorCode, int compilePos)
        : Exception(message), ErrorCode(errorCode), CompilePos(compilePos) {}
    int ErrorCode;
    // While compiling: the parse position's offset from the expression start, which is
    // the 1-based position of the byte at fault (the expression's length when the
    // fault is a missing end). 0 for errors outside compiling.
    int CompilePos;
};

// Modifier bits.
enum TRegExprModifier : unsigned {
    rmI = 1,   // case-insensitive literals, sets and back-references
    rmR = 2,   // code-page-1251 Cyrillic ranges in sets
    rmS = 4,   // '.' matches line separators too
    rmG = 8,   // greedy quantifiers (off: every quantifier is lazy)
    rmM = 16,  // '^' and '$' at line starts and ends
    rmX = 32,  // whitespace and '#' comments in the expression are ignored
};

// One entry of ListGroups: a group's text and its packed position and length.
struct TRegExprGroup {
    std::string Text;
    // Low 16 bits: 1-based position of the '(' (1 for entry 0); high 16 bits: the
    // length including both parentheses (the whole expression's length for entry 0).
    int32_t Value = 0;
};

// Which matcher answers a run.
enum class TRegExprEngine : uint8_t {
    // The lazy automaton finds each match, the backtracker fills only its groups; the
    // backtracker alone runs programs the automaton cannot (back-references, loops
    // nested too deep, repeats too long to unroll) and the runs the automaton gives up
    // on (a cache that thrashes, states too costly for the bytes they serve).
    Automatic,
    // The backtracker alone, as a reference for tests and benchmarks.
    BacktrackOnly,
};

// What the automaton did, for tests and benchmarks.
struct TRegExprAutomatonStats {
    bool Supported = false;      // the current program has an automaton
    uint64_t AutomatonRuns = 0;  // runs the automaton answered
    uint64_t BacktrackRuns = 0;  // runs the backtracker searched
    uint64_t GaveUp = 0;         // of those, runs the automaton gave up on
    uint64_t SpanMisses = 0;     // groups not found on the automaton's match (never expected)
    uint64_t CacheClears = 0;
    uint64_t LiteralHits = 0;   // places of a literal every match holds, skipped to
    size_t PeakCacheBytes = 0;  // both directions' caches together, largest seen
};

class TRegExpr {
  public:
    TRegExpr();
    ~TRegExpr();
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;

    // Compiling side.
    void SetExpressionText(std::string_view text);  // discards the compiled program
    const std::string& ExpressionText() const { return expression_; }
    void CompileExpression();
    bool IsCompiled() const { return program_ != nullptr; }
    unsigned Modifiers() const { return modifiers_; }
    void SetModifierByIndex(int index, bool on);  // 1..6 = i r s g m x
    bool ModifierByIndex(int index) const;
    void SetPairedSeparator(std::string_view pair);  // two different bytes, or empty
    int ErrorPosition() const { return compiling_ ? errorPosition_ : 0; }
    int LastError() const { return lastError_; }

    // Applies letters such as "i-x" to modifiers; false (and modifiers unchanged) when
    // the text holds anything but the letters i r s g m x (either case) and '-'.
    static bool ParseModifierLetters(std::string_view letters, unsigned& modifiers);
    // Lists the groups of an expression (entry 0 is the whole expression). Returns 0,
    // or an error result: the position of an unmatched ')', -1 for an open group or an
    // unclosed "(?", the bitwise complement of the position of an unclosed '['.
    static int ListGroups(std::string_view expression, std::vector<TRegExprGroup>& list,
                          bool comments);

    // Matching side. Positions are 1-based.
    bool ExecText(const char* text, size_t length);  // length 0: up to the first 0 byte
    bool ExecText(std::string_view text) { return ExecTextBytes(text); }
    // ExecText without copying: `text` is searched where it lies, up to its first 0
    // byte. The caller keeps those bytes alive and unchanged until this object's next
    // ExecText or ExecTextInPlace; runs and group queries before that read them.
    bool ExecTextInPlace(std::string_view text);
    bool ExecFrom(int64_t position, size_t length = 0);
    bool ExecAgain();
    int64_t GroupPos(int n) const;
    int64_t GroupLen(int n) const;

    // Set from any thread. A run polls it after every few thousand node steps or bytes
    // compared and then raises reeAborted. nullptr: no flag.
    void SetAbortFlag(const std::atomic<bool>* flag) { abortFlag_ = flag; }
    // Bytes of backtrack stack a run may hold before it gives up with reeTooComplex. The
    // stack is on the heap, so a run's depth does not depend on the thread's stack.
    void SetMemoryBudget(size_t bytes) { memoryBudget_ = bytes; }
    static constexpr size_t DefaultMemoryBudget = size_t{256} << 20;
    // The work one search may do before it gives up with reeTooComplex, like PCRE2's
    // match limit: `base` steps plus `perByte` for each byte it searches, so a long text
    // gets room in proportion and a runaway expression ends in seconds, not hours.
    // A node step counts 1, a repeat or back-reference 1 per byte it compares.
    void SetWorkBudget(uint64_t base, uint64_t perByte) {
        workBase_ = base;
        workPerByte_ = perByte;
        workBytesLimit_ = (UINT64_MAX - base) / std::max<uint64_t>(perByte, 1);
    }
    static constexpr uint64_t DefaultWorkBase = 10'000'000;
    static constexpr uint64_t DefaultWorkPerByte = 1'000;

    // The matcher that answers runs (Automatic unless a test or benchmark says).
    void SetEngine(TRegExprEngine engine) { engine_ = engine; }
    // Cache room of the automaton, both directions together (the program's automaton
    // itself comes on top). A cache that fills up is cleared; one cleared over and over
    // leaves the rest of the text to the backtracker.
    void SetAutomatonMemory(size_t bytes);
    static constexpr size_t DefaultAutomatonMemory = size_t{8} << 20;
    TRegExprAutomatonStats AutomatonStats() const;

    // The compiled program, for inspection (nullptr when not compiled).
    const regexpr::Program* CompiledProgram() const { return program_.get(); }

    // The state of one run; the matcher's only writable data.
    struct RunState {
        std::vector<uint8_t> input;     // the text and a terminating 0 byte
        const uint8_t* text = nullptr;  // the searched bytes: input's, or the caller's
        size_t textLength = 0;
        const uint8_t* start = nullptr;  // input start
        const uint8_t* end = nullptr;    // input end
        const uint8_t* pos = nullptr;    // current position
        std::array<const uint8_t*, regexpr::MaxGroups + 1> groupStart{};
        std::array<const uint8_t*, regexpr::MaxGroups + 1> groupEnd{};
        std::array<int32_t, regexpr::MaxLoopNesting> loopCount{};
        int loopLevel = 0;  // 0 = outside any loop; slot n is loopCount[n - 1]
        std::vector<regexpr::BacktrackFrame> backtrack;  // kept between runs while small
        bool hasInput = false;

        int groupsInUse = regexpr::MaxGroups;  // groups above it are unset

        // Unsets groups 0..upTo; a run clears only those its program may have set, so a
        // search with a million matches does not clear all fifteen for each.
        void ClearGroups(int upTo = regexpr::MaxGroups) {
            groupStart[0] = nullptr;
            groupEnd[0] = nullptr;
            for (int n = 1; n <= upTo; ++n) {
                groupStart[n] = nullptr;
                groupEnd[n] = nullptr;
            }
        }
    };

    // What the matcher reads besides the program.
    struct RunConfig {
        const regexpr::CharTables* tables = nullptr;
        regexpr::ByteSet lineSeparators;
        bool hasPair = false;
        uint8_t pairFirst = 0;
        uint8_t pairSecond = 0;
        const std::atomic<bool>* abortFlag = nullptr;
        size_t memoryBudget = DefaultMemoryBudget;
        uint64_t workBudget = UINT64_MAX;  // for one search, from its start position
    };

  private:
    [[noreturn]] void RaiseError(int code, int compilePos = 0);
    bool ExecTextBytes(std::string_view text);
    void StoreInput(std::string_view text);
    void DiscardProgram();
    bool SearchFrom(const uint8_t* s);
    bool Backtrack(const uint8_t* s, const uint8_t* matchStart, const uint8_t* matchEnd);
    regexpr::Automaton* AutomatonForRun();

    std::string expression_;
    bool hasExpression_ = false;
    std::unique_ptr<const regexpr::Program> program_;
    unsigned modifiers_;
    regexpr::CharTables tables_;
    std::string lineSeparators_;
    regexpr::ByteSet separatorSet_;  // lineSeparators_ as a set, for each run
    bool hasPair_ = true;
    uint8_t pairFirst_ = 13;
    uint8_t pairSecond_ = 10;
    int lastError_ = 0;
    bool compiling_ = false;
    int errorPosition_ = 0;
    const std::atomic<bool>* abortFlag_ = nullptr;
    size_t memoryBudget_ = DefaultMemoryBudget;
    uint64_t workBase_ = DefaultWorkBase;
    uint64_t workPerByte_ = DefaultWorkPerByte;
    // Beyond this many bytes searched the work budget is unlimited (no overflow).
    uint64_t workBytesLimit_ = (UINT64_MAX - DefaultWorkBase) / DefaultWorkPerByte;
    RunState run_;
    // The automaton of program_, made at its first run; its caches are this object's.
    TRegExprEngine engine_ = TRegExprEngine::Automatic;
    std::unique_ptr<regexpr::Automaton> automaton_;
    bool automatonTried_ = false;
    size_t automatonMemory_ = DefaultAutomatonMemory;
    TRegExprAutomatonStats stats_;  // of runs so far; the cache figures of past programs
};

}  // namespace kw
