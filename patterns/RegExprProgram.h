// The compiled form of a regular expression, shared by the compiler and the matcher:
// node codes, the node layout inside the program's byte block, and the start-up data.
// Internal to the engine; TRegExpr (RegExpr.h) is the interface the rest of the program uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kw::regexpr {

// Byte 0 of every program.
constexpr uint8_t ProgramMarker = 216;

// Node codes. A node is laid out as kind (1 byte), offset to the next node relative
// to the node's first byte (signed 32-bit, little-endian, 0 = none), then its operand.
enum NodeKind : uint8_t {
    nkEnd = 0,
    nkInputStart = 1,
    nkInputEnd = 2,
    nkAny = 3,
    nkBranch = 6,
    nkBack = 7,
    nkLiteral = 8,
    nkNothing = 9,
    nkStar = 10,
    nkPlus = 11,
    nkDigit = 12,
    nkNotDigit = 13,
    nkCounted = 18,
    nkComment = 19,
    nkLiteralCI = 20,
    nkLoopEntry = 23,
    nkLoop = 24,
    nkSmallSet = 25,
    nkSmallNegSet = 26,
    nkFullSet = 27,
    nkBackRef = 28,
    nkBackRefCI = 29,
    nkLazyStar = 30,
    nkLazyPlus = 31,
    nkLazyCounted = 32,
    nkLazyLoop = 33,
    nkLineStart = 34,
    nkLineEnd = 35,
    nkAnyButSep = 36,
    nkOpenBase = 37,   // group open n is nkOpenBase + n, n = 1..14
    nkCloseBase = 52,  // group close n is nkCloseBase + n
};

constexpr int MaxGroups = 14;  // capturing groups 1..14; group 0 is the whole match
constexpr int MaxLoopNesting = 10;
constexpr size_t NodeHeaderSize = 5;
constexpr size_t SmallSetSize = 3;
constexpr size_t FullSetSize = 32;
constexpr int32_t UnboundedBrace = 2147483646;   // maximum of {n,} and of lazy complex * and +
constexpr int32_t UnboundedRepeat = 2147483647;  // maximum of star and plus on simple nodes

inline int32_t ReadInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteInt32(uint8_t* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline const uint8_t* NextNode(const uint8_t* node) {
    const int32_t offset = ReadInt32(node + 1);
    return offset == 0 ? nullptr : node + offset;
}

inline const uint8_t* Operand(const uint8_t* node) {
    return node + NodeHeaderSize;
}

inline bool IsGroupOpen(uint8_t kind) {
    return kind > nkOpenBase && kind <= nkOpenBase + MaxGroups;
}
inline bool IsGroupClose(uint8_t kind) {
    return kind > nkCloseBase && kind <= nkCloseBase + MaxGroups;
}

// A 256-bit byte set.
struct ByteSet {
    std::array<uint8_t, 32> bits{};

    bool Has(uint8_t b) const { return (bits[b >> 3] >> (b & 7)) & 1; }
    void Add(uint8_t b) { bits[b >> 3] = static_cast<uint8_t>(bits[b >> 3] | 1 << (b & 7)); }
    void AddAll() { bits.fill(0xFF); }
    int Count() const;
};

// Bytes a text's characters stand in for: the invert-case table and the character classes.
struct CharTables {
    std::array<uint8_t, 256> invertCase{};
    ByteSet space;
    ByteSet word;
};

// A compiled program with its start-up data. Never changed once built, so a matcher
// may read it while the owner does anything but recompile.
struct Program {
    std::vector<uint8_t> code;         // code[0] == ProgramMarker
    unsigned modifiers = 0;            // the modifiers it was compiled with
    uint8_t firstByte = 0;             // every match starts with this byte, or 0
    bool anchored = false;             // every match starts at the start position
    size_t requiredOffset = 0;         // offset of the required literal's bytes in code
    size_t requiredLength = 0;         // 0: no required literal
    bool requiredIgnoresCase = false;  // the required literal matches in either case
    ByteSet firstSet;                  // bytes at which a match may start
    int groupCount = 0;                // capturing groups 1..groupCount

    std::string_view RequiredLiteral() const {
        return {reinterpret_cast<const char*>(code.data()) + requiredOffset, requiredLength};
    }
};

// One entry of the matcher's backtrack stack, which lives on the heap so the depth of a
// match is bounded by a memory budget instead of the thread's stack: an alternative still
// to try, or a value to put back when the attempt that changed it fails.
struct BacktrackFrame {
    enum Kind : uint8_t {
        Branch,        // the alternative `node` from `pos`
        RepeatGreedy,  // a repeat's ends from `pos` down to `last`, `unit` bytes apart,
        RepeatLazy,    // or up to it, each followed by `node`; `value`: the byte `node`
                       // must start with, or -1
        LoopRest,      // leave the loop at level `index` from `pos` and go on at `node`
        LoopBody,      // one more pass from `pos` through the body `node` of the loop at
                       // level `index`, whose counter was `value`
        UndoStart,     // group `index`'s start was `node`
        UndoEnd,       // group `index`'s end was `node`
        UndoCount,     // loop counter `index` was `value`
        UndoLevel,     // the loop level was `value`
    };
    Kind kind;
    int16_t index = 0;
    int32_t value = 0;
    const uint8_t* node = nullptr;
    const uint8_t* pos = nullptr;
    const uint8_t* last = nullptr;
    size_t unit = 0;
};

// A compile error: the code and the 0-based offset of the parse position.
struct CompileError {
    int code;
    int position;
};

// Compiles an expression (two passes: sizing, then writing) and computes its start-up
// data. Throws CompileError.
Program CompileProgram(std::string_view expression, unsigned modifiers, const CharTables& tables);

// Fills the start-up data of a program whose code is written (RegExprStartup.cpp).
// `startsWithRepeat`: the expression begins with a repeat, so a required literal pays.
void ComputeStartup(Program& p, bool startsWithRepeat, const CharTables& tables);

}  // namespace kw::regexpr
