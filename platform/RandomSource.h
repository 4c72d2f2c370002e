#pragma once
// The system's non-deterministic random source.
#include <cstdint>

namespace kv::platform {

// 32 random bits from the kernel's entropy pool. Blocks only before the pool is first seeded at boot.
uint32_t RandomU32();

}  // namespace kv::platform
