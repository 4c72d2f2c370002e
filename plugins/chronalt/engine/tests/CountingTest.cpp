#include <gtest/gtest.h>

#include "Rig.h"

namespace {

using chronalt::test::Rig;
using Counting = Rig;

TEST_F(Counting, BothSourcesOffCountPerTickAndStopAtAPause)
{
  auto plug = Make();
  Set(*plug, chronalt::kCountOnTransport, 0);
  Set(*plug, chronalt::kCountOnAudio, 0);
  plug->OnIdle();
  Run({plug.get()}, 10.0);
  EXPECT_NEAR(LoggedSeconds(*plug), 10.0, 1e-6);
  EXPECT_EQ(plug->Display().status, 0);
  EXPECT_TRUE(plug->Display().manualMode);

  Set(*plug, chronalt::kTimerRunning, 0);
  Run({plug.get()}, 5.0);
  EXPECT_NEAR(LoggedSeconds(*plug), 10.0 + kTick, 1e-6);  // closed at the first tick that saw the pause
  EXPECT_EQ(plug->Display().status, 2);
  const chronalt::WorkLog log = plug->CopyWorkLog();
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].person, "tester");
  EXPECT_NEAR(plug->SessionSeconds(), 10.0 + kTick, 1e-6);
}

TEST_F(Counting, AudioThatStopsKeepsTimeForTheIdlePauseThenEndsAtTheLastAudio)
{
  auto plug = Make();
  Set(*plug, chronalt::kCountOnTransport, 0);
  Set(*plug, chronalt::kIdlePause, 1);
  plug->OnIdle();
  EXPECT_EQ(plug->Display().status, 1);  // running, waiting for activity
  for (int second = 0; second < 30; ++second) {
    Feed(*plug, 0.5);
    Run({plug.get()}, 1.0);
  }
  Run({plug.get()}, 20.0);  // silent, within the idle pause
  EXPECT_NEAR(LoggedSeconds(*plug), 50.0, 0.13);
  EXPECT_EQ(plug->Display().status, 0);
  Run({plug.get()}, 41.0);  // past the idle pause: back to the last audio
  EXPECT_NEAR(LoggedSeconds(*plug), 29.0, 0.13);
  EXPECT_EQ(plug->Display().status, 1);
  const chronalt::WorkLog log = plug->CopyWorkLog();
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_NEAR(log.entries[0].end - log.entries[0].start, 29.0, 0.13);
}

TEST_F(Counting, AudioEveryFiftySecondsWithAMinutePauseCountsWithoutGaps)
{
  auto plug = Make();
  Set(*plug, chronalt::kCountOnTransport, 0);
  Set(*plug, chronalt::kIdlePause, 1);
  for (int i = 0; i < 4; ++i) {
    Feed(*plug, 0.1);
    plug->OnIdle();
    Run({plug.get()}, 50.0);
  }
  EXPECT_NEAR(LoggedSeconds(*plug), 200.0, 0.2);
  EXPECT_EQ(plug->CopyWorkLog().entries.size(), 1u);
}

