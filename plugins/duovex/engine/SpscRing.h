#pragma once
// A fixed ring between exactly one writing and one reading thread: each side writes only its own counter (on its
// own cache line), so neither locks, waits or allocates.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kelvara {

template <typename T, size_t N>
class SpscRing {
  static_assert((N & (N - 1)) == 0, "slot count must be a power of two");

public:
  static constexpr size_t kSlots = N;

  // Writer side.
  bool TryPush(const T& value)
  {
    const uint64_t w = mWrite.load(std::memory_order_relaxed);
    if (w - mRead.load(std::memory_order_acquire) >= N) return false;
    mSlots[w & (N - 1)] = value;
    mWrite.store(w + 1, std::memory_order_release);
    return true;
  }

  // Reader side.
  bool TryPop(T& value)
  {
    const uint64_t r = mRead.load(std::memory_order_relaxed);
    if (r == mWrite.load(std::memory_order_acquire)) return false;
    value = mSlots[r & (N - 1)];
    mRead.store(r + 1, std::memory_order_release);
    return true;
  }
  // The oldest unread slot without taking it; null when empty.
  const T* Peek() const
  {
    const uint64_t r = mRead.load(std::memory_order_relaxed);
    if (r == mWrite.load(std::memory_order_acquire)) return nullptr;
    return &mSlots[r & (N - 1)];
  }
  void Drop() { mRead.store(mRead.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
  alignas(64) std::atomic<uint64_t> mWrite{0};
  alignas(64) std::atomic<uint64_t> mRead{0};
  alignas(64) std::array<T, N> mSlots{};
};

}  // namespace kelvara
