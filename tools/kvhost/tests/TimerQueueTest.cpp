#include <gtest/gtest.h>

#include "kvhost/TimerQueue.h"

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
