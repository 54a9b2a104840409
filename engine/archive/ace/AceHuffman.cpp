// Code tables of the ACE decoders and the width sort that fixes the code order.
#include "engine/archive/ace/AceHuffman.h"

#include <algorithm>
#include <utility>

namespace kw::ace {

namespace {

constexpr unsigned kMaxPreTreeWidth = 7;

// Partition-exchange sort of keys[left..right] into falling order, carrying the
// symbols along. The pivot is the rightmost key, the scan runs while the two
// cursors have not crossed, and a remaining pair is ordered by one exchange. Each
// of these choices shows in the order of equal keys, and the archiver's codes
// depend on that order, so none of them may change.
void QuickSortFalling(std::vector<uint8_t>& keys, std::vector<uint16_t>& symbols, int left,
                      int right) {
    auto exchange = [&](int a, int b) {
        std::swap(keys[a], keys[b]);
        std::swap(symbols[a], symbols[b]);
    };
    int lo = left, hi = right;
    const uint8_t pivot = keys[right];
    do {
        while (lo < right && keys[lo] > pivot) ++lo;
        while (hi > left && keys[hi] < pivot) --hi;
        if (lo <= hi) exchange(lo++, hi--);
    } while (lo < hi);
    if (left < hi) {
        if (left < hi - 1)
            QuickSortFalling(keys, symbols, left, hi);
        else if (keys[left] < keys[hi])
            exchange(left, hi);
    }
    if (lo < right) {
        if (lo < right - 1)
            QuickSortFalling(keys, symbols, lo, right);
        else if (keys[lo] < keys[right])
            exchange(lo, right);
    }
}

}  // namespace

std::vector<uint16_t> SortByWidth(const std::vector<uint8_t>& widths, size_t count) {
    std::vector<uint16_t> symbols(count);
    for (size_t i = 0; i < count; ++i) symbols[i] = static_cast<uint16_t>(i);
    std::vector<uint8_t> keys(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(count));
    if (count > 1) QuickSortFalling(keys, symbols, 0, static_cast<int>(count) - 1);
    return symbols;
}

void THuffman::ThrowBadCode() {
    throw EArchiveError(TArchiveErrorKind::CorruptData,
                        "The compressed data holds an invalid code.");
}

void THuffman::Build(const std::vector<uint8_t>& widths, size_t count, unsigned maxWidth) {
    maxWidth_ = maxWidth;
    widths_ = widths;
    table_.assign(size_t(1) << maxWidth, kNone);
    std::vector<uint16_t> order = SortByWidth(widths, count);
    size_t used = 0;
    while (used < order.size() && widths[order[used]] != 0) ++used;
    if (used <= 1) {
        // The archiver still spends one bit on a lone symbol; the other half of the
        // code space is unused, and a 1 there is corrupt data.
        if (order.empty()) return;
        widths_[order[0]] = 1;
        std::fill(table_.begin(), table_.begin() + static_cast<std::ptrdiff_t>(table_.size() / 2),
                  order[0]);
        return;
    }
    size_t code = 0;
    for (size_t k = 0; k < used; ++k) {
        // Shortest codes first, so they take the lowest table slots.
        uint16_t symbol = order[used - 1 - k];
        size_t span = table_.size() >> widths[symbol];
        if (code + span > table_.size())
            throw EArchiveError(TArchiveErrorKind::CorruptData,
                                "The compressed data holds a bad code table.");
        std::fill(table_.begin() + code, table_.begin() + code + span, symbol);
        code += span;
    }
}

void ReadTable(TBitReader& bits, size_t alphabet, unsigned maxWidth, THuffman& table) {
    // More widths than the alphabet has are cut after one surplus symbol; it takes
    // part in the sort and is rejected when decoded.
    const size_t count = std::min<size_t>(bits.Read(9) + 1, alphabet + 1);
    const unsigned lower = bits.Read(4);
    const unsigned upper = bits.Read(4);
    std::vector<uint8_t> preWidths(upper + 1);
    for (auto& w : preWidths) w = static_cast<uint8_t>(bits.Read(3));
    THuffman pre;
    pre.Build(preWidths, preWidths.size(), kMaxPreTreeWidth);

    std::vector<uint8_t> widths(std::max(alphabet, count), 0);
    for (size_t i = 0; i < count;) {
        const unsigned symbol = pre.Decode(bits);
        if (symbol < upper) {
            widths[i++] = static_cast<uint8_t>(symbol);
        } else {
            // A run of zero deltas: the width before it repeats.
            const size_t run = bits.Read(4) + 4;
            i += std::min(run, count - i);
        }
    }
    // Each width is sent as its difference to the one before, modulo the bound.
    if (upper > 0)
        for (size_t i = 1; i < count; ++i) widths[i] = (widths[i] + widths[i - 1]) % upper;
    for (size_t i = 0; i < count; ++i) {
        if (widths[i] == 0) continue;
        widths[i] = static_cast<uint8_t>(widths[i] + lower);
        if (widths[i] > maxWidth)
            throw EArchiveError(TArchiveErrorKind::CorruptData,
                                "The compressed data holds a bad code table.");
    }
    table.Build(widths, count, maxWidth);
}

}  // namespace kw::ace
