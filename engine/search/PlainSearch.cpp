// The plain matching rule, scanned for a pair of the pattern's rarest bytes.

#include "engine/search/PlainSearch.h"

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KW_PAIR_SCAN 1
#endif

namespace kw {

namespace {

constexpr unsigned char UpperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
constexpr unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// How often a byte turns up in source and prose, roughly: higher is more common.
// Only the order matters; it chooses the byte whose hits memchr has to check.
int Commonness(unsigned char c) {
    static constexpr std::string_view byFrequency =
        " etaoinsrlcdhu\npmfgybw_v.,;()k=x\"*/-{}0\t1j2q>z#<&:'[]3";
    const size_t at = byFrequency.find(static_cast<char>(LowerAscii(c)));
    int score = at == std::string_view::npos ? 0 : static_cast<int>(byFrequency.size() - at);
    if (c >= 'A' && c <= 'Z') score /= 2;  // capitals are rarer than small letters
    return score;
}

bool IsAsciiLetter(unsigned char c) {
    return LowerAscii(c) != UpperAscii(c);
}

}  // namespace

TPlainSearcher::TPlainSearcher(std::string_view pattern, unsigned options)
    : pattern_(pattern),
      matchCase_((options & soMatchCase) != 0),
      wholeWord_((options & soWholeWord) != 0) {
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        fold_[byte] = matchCase_ ? byte : UpperAscii(byte);
    }
    for (char& c : pattern_) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
    rare_ = RarestIndex(std::string::npos);
    if (!pattern_.empty()) {
        check_ = rare_ + 1 == pattern_.size() ? 0 : pattern_.size() - 1;
        rareLow_ = static_cast<unsigned char>(pattern_[rare_]);
        rareHigh_ = matchCase_ ? rareLow_ : LowerAscii(rareLow_);
    }
    ChoosePair();
}

// The index of the pattern's rarest byte other than the one at `skip`. With the case
// ignored a letter turns up in both its cases, so both count. A byte equal to the one
// at `skip` counts as common: a pair of two different values is met less often.
size_t TPlainSearcher::RarestIndex(size_t skip) const {
    size_t rarest = 0;
    int best = 1 << 30;
    for (size_t i = 0; i < pattern_.size(); ++i) {
        if (i == skip) continue;
        const auto c = static_cast<unsigned char>(pattern_[i]);
        const bool bothCases = !matchCase_ && LowerAscii(c) != c;
        int score = bothCases ? Commonness(c) + Commonness(LowerAscii(c)) : Commonness(c);
        if (skip < pattern_.size() && pattern_[i] == pattern_[skip]) score += 1000;
        if (score < best) {
            best = score;
            rarest = i;
        }
    }
    return rarest;
}

// The rarest byte and the rarest other one: "define" is looked for as an 'f' with an
// 'n' two bytes on, which few places in a text have.
void TPlainSearcher::ChoosePair() {
#if KW_PAIR_SCAN
    if (pattern_.size() < 2) return;
    pairAt_ = {rare_, RarestIndex(rare_)};
    for (size_t k = 0; k < 2; ++k) {
        const auto c = static_cast<unsigned char>(pattern_[pairAt_[k]]);
        const bool folded = !matchCase_ && IsAsciiLetter(c);
        pairValue_[k] = folded ? LowerAscii(c) : c;
        pairFold_[k] = folded ? 0x20 : 0;
    }
    pairScan_ = true;
#endif
}

bool TPlainSearcher::EqualAt(const unsigned char* at) const {
    if (matchCase_) return std::memcmp(at, pattern_.data(), pattern_.size()) == 0;
    for (size_t i = 0; i < pattern_.size(); ++i) {
        if (fold_[at[i]] != static_cast<unsigned char>(pattern_[i])) return false;
    }
    return true;
}

