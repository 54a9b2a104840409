// Where a match may start, found faster than the automaton stepping over every byte:
// a memchr for a start set of up to three bytes, or, for programs whose matches begin
// with one of a few short prefixes (such as an alternation of words), a scan that tests
// sixteen positions at a time for the first bytes of every prefix at once (each byte
// split into its two halves, each half looked up in a table of prefix groups with one
// shuffle instruction). Every position it passes over is one where no match can start.
// Thread safety: read-only after construction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "patterns/RegExprNfa.h"

namespace kw::regexpr {

class StartScanner {
  public:
    StartScanner() = default;  // none
    // Up to three bytes, one of which starts every match.
    static StartScanner ForBytes(const std::vector<uint8_t>& bytes);
    // Prefixes (of any lengths from 1), one of which starts every match. The vector
    // scan looks for their first bytes (at most three), and each place it finds is
    // compared with the whole prefixes.
    // `widest`: the widest vector scan to use (32, 16 or 0 bytes) where the processor
    // has it; tests choose the narrower ones.
    static StartScanner ForPrefixes(const std::vector<std::string>& prefixes, int widest = 32);

    bool Empty() const { return kind_ == Kind::None; }
    // The first position in [from, to) where a match may start, or nullptr.
    const uint8_t* Find(const uint8_t* from, const uint8_t* to) const;
    // The expected share of positions that are candidates, in units of 1/262144.
    uint32_t Density() const { return density_; }

  private:
    enum class Kind { None, Bytes, Prefixes };
    const uint8_t* FindBytes(const uint8_t* from, const uint8_t* to) const;
    const uint8_t* FindPrefixes(const uint8_t* from, const uint8_t* to) const;
    const uint8_t* FindPrefixesSsse3(const uint8_t* from, const uint8_t* to) const;
    const uint8_t* FindPrefixesAvx2(const uint8_t* from, const uint8_t* to) const;
    bool IsPrefixAt(const uint8_t* at, const uint8_t* to) const;

    Kind kind_ = Kind::None;
    uint32_t density_ = 0;
    int count_ = 0;  // bytes, or the length of the prefixes' first bytes scanned for
    std::array<uint8_t, 3> bytes_{};
    // Each prefix as its first eight bytes in a number (first byte lowest), with the mask
    // of its length, grouped by its first count_ bytes (the key); a small hash index
    // leads from a key to its group.
    struct Prefix {
        uint32_t key;
        uint32_t length;
        uint64_t mask;
        uint64_t value;
    };
    std::vector<Prefix> prefixes_;  // sorted by key
    std::vector<uint32_t> index_;   // number + 1 of a group's first prefix, 0 free
    uint32_t keyMask_ = 0;
    int indexShift_ = 0;
    size_t Slot(uint32_t key) const {
        return static_cast<size_t>((key * 0x9E3779B1u) >> indexShift_);
    }
    int vectorBytes_ = 0;  // 16 or 32 where the processor has the instructions, else 0
    // Per prefix position: for each low and each high half of a byte, the groups of
    // prefixes whose byte there has that half.
    alignas(16) std::array<std::array<uint8_t, 16>, 3> low_{};
    alignas(16) std::array<std::array<uint8_t, 16>, 3> high_{};
};

// Byte strings one of which begins every match: each path through the automaton is
// followed until a match may end, or for eight bytes, or until more than `limit`
// strings would be needed. Empty when a match may be empty or the first byte alone
// needs more than `limit`. Assertions are taken as holding, which only adds strings.
std::vector<std::string> MatchPrefixes(const Nfa& nfa, size_t limit);

}  // namespace kw::regexpr
