// The UNMASK EQ: state limits, the three modes with their latencies, bypass, listening and the dynamic cut.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Eq.h"
#include "Rig.h"

namespace {

using namespace levora;
using namespace levora::eq;

// Takes the signal by value and processes that copy in place, in blocks of 256 frames with a
// shorter last one: 600 samples run as 256, 256 and 88. The level pointers are the same for each
// block, and without sources each band gets a null pointer.
std::vector<float> Feed(Processor& p, std::vector<float> x, const float* own = nullptr,
                       const float* const* sources = nullptr)
{
  const float* none[kBandCount] = {};
  for (size_t i = 0; i < x.size(); i += 256) {
    float* ch[1] = {x.data() + i};
    p.Process(ch, 1, int(std::min<size_t>(256, x.size() - i)), own, sources ? sources : none);
  }
  return x;
}

// RMS level in dB from sample "from" to the end; callers skip the stretch in which filters and
// fades settle. "from" has to lie below the size, or the mean divides by zero.
double Rms(const std::vector<float>& v, size_t from)
{
  double s = 0.0;
  for (size_t i = from; i < v.size(); ++i) s += double(v[i]) * v[i];
  return 20.0 * std::log10(std::sqrt(s / double(v.size() - from)));
}

State OneBand(Band b)
{
  State s;
  b.used = true;
  s.bands[0] = b;
  return s;
}

TEST(LevoraEqState, ClampForcesEveryFieldIntoRange)
{
  State s;
  // Finite numbers go to the nearest limit (mode 7 to 2, mode -1 to 0), while a value that is not
  // finite takes its default, as there is no nearest limit for NaN. A band index or slot out of
  // range becomes -1, none, because clamping it would point at some other band or track.
  s.mode = 7;
  s.amount = std::numeric_limits<float>::quiet_NaN();
  s.listenBand = 9;
  s.bands[0] = {.used = true, .type = 9, .frequencyHz = NAN, .gainDb = 40, .q = 0.0f, .rangeDb = -50,
                .thresholdDb = INFINITY, .attackMs = 0, .releaseMs = 1e9};
  // A high-pass has no gain to move, so its dynamic flag is dropped.
  s.bands[1] = {.used = true, .type = kHighPass, .dynamic = true, .sourceSlot = 300};
  // An unused band loses its leftover settings, so two states with the same used bands do not
  // differ in hidden values.
  s.bands[2] = {.used = false, .type = 3, .gainDb = 9};
  const State c = ClampState(s);
  EXPECT_EQ(c.mode, 2);
  EXPECT_EQ(c.amount, 1.0f);
  EXPECT_EQ(c.listenBand, -1);
  EXPECT_EQ(c.bands[0].type, 4);
  EXPECT_EQ(c.bands[0].frequencyHz, 1000.0f);
  EXPECT_EQ(c.bands[0].gainDb, 15.0f);
  EXPECT_EQ(c.bands[0].q, 0.1f);
  EXPECT_EQ(c.bands[0].rangeDb, -30.0f);
  EXPECT_EQ(c.bands[0].thresholdDb, -40.0f);
  EXPECT_EQ(c.bands[0].attackMs, 0.5f);
  EXPECT_EQ(c.bands[0].releaseMs, 2000.0f);
  EXPECT_FALSE(c.bands[1].dynamic);
  EXPECT_EQ(c.bands[1].sourceSlot, -1);
  EXPECT_EQ(c.bands[2].gainDb, 0.0f);
  EXPECT_EQ(c.bands[2].type, 0);
  State m;
  m.mode = -1;
  EXPECT_EQ(ClampState(m).mode, 0);
}

TEST(LevoraEqProcessor, DefaultStatePassesBitIdentical)
{
  Processor p;
  const std::vector<float> x = test::Sine(440.0, -10.0, 0.1);
  // Compared with ==, without a tolerance: the default state must not even round a sample.
  EXPECT_EQ(Feed(p, x), x);
  for (float v : p.currentChangeDb) EXPECT_EQ(v, 0.0f);
}

TEST(LevoraEqProcessor, ModesDelayByTheirLatency)
{
  std::vector<float> impulse(16384, 0.0f);
  impulse[100] = 1.0f;
  for (int mode : {1, 2}) {
    Processor p;
    State s;
    s.mode = mode;
    p.Publish(s);
    const std::vector<float> y = Feed(p, impulse);
    size_t peak = 0;
    // The strict comparison keeps the first of equal peaks. Its index less the 100 samples of
    // lead-in is the measured delay.
    for (size_t i = 0; i < y.size(); ++i)
      if (std::fabs(y[i]) > std::fabs(y[peak])) peak = i;
    EXPECT_EQ(int(peak) - 100, kModeLatency[mode]) << mode;
    EXPECT_NEAR(y[peak], 1.0f, 0.05f) << mode;
    if (mode == 2) {
      // The symmetric response rings ahead of its peak, but this far before the delayed impulse
      // the output still has to be exactly zero.
      for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(y[i], 0.0f);
    }
  }
}

TEST(LevoraEqProcessor, BellBoostsItsFrequencyInEveryMode)
{
  for (int mode : {0, 1, 2}) {
    Processor p;
    State s = OneBand({.type = kBell, .frequencyHz = 1000.0f, .gainDb = 6.0f, .q = 1.0f});
    s.mode = mode;
    p.Publish(s);
    // The first 12000 samples are left out while the filter settles; then -20 dB plus the 6 dB of
    // the bell gives -14 dB.
    EXPECT_NEAR(Rms(Feed(p, test::Sine(1000.0, -20.0, 0.5)), 12000), -14.0, 0.3) << mode;
  }
  Processor flat;
  State s = OneBand({.type = kBell, .frequencyHz = 1000.0f, .gainDb = 6.0f, .q = 1.0f});
  // Amount scales the band gains, so at 0 the same 6 dB bell leaves the level at -20 dB.
  s.amount = 0.0f;
  flat.Publish(s);
  EXPECT_NEAR(Rms(Feed(flat, test::Sine(1000.0, -20.0, 0.2)), 4800), -20.0, 0.01);
}

TEST(LevoraEqProcessor, BypassFadesToTheDrySignal)
{
  Processor p;
  p.Publish(OneBand({.type = kBell, .frequencyHz = 1000.0f, .gainDb = -12.0f, .q = 1.0f}));
  const std::vector<float> x = test::Sine(1000.0, -20.0, 0.5);
  EXPECT_NEAR(Rms(Feed(p, x), 12000), -32.0, 0.5);
  p.SetBypass(true);
  // The same processor runs on, so the fade from the filtered to the dry signal falls into the
  // 4800 samples skipped here.
  EXPECT_NEAR(Rms(Feed(p, x), 4800), -20.0, 0.01);
}

TEST(LevoraEqProcessor, ListenedHighPassPlaysWhatItRemoves)
{
  Processor p;
  State s = OneBand({.type = kHighPass, .frequencyHz = 2000.0f, .q = 0.71f});
  // Listening to a high-pass turns it round: 100 Hz, which it would remove, is heard at full
  // level, and 12 kHz, which it would pass, drops by more than 20 dB.
  s.listenBand = 0;
  p.Publish(s);
  EXPECT_NEAR(Rms(Feed(p, test::Sine(100.0, -20.0, 0.5)), 12000), -20.0, 0.2);
  EXPECT_LT(Rms(Feed(p, test::Sine(12000.0, -20.0, 0.5)), 12000), -40.0);
}

TEST(LevoraEqDynamics, SoftKneeAndUnmaskLaw)
{
  // Cuts are given as positive dB. In the first row 10 dB over the threshold at 0.6 dB per dB
  // makes 6 dB; in the second the range of -4 dB stops the same cut at 4. With a source at the
  // same level as the own track the cut is half the range, 6 of 12 dB.
  const struct {
    float own;
    float source;  // NaN: no side-chain source
    float threshold;
    float range;
    float expected;
  } cases[] = {
      {-30.0f, NAN, -40.0f, -30.0f, 6.0f},    // 10 dB over: 0.6 dB per dB
      {-30.0f, NAN, -40.0f, -4.0f, 4.0f},     // limited by the range
      {-40.0f, NAN, -40.0f, -30.0f, 0.45f},   // at the threshold: inside the knee
      {-20.0f, -20.0f, -30.0f, -12.0f, 6.0f}, // source well above its threshold, equal levels
      {-10.0f, -35.0f, -30.0f, -12.0f, 0.0f}, // source below its threshold never cuts
  };
  for (const auto& c : cases) {
    // A fresh processor for each case, so no gain left from the previous one shortens or falsifies
    // the settling.
    Processor p;
    State s = OneBand({.type = kBell, .frequencyHz = 1000.0f, .q = 0.71f, .dynamic = true,
                       .sourceSlot = std::isnan(c.source) ? -1 : 3, .rangeDb = c.range, .autoThreshold = false,
                       .thresholdDb = c.threshold});
    p.Publish(s);
    float own[28], src[28];
    // Seven equal bands add up to 10*log10(7) = 8.45 dB more than one of them, so -38.45 dB in
    // each gives the -30 dB meant by the first case.
    for (float& v : own) v = c.own - 10.0f * std::log10(7.0f);  // seven bands fall into the bell's range
    for (float& v : src) v = c.source - 10.0f * std::log10(7.0f);
    const float* sources[kBandCount] = {std::isnan(c.source) ? nullptr : src};
    // Silence is enough, since the dynamic gain follows the levels passed in and not the audio;
    // three seconds let attack and release settle within 0.05 dB.
    std::vector<float> x(48000 * 3, 0.0f);
    Feed(p, x, own, sources);
    EXPECT_NEAR(-p.DynamicGainDb(0), c.expected, 0.05f) << c.own << " " << c.source;
  }
}

TEST(LevoraEqDynamics, MissingOwnLevelsRelease)
{
  Processor p;
  p.Publish(OneBand({.type = kBell, .frequencyHz = 1000.0f, .dynamic = true, .rangeDb = -10.0f,
                     .autoThreshold = false, .thresholdDb = -40.0f}));
  float own[28];
  for (float& v : own) v = -20.0f;
  Feed(p, std::vector<float>(48000, 0.0f), own);
  EXPECT_GT(-p.DynamicGainDb(0), 5.0f);
  Feed(p, std::vector<float>(48000, 0.0f), nullptr);
  // Exactly zero, not merely close: without own levels the release has to end at no change instead
  // of creeping towards it.
  EXPECT_EQ(p.DynamicGainDb(0), 0.0f);
}

TEST(LevoraEqDefaults, FrequencyDependentTimesAndDepth)
{
  // Low frequencies get slower times, 50 ms attack at 20 Hz against 8 ms at 1200 Hz. The depth is
  // largest in the middle, -5 dB at 3 kHz, and returns to -3 dB at both ends.
  EXPECT_FLOAT_EQ(DefaultAttackMs(20.0f), 50.0f);
  EXPECT_FLOAT_EQ(DefaultAttackMs(1200.0f), 8.0f);
  EXPECT_FLOAT_EQ(DefaultReleaseMs(20000.0f), 80.0f);
  EXPECT_FLOAT_EQ(DefaultRangeDb(50.0f), -3.0f);
  EXPECT_FLOAT_EQ(DefaultRangeDb(3000.0f), -5.0f);
  EXPECT_FLOAT_EQ(DefaultRangeDb(12000.0f), -3.0f);
  EXPECT_FLOAT_EQ(DefaultRangeDb(1500.0f), -4.5f);
}

}  // namespace
