// The start-up data of a compiled program: the bytes a match can begin with, the first
// byte when there is one, whether the match is anchored at the input's start, and the
// longest literal every match must hold. Read-only walks over the written program.

#include <cstring>
#include <vector>

#include "patterns/RegExprProgram.h"

namespace kw::regexpr {
namespace {

class FirstSetWalker {
  public:
    FirstSetWalker(const std::vector<uint8_t>& code, const CharTables& tables, ByteSet& set)
        : code_(code), tables_(tables), set_(set), visited_(code.size(), false) {}

    // Adds every byte that can begin a match from node on. A node already walked adds
    // nothing new, which also ends walks that come round a loop to where they began.
    void Walk(const uint8_t* node) {
        while (node != nullptr) {
            const size_t at = static_cast<size_t>(node - code_.data());
            if (visited_[at]) return;
            visited_[at] = true;
            if (!Step(node)) return;
            node = NextNode(node);
        }
    }

  private:
    void AddRange(int from, int to) {
        for (int b = from; b <= to; ++b) set_.Add(static_cast<uint8_t>(b));
    }

    // Adds what one node contributes; true when the walk goes on to the next node.
    bool Step(const uint8_t* node) {
        const uint8_t kind = node[0];
        const uint8_t* op = Operand(node);
        switch (kind) {
            case nkInputStart:
            case nkInputEnd:
            case nkLineStart:
            case nkLineEnd:
            case nkNothing:
            case nkComment:
            case nkBack:
            case nkLoopEntry:
                return true;
            case nkLiteral:
                set_.Add(op[0]);
                return false;
            case nkLiteralCI:
                set_.Add(op[0]);
                set_.Add(tables_.invertCase[op[0]]);
                return false;
            case nkSmallSet:
                for (size_t i = 0; i < SmallSetSize; ++i) set_.Add(op[i]);
                return false;
            case nkSmallNegSet:
                for (int b = 0; b < 256; ++b) {
                    if (b != op[0] && b != op[1] && b != op[2]) set_.Add(static_cast<uint8_t>(b));
                }
                return false;
            case nkFullSet:
                for (size_t i = 0; i < FullSetSize; ++i) set_.bits[i] |= op[i];
                return false;
            case nkDigit:
                AddRange('0', '9');
                return false;
            case nkNotDigit:
                AddRange(0, '0' - 1);
                AddRange('9' + 1, 255);
                return false;
            case nkAny:
            case nkAnyButSep:
            case nkBackRef:
            case nkBackRefCI:
                set_.AddAll();
                return false;
            case nkBranch:
                return BranchStep(node);
            case nkStar:
            case nkLazyStar:
                Walk(op);
                return true;
            case nkPlus:
            case nkLazyPlus:
                Walk(op);
                return false;
            case nkCounted:
            case nkLazyCounted:
                Walk(op + 8);
                return ReadInt32(op) == 0;
            case nkLoop:
            case nkLazyLoop:
                Walk(node - ReadInt32(op + 8));
                return ReadInt32(op) == 0;
            default:
                return IsGroupOpen(kind) || IsGroupClose(kind);
        }
    }

    bool BranchStep(const uint8_t* node) {
        const uint8_t* next = NextNode(node);
        if (next == nullptr || next[0] != nkBranch) {
            Walk(Operand(node));
            return false;
        }
        for (const uint8_t* b = node; b != nullptr && b[0] == nkBranch; b = NextNode(b)) {
            Walk(Operand(b));
        }
        return false;
    }

    const std::vector<uint8_t>& code_;
    const CharTables& tables_;
    ByteSet& set_;
    std::vector<bool> visited_;
};

}  // namespace

void ComputeStartup(Program& p, bool startsWithRepeat, const CharTables& tables) {
    const uint8_t* base = p.code.data();
    const uint8_t* top = base + 1;
    FirstSetWalker(p.code, tables, p.firstSet).Walk(top);
    const uint8_t* next = NextNode(top);
    if (next != nullptr && next[0] == nkBranch) return;  // several alternatives
    const uint8_t* first = Operand(top);
    if (first[0] == nkLiteral) p.firstByte = Operand(first)[0];
    if (first[0] == nkInputStart) p.anchored = true;
    if (!startsWithRepeat) return;
    for (const uint8_t* n = first; n != nullptr && n[0] != nkEnd; n = NextNode(n)) {
        if (n[0] != nkLiteral && n[0] != nkLiteralCI) continue;
        const auto* bytes = reinterpret_cast<const char*>(Operand(n));
        const size_t length = std::strlen(bytes);
        // A literal of exact bytes is found faster: it wins over one of equal length.
        const bool ignoresCase = n[0] == nkLiteralCI;
        const bool better = length > p.requiredLength ||
                            (length == p.requiredLength && (p.requiredIgnoresCase || !ignoresCase));
        if (better) {
            p.requiredLength = length;
            p.requiredOffset = static_cast<size_t>(Operand(n) - base);
            p.requiredIgnoresCase = ignoresCase;
        }
    }
}

}  // namespace kw::regexpr
