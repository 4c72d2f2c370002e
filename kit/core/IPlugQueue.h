#pragma once
// A single-producer single-consumer ring of N slots (N - 1 usable): one thread pushes, one other thread pops,
// neither waits nor allocates. Full when the slot after the write index is the read index; a push to a full ring
// fails, so the newest element is the one dropped.
#include <array>
#include <atomic>
#include <cstddef>

namespace iplug {

template <typename T, size_t N>
class IPlugQueue {
  static_assert(N >= 2, "a ring needs a free slot");

public:
  static constexpr size_t kCapacity = N - 1;

  bool Push(const T& item)
  {
    const size_t write = mWrite.load(std::memory_order_relaxed);
    const size_t next = (write + 1) % N;
    if (next == mRead.load(std::memory_order_acquire)) return false;
    mSlots[write] = item;
    mWrite.store(next, std::memory_order_release);
    return true;
  }

  bool Pop(T& item)
  {
    const size_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire)) return false;
    item = mSlots[read];
    mRead.store((read + 1) % N, std::memory_order_release);
    return true;
  }

  size_t ElementsAvailable() const
  {
    const size_t write = mWrite.load(std::memory_order_acquire), read = mRead.load(std::memory_order_acquire);
    return (write + N - read) % N;
  }

  // Only while neither side runs.
  void Clear()
  {
    mRead.store(0, std::memory_order_relaxed);
    mWrite.store(0, std::memory_order_relaxed);
  }

private:
  std::array<T, N> mSlots{};
  std::atomic<size_t> mWrite{0};
  std::atomic<size_t> mRead{0};
};

}  // namespace iplug
