// The compiled program seen as a Thompson automaton: every node becomes states with
// ordered epsilon edges (first edge = the backtracker's first choice), consuming states
// over byte classes, and boundary assertions. Counted repeats and complex loops are
// unrolled into copies, so no state needs a counter. The lazy automaton
// (RegExprDfa.h) runs over it; programs it cannot express stay with the backtracker.
// Thread safety: built once per compiled program, then only read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "patterns/RegExprProgram.h"

namespace kw::regexpr {

// What the byte before or after a boundary is, as far as the assertions care.
enum ByteContext : uint8_t {
    bcOther = 0,
    bcCr = 1,
    bcLf = 2,
    bcEdge = 3,  // the text start (before) or the run end (after)
};

enum AssertKind : uint8_t {
    akInputStart,
    akInputEnd,
    akLineStart,
    akLineEnd,
};

struct NfaState {
    enum Kind : uint8_t { Match, Split, Epsilon, Assert, Consume };
    Kind kind = Epsilon;
    AssertKind assertion = akInputStart;  // Assert
    int32_t next = -1;                    // Epsilon, Assert, Consume
    uint32_t first = 0;                   // Split: alternatives in Nfa::alternatives,
    uint32_t count = 0;                   //   first choice first
    int32_t set = -1;                     // Consume: index into Nfa::classSets
};

struct Nfa {
    std::vector<NfaState> states;
    std::vector<int32_t> alternatives;
    std::vector<ByteSet> classSets;  // bit c: byte class c is consumed
    int32_t entry = -1;              // where every attempt begins
    int32_t match = -1;

    // Byte classes: bytes no set, assertion or start rule tells apart share a class.
    std::array<uint8_t, 256> classOf{};
    int classCount = 0;
    std::array<ByteContext, 256> contextOfClass{};  // bcOther, bcCr or bcLf
    ByteSet startClasses;                           // classes of the bytes attempts start at
    bool canStart = false;                          // some byte is in startClasses
    bool anchored = false;                          // attempts start only at the run's start

    bool needsBefore = false;  // some assertion looks at the byte before a boundary
    bool needsAfter = false;   // some assertion looks at the byte after one
    bool hasPair = false;      // CR LF is one line break
    bool unbounded = false;    // a loop stands for a maximum only runs of 2^31 bytes reach

    // Reverse edges, for the automaton that runs backwards from a match's end: for each
    // state the states with an epsilon edge to it, and the consuming states leading to it.
    std::vector<uint32_t> epsilonFromStart, consumeFromStart;  // size states + 1
    std::vector<int32_t> epsilonFrom, consumeFrom;

    bool Consumes(const NfaState& s, int cls) const { return classSets[s.set].Has(cls); }
    // Whether an assertion holds at a boundary between `before` and `after`.
    bool Holds(AssertKind kind, ByteContext before, ByteContext after) const;
};

// Largest automaton built; larger programs (long counted repeats) stay with the
// backtracker, which counts repeats without copies.
constexpr size_t MaxNfaStates = 10000;

// The automaton of a program, or nullptr when the program has back-references, loops
// nested deeper than the backtracker allows, a paired separator other than CR LF, or is
// too large. `hasPair` is the TRegExpr's setting; its separators are CR and LF.
std::unique_ptr<const Nfa> BuildNfa(const Program& program, const CharTables& tables, bool hasPair,
                                    uint8_t pairFirst, uint8_t pairSecond);

}  // namespace kw::regexpr
