// Table-driven CRC-32, eight bytes per step ("slicing by 8") because every byte
// extracted from an archive passes through it.
#include "platform/Crc32.h"

#include <array>

namespace kw {
namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// t[0][b] is what byte b makes of a zero register; t[s][b] is that after s more zero bytes.
CrcTables MakeTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    // Looks up arbitrary entries of t[0], so that table must be complete first.
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

const CrcTables& Tables() {
    static const CrcTables tables = MakeTables();
    return tables;
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
    const auto& t = Tables();
    auto p = static_cast<const uint8_t*>(data);
    while (size >= 8) {
        // Joined byte by byte, so neither alignment nor host byte order matters.
        uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                             uint32_t(p[3]) << 24);
        // p[0] has seven bytes after it in this step, hence t[7]; p[7] has none, hence t[0].
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    // Left uninverted so the next call can continue from it; size 0 returns crc unchanged.
    return crc;
}

}  // namespace kw
