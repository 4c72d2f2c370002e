#include "LiveEngine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestSignals.h"

namespace brakkor {
namespace {

constexpr double kRate = 48000.0;

// Runs a mono signal through the engine in blocks of `block` frames.
std::vector<float> Process(LiveEngine& e, const std::vector<float>& in, int block = 512)
{
  std::vector<float> out = in;
  for (size_t i = 0; i < in.size(); i += size_t(block)) {
    float* p = out.data() + i;
    e.Process(&p, 1, int(std::min<size_t>(size_t(block), in.size() - i)));
  }
  return out;
}

// Sample by sample, recording the gain the engine applies to each.
std::vector<float> Gains(LiveEngine& e, std::vector<float>& signal)
{
  std::vector<float> gains;
  for (size_t i = 0; i < signal.size(); ++i) {
    float* p = signal.data() + i;
    e.Process(&p, 1, 1);
    gains.push_back(e.Gain());
  }
  return gains;
}

TEST(LiveEngine, LookAheadFollowsTheSampleRate)
{
  LiveEngine e;
  for (const auto& [rate, samples] : {std::pair{48000.0, 1248}, std::pair{44100.0, 1146}, std::pair{96000.0, 2496}}) {
    e.Reset(rate, 2);
    EXPECT_EQ(e.LookAhead(), samples);
  }
}

TEST(LiveEngine, WithoutHitsTheOutputIsTheDelayedInput)
{
  LiveEngine e;
  e.Reset(kRate, 1);
  std::vector<float> in(9600);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.002f * float(std::sin(0.05 * double(i)));  // below the floor
  const std::vector<float> out = Process(e, in, 300);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], i < 1248 ? 0.0f : in[i - 1248]) << i;
  EXPECT_EQ(e.MarkerCount(), 0);
  EXPECT_EQ(e.HistoryCount(), 9600 / 128);
}

TEST(LiveEngine, HitGainIsReachedAtTheOnsetAndHeld)
{
  LiveEngine e;
  e.Reset(kRate, 1);  // hold 500: the gain stays until the next hit
  const auto in = test::Bursts(24000, {{4800, 0.8f}});
  std::vector<float> out = in;
  const std::vector<float> gains = Gains(e, out);
  ASSERT_EQ(e.MarkerCount(), 1);
  const LiveEngine::HitMarker& m = e.Marker(0);
  EXPECT_NEAR(double(m.position), 4800.0 + 1248.0, 3.0);
  const float expectedDb = std::min(-12.0f + 6.0f - m.levelDb, 0.5f * (-12.0f - m.levelDb));
  EXPECT_NEAR(m.gainDb, expectedDb, 1e-4);
  const float target = std::pow(10.0f, 0.05f * m.gainDb);
  const size_t onset = size_t(m.position);
  EXPECT_EQ(gains[onset - 49], 1.0f);            // before the 1 ms (48-sample) fade
  EXPECT_LT(gains[onset - 30], 1.0f);            // inside it
  EXPECT_NEAR(gains[onset - 1], target, 1e-6);   // reached on the last sample before the onset
  EXPECT_NEAR(gains.back(), target, 1e-6);       // and held
  EXPECT_NEAR(out[onset + 10], in[onset + 10 - 1248] * target, 1e-6);
}

TEST(LiveEngine, HoldAndRecoveryReturnToUnity)
{
  LiveEngine e;
  e.Reset(kRate, 1);
  e.level.hold = 100.0f;
  e.level.recovery = 50.0f;
  const auto in = test::Bursts(24000, {{2400, 0.8f}});
  std::vector<float> out = in;
  const std::vector<float> gains = Gains(e, out);
  ASSERT_EQ(e.MarkerCount(), 1);
  const size_t onset = size_t(e.Marker(0).position);
  const float held = gains[onset + 4799];
  EXPECT_EQ(gains[onset], held);
  EXPECT_LT(held, 0.9f);
  EXPECT_EQ(gains[onset + 2400], held);          // held for 100 ms after the onset
  EXPECT_GT(gains[onset + 4800], held);          // then recovering
  EXPECT_LT(gains[onset + 4800 + 1200], 1.0f);
  EXPECT_EQ(gains[onset + 4800 + 2400], 1.0f);   // back after 50 ms
}

TEST(LiveEngine, BypassPassesTheDelayedInputButStillMarksHits)
{
  LiveEngine e;
  e.Reset(kRate, 1);
  e.level.bypass = true;
  e.level.output = -6.0f;
  const auto in = test::Bursts(12000, {{2400, 0.8f}});
  const std::vector<float> out = Process(e, in);
  for (size_t i = 1248; i < in.size(); ++i) ASSERT_EQ(out[i], in[i - 1248]) << i;
  EXPECT_EQ(e.MarkerCount(), 1);
}

