// The plain matching rule of the search worker: the pattern compared byte by byte,
// optionally through the ASCII upper-case table, optionally only as a whole word.
// TPlainSearcher prepares the pattern once and scans 16 positions at a time for two
// of its rarest bytes at their distance apart (or, for one-byte patterns and where
// vector instructions are missing, with memchr for one byte), so a search runs at
// memory speed; the result is exactly that of the position-by-position walk the rule
// describes.
// Thread safety: a TPlainSearcher is read-only after construction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

// SearchOptions bits of the search worker.
enum : unsigned {
    soForward = 1,
    soMatchCase = 2,
    soWholeWord = 4,
};

// ASCII letters and digits; every other byte (128..255 included) is a delimiter.
constexpr bool IsWordChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

class TPlainSearcher {
  public:
    TPlainSearcher(std::string_view pattern, unsigned options);

    // The first offset p >= start where the pattern matches under the options, or -1.
    // With soWholeWord every p other than start must be a word start (a word byte
    // after a delimiter), and the byte after the match must be a delimiter or the
    // end of the text. Nothing for an empty pattern or text, or a start outside
    // 0..size.
    int64_t Find(const char* text, int64_t size, int64_t start) const;

    size_t Length() const { return pattern_.size(); }

  private:
    bool EqualAt(const unsigned char* at) const;
    bool Accepts(const unsigned char* text, int64_t size, int64_t start, int64_t p) const;
    const unsigned char* NextCandidate(const unsigned char* from, const unsigned char* limit) const;
    int64_t NextPairCandidate(const unsigned char* text, int64_t p, int64_t last) const;
    size_t RarestIndex(size_t skip) const;
    void ChoosePair();

    std::string pattern_;  // upper-cased when the case is ignored
    bool matchCase_;
    bool wholeWord_;
    size_t rare_ = 0;   // index of the byte memchr looks for
    size_t check_ = 0;  // index of a byte compared before the whole pattern, far from rare_
    unsigned char rareLow_ = 0;
    unsigned char rareHigh_ = 0;  // the other case of rareLow_, or rareLow_
    std::array<unsigned char, 256> fold_{};
    // The two bytes of the vector scan: their pattern indices, their small-letter
    // values, and 0x20 where a letter's case is ignored (OR-ing it in folds the text).
    bool pairScan_ = false;
    std::array<size_t, 2> pairAt_{};
    std::array<unsigned char, 2> pairValue_{};
    std::array<unsigned char, 2> pairFold_{};
};

// One-call form of the rule.
int64_t FindPlain(const char* text, int64_t size, int64_t start, std::string_view pattern,
                  unsigned options);

}  // namespace kw
