// ACE 1.0 LZ77: code tables, the symbol loop and the sliding window. The ACE 2.0
// mode switches that interrupt the symbol loop live in AceBlocked.cpp.
#include "engine/archive/ace/AceDecoder.h"

#include <algorithm>
#include <cstring>

namespace kw::ace {
namespace {

constexpr size_t kMainSymbols = 284;  // 256 literals, 4 repeats, 23 distance widths, mode switch
constexpr size_t kLengthSymbols = 255;
constexpr unsigned kMaxCodeWidth = 11;
constexpr unsigned kSymRepeat = 256;
constexpr unsigned kSymDistance = 260;
constexpr unsigned kSymModeSwitch = 283;

[[noreturn]] void ThrowCorrupt(const char* what) {
    throw EArchiveError(TArchiveErrorKind::CorruptData, what);
}

}  // namespace

TAceDecoder::TAceDecoder(size_t flushChunk)
    : flushChunk_(std::max<size_t>(flushChunk, 1)), window_(new uint8_t[kWindowSize]) {}

void TAceDecoder::Reset() {
    pos_ = flushed_ = 0;
    history_.fill(0);
    symbolsLeft_ = 0;
    mode_ = TMode::Lz77;
}

void TAceDecoder::ReadTables(TBitReader& bits) {
    ReadTable(bits, kMainSymbols, kMaxCodeWidth, main_);
    ReadTable(bits, kLengthSymbols, kMaxCodeWidth, lengths_);
    symbolsLeft_ = bits.Read(15);
}

void TAceDecoder::Copy(uint32_t distance, uint32_t length) {
    size_t from = static_cast<size_t>(pos_ - distance) & kWindowMask;
    size_t to = static_cast<size_t>(pos_) & kWindowMask;
    bool wraps = from + length > kWindowSize || to + length > kWindowSize;
    if (!wraps && distance > 0) {
        // Without a wrap the source lies `distance` bytes before the output. A copy
        // longer than its distance repeats those bytes: each pass copies all that is
        // written so far, a whole number of periods, so no pass reads what it writes.
        uint8_t* out = &window_[to];
        const uint8_t* source = &window_[from];
        size_t done = 0;
        while (done < length) {
            const size_t n = std::min<size_t>(length - done, size_t{distance} + done);
            std::memcpy(out + done, source, n);
            done += n;
        }
        pos_ += length;
        if (pos_ - flushed_ >= flushChunk_) Flush();
        return;
    }
    while (length--) Put(window_[(pos_ - distance) & kWindowMask]);
}

void TAceDecoder::Decode(const uint8_t* data, size_t length, uint64_t size, unsigned dictBits,
                         bool blocked, const TByteSink& sink) {
    if (dictBits > kMaxDictBits)
        throw EArchiveError(TArchiveErrorKind::Unsupported,
                            "The dictionary size is not supported.");
    TBitReader bits(data, length);
    sink_ = &sink;
    emitted_ = 0;
    remaining_ = size;
    blocked_ = blocked;
    // Solid members share the window only: tables, distance history and every mode's
    // state start afresh.
    mode_ = TMode::Lz77;
    modeNumber_ = 0;
    symbolsLeft_ = 0;
    history_.fill(0);
    deltaCarry_ = 0;
    deltaBuffer_.clear();
    exeCarry_.clear();
    sound_.reset();
    pic_.reset();
    const uint64_t end = pos_ + size;
    const uint64_t dictSize = uint64_t(1) << dictBits;
    while (pos_ < end) {
        if (mode_ == TMode::Sound)
            DecodeSound(bits);
        else if (mode_ == TMode::Pic)
            DecodePicRow(bits, end);
        else
            DecodeLz77Symbol(bits, end, dictSize);
    }
    Flush();
    FinishFilter();
    sink_ = nullptr;
}

void TAceDecoder::DecodeLz77Symbol(TBitReader& bits, uint64_t end, uint64_t dictSize) {
    if (symbolsLeft_ == 0) ReadTables(bits);
    if (symbolsLeft_ == 0) return;  // an empty block: new tables follow
    --symbolsLeft_;
    const unsigned symbol = main_.Decode(bits);
    if (symbol < kSymRepeat) {
        Put(static_cast<uint8_t>(symbol));
        return;
    }
    uint32_t value, count;
    if (symbol < kSymDistance) {
        // A repeated distance moves to the front of the history.
        const unsigned slot = symbol - kSymRepeat;
        value = history_[slot];
        for (unsigned j = slot; j > 0; --j) history_[j] = history_[j - 1];
        history_[0] = value;
        count = lengths_.Decode(bits) + (slot < 2 ? 2 : 3);
    } else if (symbol < kSymModeSwitch) {
        const unsigned width = symbol - kSymDistance;
        value = width < 2 ? width : (1u << (width - 1)) | bits.Read(width - 1);
        for (unsigned j = 3; j > 0; --j) history_[j] = history_[j - 1];
        history_[0] = value;
        count = lengths_.Decode(bits) + (value <= 255 ? 2 : value <= 8191 ? 3 : 4);
    } else if (symbol == kSymModeSwitch) {
        if (!blocked_)
            ThrowCorrupt("The compressed data switches to a mode ACE 1.0 does not have.");
        ReadModeSwitch(bits);
        return;
    } else {
        ThrowCorrupt("The compressed data holds a symbol beyond the alphabet.");
    }
    const uint64_t distance = uint64_t(value) + 1;
    if (distance > dictSize || distance > pos_)
        ThrowCorrupt("The compressed data refers to a distance beyond the window.");
    Copy(static_cast<uint32_t>(distance),
         static_cast<uint32_t>(std::min<uint64_t>(count, end - pos_)));
}

void TAceDecoder::AddStored(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) window_[(pos_ + i) & kWindowMask] = data[i];
    pos_ += length;
    flushed_ = pos_;
}

void TAceDecoder::Flush() {
    while (flushed_ < pos_) {
        size_t start = static_cast<size_t>(flushed_) & kWindowMask;
        size_t n = static_cast<size_t>(std::min<uint64_t>(pos_ - flushed_, kWindowSize - start));
        flushed_ += n;
        Emit(&window_[start], n);
    }
}

}  // namespace kw::ace
