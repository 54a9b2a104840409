// The required literal of a program and its scan.

#include "patterns/RegExprLiteral.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kw::regexpr {

namespace {

// Counted over C and C++ headers; bytes above 127 (parts of UTF-8 characters) get a
// middling figure, since other texts hold many.
constexpr uint16_t Frequencies[128] = {
    1,    1,    1,     1,    1,    1,     1,    1,    1,    970,  6329, 1,     1,    1,    1,
    1,    1,    1,     1,    1,    1,     1,    1,    1,    1,    1,    1,     1,    1,    1,
    1,    1,    41835, 62,   395,  1237,  8,    17,   306,  831,  3076, 3078,  3391, 89,   2982,
    1441, 1195, 2150,  1541, 1153, 872,   503,  375,  643,  396,  172,  336,   549,  940,  1413,
    517,  583,  485,   11,   117,  2851,  974,  2910, 1475, 4178, 1193, 1166,  761,  2932, 94,
    802,  2888, 1471,  3097, 2799, 2877,  232,  2792, 4923, 3356, 1146, 966,   230,  1100, 433,
    82,   137,  228,   135,  6,    12283, 21,   6938, 1500, 5818, 5125, 15632, 3802, 1981, 2881,
    8773, 116,  1963,  5038, 2817, 9224,  7188, 4058, 203,  7535, 8934, 11562, 3578, 1687, 800,
    1310, 1989, 300,   372,  96,   371,   10,   1,
};
constexpr uint32_t HighByteFrequency = 300;

bool IsLetter(uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

}  // namespace

uint32_t ByteFrequency(uint8_t b) {
    return b < 128 ? Frequencies[b] : HighByteFrequency;
}

LiteralFinder::LiteralFinder(std::string literal, bool ignoreCase, const CharTables& tables)
    : literal_(std::move(literal)), ignoreCase_(ignoreCase) {
    for (int b = 0; b < 256; ++b) {
        other_[b] = ignoreCase ? tables.invertCase[b] : static_cast<uint8_t>(b);
    }
    // A byte that matches in either case occurs as often as both together.
    const auto weight = [&](size_t i) {
        const auto b = static_cast<uint8_t>(literal_[i]);
        return ByteFrequency(b) + (other_[b] != b ? ByteFrequency(other_[b]) : 0);
    };
    const size_t n = literal_.size();
    for (size_t i = 1; i < n; ++i) {
        if (weight(i) < weight(first_)) first_ = i;
    }
    second_ = first_;
    for (size_t i = 0; i < n; ++i) {
        if (i != first_ && (second_ == first_ || weight(i) < weight(second_))) second_ = i;
    }
    // The pair scan folds case with bit 0x20, which is exact for ASCII letters only;
    // any other pair of cases is left to the full comparison.
    const auto fold = [&](size_t i) {
        const auto b = static_cast<uint8_t>(literal_[i]);
        return other_[b] != b && IsLetter(b) && IsLetter(other_[b]) ? uint8_t{0x20} : uint8_t{0};
    };
    firstFold_ = fold(first_);
    secondFold_ = fold(second_);
    firstValue_ = static_cast<uint8_t>(literal_[first_]) | firstFold_;
    secondValue_ = static_cast<uint8_t>(literal_[second_]) | secondFold_;
    const uint64_t one = weight(first_);
    // Neighbouring bytes are not independent; count the pair as a quarter as selective.
    density_ = second_ == first_ ? static_cast<uint32_t>(one)
                                 : static_cast<uint32_t>(std::min<uint64_t>(
                                       one, 4 * one * weight(second_) / 262144 + 1));
}

bool LiteralFinder::EqualAt(const uint8_t* at) const {
    for (size_t i = 0; i < literal_.size(); ++i) {
        const auto b = static_cast<uint8_t>(literal_[i]);
        if (at[i] != b && at[i] != other_[b]) return false;
    }
    return true;
}

const uint8_t* LiteralFinder::Find(const uint8_t* from, const uint8_t* to) const {
    const size_t n = literal_.size();
    if (n == 0 || from > to || static_cast<size_t>(to - from) < n) return nullptr;
    const uint8_t* last = to - n;  // the last place the literal may start
    if (n == 1 && !ignoreCase_) {
        return static_cast<const uint8_t*>(std::memchr(from, literal_[0], last + 1 - from));
    }
    const uint8_t* q = from;
#if defined(__SSE2__)
    const __m128i v1 = _mm_set1_epi8(static_cast<char>(firstValue_));
    const __m128i v2 = _mm_set1_epi8(static_cast<char>(secondValue_));
    const __m128i f1 = _mm_set1_epi8(static_cast<char>(firstFold_));
    const __m128i f2 = _mm_set1_epi8(static_cast<char>(secondFold_));
    for (; last - q >= 15; q += 16) {
        // Both loads end at q + 15 + index <= last + n - 1 < to.
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + first_)), f1);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + second_)), f2);
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, v1), _mm_cmpeq_epi8(b, v2))));
        while (mask != 0) {
            const uint8_t* at = q + __builtin_ctz(mask);
            if (EqualAt(at)) return at;
            mask &= mask - 1;
        }
    }