TEST(LiveEngine, OutputGainScalesTheDelayedSignal)
{
  LiveEngine e;
  e.Reset(kRate, 1);
  e.level.output = -6.0f;
  std::vector<float> in(4000, 0.001f);
  const std::vector<float> out = Process(e, in);
  EXPECT_NEAR(out[3000], 0.001f * std::pow(10.0f, -0.3f), 1e-9);
}

TEST(LiveEngine, FewerBuffersThanChannelsReadsOnlyTheGivenOnes)
{
  LiveEngine e;
  e.Reset(kRate, 2);
  auto in = test::Bursts(9600, {{2000, 0.8f}});
  float* p = in.data();
  e.Process(&p, 1, 9600);  // AddressSanitizer catches a read of a second buffer
  EXPECT_EQ(e.MarkerCount(), 1);
}

TEST(LiveEngine, DetectorRebuildKeepsTimeAndProcessesNothingBeforeReset)
{
  LiveEngine fresh;
  std::vector<float> buf(64, 0.5f);
  float* p = buf.data();
  fresh.Process(&p, 1, 64);  // no reset yet: untouched
  EXPECT_EQ(buf[0], 0.5f);

  LiveEngine e;
  e.Reset(kRate, 1);
  auto in = test::Bursts(24000, {{12000, 0.8f}});
  float* q = in.data();
  e.Process(&q, 1, 6000);
  e.detection.sensitivity = 8.0f;
  e.SetDetectionChanged();
  q = in.data() + 6000;
  e.Process(&q, 1, 18000);
  ASSERT_EQ(e.MarkerCount(), 1);
  EXPECT_NEAR(double(e.Marker(0).position), 12000.0 + 1248.0, 3.0);  // counted from the reset, not the rebuild
}

TEST(LiveEngine, ANewHitCancelsTheReturnRampOfThePreviousOne)
{
  LiveEngine e;
  e.Reset(kRate, 1);
  e.level.hold = 200.0f;
  // Second hit 100 ms later: its fade starts before the first hit's return at 200 ms.
  const auto in = test::Bursts(48000, {{4800, 0.9f}, {9600, 0.9f}});
  std::vector<float> out = in;
  const std::vector<float> gains = Gains(e, out);
  ASSERT_EQ(e.MarkerCount(), 2);
  const size_t second = size_t(e.Marker(1).position);
  const float held = gains[second];
  // Between the second onset and its own return 200 ms later the gain never rises towards unity.
  for (size_t i = second; i < second + 9600 - 1; ++i) ASSERT_NEAR(gains[i], held, 1e-6) << i;
}

// How much sharper the sharpest bend of the output is than that of a steady sine at its largest level: about 1 for
// a smooth gain change, far above it for a step in one sample.
double SecondDifferenceRatio(const std::vector<float>& y, double omega)
{
  double bend = 0.0, peak = 0.0;
  for (size_t i = 2; i < y.size(); ++i) {
    bend = std::max(bend, std::fabs(double(y[i]) - 2.0 * y[i - 1] + y[i - 2]));
    peak = std::max(peak, std::fabs(double(y[i])));
  }
  return bend / (peak * 2.0 * (1.0 - std::cos(omega)));
}

TEST(LiveEngine, OutputAndBypassChangesDoNotClick)
{
  struct Case {
    const char* what;
    float outputBefore, outputAfter;
    bool bypassBefore, bypassAfter;
  };
  const Case cases[] = {
      {"Output -12 to +12 dB", -12.0f, 12.0f, false, false},
      {"Output +12 to -12 dB", 12.0f, -12.0f, false, false},
      {"Output 0 to +6 dB", 0.0f, 6.0f, false, false},
      {"Bypass on at Output +6 dB", 6.0f, 6.0f, false, true},
      {"Bypass off at Output +6 dB", 6.0f, 6.0f, true, false},
  };
  const double omega = 2.0 * 3.141592653589793 * 1000.0 / kRate;
  std::vector<float> sine(48000);
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = 0.25f * float(std::sin(omega * double(i)));
  for (const Case& c : cases) {
    LiveEngine e;
    e.Reset(kRate, 1);
    e.level.output = c.outputBefore;
    e.level.bypass = c.bypassBefore;
    std::vector<float> out = sine;
    float* p = out.data();
    e.Process(&p, 1, 24000);  // the detector's hit at the sine's start is long settled
    e.level.output = c.outputAfter;
    e.level.bypass = c.bypassAfter;
    p = out.data() + 24000;
    e.Process(&p, 1, 24000);
    const std::vector<float> around(out.begin() + 23000, out.begin() + 26000);
    EXPECT_LT(SecondDifferenceRatio(around, omega), 2.0) << c.what;
    // The change is complete within a few milliseconds.
    const float settled = c.bypassAfter ? 1.0f : e.Gain() * std::pow(10.0f, 0.05f * c.outputAfter);
    EXPECT_NEAR(out[30000], sine[30000 - 1248] * settled, 1e-6) << c.what;
  }
}

}  // namespace
}  // namespace brakkor
