// Differential fuzzing of the plain search: the fast scan must find exactly what the
// position-by-position walk of the rule finds, for every option set, from the start
// and from a chosen position, and never read outside the text.
//
// Input: byte 0 picks the options, byte 1 the pattern length (1..16), byte 2 the
// start position; the pattern follows, and the rest is the text, searched in a copy
// of exactly its size so the sanitizer sees any read past its end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/search/PlainSearch.h"
#include "tests/support/PlainReference.h"

namespace {

void CheckAll(const kw::TPlainSearcher& searcher, std::string_view text, std::string_view pattern,
              unsigned options) {
    const auto size = static_cast<int64_t>(text.size());
    int64_t start = 0;
    for (;;) {
        const int64_t fast = searcher.Find(text.data(), size, start);
        const int64_t slow = kw::test::ReferenceFind(text, start, pattern, options);
        if (fast != slow) __builtin_trap();
        if (fast < 0) return;
        start = fast + static_cast<int64_t>(pattern.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const unsigned options = kw::soForward | (data[0] & (kw::soMatchCase | kw::soWholeWord));
    const size_t length = 1 + data[1] % 16;
    const uint8_t startByte = data[2];
    data += 3;
    size -= 3;
    if (size < length) return 0;
    const std::string_view pattern(reinterpret_cast<const char*>(data), length);
    const size_t textSize = size - length;
    const auto copy = std::make_unique<char[]>(textSize == 0 ? 1 : textSize);
    std::copy(data + length, data + size, copy.get());
    const std::string_view text(copy.get(), textSize);

    const kw::TPlainSearcher searcher(pattern, options);
    CheckAll(searcher, text, pattern, options);
    const auto start = static_cast<int64_t>(startByte % (textSize + 2));
    if (searcher.Find(text.data(), static_cast<int64_t>(textSize), start) !=
        kw::test::ReferenceFind(text, start, pattern, options)) {
        __builtin_trap();
    }
    return 0;
}
