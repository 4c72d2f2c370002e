#include "InputHistory.h"

#include <algorithm>

namespace kelvara {

InputHistory::InputHistory() : mSlots(new Slot[kFrames])
{
  for (uint64_t i = 0; i < kFrames; ++i) {
    for (auto& v : mSlots[i].values) v.store(0.0f, std::memory_order_relaxed);
    mSlots[i].position.store(0, std::memory_order_relaxed);
  }
}

uint64_t InputHistory::Snapshot(std::vector<HistoryFrame>& frames, std::vector<int64_t>& positions)
{
  const uint64_t w = mWriteCount.load(std::memory_order_acquire);
  const uint64_t r = mReadCount.load(std::memory_order_relaxed);
  const uint64_t first = w - r > kFrames ? w - kFrames : r;
  const uint64_t count = w - first;
  frames.resize(count);
  positions.resize(count);
  for (uint64_t k = 0; k < count; ++k) {
    const Slot& s = mSlots[(first + k) & (kFrames - 1)];
    for (int c = 0; c < 4; ++c) frames[k][size_t(c)] = s.values[c].load(std::memory_order_relaxed);
    positions[k] = s.position.load(std::memory_order_relaxed);
  }
  // Frame k's slot is reused by frame k + kFrames: a copy is whole only if that frame was not announced yet. The
  // read-modify-write keeps the copies above before it.
  const uint64_t started = mStartedCount.fetch_add(0, std::memory_order_acq_rel);
  if (started > kFrames && started - kFrames > first) {
    const uint64_t lost = std::min<uint64_t>(started - kFrames - first, count);
    frames.erase(frames.begin(), frames.begin() + int64_t(lost));
    positions.erase(positions.begin(), positions.begin() + int64_t(lost));
  }
  mReadCount.store(w, std::memory_order_release);
  return frames.size();
}

}  // namespace kelvara
