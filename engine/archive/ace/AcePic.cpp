// The picture decoder: Golomb-Rice codes, neighbourhood contexts and the per-plane
// transforms.
#include "engine/archive/ace/AcePic.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace kw::ace {

namespace {

constexpr size_t kContexts = 365;  // 9 x 9 x 9 neighbourhood shapes, folded by sign
constexpr int kContextHalving = 128;
constexpr int kScoreLimit = 127;
// Real codes stay far below these: an error is at most a byte's worth, so its
// quotient and parameter are small. Beyond them lies damage, and overflow.
constexpr unsigned kMaxQuotient = 4096;
constexpr unsigned kMaxParameter = 16;
constexpr size_t kMaxWidth = size_t(1) << kMaxDictBits;

[[noreturn]] void ThrowCorrupt(const char* what) {
    throw EArchiveError(TArchiveErrorKind::CorruptData, what);
}

// k low bits, then the rest in unary (ones closed by a zero).
uint32_t ReadRice(TBitReader& bits, unsigned k) {
    const uint32_t low = bits.Read(k);
    uint32_t quotient = 0;
    while (bits.Read(1) == 1)
        if (++quotient > kMaxQuotient) ThrowCorrupt("The picture data holds a code too long.");
    return low + (quotient << k);
}

int ReadSignedRice(TBitReader& bits, unsigned k) {
    const uint32_t v = ReadRice(bits, k);
    return (v & 1) ? -static_cast<int>((v + 1) / 2) : static_cast<int>(v / 2);
}

// The neighbour differences in nine steps, -4..4.
int Quantise(int v) {
    const int magnitude = std::abs(v);
    const int step = magnitude == 0    ? 0
                     : magnitude <= 2  ? 1
                     : magnitude <= 6  ? 2
                     : magnitude <= 20 ? 3
                                       : 4;
    return v < 0 ? -step : step;
}

// The size of the zig-zag code of a byte difference taken as signed.
int CodeSize(int difference) {
    const unsigned j = static_cast<unsigned>(difference) & 0xFF;
    return std::bit_width(j < 128 ? 2 * j : 511 - 2 * j);
}

}  // namespace

// How plane p relates to the plane before it: 0 on its own, 1 as a difference,
// 2 as a difference to 11/16 of it. Neighbours are compared in the related form.
struct TAcePic::TPlaneCoding {
    unsigned Kind = 0;
    int Related(int value, int ref) const {
        if (Kind == 0) return value;
        const int base = Kind == 1 ? ref : (11 * ref) >> 4;
        return (128 + value - base) & 0xFF;
    }
    int Output(int value, int ref) const {
        if (Kind == 0) return value;
        const int base = Kind == 1 ? ref : (11 * ref) >> 4;
        return (value + base - 128) & 0xFF;
    }
};

TAcePic::TAcePic(TBitReader& bits) {
    width_ = ReadRice(bits, 12);
    planes_ = ReadRice(bits, 2);
    if (width_ == 0 || planes_ == 0) ThrowCorrupt("The picture has no bytes per row or per pixel.");
    if (width_ > kMaxWidth)
        throw EArchiveError(TArchiveErrorKind::Unsupported,
                            "The picture's rows are wider than this reader supports.");
    for (auto& set : contexts_) set.assign(kContexts, TContext{});
    prev_.assign(width_ + planes_, 0);
}

bool TAcePic::NextRow(TBitReader& bits, std::vector<uint8_t>& row) {
    if (bits.Read(1) == 0) return false;
    std::vector<uint8_t> cur(width_ + planes_, 0);
    for (size_t p = 0; p < planes_; ++p) DecodePlane(bits, p, cur);
    row.assign(cur.begin(), cur.begin() + static_cast<std::ptrdiff_t>(width_));
    prev_ = std::move(cur);
    return true;
}

int TAcePic::ReadError(TBitReader& bits, TContext& context) {
    ++context.Count;
    const unsigned k = std::bit_width(static_cast<unsigned>(context.Sum / context.Count));
    if (k > kMaxParameter) ThrowCorrupt("The picture data holds errors too large.");
    return ReadSignedRice(bits, k);
}

void TAcePic::DecodePlane(TBitReader& bits, size_t p, std::vector<uint8_t>& cur) {
    TPlaneCoding coding;
    if (p > 0) {
        coding.Kind = bits.Read(2);
        if (coding.Kind == 3) ThrowCorrupt("The picture data names an unknown plane coding.");
    }
    std::vector<TContext>& contexts = contexts_[p == 0 ? 0 : 1];
    // A is the byte above, B the one to the left (X, the byte just decoded), C above
    // left and D above right; all in the plane's related form.
    int a = coding.Kind == 0 ? 0 : 128, b = a, c = a, x = a;
    int d = coding.Related(prev_[p], p > 0 ? prev_[p - 1] : 0);
    for (size_t col = p; col < width_; col += planes_) {
        c = a;
        a = d;
        b = x;
        d = coding.Related(prev_[col + planes_], prev_[col + planes_ - 1]);
        TContext& ctx = contexts[static_cast<size_t>(
            std::abs(81 * Quantise(d - a) + 9 * Quantise(a - c) + Quantise(c - b)))];
        const std::array<int, 4> predicted = {a, b, (a + b) >> 1, (a + b - c) & 0xFF};
        const int error = ReadError(bits, ctx);
        x = (predicted[static_cast<size_t>(ctx.Best)] + error) & 0xFF;
        ctx.Sum += std::abs(error);
        if (ctx.Count == kContextHalving) {
            ctx.Count /= 2;
            ctx.Sum >>= 1;
        }
        for (size_t i = 0; i < 4; ++i) ctx.Score[i] += CodeSize(x - predicted[i]);
        ctx.Best = static_cast<int>(std::min_element(ctx.Score.begin(), ctx.Score.end()) -
                                    ctx.Score.begin());
        if (*std::max_element(ctx.Score.begin(), ctx.Score.end()) > kScoreLimit)
            for (int& s : ctx.Score) s >>= 1;
        cur[col] = static_cast<uint8_t>(coding.Output(x, col > 0 ? cur[col - 1] : 0));
    }
}

}  // namespace kw::ace
