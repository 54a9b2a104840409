// ACE 2.0 "blocked" format: the mode switches inside the LZ77 symbol stream and
// the output filters they select (delta and executable). The window always holds
// the unfiltered LZ77 output; the filters work on the way to the sink. The sound
// and picture modes (numbers 3 and up) are not decoded: such a member is refused.
#include <algorithm>

#include "engine/archive/ace/AceDecoder.h"

namespace kw::ace {

namespace {

enum TModeNumber : unsigned {
    mnLz77 = 0,
    mnDelta = 1,
    mnExe = 2,
};

}  // namespace

void TAceDecoder::ReadModeSwitch(TBitReader& bits) {
    FinishFilter();
    unsigned mode = bits.Read(8);
    switch (mode) {
        case mnLz77:
            mode_ = TMode::Lz77;
            break;
        case mnDelta:
            deltaDistance_ = bits.Read(8);
            deltaLength_ = bits.Read(17);
            deltaBuffer_.clear();
            mode_ = TMode::Delta;
            break;
        case mnExe:
            bits.Skip(8);  // a parameter of the filter that decoding does not need
            mode_ = TMode::Exe;
            exeCarry_.clear();
            exePosition_ = emitted_;
            break;
        default:
            throw EArchiveError(
                TArchiveErrorKind::Unsupported,
                "The member uses an ACE 2.0 compression mode that is not supported.");
    }
}

void TAceDecoder::Emit(const uint8_t* data, size_t size) {
    switch (mode_) {
        case TMode::Lz77:
            (*sink_)(reinterpret_cast<const char*>(data), size);
            emitted_ += size;
            break;
        case TMode::Delta:
            EmitDelta(data, size);
            break;
        case TMode::Exe:
            EmitExe(data, size);
            break;
    }
}

void TAceDecoder::EmitDelta(const uint8_t* data, size_t size) {
    size_t take = std::min(size, deltaLength_ - deltaBuffer_.size());
    deltaBuffer_.insert(deltaBuffer_.end(), data, data + take);
    if (deltaBuffer_.size() == deltaLength_) {
        FinishFilter();
        mode_ = TMode::Lz77;
    }
    if (take < size) Emit(data + take, size - take);
}

namespace {

// Turns the absolute call (E8, 32-bit) and jump (E9, 16-bit) targets in `b` back into
// relative ones; `base` is the member position of b[0]. The operand is skipped after
// a conversion. Returns how many leading bytes are final: an opcode too close to the
// end waits for the bytes after it.
size_t FilterExe(std::vector<uint8_t>& b, uint64_t base) {
    size_t i = 0;
    while (i + 5 <= b.size()) {
        if (b[i] != 0xE8 && b[i] != 0xE9) {
            ++i;
            continue;
        }
        const unsigned width = b[i] == 0xE8 ? 4 : 2;
        const uint32_t at = static_cast<uint32_t>(base + i);
        uint32_t target = 0;
        for (unsigned k = 0; k < width; ++k) target |= uint32_t(b[i + 1 + k]) << (8 * k);
        const uint32_t relative = target - at;
        for (unsigned k = 0; k < width; ++k)
            b[i + 1 + k] = static_cast<uint8_t>(relative >> (8 * k));
        i += 1 + width;
    }
    return i;
}

}  // namespace

void TAceDecoder::EmitExe(const uint8_t* data, size_t size) {
    // Filtered as it comes; at most four bytes wait for the next chunk.
    exeCarry_.insert(exeCarry_.end(), data, data + size);
    const size_t done = FilterExe(exeCarry_, exePosition_);
    (*sink_)(reinterpret_cast<const char*>(exeCarry_.data()), done);
    emitted_ += done;
    exePosition_ += done;
    exeCarry_.erase(exeCarry_.begin(), exeCarry_.begin() + static_cast<ptrdiff_t>(done));
}

void TAceDecoder::FinishFilter() {
    if (mode_ == TMode::Exe && !exeCarry_.empty()) {
        // The last bytes of the region hold no whole operand: they pass unchanged.
        (*sink_)(reinterpret_cast<const char*>(exeCarry_.data()), exeCarry_.size());
        emitted_ += exeCarry_.size();
        exeCarry_.clear();
    }
    if (mode_ == TMode::Delta && !deltaBuffer_.empty()) {
        // The planes: every deltaDistance_-th byte, each plane a run of differences.
        std::vector<uint8_t> out(deltaBuffer_.size());
        size_t src = 0;
        unsigned d = std::max(1u, deltaDistance_);
        for (size_t plane = 0; plane < d; ++plane) {
            uint8_t sum = 0;
            for (size_t i = plane; i < out.size(); i += d) {
                sum = static_cast<uint8_t>(sum + deltaBuffer_[src++]);
                out[i] = sum;
            }
        }
        deltaBuffer_.clear();
        (*sink_)(reinterpret_cast<const char*>(out.data()), out.size());
        emitted_ += out.size();
    }
}

}  // namespace kw::ace
