// ACE 2.0 "blocked" format: the mode switches inside the LZ77 symbol stream and
// the output filters they select (delta and executable). The window always holds
// the unfiltered LZ77 output; the filters work on the way to the sink.
#include <algorithm>

#include "AceDecoder.h"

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
            mode_ = TMode::Exe;
            exeCarry_.clear();
            exePosition_ = 0;
            break;
        default:
            throw EArchiveError(
                TAceErrorKind::Unsupported,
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

void TAceDecoder::EmitExe(const uint8_t* data, size_t size) {
    (*sink_)(reinterpret_cast<const char*>(data), size);
    emitted_ += size;
}

void TAceDecoder::FinishFilter() {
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
