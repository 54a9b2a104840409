// The ACE decompressor: ACE 1.0 LZ77 and the ACE 2.0 "blocked" format (LZ77 with
// mode switches to the delta and executable filters and to the sound and picture
// decoders). One object keeps the sliding window, so members of a solid archive
// are decoded through one object in archive order.
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/archive/ace/AceBits.h"
#include "engine/archive/ace/AceHuffman.h"
#include "engine/archive/ace/AcePic.h"
#include "engine/archive/ace/AceSound.h"

namespace kw::ace {

using TByteSink = std::function<void(const char*, size_t)>;

class TAceDecoder {
  public:
    static constexpr size_t kDefaultFlushChunk = 64 * 1024;

    // `flushChunk` is how many decoded bytes gather before they pass through the
    // filters to the sink; a small value exercises the filters' chunk boundaries.
    explicit TAceDecoder(size_t flushChunk = kDefaultFlushChunk);

    // Forgets the window and all history: the next member starts a new solid chain.
    void Reset();

    // Decodes one member of `size` bytes from its packed data into `sink`. `dictBits`
    // bounds the distances the member may use; `blocked` allows the ACE 2.0 modes.
    void Decode(const uint8_t* data, size_t length, uint64_t size, unsigned dictBits, bool blocked,
                const TByteSink& sink);

    // A stored member of a solid archive still enters the window.
    void AddStored(const uint8_t* data, size_t length);

  private:
    enum class TMode { Lz77, Delta, Exe, Sound, Pic };

    void ReadTables(TBitReader& bits);
    void DecodeLz77Symbol(TBitReader& bits, uint64_t end, uint64_t dictSize);
    void DecodeSound(TBitReader& bits);
    void DecodePicRow(TBitReader& bits, uint64_t end);
    void ReadModeSwitch(TBitReader& bits);
    void Copy(uint32_t distance, uint32_t length);
    void Put(uint8_t byte) {
        window_[pos_ & kWindowMask] = byte;
        ++pos_;
        if (pos_ - flushed_ >= flushChunk_) Flush();
    }
    void Flush();
    void Emit(const uint8_t* data, size_t size);
    void EmitRaw(const uint8_t* data, size_t size);
    void EmitDelta(const uint8_t* data, size_t size);
    void EmitDeltaBlock();
    void EmitExe(const uint8_t* data, size_t size);
    void FinishFilter();

    static constexpr size_t kWindowSize = size_t(1) << kMaxDictBits;
    static constexpr size_t kWindowMask = kWindowSize - 1;

    size_t flushChunk_;
    // Left uninitialised: only pages the member writes are ever touched, and no copy
    // reaches behind pos_, so no byte is read before it was written.
    std::unique_ptr<uint8_t[]> window_;
    uint64_t pos_ = 0;      // bytes ever put into the window
    uint64_t flushed_ = 0;  // of those, bytes handed to the filters
    std::array<uint32_t, 4> history_{};
    THuffman main_;
    THuffman lengths_;
    uint32_t symbolsLeft_ = 0;

    // Output side of the current member.
    const TByteSink* sink_ = nullptr;
    uint64_t remaining_ = 0;  // bytes the member may still produce
    uint64_t emitted_ = 0;    // bytes of this member handed to the sink
    bool blocked_ = false;
    TMode mode_ = TMode::Lz77;
    unsigned modeNumber_ = 0;  // as the last mode switch named it
    unsigned deltaDistance_ = 0;
    size_t deltaLength_ = 0;
    uint8_t deltaCarry_ = 0;  // the running sum goes on from block to block
    std::vector<uint8_t> deltaBuffer_;
    std::vector<uint8_t> exeCarry_;  // up to four bytes of a call target cut by a chunk end
    uint64_t exePosition_ = 0;
    bool exeWideCalls_ = true;  // E8 operands are 32-bit; 16-bit when the mode says so
    std::unique_ptr<TAceSound> sound_;
    std::unique_ptr<TAcePic> pic_;
    std::vector<uint8_t> picRow_;
};

}  // namespace kw::ace
