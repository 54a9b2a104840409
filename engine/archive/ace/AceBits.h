// Bit input of the ACE decoders: the packed data is a run of little-endian 32-bit
// words whose bits are taken most significant first. Reading past the end of the
// data raises a truncation error instead of inventing bits.
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/archive/ace/AceFormat.h"

namespace kw::ace {

class TBitReader {
  public:
    TBitReader(const uint8_t* data, size_t size)
        : data_(data), size_(size), limitBits_(uint64_t(size) * 8) {
        Refill();
    }

    // The next n bits (n <= 24) without consuming them; beyond the end they read as zeros.
    uint32_t Peek(unsigned n) const {
        return n == 0 ? 0 : static_cast<uint32_t>(buffer_ >> (64 - n));
    }

    void Skip(unsigned n) {
        buffer_ <<= n;
        count_ -= n;
        consumed_ += n;
        if (consumed_ > limitBits_)
            throw EArchiveError(TArchiveErrorKind::Truncated,
                                "The compressed data ends too early.");
        if (count_ < 32) Refill();
    }

    uint32_t Read(unsigned n) {
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }

    uint64_t ConsumedBits() const { return consumed_; }

  private:
    void Refill() {
        uint32_t word = 0;
        for (unsigned i = 0; i < 4; ++i) {
            if (pos_ < size_) word |= uint32_t(data_[pos_]) << (8 * i);
            ++pos_;
        }
        buffer_ |= uint64_t(word) << (32 - count_);
        count_ += 32;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint64_t limitBits_;
    uint64_t consumed_ = 0;
    uint64_t buffer_ = 0;  // the next count_ bits, left-aligned
    unsigned count_ = 0;
};

}  // namespace kw::ace
