#include "InputHistory.h"

#include <algorithm>

namespace kelvara {

InputHistory::InputHistory() : mFrames(new FrameSlot[kFrames]), mPositions(new std::atomic<int64_t>[kFrames])
{
  for (uint64_t i = 0; i < kFrames; ++i) {
    for (auto& v : mFrames[i].values) v.store(0.0f, std::memory_order_relaxed);
    mPositions[i].store(0, std::memory_order_relaxed);
  }
}

uint64_t InputHistory::Snapshot(std::vector<HistoryFrame>& frames, std::vector<int64_t>& positions)
{
  Take(frames, positions, false);
  return frames.size();
}

bool InputHistory::SnapshotUnlessSilent(std::vector<HistoryFrame>& frames, std::vector<int64_t>& positions)
{
  return Take(frames, positions, true);
}

bool InputHistory::Take(std::vector<HistoryFrame>& frames, std::vector<int64_t>& positions, bool unlessSilent)
{
  const uint64_t w = mWriteCount.load(std::memory_order_acquire);
  const uint64_t r = mReadCount.load(std::memory_order_relaxed);
  const uint64_t first = w - r > kFrames ? w - kFrames : r;
  const uint64_t count = w - first;
  // Every store before w's is seen: a sound among these frames has set the count at least past it.
  const bool silent = unlessSilent && mSoundCount.load(std::memory_order_relaxed) <= first;
  frames.resize(silent ? 0 : count);
  positions.resize(count);
  for (uint64_t k = 0; k < count; ++k) {
    const size_t at = (first + k) & (kFrames - 1);
    if (!silent)
      for (int c = 0; c < 4; ++c) frames[k][size_t(c)] = mFrames[at].values[c].load(std::memory_order_relaxed);
    positions[k] = mPositions[at].load(std::memory_order_relaxed);
  }
  // Frame k's slot is reused by frame k + kFrames: a copy is whole only if that frame was not announced yet. The
  // read-modify-write keeps the copies above before it.
  const uint64_t started = mStartedCount.fetch_add(0, std::memory_order_acq_rel);
  if (started > kFrames && started - kFrames > first) {
    const uint64_t lost = std::min<uint64_t>(started - kFrames - first, count);
    if (!silent) frames.erase(frames.begin(), frames.begin() + int64_t(lost));
    positions.erase(positions.begin(), positions.begin() + int64_t(lost));
  }
  mReadCount.store(w, std::memory_order_release);
  return silent;
}

}  // namespace kelvara
