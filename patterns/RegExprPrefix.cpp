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

StartScanner StartScanner::ForPrefixes(const std::vector<std::string>& prefixes, int widest) {
    StartScanner s;
    if (prefixes.empty()) return s;
    size_t shortest = 3;
    for (const std::string& p : prefixes) shortest = std::min(shortest, p.size());
    if (shortest == 0) return s;
    s.kind_ = Kind::Prefixes;
    s.count_ = static_cast<int>(shortest);
    s.keyMask_ = (1u << (8 * s.count_)) - 1;
    std::vector<uint32_t> keys;
    for (const std::string& p : prefixes) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(p.data());
        keys.push_back(Pack(bytes, s.count_));
        uint64_t value = 0;
        std::memcpy(&value, bytes, std::min<size_t>(p.size(), 8));
        const uint64_t mask = p.size() >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * p.size())) - 1;
        s.prefixes_.push_back({static_cast<uint32_t>(value) & s.keyMask_,
                               static_cast<uint32_t>(p.size()), mask, value});
    }
    std::sort(s.prefixes_.begin(), s.prefixes_.end(),
              [](const Prefix& a, const Prefix& b) { return a.key < b.key; });
    size_t slots = 16;
    while (slots < 2 * prefixes.size()) slots *= 2;
    s.indexShift_ = 32 - __builtin_ctzll(slots);
    s.index_.assign(slots, 0);
    for (size_t i = 0; i < s.prefixes_.size(); ++i) {
        if (i > 0 && s.prefixes_[i - 1].key == s.prefixes_[i].key) continue;
        size_t slot = s.Slot(s.prefixes_[i].key);
        while (s.index_[slot] != 0) slot = (slot + 1) & (slots - 1);
        s.index_[slot] = static_cast<uint32_t>(i + 1);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Neighbouring keys share bytes: in one group they add fewer false places.
    uint64_t density = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto group = static_cast<uint8_t>(1u << (i * 8 / keys.size()));
        uint64_t share = 262144;
        for (int k = 0; k < s.count_; ++k) {
            const auto b = static_cast<uint8_t>(keys[i] >> (8 * (s.count_ - 1 - k)));
            s.low_[k][b & 15] |= group;
            s.high_[k][b >> 4] |= group;
            share = share * ByteFrequency(b) / 262144;
        }
        // Neighbouring bytes are not independent: count each string as likelier.
        density += std::max<uint64_t>(1, share * (s.count_ == 1 ? 1 : 4));
    }
    s.density_ = static_cast<uint32_t>(std::min<uint64_t>(density, 262144));
#if defined(KW_PREFIX_SIMD)
    if (widest >= 32 && __builtin_cpu_supports("avx2")) {
        s.vectorBytes_ = 32;
    } else if (widest >= 16 && __builtin_cpu_supports("ssse3")) {
        s.vectorBytes_ = 16;
    }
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

// Whether a whole prefix starts at `at` and ends before `to`.
bool StartScanner::IsPrefixAt(const uint8_t* at, const uint8_t* to) const {
    const auto left = static_cast<size_t>(to - at);
    uint64_t eight = 0;
    std::memcpy(&eight, at, std::min<size_t>(left, 8));
    const uint32_t key = static_cast<uint32_t>(eight) & keyMask_;
    const size_t last = index_.size() - 1;
    for (size_t slot = Slot(key); index_[slot] != 0; slot = (slot + 1) & last) {
        size_t i = index_[slot] - 1;
        if (prefixes_[i].key != key) continue;
        for (; i < prefixes_.size() && prefixes_[i].key == key; ++i) {
            const Prefix& p = prefixes_[i];
            if (left >= p.length && (eight & p.mask) == p.value) return true;
        }
        return false;
    }
    return false;
}

// Every match is at least as long as its prefix, so none starts in the last
// count_ - 1 bytes.
const uint8_t* StartScanner::FindPrefixes(const uint8_t* from, const uint8_t* to) const {
    if (from >= to || to - from < count_) return nullptr;
    // The vector scan stops at a candidate it has checked, or where fewer bytes are
    // left than it reads; the rest is checked here.
    const uint8_t* p = vectorBytes_ == 32   ? FindPrefixesAvx2(from, to)
                       : vectorBytes_ == 16 ? FindPrefixesSsse3(from, to)
                                            : from;
    for (const uint8_t* last = to - count_; p <= last; ++p) {
        if (IsPrefixAt(p, to)) return p;
    }
    return nullptr;
}

