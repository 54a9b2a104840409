// The archiver's password hash: one block through SHA-1's eighty rounds, but with
// the block read as little-endian words, its own padding, and the message
// expansion without the one-bit rotation (the expansion of SHA-0). Standard SHA-1
// gives keys that decrypt no real archive.
#include "engine/archive/ace/AceKey.h"

#include <algorithm>
#include <cstring>

namespace kw::ace {

namespace {

uint32_t Rotl(uint32_t x, unsigned n) {
    return (x << n) | (x >> (32 - n));
}

std::array<uint32_t, 80> ExpandBlock(const uint8_t block[64]) {
    std::array<uint32_t, 80> w{};
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
               uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
    for (int i = 16; i < 80; ++i) w[i] = w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16];
    return w;
}

std::array<uint32_t, 5> CompressBlock(const uint8_t block[64]) {
    const std::array<uint32_t, 80> w = ExpandBlock(block);
    const std::array<uint32_t, 5> init = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                          0xC3D2E1F0u};
    uint32_t a = init[0], b = init[1], c = init[2], d = init[3], e = init[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    return {init[0] + a, init[1] + b, init[2] + c, init[3] + d, init[4] + e};
}

}  // namespace

std::array<uint32_t, 5> KeyFromPassword(const std::string& password) {
    const size_t length = std::min(password.size(), kMaxPasswordBytes);
    uint8_t block[64] = {};
    std::memcpy(block, password.data(), length);
    // The end marker, then the length in bits as one little-endian word in the last
    // four bytes (not SHA's 64-bit big-endian length).
    block[length] = 0x80;
    const uint32_t bits = static_cast<uint32_t>(length * 8);
    for (int i = 0; i < 4; ++i) block[60 + i] = static_cast<uint8_t>(bits >> (8 * i));
    std::array<uint32_t, 5> key = CompressBlock(block);
    // The block held the password: clear it before the stack is reused.
    volatile uint8_t* wipe = block;
    for (size_t i = 0; i < sizeof block; ++i) wipe[i] = 0;
    return key;
}

}  // namespace kw::ace
