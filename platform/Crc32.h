// The CRC-32 of ZIP, RAR and ACE archives: the reflected polynomial 0xEDB88320,
// started at 0xFFFFFFFF. Crc32Update carries the running register; the standard
// value inverts it at the end (ACE stores the register itself).
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kw {

constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

// Continues a running register over more bytes; start with kCrc32Start.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

// The standard CRC-32 of a block.
inline uint32_t Crc32(const void* data, size_t size) {
    return ~Crc32Update(kCrc32Start, data, size);
}

}  // namespace kw
