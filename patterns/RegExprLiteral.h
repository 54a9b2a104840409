// Finding a literal every match of a program holds: which literal (the rarest of those
// the program's main chain consumes), and a scan for it that compares two of its rarest
// bytes at sixteen positions at a time before comparing the whole literal.
// Thread safety: read-only after construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "patterns/RegExprProgram.h"

namespace kw::regexpr {

// How often a byte occurs in typical text and source code, in units of 1/262144.
uint32_t ByteFrequency(uint8_t b);

class LiteralFinder {
  public:
    LiteralFinder() = default;
    // `ignoreCase`: each byte also matches its other case in `tables`.
    LiteralFinder(std::string literal, bool ignoreCase, const CharTables& tables);

    bool Empty() const { return literal_.empty(); }
    size_t Length() const { return literal_.size(); }
    // The first position q in [from, to) where the literal starts and ends before `to`,
    // or nullptr.
    const uint8_t* Find(const uint8_t* from, const uint8_t* to) const;
    // The expected share of positions that are candidates, in units of 1/262144.
    uint32_t Density() const { return density_; }

  private:
    bool EqualAt(const uint8_t* at) const;

    std::string literal_;
    bool ignoreCase_ = false;
    std::array<uint8_t, 256> other_{};          // the other case of a byte, or the byte
    size_t first_ = 0, second_ = 0;             // the two compared positions (equal for one byte)
    uint8_t firstValue_ = 0, secondValue_ = 0;  // with 0x20 set where case is ignored
    uint8_t firstFold_ = 0, secondFold_ = 0;    // 0x20 where a letter's case is ignored
    uint32_t density_ = 0;
};

// The rarest literal that every match of the program consumes, or an empty finder.
LiteralFinder RequiredLiteral(const Program& program, const CharTables& tables);

}  // namespace kw::regexpr
