/*
 * Copies the newest scope points out of the ring without taking a lock.
 */
#include "ScopeRing.h"

#include <algorithm>

namespace vrenn {

uint32_t ScopeRing::CopyNewest(float* dest, uint32_t capacity) const
{
  const uint32_t written = writeCount.load(std::memory_order_relaxed);
  const uint32_t count = std::min({capacity, written, kSize});
  for (uint32_t j = 0; j < count; ++j) {
    // Unsigned wrap is harmless here: kSize divides 2^32, so the slot stays right.
    const Point& p = points[(j + written - count) % kSize];
    dest[2 * j] = p.x.load(std::memory_order_relaxed);
    dest[2 * j + 1] = p.y.load(std::memory_order_relaxed);
  }
  return count;
}

}  // namespace vrenn