#if defined(KW_PREFIX_SIMD)
// Returns a prefix's place, or the first position of the tail shorter than a vector
// plus the prefix.
__attribute__((target("ssse3"))) const uint8_t* StartScanner::FindPrefixesSsse3(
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
            if (IsPrefixAt(at, to)) return at;
            mask &= mask - 1;
        }
    }
    return p;
}

// The same over 32 positions at a time; the shuffle works in each half of the vector,
// so each half holds the tables.
__attribute__((target("avx2"))) const uint8_t* StartScanner::FindPrefixesAvx2(
    const uint8_t* from, const uint8_t* to) const {
    const __m256i halfMask = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    __m256i low[3], high[3];
    for (int k = 0; k < count_; ++k) {
        low[k] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(low_[k].data())));
        high[k] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_[k].data())));
    }
    const uint8_t* p = from;
    // Each load of 32 bytes at p + k stays below to.
    for (; to - p >= 32 + count_ - 1; p += 32) {
        __m256i groups = _mm256_set1_epi8(static_cast<char>(0xFF));
        for (int k = 0; k < count_; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
            const __m256i lo = _mm256_shuffle_epi8(low[k], _mm256_and_si256(v, halfMask));
            const __m256i hi =
                _mm256_shuffle_epi8(high[k], _mm256_and_si256(_mm256_srli_epi16(v, 4), halfMask));
            groups = _mm256_and_si256(groups, _mm256_and_si256(lo, hi));
        }
        auto mask = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, zero)));
        while (mask != 0) {
            const uint8_t* at = p + __builtin_ctz(mask);
            if (IsPrefixAt(at, to)) return at;
            mask &= mask - 1;
        }
    }
    return p;
}
#else
const uint8_t* StartScanner::FindPrefixesSsse3(const uint8_t* from, const uint8_t*) const {
    return from;
}
const uint8_t* StartScanner::FindPrefixesAvx2(const uint8_t* from, const uint8_t*) const {
    return from;
}
#endif

std::vector<std::string> MatchPrefixes(const Nfa& nfa, size_t limit) {
    constexpr size_t MaxLength = 8;
    // The states reachable without consuming, assertions taken as holding; true when the
    // end of the program is among them.
    const auto close = [&](std::set<int32_t>& states) {
        std::vector<int32_t> stack(states.begin(), states.end());
        bool match = false;
        while (!stack.empty()) {
            const NfaState& s = nfa.states[stack.back()];
            stack.pop_back();
            if (s.kind == NfaState::Match) match = true;
            const auto add = [&](int32_t t) {
                if (states.insert(t).second) stack.push_back(t);
            };
            if (s.kind == NfaState::Epsilon || s.kind == NfaState::Assert) add(s.next);
            for (uint32_t k = 0; s.kind == NfaState::Split && k < s.count; ++k) {
                add(nfa.alternatives[s.first + k]);
            }
        }
        return match;
    };
    std::vector<std::string> done;
    std::map<std::string, std::set<int32_t>> level{{std::string(), {nfa.entry}}};
    for (size_t length = 0; !level.empty(); ++length) {
        std::map<std::string, std::set<int32_t>> next;
        bool full = false;
        for (auto& [prefix, states] : level) {
            // A match may end here, or the prefix is long enough: it stays as it is.
            if (close(states) || length == MaxLength) {
                if (prefix.empty()) return {};
                done.push_back(prefix);
                continue;
            }
            std::map<std::string, std::set<int32_t>> grown;
            for (const int32_t n : states) {
                const NfaState& s = nfa.states[n];
                if (s.kind != NfaState::Consume) continue;
                for (int b = 1; b < 256; ++b) {  // a text never holds a 0 byte
                    if (nfa.Consumes(s, nfa.classOf[b]))
                        grown[prefix + static_cast<char>(b)].insert(s.next);
                }
            }
            if (done.size() + next.size() + grown.size() + level.size() > limit + 1) full = true;
            if (full) {
                if (prefix.empty()) return {};
                done.push_back(prefix);
                continue;
            }
            next.merge(grown);
        }
        level = std::move(next);
    }
    return done;
}

}  // namespace kw::regexpr
