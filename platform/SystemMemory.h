// How much memory the machine has, for limits that default to a share of it.
#pragma once

#include <cstdint>

namespace kw {

// Bytes of physical memory; 0 when the system does not say.
uint64_t PhysicalMemoryBytes();

}  // namespace kw
