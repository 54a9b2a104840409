// The CRC-32 of ACE archives: the reflected polynomial 0xEDB88320 started at
// 0xFFFFFFFF with no final inversion, so it equals the standard CRC-32 inverted.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kw::ace {

constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

// Continues a running CRC over more bytes; start with kCrcStart.
uint32_t CrcUpdate(uint32_t crc, const void* data, size_t size);

inline uint32_t Crc32(const void* data, size_t size) {
    return CrcUpdate(kCrcStart, data, size);
}

// Headers carry the low 16 bits of the CRC over their bytes.
inline uint16_t Crc16(const void* data, size_t size) {
    return static_cast<uint16_t>(Crc32(data, size) & 0xFFFF);
}

}  // namespace kw::ace
