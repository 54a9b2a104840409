// Prefix codes of the ACE decoders: built from a list of code widths and decoded
// with one table look-up of the longest width. The archiver assigns codes in the
// order of its own width sort, which this builder reproduces.
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/archive/ace/AceBits.h"

namespace kw::ace {

class THuffman {
  public:
    // Widths of 0 mark unused symbols; every width must be at most maxWidth. Only
    // the first `count` widths were sent, and only they take part in the sort.
    // A table with a single used symbol gives it a 1-bit code (the bit 0); with none,
    // the symbol the sort puts first gets it. Throws CorruptData when the widths
    // oversubscribe the code space.
    void Build(const std::vector<uint8_t>& widths, size_t count, unsigned maxWidth);

    unsigned Decode(TBitReader& bits) const {
        uint16_t symbol = table_[bits.Peek(maxWidth_)];
        if (symbol == kNone) ThrowBadCode();
        bits.Skip(widths_[symbol]);
        return symbol;
    }

    size_t SymbolCount() const { return widths_.size(); }

  private:
    static constexpr uint16_t kNone = 0xFFFF;
    [[noreturn]] static void ThrowBadCode();

    unsigned maxWidth_ = 0;
    std::vector<uint8_t> widths_;
    std::vector<uint16_t> table_ = std::vector<uint16_t>(1, kNone);
};

// Reads one code table as the archiver sends it (widths through a small pre-tree,
// delta-coded) for an alphabet of `alphabet` symbols, and builds it into `table`.
void ReadTable(TBitReader& bits, size_t alphabet, unsigned maxWidth, THuffman& table);

// Orders symbols 0..count-1 by falling width the way the archiver does: an
// unstable sort, whose order among equal widths decides which symbol gets which code.
std::vector<uint16_t> SortByWidth(const std::vector<uint8_t>& widths, size_t count);

}  // namespace kw::ace