// The whole-word tests for a pattern that matches at p.
bool TPlainSearcher::Accepts(const unsigned char* text, int64_t size, int64_t start,
                             int64_t p) const {
    if (!wholeWord_) return true;
    if (p != start && !(IsWordChar(text[p]) && p > 0 && !IsWordChar(text[p - 1]))) return false;
    const int64_t end = p + static_cast<int64_t>(pattern_.size());
    return end == size || !IsWordChar(text[end]);
}

// The first byte in [from, limit) that may be the rare byte of a match. With two
// cases to look for, both are searched in windows that double in size, so the work
// stays proportional to the distance of the hit even when one case is far away.
const unsigned char* TPlainSearcher::NextCandidate(const unsigned char* from,
                                                   const unsigned char* limit) const {
    if (rareHigh_ == rareLow_) {
        return static_cast<const unsigned char*>(
            std::memchr(from, rareLow_, static_cast<size_t>(limit - from)));
    }
    for (size_t window = 64; from < limit; window *= 2) {
        const unsigned char* end =
            limit - from > static_cast<std::ptrdiff_t>(window) ? from + window : limit;
        const auto* low = static_cast<const unsigned char*>(
            std::memchr(from, rareLow_, static_cast<size_t>(end - from)));
        const auto* high = static_cast<const unsigned char*>(
            std::memchr(from, rareHigh_, static_cast<size_t>((low ? low : end) - from)));
        if (high != nullptr) return high;
        if (low != nullptr) return low;
        from = end;
    }
    return nullptr;
}

// The first position q in [p, last] that may start a match: the one-byte scan, or the
// vector scan of both pair bytes 16 positions at a time. A block's loads stay inside
// the text because its last position is at most `last`.
int64_t TPlainSearcher::NextPairCandidate(const unsigned char* text, int64_t p,
                                          int64_t last) const {
    const auto rare = static_cast<int64_t>(rare_);
#if KW_PAIR_SCAN
    if (pairScan_) {
        const auto vector = [](unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); };
        const __m128i value0 = vector(pairValue_[0]), value1 = vector(pairValue_[1]);
        const __m128i fold0 = vector(pairFold_[0]), fold1 = vector(pairFold_[1]);
        const unsigned char* at0 = text + pairAt_[0];
        const unsigned char* at1 = text + pairAt_[1];
        for (; p + 15 <= last; p += 16) {
            const __m128i block0 =
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at0 + p)), fold0);
            const __m128i block1 =
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at1 + p)), fold1);
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(block0, value0), _mm_cmpeq_epi8(block1, value1))));
            if (mask != 0) return p + std::countr_zero(mask);
        }
    }
#endif
    if (p > last) return -1;
    const unsigned char* hit = NextCandidate(text + p + rare, text + last + rare + 1);
    return hit == nullptr ? -1 : (hit - text) - rare;
}

int64_t TPlainSearcher::Find(const char* data, int64_t size, int64_t start) const {
    const auto length = static_cast<int64_t>(pattern_.size());
    if (size <= 0 || length == 0 || start < 0 || start > size || start + length > size) return -1;
    const auto* text = reinterpret_cast<const unsigned char*>(data);
    const int64_t last = size - length;  // last candidate position
    if (wholeWord_ && !IsWordChar(static_cast<unsigned char>(pattern_[0]))) {
        // Only start itself can match: no later word start begins with a delimiter.
        return EqualAt(text + start) && Accepts(text, size, start, start) ? start : -1;
    }
    for (int64_t p = start; p <= last;) {
        const int64_t q = NextPairCandidate(text, p, last);
        if (q < 0) return -1;
        // Most hits of the rare byte are no match: one more byte turns them away
        // before the whole pattern is compared.
        if (fold_[text[q + static_cast<int64_t>(check_)]] ==
                static_cast<unsigned char>(pattern_[check_]) &&
            EqualAt(text + q) && Accepts(text, size, start, q)) {
            return q;
        }
        p = q + 1;
    }
    return -1;
}

int64_t FindPlain(const char* text, int64_t size, int64_t start, std::string_view pattern,
                  unsigned options) {
    return TPlainSearcher(pattern, options).Find(text, size, start);
}

}  // namespace kw
