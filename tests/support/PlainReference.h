// The plain matching rule walked one position after the other, as simply as it
// reads: the yardstick the fast scan is checked against in tests and fuzzing.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/search/PlainSearch.h"

namespace kw::test {

inline int64_t ReferenceFind(std::string_view text, int64_t start, std::string_view pattern,
                             unsigned options) {
    const auto size = static_cast<int64_t>(text.size());
    const auto length = static_cast<int64_t>(pattern.size());
    if (size <= 0 || length == 0 || start < 0 || start > size || start + length > size) return -1;
    auto fold = [options](char c) {
        return (options & soMatchCase) || c < 'a' || c > 'z' ? c : static_cast<char>(c - 32);
    };
    auto word = [&](int64_t i) { return IsWordChar(static_cast<unsigned char>(text[i])); };
    for (int64_t p = start; p <= size - length; ++p) {
        if ((options & soWholeWord) && p != start && !(word(p) && p > 0 && !word(p - 1))) continue;
        bool equal = true;
        for (int64_t i = 0; i < length && equal; ++i) equal = fold(text[p + i]) == fold(pattern[i]);
        if (!equal) continue;
        if ((options & soWholeWord) && p + length < size && word(p + length)) continue;
        return p;
    }
    return -1;
}

}  // namespace kw::test
