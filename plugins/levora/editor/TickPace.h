#pragma once
// Paces a job that a host timer drives at about the job's own period (the editor's tick at up to 30 a second, its
// slow tick at 10): the job runs at the first tick in each period of the clock, at most once in each. "At least one
// period since the last run" would skip every other tick of a 33 ms timer against 1/30 s, or of a timer that serves
// between 21 ms audio blocks, and run the job 15 times a second.
#include <cmath>
#include <limits>

namespace levora {

class TickPace {
public:
  explicit TickPace(double period) : mPeriod(period) {}

  // True when the job runs now (steady clock, seconds).
  bool Due(double now)
  {
    const double slot = std::floor(now / mPeriod);
    if (slot == mLastSlot) return false;
    mLastSlot = slot;
    return true;
  }

private:
  double mPeriod;
  double mLastSlot = -std::numeric_limits<double>::infinity();
};

}  // namespace levora
