// The start scanners and the prefixes of a program's matches.

#include "patterns/RegExprPrefix.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "patterns/RegExprLiteral.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KW_PREFIX_SIMD 1
#endif

namespace kw::regexpr {

namespace {

uint32_t Pack(const uint8_t* bytes, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | bytes[i];
    return v;
}

}  // namespace

StartScanner StartScanner::ForBytes(const std::vector<uint8_t>& bytes) {
    StartScanner s;
    if (bytes.empty() || bytes.size() > s.bytes_.size()) return s;
    s.kind_ = Kind::Bytes;
    s.count_ = static_cast<int>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), s.bytes_.begin());
    for (uint8_t b : bytes) s.density_ += ByteFrequency(b);
    return s;
}

StartScanner StartScanner::ForPrefixes(const std::vector<std::string>& prefixes) {
    StartScanner s;
    if (prefixes.empty() || prefixes[0].empty() || prefixes[0].size() > 3) return s;
    s.kind_ = Kind::Prefixes;
    s.count_ = static_cast<int>(prefixes[0].size());
    uint64_t density = 0;
    for (size_t i = 0; i < prefixes.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(prefixes[i].data());
        s.prefixes_.push_back(Pack(p, s.count_));
        const auto group = static_cast<uint8_t>(1u << (i % 8));
        uint64_t share = 262144;
        for (int k = 0; k < s.count_; ++k) {
            s.low_[k][p[k] & 15] |= group;
            s.high_[k][p[k] >> 4] |= group;
            share = share * ByteFrequency(p[k]) / 262144;
        }
        // Neighbouring bytes are not independent: count each string as likelier.
        density += std::max<uint64_t>(1, share * (s.count_ == 1 ? 1 : 4));
    }
    std::sort(s.prefixes_.begin(), s.prefixes_.end());
    s.density_ = static_cast<uint32_t>(std::min<uint64_t>(density, 262144));
#if defined(KW_PREFIX_SIMD)
    s.simd_ = __builtin_cpu_supports("ssse3");
#endif
    return s;
}

const uint8_t* StartScanner::Find(const uint8_t* from, const uint8_t* to) const {
    switch (kind_) {
        case Kind::Bytes:
            return FindBytes(from, to);
        case Kind::Prefixes:
            return FindPrefixes(from, to);
        case Kind::None:
            break;
    }
    return from < to ? from : nullptr;
}

const uint8_t* StartScanner::FindBytes(const uint8_t* from, const uint8_t* to) const {
    if (from >= to) return nullptr;
    if (count_ == 1) return static_cast<const uint8_t*>(std::memchr(from, bytes_[0], to - from));
    // Windows that double in size keep the work in proportion to the distance of the
    // nearest hit even when one of the bytes is rare.
    for (size_t window = 64; from < to; window *= 2) {
        const uint8_t* limit = static_cast<size_t>(to - from) > window ? from + window : to;
        const uint8_t* first = limit;
        for (int i = 0; i < count_ && first > from; ++i) {
            const void* hit = std::memchr(from, bytes_[i], static_cast<size_t>(first - from));
            if (hit != nullptr) first = static_cast<const uint8_t*>(hit);
        }
        if (first < limit) return first;
        from = limit;
    }
    return nullptr;
}

bool StartScanner::IsPrefixAt(const uint8_t* at) const {
    return std::binary_search(prefixes_.begin(), prefixes_.end(), Pack(at, count_));
}

// Every match is at least as long as the prefixes, so none starts in the last
// count_ - 1 bytes.
const uint8_t* StartScanner::FindPrefixes(const uint8_t* from, const uint8_t* to) const {
    if (from >= to || to - from < count_) return nullptr;
    // The vector scan stops at a candidate it has checked, or where fewer bytes are
    // left than it reads; the rest is checked here.
    const uint8_t* p = simd_ ? FindPrefixesSimd(from, to) : from;
    for (const uint8_t* last = to - count_; p <= last; ++p) {
        if (IsPrefixAt(p)) return p;
    }
    return nullptr;
}

#if defined(KW_PREFIX_SIMD)
// Returns a prefix's place, or the first position of the tail shorter than a vector
// plus the prefix.
__attribute__((target("ssse3"))) const uint8_t* StartScanner::FindPrefixesSimd(
    const uint8_t* from, const uint8_t* to) const {
    const __m128i halfMask = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128();
    __m128i low[3], high[3];
    for (int k = 0; k < count_; ++k) {
        low[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low_[k].data()));
        high[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_[k].data()));
    }
    const uint8_t* p = from;
    // Each load of 16 bytes at p + k stays below to.
    for (; to - p >= 16 + count_ - 1; p += 16) {
        __m128i groups = _mm_set1_epi8(static_cast<char>(0xFF));
        for (int k = 0; k < count_; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            const __m128i lo = _mm_shuffle_epi8(low[k], _mm_and_si128(v, halfMask));
            const __m128i hi =
                _mm_shuffle_epi8(high[k], _mm_and_si128(_mm_srli_epi16(v, 4), halfMask));
            groups = _mm_and_si128(groups, _mm_and_si128(lo, hi));
        }
        auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(groups, zero))) ^ 0xFFFFu;
        while (mask != 0) {
            const uint8_t* at = p + __builtin_ctz(mask);
            if (IsPrefixAt(at)) return at;
            mask &= mask - 1;
        }
    }
    return p;
}
#else
const uint8_t* StartScanner::FindPrefixesSimd(const uint8_t* from, const uint8_t*) const {
    return from;
}
#endif

std::vector<std::string> MatchPrefixes(const Nfa& nfa, size_t limit) {
    // The states reachable without consuming, assertions taken as holding; true when the
    // end of the program is among them.
    const auto close = [&](std::set<int32_t>& states) {
        std::vector<int32_t> stack(states.begin(), states.end());
        bool match = false;
        while (!stack.empty()) {
            const int32_t n = stack.back();
            stack.pop_back();
            const NfaState& s = nfa.states[n];
            std::vector<int32_t> next;
            if (s.kind == NfaState::Match) match = true;
            if (s.kind == NfaState::Epsilon || s.kind == NfaState::Assert) next.push_back(s.next);
            if (s.kind == NfaState::Split) {
                next.assign(nfa.alternatives.begin() + s.first,
                            nfa.alternatives.begin() + s.first + s.count);
            }
            for (int32_t t : next) {
                if (states.insert(t).second) stack.push_back(t);
            }
        }
        return match;
    };
    std::map<std::string, std::set<int32_t>> level{{std::string(), {nfa.entry}}};
    for (int depth = 0; depth < 3; ++depth) {
        for (auto& [prefix, states] : level) {
            // A match may end here: the prefixes must stop at this length.
            if (close(states)) depth = 3;
        }
        if (depth == 3) break;
        std::map<std::string, std::set<int32_t>> next;
        for (const auto& [prefix, states] : level) {
            for (const int32_t n : states) {
                const NfaState& s = nfa.states[n];
                if (s.kind != NfaState::Consume) continue;
                for (int b = 1; b < 256; ++b) {  // a text never holds a 0 byte
                    if (!nfa.Consumes(s, nfa.classOf[b])) continue;
                    next[prefix + static_cast<char>(b)].insert(s.next);
                    if (next.size() > limit) depth = 3;
                }
                if (depth == 3) break;
            }
            if (depth == 3) break;
        }
        if (depth == 3 || next.empty()) break;
        level = std::move(next);
    }
    std::vector<std::string> prefixes;
    for (const auto& [prefix, states] : level) {
        if (!prefix.empty()) prefixes.push_back(prefix);
    }
    return prefixes;
}

}  // namespace kw::regexpr
