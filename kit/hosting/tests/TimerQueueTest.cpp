#include <gtest/gtest.h>

#include "kit/hosting/TimerQueue.h"

namespace {

using kvhost::TimerQueue;

TEST(TimerQueue, CallbacksMayRemoveAndAddTimersWhileTheyRun)
{
  TimerQueue q;
  std::vector<int> calls;
  uint32_t second = 0;
  const uint32_t first = q.Add(60000, [&] {
    calls.push_back(1);
    q.Remove(second);                             // a later timer of this round goes away
    q.Add(60000, [&] { calls.push_back(3); });       // a new one waits for the next round
  });
  second = q.Add(60000, [&] { calls.push_back(2); });
  EXPECT_NE(first, second);

  q.RunAll();
  EXPECT_EQ(calls, std::vector<int>{1});
  q.RunAll();
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
  EXPECT_TRUE(q.Remove(first));
  EXPECT_FALSE(q.Remove(first));
  q.RunDue();  // nothing due: a minute has not passed
  EXPECT_EQ(calls.size(), 3u);
}

}  // namespace

TEST(TimerQueue, RenderedTimeFiresEveryPeriodThatPassed)
{
  using std::chrono::milliseconds;
  TimerQueue q;
  int ticks = 0, slow = 0;
  q.Add(33, [&] { ++ticks; });
  q.FollowRenderedTime(milliseconds(1000));  // periods start again from here
  q.Add(100, [&] { ++slow; });
  struct Step {
    int toMs, ticks, slow;
  };
  // 32 ms: nothing; 33: one tick; a long block of 100 ms fires the three ticks it held; going back does nothing.
  const Step steps[] = {{1032, 0, 0}, {1033, 1, 0}, {1133, 4, 1}, {1100, 4, 1}, {1166, 5, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.toMs);
    q.AdvanceTo(milliseconds(s.toMs));
    EXPECT_EQ(ticks, s.ticks);
    EXPECT_EQ(slow, s.slow);
  }
  q.RunDue();  // rendered time stands still between blocks
  EXPECT_EQ(ticks, 5);
}
