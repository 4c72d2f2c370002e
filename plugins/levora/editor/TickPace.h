#pragma once
// Paces a job that a host timer drives at about the job's own period (the editor's tick at up to 30 a second, its
// slow tick at 10). "At least one period since the last run" skipped every other tick of a 33 ms timer against
// 1/30 s, or of one served between 21 ms audio blocks, and ran the job 15 times a second; a busy host whose timer
// comes 20 ms after a late tick lost that run too. Here the runs keep to the period on average: a run is due once the
// period leaves room for it, and a tick that comes early after a late one catches up by one run. Runs in any span of
// time T stay below T / period + 2.
#include <algorithm>
#include <limits>

namespace levora {

class TickPace {
public:
  explicit TickPace(double period) : mPeriod(period) {}

  // True when the job runs now (steady clock, seconds).
  bool Due(double now)
  {
    if (now + mPeriod < mNext) return false;
    mNext = std::max(mNext, now) + mPeriod;
    return true;
  }

private:
  double mPeriod;
  // When the period leaves room for the next run.
  double mNext = -std::numeric_limits<double>::infinity();
};

}  // namespace levora
