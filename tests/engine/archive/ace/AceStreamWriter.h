// Builds ACE compressed streams bit by bit for tests of the modes no fixture holds:
// bits packed most significant first into little-endian 32-bit words, and code
// tables written the way the archiver sends them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/archive/ace/AceHuffman.h"

namespace kw::acetest {

class TStreamWriter {
  public:
    struct TCode {
        uint32_t Bits = 0;
        unsigned Width = 0;
    };
    using TCodes = std::map<unsigned, TCode>;

    void Bits(unsigned n, uint32_t value) {
        for (unsigned i = n; i-- > 0;) {
            if (count_ % 32 == 0) words_.push_back(0);
            if ((value >> i) & 1) words_.back() |= 1u << (31 - count_ % 32);
            ++count_;
        }
    }

    void Symbol(const TCodes& codes, unsigned symbol) {
        const TCode& code = codes.at(symbol);
        Bits(code.Width, code.Bits);
    }

    // Writes a table giving symbol i the width widths[i] (0: unused) and returns the
    // codes the reader will assign. `sent` overrides the count field, to send more
    // widths than follow.
    TCodes Table(const std::vector<uint8_t>& widths, size_t sent = 0) {
        constexpr unsigned kUpper = 12;  // widths 0..11 sent as themselves, modulo 12
        Bits(9, static_cast<uint32_t>((sent ? sent : widths.size()) - 1));
        Bits(4, 0);  // no minimum
        Bits(4, kUpper);
        const std::vector<uint8_t> preWidths(kUpper + 1, 4);
        for (size_t i = 0; i < preWidths.size(); ++i) Bits(3, preWidths[i]);
        const TCodes pre = Codes(preWidths);
        uint8_t before = 0;
        for (uint8_t w : widths) {
            Symbol(pre, (w + kUpper - before) % kUpper);
            before = w;
        }
        return Codes(widths);
    }

    // The codes the reader builds from these widths (its sort, shortest codes first).
    static TCodes Codes(const std::vector<uint8_t>& widths) {
        const std::vector<uint16_t> order = ace::SortByWidth(widths, widths.size());
        size_t used = 0;
        while (used < order.size() && widths[order[used]] != 0) ++used;
        if (used <= 1) return {{order.at(0), TCode{0, 1}}};
        TCodes codes;
        uint32_t slot = 0;  // in units of 2^-16 of the code space
        for (size_t k = used; k-- > 0;) {
            const unsigned w = widths[order[k]];
            codes[order[k]] = TCode{slot >> (16 - w), w};
            slot += 1u << (16 - w);
        }
        return codes;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        for (uint32_t w : words_)
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
        return out;
    }

  private:
    std::vector<uint32_t> words_;
    size_t count_ = 0;
};

}  // namespace kw::acetest
