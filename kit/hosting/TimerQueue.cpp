/*
 * Runs periodic callbacks against one of two clocks, the steady wall clock or a rendered time that
 * the caller advances. Switching clocks restarts every timer's period, because a deadline taken on
 * one clock means nothing on the other. Due runs and forced runs share one loop, which also pushes
 * mPacedUntil out according to how long each callback took.
 */
#include "TimerQueue.h"

#include <algorithm>

#include "kit/window/FramePacer.h"

namespace kvhost {

TimerQueue::Duration TimerQueue::Now() const
{
  if (mRendered) return mRenderedNow;
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

uint32_t TimerQueue::Add(uint32_t periodMs, Callback callback)
{
  // A period of 0 becomes 1 ms; with a zero step the catch-up in rendered time would never end.
  const Duration period = std::chrono::milliseconds(std::max<uint32_t>(periodMs, 1));
  mTimers.push_back({mNextId, period, Now() + period, std::move(callback)});
  return mNextId++;
}

bool TimerQueue::Remove(uint32_t id)
{
  const auto it = std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
  if (it == mTimers.end()) return false;
  mTimers.erase(it);
  return true;
}

void TimerQueue::RunDue() { Run(true); }
void TimerQueue::RunAll() { Run(false); }

void TimerQueue::FollowRenderedTime(Duration now)
{
  mRendered = true;
  mRenderedNow = now;
  for (Timer& t : mTimers) t.next = now + t.period;
}

void TimerQueue::AdvanceTo(Duration now)
{
  if (!mRendered) return;
  // Rendered time never moves backwards; an earlier value leaves the clock where it is.
  mRenderedNow = std::max(mRenderedNow, now);
  Run(true);
}

void TimerQueue::FollowWallClock()
{
  mRendered = false;
  const Duration now = Now();
  for (Timer& t : mTimers) t.next = now + t.period;
}

void TimerQueue::Run(bool onlyDue)
{
  // Works from a copy of the ids, so a timer added by a callback waits for the next run.
  std::vector<uint32_t> ids;
  for (const Timer& t : mTimers) ids.push_back(t.id);
  for (uint32_t id : ids) {
    // Looked up again each time: an earlier callback may have removed this timer.
    for (bool first = true;; first = false) {
      const auto it = std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
      if (it == mTimers.end()) break;
      const Duration now = Now();
      // In rendered time a timer with period 10 and next at 10, advanced to 35, fires for 10, 20
      // and 30 and stops with next at 40.
      if (onlyDue && now < it->next) break;
      if (!onlyDue && !first) break;
      // Rendered time catches up tick by tick; the wall clock starts the next period now.
      it->next = mRendered ? it->next + it->period : now + it->period;
      const Callback callback = it->callback;  // the vector may change under the call
      const auto start = std::chrono::steady_clock::now();
      callback();
      const auto end = std::chrono::steady_clock::now();
      mPacedUntil = std::max(mPacedUntil, end + iplug::window::FramePacer::PauseAfter(end - start));
    }
  }
}

}  // namespace kvhost
