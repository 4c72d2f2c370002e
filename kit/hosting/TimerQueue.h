#pragma once
// Timers plug-ins register with the host; the host's main thread runs them. Callbacks may add or remove timers.
// Time is the wall clock, or inside a session the time of the audio rendered so far, so that a fast render still
// gets one tick per period of audio and a run repeats to the sample.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace kvhost {

class TimerQueue {
public:
  using Callback = std::function<void()>;
  using Duration = std::chrono::nanoseconds;

  uint32_t Add(uint32_t periodMs, Callback callback);  // ids start at 1
  bool Remove(uint32_t id);
  void RunDue();  // the timers whose period has passed
  void RunAll();  // every timer once, due or not
  size_t Size() const { return mTimers.size(); }
  // Editors pace their frames (iplug::window::FramePacer). A frame held back at the last tick comes at the first tick
  // after this wall-clock time: the latest end of a callback plus the pause the pacer keeps after one of its length.
  std::chrono::steady_clock::time_point PacedUntil() const { return mPacedUntil; }

  // From now on time moves only by AdvanceTo, starting at `now`; every timer's period starts again from it.
  void FollowRenderedTime(Duration now);
  // Rendered time reached `now`: each timer fires as many times as its period fits into the time that passed.
  void AdvanceTo(Duration now);
  void FollowWallClock();
  bool FollowsRenderedTime() const { return mRendered; }

private:
  struct Timer {
    uint32_t id;
    Duration period;
    Duration next;
    Callback callback;
  };
  Duration Now() const;
  void Run(bool onlyDue);

  std::vector<Timer> mTimers;
  uint32_t mNextId = 1;
  bool mRendered = false;
  Duration mRenderedNow{0};
  std::chrono::steady_clock::time_point mPacedUntil{};
};

}  // namespace kvhost