#endif
    for (; q <= last; ++q) {
        if ((q[first_] | firstFold_) == firstValue_ && (q[second_] | secondFold_) == secondValue_ &&
            EqualAt(q)) {
            return q;
        }
    }
    return nullptr;
}

// The literals on the program's main chain, the nodes every match passes: the top
// alternative when there is one, and inside it every group with a single alternative.
// A choice between alternatives is passed over to where they meet again.
LiteralFinder RequiredLiteral(const Program& program, const CharTables& tables) {
    const uint8_t* top = program.code.data() + 1;
    const uint8_t* next = NextNode(top);
    if (next != nullptr && next[0] == nkBranch) return {};
    const uint8_t* best = nullptr;
    uint64_t bestWeight = 0;
    size_t steps = 0;
    const uint8_t* codeEnd = program.code.data() + program.code.size();
    for (const uint8_t* n = Operand(top); n != nullptr && n < codeEnd && n[0] != nkEnd;) {
        if (++steps > program.code.size()) return {};  // a corrupt chain
        if (n[0] == nkBranch) {
            const uint8_t* after = NextNode(n);
            if (after == nullptr || after[0] != nkBranch) {
                n = Operand(n);  // the one alternative: its chain ends where the group does
                continue;
            }
            while (n != nullptr && n[0] == nkBranch) n = NextNode(n);
            continue;
        }
        if (n[0] == nkLiteral || n[0] == nkLiteralCI) {
            // Rarer is better; a longer literal has fewer false hits, by a little.
            const auto* bytes = reinterpret_cast<const char*>(Operand(n));
            const size_t length = strnlen(bytes, static_cast<size_t>(codeEnd - Operand(n)));
            uint64_t weight = 1;
            for (size_t i = 0; i < length; ++i) {
                const auto b = static_cast<uint8_t>(bytes[i]);
                uint32_t w = ByteFrequency(b);
                if (n[0] == nkLiteralCI && tables.invertCase[b] != b) {
                    w += ByteFrequency(tables.invertCase[b]);
                }
                weight = i == 0 ? w : std::min<uint64_t>(weight, w);
            }
            weight = weight * 64 / (63 + std::min<size_t>(length, 8));
            if (length > 0 && (best == nullptr || weight < bestWeight)) {
                best = n;
                bestWeight = weight;
            }
        }
        n = NextNode(n);
    }
    if (best == nullptr) return {};
    const auto* bytes = reinterpret_cast<const char*>(Operand(best));
    return LiteralFinder(
        std::string(bytes, strnlen(bytes, static_cast<size_t>(codeEnd - Operand(best)))),
        best[0] == nkLiteralCI, tables);
}

}  // namespace kw::regexpr
