// ACE 2.0 "blocked" format: the mode switches inside the symbol stream and the
// output filters they select (delta and executable). The window always holds the
// unfiltered LZ77 output; the filters work on the way to the sink. Sound and
// picture output goes to the window and the sink alike.
#include <algorithm>

#include "engine/archive/ace/AceDecoder.h"

namespace kw::ace {

namespace {

enum TModeNumber : unsigned {
    mnLz77 = 0,
    mnDelta = 1,
    mnExe = 2,
    mnSoundFirst = 3,
    mnSoundLast = 6,
    mnPic = 7,
};

[[noreturn]] void ThrowCorrupt(const char* what) {
    throw EArchiveError(TArchiveErrorKind::CorruptData, what);
}

}  // namespace

void TAceDecoder::ReadModeSwitch(TBitReader& bits) {
    Flush();
    FinishFilter();
    const unsigned mode = bits.Read(8);
    // Naming the mode in force again keeps the sound or picture state.
    const bool same = mode == modeNumber_;
    if (mode == mnLz77) {
        mode_ = TMode::Lz77;
    } else if (mode == mnDelta) {
        deltaDistance_ = bits.Read(8);
        deltaLength_ = bits.Read(17);
        if (deltaDistance_ == 0 || deltaLength_ == 0 || deltaLength_ % deltaDistance_ != 0)
            ThrowCorrupt("The delta filter's block does not divide into its planes.");
        mode_ = TMode::Delta;
    } else if (mode == mnExe) {
        exeWideCalls_ = bits.Read(8) != 0;
        exePosition_ = emitted_;
        mode_ = TMode::Exe;
    } else if (mode >= mnSoundFirst && mode <= mnSoundLast) {
        if (!same || !sound_) sound_ = std::make_unique<TAceSound>(mode - mnSoundFirst);
        sound_->StartSegment();
        mode_ = TMode::Sound;
    } else if (mode == mnPic) {
        if (!same || !pic_) pic_ = std::make_unique<TAcePic>(bits);
        mode_ = TMode::Pic;
    } else {
        throw EArchiveError(TArchiveErrorKind::Unsupported,
                            "The member uses an ACE 2.0 compression mode that is not known.");
    }
    modeNumber_ = mode;
}

void TAceDecoder::DecodeSound(TBitReader& bits) {
    const std::optional<uint8_t> byte = sound_->Next(bits);
    if (byte)
        Put(*byte);
    else
        ReadModeSwitch(bits);
}

void TAceDecoder::DecodePicRow(TBitReader& bits, uint64_t end) {
    if (!pic_->NextRow(bits, picRow_)) {
        ReadModeSwitch(bits);
        return;
    }
    // Rows are decoded whole; the member ends where its size says.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(picRow_.size(), end - pos_));
    for (size_t i = 0; i < take; ++i) Put(picRow_[i]);
}

void TAceDecoder::Emit(const uint8_t* data, size_t size) {
    switch (mode_) {
        case TMode::Lz77:
        case TMode::Sound:
        case TMode::Pic:
            EmitRaw(data, size);
            break;
        case TMode::Delta:
            EmitDelta(data, size);
            break;
        case TMode::Exe:
            EmitExe(data, size);
            break;
    }
}

void TAceDecoder::EmitRaw(const uint8_t* data, size_t size) {
    (*sink_)(reinterpret_cast<const char*>(data), size);
    emitted_ += size;
}

void TAceDecoder::EmitDelta(const uint8_t* data, size_t size) {
    while (size > 0) {
        const size_t take = std::min(size, deltaLength_ - deltaBuffer_.size());
        deltaBuffer_.insert(deltaBuffer_.end(), data, data + take);
        data += take;
        size -= take;
        if (deltaBuffer_.size() == deltaLength_) EmitDeltaBlock();
    }
}

void TAceDecoder::EmitDeltaBlock() {
    // First the running sum over the whole block in stream order, its carry going on
    // from the block before; then the planes, each a run of deltaLength_ / distance
    // bytes, are woven back together.
    for (uint8_t& b : deltaBuffer_) {
        b = static_cast<uint8_t>(b + deltaCarry_);
        deltaCarry_ = b;
    }
    const size_t planes = deltaDistance_;
    const size_t planeSize = deltaLength_ / planes;
    std::vector<uint8_t> out(deltaLength_);
    for (size_t plane = 0; plane < planes; ++plane)
        for (size_t j = 0; j < planeSize; ++j)
            out[j * planes + plane] = deltaBuffer_[plane * planeSize + j];
    deltaBuffer_.clear();
    EmitRaw(out.data(), out.size());
}

namespace {

// Turns the absolute call (E8) and jump (E9) targets in `b` back into relative ones;
// `base` is the member position of b[0]. Jump operands are always 16-bit, call
// operands 16- or 32-bit as the mode says. The operand is skipped after a conversion,
// and an opcode among the last four bytes is left alone. Returns how many leading
// bytes are final: an opcode too close to the end waits for the bytes after it.
size_t FilterExe(std::vector<uint8_t>& b, uint64_t base, bool wideCalls) {
    size_t i = 0;
    while (i + 5 <= b.size()) {
        if (b[i] != 0xE8 && b[i] != 0xE9) {
            ++i;
            continue;
        }
        const unsigned width = b[i] == 0xE8 && wideCalls ? 4 : 2;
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
    const size_t done = FilterExe(exeCarry_, exePosition_, exeWideCalls_);
    EmitRaw(exeCarry_.data(), done);
    exePosition_ += done;
    exeCarry_.erase(exeCarry_.begin(), exeCarry_.begin() + static_cast<ptrdiff_t>(done));
}

void TAceDecoder::FinishFilter() {
    if (mode_ == TMode::Exe && !exeCarry_.empty()) {
        // The last bytes of the region hold no whole operand: they pass unchanged.
        EmitRaw(exeCarry_.data(), exeCarry_.size());
        exeCarry_.clear();
    }
    if (mode_ == TMode::Delta && !deltaBuffer_.empty())
        ThrowCorrupt("A delta block is cut short by a mode switch or the member's end.");
}

}  // namespace kw::ace
