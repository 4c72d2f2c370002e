#pragma once
// Keeps an editor's own frames from holding the thread that drives them. After each frame no other is due for as
// long as that frame took, so a host timer that is due again at once after a slow frame finds a cheap tick: the
// host's own redraw and input and the other editors keep at least half of the thread however slow one editor's
// frames are. A frame that would leave less than four fifths of the thread waits up to four times as long, as far
// as the editor still draws 25 frames a second (a meter's motion stays smooth there, and on a software renderer a
// frame costs the machine more than the thread's time: an analyser's 5 ms frames drawn at every tick of a 60 Hz
// timer cost three times the frames of a peer's window at 25 a second). A frame that answers input is due at once,
// so a click shows at the next tick. While a frame runs none is due (a host pumping its loop from inside one).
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
  bool Due(bool answersInput) const { return !mInFrame && (answersInput || mClock() >= mResumeAt); }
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
  }
  // How long no frame is due after one that took `took`.
  static Clock::duration PauseAfter(Clock::duration took)
  {
    constexpr Clock::duration kSteadyInterval = std::chrono::milliseconds(40);  // 25 frames a second
    return std::max(took, std::min(4 * took, kSteadyInterval - took));
  }

private:
  std::function<Clock::time_point()> mClock;
  bool mInFrame = false;
  Clock::time_point mResumeAt{};
};

}  // namespace iplug::window
