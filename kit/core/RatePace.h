#pragma once
// Keeps a job that a host timer drives to its own rate on average (an editor's frames, a plug-in's editor tick). A
// host whose loop is busy fires a timer at most once per turn, and "at least one period since the last run" skipped
// every other tick of a timer whose interval is the period, or of one served between 21 ms audio blocks: a job of
// 30 a second ran 15 to 20 times. Here a run is due once the period leaves room for it, and a tick that comes early
// after a late one catches up by one run; runs in any span of time T stay below T / period + 2.
#include <algorithm>
#include <chrono>
#include <limits>

namespace iplug {

// The steady clock in seconds, the time paces and idle work are measured in.
inline double SteadySeconds()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class RatePace {
public:
  // A period of 0 or less runs at every tick.
  explicit RatePace(double periodSeconds) : mPeriod(std::max(periodSeconds, 0.0)) {}

  bool Due(double now) const { return now + mPeriod >= mNext; }
  void Ran(double now) { mNext = std::max(mNext, now) + mPeriod; }
  // Due, and counted as run.
  bool RunIfDue(double now)
  {
    if (!Due(now)) return false;
    Ran(now);
    return true;
  }

private:
  double mPeriod;
  // When the period leaves room for the next run.
  double mNext = -std::numeric_limits<double>::infinity();
};

}  // namespace iplug
