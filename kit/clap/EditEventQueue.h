#pragma once
// Edit gestures made on the main thread, waiting for the next process() or flush() to reach the host.
// One producer (main thread) and one consumer (whichever thread runs process/flush); no locks, no allocation
// after construction.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace iplug {

struct EditEvent {
  enum class Kind : uint8_t { Begin, Value, End };
  Kind kind = Kind::Value;
  uint32_t paramId = 0;
  double plainValue = 0.0;
};

template <size_t Capacity>
class EditEventQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
  // Producer side. False when full: the host has not called process or flush for a long time.
  bool Push(const EditEvent& event)
  {
    const size_t head = mHead.load(std::memory_order_relaxed);
    if (head - mTail.load(std::memory_order_acquire) == Capacity) return false;
    mSlots[head & (Capacity - 1)] = event;
    mHead.store(head + 1, std::memory_order_release);
    return true;
  }

  // Consumer side.
  bool Pop(EditEvent& event)
  {
    const size_t tail = mTail.load(std::memory_order_relaxed);
    if (tail == mHead.load(std::memory_order_acquire)) return false;
    event = mSlots[tail & (Capacity - 1)];
    mTail.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer side: the oldest event without removing it.
  bool Peek(EditEvent& event) const
  {
    const size_t tail = mTail.load(std::memory_order_relaxed);
    if (tail == mHead.load(std::memory_order_acquire)) return false;
    event = mSlots[tail & (Capacity - 1)];
    return true;
  }

private:
  std::array<EditEvent, Capacity> mSlots{};
  alignas(64) std::atomic<size_t> mHead{0};
  alignas(64) std::atomic<size_t> mTail{0};
};

}  // namespace iplug
