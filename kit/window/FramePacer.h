#pragma once
// Keeps an editor's own frames from holding the thread that drives them. After each frame no other is due for as
// long as that frame took, so a host timer that is due again at once after a slow frame finds a cheap tick: the
// host's own redraw and input and the other editors keep at least half of the thread however slow one editor's
// frames are. A frame that would leave less than four fifths of the thread waits up to four times as long, as far
// as the editor still draws 25 frames a second (a meter's motion stays smooth there, and on a software renderer a
// frame costs the machine more than the thread's time: an analyser's 5 ms frames drawn at every tick of a 60 Hz
// timer cost three times the frames of a peer's window at 25 a second). On a thread that is more than two fifths
// busy (ten editors on one host thread) cheap frames come at that floor too, so the thread keeps more than half of
// itself for the host even while the editors' load swings from frame to frame; on a software renderer they come at
// the floor on any thread.
// The floor holds on the editor's own timer: the pacer learns the timer's interval from the ticks that ask it, and
// a frame is due at the last tick before the frames would fall below 25 a second on average (on a 60 Hz timer every
// second or third tick). A frame that answers input is due at once, so a click shows at the next tick. While a frame
// runs none is due (a host pumping its loop from inside one).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <utility>

namespace iplug::window {

class FramePacer {
public:
  using Clock = std::chrono::steady_clock;

  // The CPU time the calling thread has used so far.
  static Clock::duration ThreadTime()
  {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }

  explicit FramePacer(std::function<Clock::time_point()> clock = Clock::now,
                      std::function<Clock::duration()> threadTime = ThreadTime)
      : mClock(std::move(clock)), mThreadTime(std::move(threadTime))
  {
  }

  bool InFrame() const { return mInFrame; }
  // Cheap frames come only at the floor of 25 a second, however quiet the thread: on a software renderer a frame
  // costs the machine several times the thread's share of it.
  void HoldCheapFramesAtTheFloor(bool hold) { mHoldAtFloor = hold; }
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
    if (answersInput || (mTickInterval > Clock::duration::zero() && now + mTickInterval > mFloorAt)) return true;
    return now >= mResumeAt && (mFloorAt == Clock::time_point::max() || (!mHoldAtFloor && !ThreadBusySinceFrame(now)));
  }
  // Runs one frame and times the pause after it.
  template <typename Frame>
  void Run(Frame&& frame)
  {
    const Clock::time_point start = mClock();
    mFrameStart = start;
    mThreadTimeAtFrameStart = mThreadTime();
    mInFrame = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{mInFrame};
    frame();
    const Clock::time_point end = mClock();
    mResumeAt = end + PauseAfter(end - start);
    // The floor of 25 a second holds as far as the frame leaves half of the thread at that rate. Its deadlines
    // follow one another, so frames that land on a coarse timer's ticks keep 25 on average; one that came a little
    // late catches up without two frames closer than half the interval, and the first after a rest starts anew.
    if (2 * (end - start) > kSteadyInterval)
      mFloorAt = Clock::time_point::max();
    else if (mFloorAt == Clock::time_point::max() || mFloorAt + kSteadyInterval <= start)
      mFloorAt = start + kSteadyInterval;
    else
      mFloorAt = std::max(mFloorAt + kSteadyInterval, start + kSteadyInterval / 2);
    mFrameSinceTick = true;
  }
  // How long no frame is due after one that took `took`, on a timer that ticks often enough.
  static Clock::duration PauseAfter(Clock::duration took)
  {
    return std::max(took, std::min(4 * took, kSteadyInterval - took));
  }

private:
  // Whether the thread was busy for more than two fifths of the time since this editor's last frame began.
  bool ThreadBusySinceFrame(Clock::time_point now) const
  {
    const Clock::duration wall = now - mFrameStart, used = mThreadTime() - mThreadTimeAtFrameStart;
    return wall > Clock::duration::zero() && used > Clock::duration::zero() && 5 * used > 2 * wall;
  }

  static constexpr Clock::duration kSteadyInterval = std::chrono::milliseconds(40);  // 25 frames a second

  std::function<Clock::time_point()> mClock;
  std::function<Clock::duration()> mThreadTime;
  bool mInFrame = false;
  Clock::time_point mResumeAt{};
  Clock::time_point mFloorAt = Clock::time_point::max();
  Clock::time_point mLastTick{};
  Clock::time_point mFrameStart{};
  Clock::duration mThreadTimeAtFrameStart{};
  Clock::duration mTickInterval = Clock::duration::zero();
  bool mTicked = false;
  bool mFrameSinceTick = false;
  bool mHoldAtFloor = false;
};

}  // namespace iplug::window