// Playback while no idle tick comes (no editor, a host without a timer), then one late tick and regular ones after
// it: what was played is billed, never the time since the last tick.
TEST_F(Counting, LateTicksBillThePlayedTimeNotTheGap)
{
  const struct {
    const char* what;
    double lateBy;      // from the end of playback to the late tick
    double atLateTick;  // logged at the late tick: within the idle pause the live total runs on, as with ticks
  } cases[] = {
      {"tick past the idle pause", 600.0, 12.0},
      {"tick within the idle pause", 120.0, 132.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    auto plug = Make();
    Set(*plug, chronalt::kCountOnAudio, 0);  // transport only
    plug->OnIdle();
    Advance(30.0);
    for (int block = 0; block <= 1200; ++block) {  // 12 s of transport, one block every 10 ms
      Feed(*plug, 0.0, true);
      if (block < 1200) Advance(0.01);
    }
    Advance(c.lateBy);
    plug->OnIdle();
    EXPECT_NEAR(LoggedSeconds(*plug), c.atLateTick, 1e-3);
    Run({plug.get()}, 400.0);
    EXPECT_NEAR(LoggedSeconds(*plug), 12.0, 1e-3);
    const chronalt::WorkLog log = plug->CopyWorkLog();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NEAR(log.entries[0].start, 1.7e9 + 30.0, 1e-3);  // the log entry starts when playback did
  }
}

// Ticks stop during one take and come back after a second take more than the idle pause later: each take is billed
// from its start to its end, the silence between them is not.
TEST_F(Counting, TicksThatStopMidTakeBillBothTakesButNotTheSilence)
{
  auto plug = Make();
  Set(*plug, chronalt::kCountOnTransport, 0);
  Set(*plug, chronalt::kIdlePause, 1);
  plug->OnIdle();
  const auto take = [&](double seconds, bool ticking) {
    for (double t = 0.0; t < seconds; t += 0.125) {
      Feed(*plug, 0.5);
      if (ticking) Run({plug.get()}, 0.125);
      else Advance(0.125);
    }
  };
  take(4.0, true);
  take(8.0, false);  // the ticks stop, the take goes on
  Advance(600.0);
  take(5.0, false);
  Run({plug.get()}, 120.0);
  EXPECT_NEAR(LoggedSeconds(*plug), 12.0 - 0.125 + 5.0 - 0.125, 0.01);
}

TEST_F(Counting, PeakAtTheThresholdIsNotAudio)
{
  auto plug = Make();
  Feed(*plug, 0.0003);
  EXPECT_EQ(chronalt::ProcessRegistry().audio.last.load(), -1);
  Feed(*plug, -0.00031);
  EXPECT_EQ(chronalt::ProcessRegistry().audio.last.load(), int64_t(1000.0 * 1e6));
  Feed(*plug, 0.0, true);
  EXPECT_EQ(chronalt::ProcessRegistry().transport.last.load(), int64_t(1000.0 * 1e6));
}

TEST_F(Counting, AudioPassesUnchangedAndMonoFeedsBothOutputs)
{
  auto plug = Make(1, 2);
  std::vector<double> in = {0.5, -0.25, 1e-9, -1.0}, out0(4, 9.0), out1(4, 9.0);
  double* ins[1] = {in.data()};
  double* outs[2] = {out0.data(), out1.data()};
  plug->ProcessBlock(ins, outs, 4);
  EXPECT_EQ(out0, in);
  EXPECT_EQ(out1, in);
  auto silent = Make(0, 2);
  silent->ProcessBlock(ins, outs, 4);
  EXPECT_EQ(out0, std::vector<double>(4, 0.0));
  EXPECT_EQ(out1, std::vector<double>(4, 0.0));
}

TEST_F(Counting, OnlyTheFirstInstanceCountsAndAnyInstancesAudioKeepsItCounting)
{
  auto first = Make();
  auto second = Make();
  for (Chronalt* p : {first.get(), second.get()}) Set(*p, chronalt::kCountOnTransport, 0);
  for (int i = 0; i < 10; ++i) {
    Feed(*second, 0.5);  // audio only on the second instance's track
    Run({first.get(), second.get()}, 1.0);
  }
  EXPECT_NEAR(LoggedSeconds(*first), 10.0, 0.13);
  EXPECT_TRUE(second->CopyWorkLog().entries.empty());
  EXPECT_EQ(second->Display().status, 3);
  EXPECT_EQ(first->Display().status, 0);

  // The second takes over when the first goes, counting only activity after that.
  first.reset();
  Run({second.get()}, 1.0);
  EXPECT_TRUE(second->CopyWorkLog().entries.empty());
  EXPECT_EQ(second->Display().status, 1);
  Feed(*second, 0.5);
  Run({second.get()}, 2.0);
  EXPECT_NEAR(LoggedSeconds(*second), 2.0, 0.13);
}

TEST_F(Counting, LoadingAStateAddsNoTime)
{
  auto plug = Make();
  Set(*plug, chronalt::kCountOnTransport, 0);
  Set(*plug, chronalt::kCountOnAudio, 0);
  plug->OnIdle();
  Run({plug.get()}, 10.0);
  iplug::IByteChunk saved;
  ASSERT_TRUE(plug->SerializeState(saved));
  ASSERT_EQ(plug->UnserializeState(saved, 0), saved.Size());
  Run({plug.get()}, 1.0);
  EXPECT_NEAR(LoggedSeconds(*plug), 11.0, 1e-6);
  EXPECT_NEAR(plug->SessionSeconds(), 1.0, 1e-6);

  auto other = Make();  // not the counting instance: its load adds nothing either
  ASSERT_EQ(other->UnserializeState(saved, 0), saved.Size());
  Run({plug.get(), other.get()}, 1.0);
  EXPECT_NEAR(LoggedSeconds(*other), 10.0, 1e-6);
}

TEST_F(Counting, BudgetFromTimeOrMoney)
{
  auto plug = Make();
  struct Case {
    double countdown, unit, hours, rate, money, seconds;
  } cases[] = {{0, 0, 2, 50, 0, 0},   {1, 0, 2, 50, 0, 7200},  {1, 1, 2, 50, 100, 7200},
               {1, 1, 2, 0, 100, 0},  {1, 1, 2, 50, 0, 0}};
  for (const Case& c : cases) {
    Set(*plug, chronalt::kCountdownMode, c.countdown);
    Set(*plug, chronalt::kBudgetUnit, c.unit);
    Set(*plug, chronalt::kTimeBudget, c.hours);
    Set(*plug, chronalt::kHourlyRate, c.rate);
    Set(*plug, chronalt::kMoneyBudget, c.money);
    EXPECT_DOUBLE_EQ(plug->GetBudgetSeconds(), c.seconds);
  }
}

}  // namespace
