#pragma once
// The vectorscope ring: the audio thread writes every metered output pair, the editor copies the newest ones.
// Single writer, no lock: every value is a relaxed atomic, so a reader overlapping a write may mix old and new
// points, which only affects one drawn frame.
#include <array>
#include <atomic>
#include <cstdint>

namespace vrenn {

struct ScopeRing {
  static constexpr uint32_t kSize = 2048;

  struct Point {
    std::atomic<float> x{0.f}, y{0.f};
  };
  std::array<Point, kSize> points;
  std::atomic<uint32_t> writeCount{0};

  // Copies the newest min(capacity, writeCount, kSize) pairs into dest as x, y, oldest first; returns the count.
  // Counter arithmetic wraps modulo 2^32 like the counter itself.
  uint32_t CopyNewest(float* dest, uint32_t capacity) const;
};

}  // namespace vrenn
