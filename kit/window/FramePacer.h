#pragma once
// Keeps an editor's own frames from holding the thread that drives them. After each frame no other is due for as
// long as that frame took, so a host timer that is due again at once after a slow frame finds a cheap tick: the
// host's own redraw and input and the other editors keep at least half of the thread however slow one editor's
// frames are. A frame that would leave less than four fifths of the thread waits up to four times as long, as far
// as the editor still draws 25 frames a second (a meter's motion stays smooth there, and on a software renderer a
// frame costs the machine more than the thread's time: an analyser's 5 ms frames drawn at every tick of a 60 Hz
// timer cost three times the frames of a peer's window at 25 a second). That floor holds on the editor's own timer:
// the pacer learns the timer's interval from the ticks that ask it, and a frame is due at the last tick before the
// next one would come too late for 25 a second. A frame that answers input is due at once, so a click shows at the
// next tick. While a frame runs none is due (a host pumping its loop from inside one).
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

namespace iplug::window {

class FramePacer {
public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(std::function<Clock::time_point()> clock = Clock::now) : mClock(std::move(clock)) {}

  bool InFrame() const { return mInFrame; }
  // Asked at each tick of the editor's timer.
  bool Due(bool answersInput)
  {
    if (mInFrame) return false;
    const Clock::time_point now = mClock();
    // Only two ticks without a frame between them are the timer's interval; a longer gap is a pause of the timer.
    if (mTicked && !mFrameSinceTick && now - mLastTick > Clock::duration::zero() && now - mLastTick < kSteadyInterval)
      mTickInterval = now - mLastTick;
    mTicked = true;
    mFrameSinceTick = false;
    mLastTick = now;
    if (answersInput || now >= mResumeAt) return true;
    return mTickInterval > Clock::duration::zero() && now + mTickInterval > mFloorAt;
  }
  // Runs one frame and times the pause after it.
  template <typename Frame>
  void Run(Frame&& frame)
  {
    const Clock::time_point start = mClock();
    mInFrame = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{mInFrame};
    frame();
    const Clock::time_point end = mClock();
    mResumeAt = end + PauseAfter(end - start);
    // The floor of 25 a second holds as far as the frame leaves half of the thread at that rate.
    mFloorAt = 2 * (end - start) <= kSteadyInterval ? start + kSteadyInterval : Clock::time_point::max();
    mFrameSinceTick = true;
  }
  // How long no frame is due after one that took `took`, on a timer that ticks often enough.
  static Clock::duration PauseAfter(Clock::duration took)
  {
    return std::max(took, std::min(4 * took, kSteadyInterval - took));
  }

private:
  static constexpr Clock::duration kSteadyInterval = std::chrono::milliseconds(40);  // 25 frames a second

  std::function<Clock::time_point()> mClock;
  bool mInFrame = false;
  Clock::time_point mResumeAt{};
  Clock::time_point mFloorAt = Clock::time_point::max();
  Clock::time_point mLastTick{};
  Clock::duration mTickInterval = Clock::duration::zero();
  bool mTicked = false;
  bool mFrameSinceTick = false;
};

}  // namespace iplug::window
