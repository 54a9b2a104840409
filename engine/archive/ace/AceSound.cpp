// The sound decoder: run-length and table coding of the prediction errors, and the
// adaptive predictor of each channel.
#include "engine/archive/ace/AceSound.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace kw::ace {

namespace {

constexpr size_t kSoundSymbols = 289;  // 32 run lengths, 256 error codes, mode switch
constexpr unsigned kMaxSoundWidth = 10;
constexpr unsigned kSymLeave = 288;
constexpr unsigned kFirstErrorCode = 32;
constexpr int kAdaptLimit = 40;

// Channel of each byte of a group of four, per mode 3..6.
constexpr std::array<std::array<uint8_t, 4>, 4> kPatterns = {{
    {0, 0, 0, 0},
    {0, 1, 0, 1},
    {0, 1, 0, 2},
    {1, 0, 2, 0},
}};
constexpr std::array<size_t, 4> kChannels = {1, 2, 3, 3};

int Signed8(int x) {
    return static_cast<int8_t>(static_cast<uint8_t>(x));
}

int BitLength(int x) {
    return std::bit_width(static_cast<unsigned>(x));
}

[[noreturn]] void ThrowCorrupt(const char* what) {
    throw EArchiveError(TArchiveErrorKind::CorruptData, what);
}

}  // namespace

TAceSound::TAceSound(unsigned variant)
    : pattern_(kPatterns.at(variant)),
      channels_(kChannels.at(variant)),
      tables_(3 * kChannels.at(variant)) {}

unsigned TAceSound::ReadSymbol(TBitReader& bits, size_t table) {
    while (symbolsLeft_ == 0) {
        for (THuffman& t : tables_) ReadTable(bits, kSoundSymbols, kMaxSoundWidth, t);
        symbolsLeft_ = bits.Read(15);
    }
    --symbolsLeft_;
    const unsigned symbol = tables_[table].Decode(bits);
    if (symbol >= kSoundSymbols)
        ThrowCorrupt("The compressed data holds a symbol beyond the alphabet.");
    return symbol;
}

// The next error code of `channel` (before its sign is unfolded), or nothing on a
// mode switch. A run of n+1 zero codes is one symbol n; the code after a run comes
// from the channel's third table.
std::optional<int> TAceSound::ReadCode(TBitReader& bits, TChannel& channel, size_t table) {
    if (channel.State == TRun::Run) {
        if (channel.Pending > 0)
            --channel.Pending;
        else
            channel.State = TRun::After;
        return 0;
    }
    if (channel.State == TRun::After) {
        const unsigned symbol = ReadSymbol(bits, table + 2);
        if (symbol == kSymLeave) return std::nullopt;
        channel.State = TRun::Normal;
        return static_cast<int>(symbol);
    }
    const unsigned symbol = ReadSymbol(bits, table + (channel.Adapt > kAdaptLimit ? 1 : 0));
    if (symbol == kSymLeave) return std::nullopt;
    if (symbol < kFirstErrorCode) {
        channel.State = symbol == 0 ? TRun::After : TRun::Run;
        channel.Pending = static_cast<int>(symbol) - 1;
        return 0;
    }
    const int code = static_cast<int>(symbol - kFirstErrorCode);
    channel.Adapt = ((channel.Adapt * 7) >> 3) + code;
    return code;
}

std::optional<uint8_t> TAceSound::Next(TBitReader& bits) {
    const unsigned c = pattern_[position_ % 4];
    TChannel& channel = channels_[c];
    const std::optional<int> code = ReadCode(bits, channel, 3 * c);
    if (!code) {
        // Every mode switch we know of falls between groups of four bytes; what
        // should happen to a group cut short is not known, so it is not guessed.
        if (position_ % 4 != 0) ThrowCorrupt("A sound block ends inside a group of samples.");
        return std::nullopt;
    }
    // Even codes are positive errors, odd ones negative: 0, -1, +1, -2, +2, ...
    const int error = (*code & 1) ? -((*code + 1) / 2) : *code / 2;
    const int prediction = channel.ScoreFilter > channel.ScoreLast ? channel.Last : Filter(channel);
    const uint8_t byte = static_cast<uint8_t>(error + prediction);
    Update(channel, byte);
    ++position_;
    return byte;
}

// The filter's prediction, 0..255: the last sample plus a weighted sum of the last
// differences, the weights in eighths.
int TAceSound::Filter(const TChannel& ch) {
    int sum = 8 * ch.Last;
    for (size_t k = 0; k < 4; ++k) sum += ch.Coef[k] * ch.Delta[k];
    return (sum >> 3) & 0xFF;  // a floor shift: the sum may be negative
}

void TAceSound::Update(TChannel& ch, uint8_t byte) {
    const int sample = Signed8(byte);
    ++ch.Samples;
    const int filterError = Signed8(Filter(ch) - sample);
    const int scaled = 8 * filterError;
    // How the error would have shrunk with each coefficient one step up or down.
    for (size_t k = 0; k < 4; ++k) {
        ch.Error[2 * k] += std::abs(scaled - ch.Delta[k]);
        ch.Error[2 * k + 1] += std::abs(scaled + ch.Delta[k]);
    }
    ch.Error[8] += std::abs(scaled);
    const int delta = Signed8(sample - ch.Last);
    ch.ScoreFilter += BitLength(std::abs(filterError));
    ch.ScoreLast += BitLength(std::abs(Signed8(ch.Last - sample)));
    ch.Last = sample;
    if (ch.Samples % 32 == 0) {
        const size_t best = static_cast<size_t>(std::min_element(ch.Error.begin(), ch.Error.end()) -
                                                ch.Error.begin());
        ch.Error.fill(0);
        if (best != 8) {
            int& coef = ch.Coef[best / 2];
            if (best % 2 == 0 && coef >= -16) --coef;
            if (best % 2 == 1 && coef <= 16) ++coef;
        }
        if (ch.Samples % 256 == 0) {
            // The scores keep only the last 256 samples' worth.
            ch.ScoreFilter -= ch.MarkFilter;
            ch.MarkFilter = ch.ScoreFilter;
            ch.ScoreLast -= ch.MarkLast;
            ch.MarkLast = ch.ScoreLast;
        }
    }
    ch.Delta[3] = ch.Delta[2];
    ch.Delta[2] = ch.Delta[1];
    ch.Delta[1] = delta - ch.Delta[0];
    ch.Delta[0] = delta;
}

}  // namespace kw::ace
