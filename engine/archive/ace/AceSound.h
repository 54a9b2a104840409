// The sound modes of ACE 2.0: bytes predicted per channel from the channel's past
// samples, the prediction error coded with three tables per channel (two for
// ordinary codes, chosen by the recent code size, one for the code after a run of
// zero errors). Modes 3..6 differ in the number of channels and in which channel
// each byte of a group of four belongs to.
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/archive/ace/AceBits.h"
#include "engine/archive/ace/AceHuffman.h"

namespace kw::ace {

class TAceSound {
  public:
    // `variant` is the mode number less 3: 0 one channel, 1 two, 2 and 3 three.
    explicit TAceSound(unsigned variant);

    // A mode switch naming this mode again continues with the same state, but the
    // byte pattern starts again at its first byte.
    void StartSegment() { position_ = 0; }

    // The next byte, or nothing when the stream leaves the sound mode here: a mode
    // switch follows in `bits`.
    std::optional<uint8_t> Next(TBitReader& bits);

  private:
    enum class TRun { Normal, Run, After };

    struct TChannel {
        TRun State = TRun::Normal;
        int Pending = 0;  // zero codes still owed by a run
        int Adapt = 0;    // recent code size: picks the channel's second table when large
        int Last = 0;     // the last sample, signed
        std::array<int, 4> Coef{};
        std::array<int, 4> Delta{};  // differences of the last samples, newest first
        std::array<int, 9> Error{};  // the nine candidate coefficient changes, scored
        int ScoreFilter = 0, ScoreLast = 0, MarkFilter = 0, MarkLast = 0;
        uint32_t Samples = 0;
    };

    std::optional<int> ReadCode(TBitReader& bits, TChannel& channel, size_t table);
    unsigned ReadSymbol(TBitReader& bits, size_t table);
    static int Filter(const TChannel& channel);
    static void Update(TChannel& channel, uint8_t byte);

    const std::array<uint8_t, 4>& pattern_;
    std::vector<TChannel> channels_;
    std::vector<THuffman> tables_;
    uint32_t symbolsLeft_ = 0;
    uint64_t position_ = 0;  // bytes since the mode switch
};

}  // namespace kw::ace
