/*
 * Keeps timers in the order they were added and runs their callbacks on the calling thread. Both
 * public runs share one pass over a snapshot of ids, so a timer added by a callback waits for a
 * later pass.
 */
#include "TimerQueue.h"

#include <algorithm>

namespace kvhost {

uint32_t TimerQueue::Add(uint32_t periodMs, Callback callback)
{
  const auto period = std::chrono::milliseconds(std::max<uint32_t>(periodMs, 1));
  mTimers.push_back({mNextId, period, Clock::now() + period, std::move(callback)});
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

void TimerQueue::Run(bool onlyDue)
{
  std::vector<uint32_t> ids;
  for (const Timer& t : mTimers) ids.push_back(t.id);
  for (uint32_t id : ids) {
    // Looked up again each time: an earlier callback may have removed this timer.
    const auto it = std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
    if (it == mTimers.end()) continue;
    const auto now = Clock::now();
    if (onlyDue && now < it->next) continue;
    // Set before the call, after which the iterator may be invalid. Counting from now drops missed
    // periods: a 10 ms timer served 35 ms late runs once.
    it->next = now + it->period;
    const Callback callback = it->callback;  // the vector may change under the call
    callback();
  }
}

}  // namespace kvhost
