// Code tables of the ACE decoders and the width sort that fixes the code order.
#include "engine/archive/ace/AceHuffman.h"

#include <algorithm>
#include <utility>

namespace kw::ace {

namespace {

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
    if (used == 1) {
        // A lone symbol owns the whole table, whatever width it was given.
        std::fill(table_.begin(), table_.end(), order[0]);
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

}  // namespace kw::ace
