#pragma once
// Every frame the player produces for side A and side B (gains applied, before the listening filter and the mono
// sum), handed from the audio thread to the user-interface thread's live analysis without a lock.
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

using HistoryFrame = std::array<float, 4>;  // A left, A right, B left, B right

class InputHistory {
public:
  static constexpr uint64_t kFrames = 65536;

  InputHistory();

  // Audio thread. The frame is stored before the count that publishes it.
  void Write(float aLeft, float aRight, float bLeft, float bRight, int64_t position)
  {
    const uint64_t w = mWriteCount.load(std::memory_order_relaxed);
    const size_t at = w & (kFrames - 1);
    FrameSlot& s = mFrames[at];
    s.values[0].store(aLeft, std::memory_order_relaxed);
    s.values[1].store(aRight, std::memory_order_relaxed);
    s.values[2].store(bLeft, std::memory_order_relaxed);
    s.values[3].store(bRight, std::memory_order_relaxed);
    mPositions[at].store(position, std::memory_order_relaxed);
    if ((std::bit_cast<uint32_t>(aLeft) | std::bit_cast<uint32_t>(aRight) | std::bit_cast<uint32_t>(bLeft) |
         std::bit_cast<uint32_t>(bRight)) != 0)
      mSoundCount.store(w + 1, std::memory_order_relaxed);
    mWriteCount.store(w + 1, std::memory_order_release);
  }
  // Audio thread: n frames at consecutive positions from firstPosition, as n calls of Write would store them, with
  // one count that publishes them all. Side B's columns are zeros when bLeft is null.
  void WriteBlock(const float* aLeft, const float* aRight, const float* bLeft, const float* bRight,
                  int64_t firstPosition, int n)
  {
    const uint64_t w = mWriteCount.load(std::memory_order_relaxed);
    uint64_t sound = 0;  // frames up to the last one that is not silence
    for (int i = 0; i < n; ++i) {
      const size_t at = (w + uint64_t(i)) & (kFrames - 1);
      const float b0 = bLeft ? bLeft[i] : 0.0f, b1 = bLeft ? bRight[i] : 0.0f;
      FrameSlot& s = mFrames[at];
      s.values[0].store(aLeft[i], std::memory_order_relaxed);
      s.values[1].store(aRight[i], std::memory_order_relaxed);
      s.values[2].store(b0, std::memory_order_relaxed);
      s.values[3].store(b1, std::memory_order_relaxed);
      mPositions[at].store(firstPosition + i, std::memory_order_relaxed);
      if ((std::bit_cast<uint32_t>(aLeft[i]) | std::bit_cast<uint32_t>(aRight[i]) | std::bit_cast<uint32_t>(b0) |
           std::bit_cast<uint32_t>(b1)) != 0)
        sound = uint64_t(i) + 1;
    }
    if (n <= 0) return;
    if (sound != 0) mSoundCount.store(w + sound, std::memory_order_relaxed);
    mWriteCount.store(w + uint64_t(n), std::memory_order_release);
  }
  // Whether a reader takes the frames (user-interface thread); while none does, the player writes none.
  void SetWanted(bool wanted) { mWanted.store(wanted, std::memory_order_relaxed); }
  bool Wanted() const { return mWanted.load(std::memory_order_relaxed); }
  // Audio thread, before a block: at most this many frames follow. Announced before any slot changes (the
  // exchange keeps the later stores after it), so a reader can tell which of its copies may be torn.
  void Announce(uint64_t frames)
  {
    mStartedCount.exchange(mWriteCount.load(std::memory_order_relaxed) + frames, std::memory_order_acq_rel);
  }
  void SetSideB(bool on) { mSideB.store(on, std::memory_order_relaxed); }

  // User-interface thread: the frames written since the last call, at most the newest kFrames. Frames the writer
  // overwrote while they were being copied are dropped from the front, so every returned frame is whole.
  uint64_t Snapshot(std::vector<HistoryFrame>& frames, std::vector<int64_t>& positions);
  // The same, except that frames which are all digital silence (+0 in every column) are not copied: then only
  // their positions are taken, frames is left empty and the answer is true.
  bool SnapshotUnlessSilent(std::vector<HistoryFrame>& frames, std::vector<int64_t>& positions);
  // Drops every frame written so far, unread.
  void Skip() { mReadCount.store(mWriteCount.load(std::memory_order_acquire), std::memory_order_release); }
  bool SideB() const { return mSideB.load(std::memory_order_relaxed); }
  uint64_t WriteCount() const { return mWriteCount.load(std::memory_order_acquire); }

private:
  struct FrameSlot {
    std::atomic<float> values[4];
  };
  bool Take(std::vector<HistoryFrame>& frames, std::vector<int64_t>& positions, bool unlessSilent);

  // Frames and positions apart, so that a silent stretch's positions are read without its frames.
  std::unique_ptr<FrameSlot[]> mFrames;
  std::unique_ptr<std::atomic<int64_t>[]> mPositions;
  alignas(64) std::atomic<uint64_t> mWriteCount{0};
  std::atomic<uint64_t> mStartedCount{0};
  std::atomic<uint64_t> mSoundCount{0};  // the write count just after the newest frame that was not silence
  alignas(64) std::atomic<uint64_t> mReadCount{0};
  std::atomic<bool> mSideB{false};
  std::atomic<bool> mWanted{true};
};

}  // namespace kelvara
