#include <gtest/gtest.h>

#include "kit/core/RatePace.h"

namespace iplug {
namespace {

struct Timer {
  const char* name;
  double interval;
  double offset;  // every other tick comes this much off the timer's grid
  int expectedPerSecond;
};

// Runs over 10 s of a timer's ticks.
int Drive(RatePace& pace, const Timer& timer)
{
  int runs = 0;
  for (int i = 0; i * timer.interval < 10.0; ++i)
    runs += pace.RunIfDue(100.0 + i * timer.interval + (i % 2 ? timer.offset : 0.0)) ? 1 : 0;
  return runs;
}

TEST(RatePace, KeepsThePeriodOnTheHostsTimers)
{
  const Timer timers[] = {
    {"the kit's 33 ms idle timer", 0.033, 0.0, 30},
    {"33 ms with 3 ms of jitter", 0.033, 0.003, 30},
    {"a 60 Hz timer", 1.0 / 60, 0.0, 30},
    {"16 ms ticks", 0.016, 0.0, 30},
    {"21.3 ms ticks (a 1024-frame block at 48 kHz)", 1024.0 / 48000, 0.0, 30},
    {"a busy host: 20 and 44 ms between ticks", 0.032, -0.012, 29},
    {"a 50 ms timer, slower than the period", 0.050, 0.0, 20},
  };
  for (const Timer& timer : timers) {
    SCOPED_TRACE(timer.name);
    RatePace pace(1.0 / 30);
    const int runs = Drive(pace, timer);
    // Never more than the period allows, and no tick left out that the period has room for.
    EXPECT_LE(runs, 10 * 30 + 2);
    EXPECT_GE(runs, 10 * timer.expectedPerSecond - 1);
  }
}

TEST(RatePace, SlowTicksComeAtEveryThirdEditorTick)
{
  RatePace editorTicks(1.0 / 30), slowTicks(0.1);
  int ticks = 0, slow = 0;
  for (double now = 10.0; now < 20.0; now += 0.033) {
    if (!editorTicks.RunIfDue(now)) continue;
    ++ticks;
    if (slowTicks.RunIfDue(now)) ++slow;
  }
  EXPECT_GE(ticks, 299);
  EXPECT_GE(slow, 99);
  EXPECT_LE(slow, 102);
}

TEST(RatePace, CatchesUpByOneRunOnly)
{
  RatePace pace(1.0 / 30);
  EXPECT_TRUE(pace.RunIfDue(5.0));
  EXPECT_TRUE(pace.RunIfDue(5.01));  // the period's room for one more
  EXPECT_FALSE(pace.RunIfDue(5.02));
  EXPECT_FALSE(pace.RunIfDue(5.03));
  // After a pause of the timer, one run and the one more: none for the periods missed meanwhile.
  EXPECT_TRUE(pace.RunIfDue(9.0));
  EXPECT_TRUE(pace.RunIfDue(9.01));
  EXPECT_FALSE(pace.RunIfDue(9.02));
}

}  // namespace
}  // namespace iplug
