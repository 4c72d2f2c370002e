// The learning meter, the band analysers, the pink reference and the peak ballistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "Engine.h"
#include "Meters.h"
#include "PinkMix.h"
#include "Rig.h"

namespace {

using namespace levora;

double Integrated(const std::vector<float>& signal, double rate, LoudnessMeter& meter)
{
  meter.Init(rate, 1);
  const float* ch[1] = {signal.data()};
  meter.Process(ch, 1, int(signal.size()));
  return meter.IntegratedLufs();
}

TEST(LevoraLoudnessMeter, SineOfMinus20DbfsRmsReadsMinus20Lufs)
{
  LoudnessMeter meter;
  EXPECT_NEAR(Integrated(test::Sine(1000.0, -20.0, 10.0), 48000.0, meter), -19.99, 0.05);
  EXPECT_DOUBLE_EQ(meter.MeasuredSeconds(), 9.7);  // the first three blocks open no window
}

TEST(LevoraLoudnessMeter, RelativeGateAndSilence)
{
  LoudnessMeter meter;
  std::vector<float> signal = test::Sine(1000.0, -20.0, 10.0);
  const std::vector<float> quiet = test::Sine(1000.0, -45.0, 30.0);
  signal.insert(signal.end(), quiet.begin(), quiet.end());
  // Ungated this would read about -30 LUFS; only the windows across the step stay above the gate.
  EXPECT_NEAR(Integrated(signal, 48000.0, meter), -19.99, 0.15);
  EXPECT_TRUE(std::isinf(Integrated(std::vector<float>(48000, 0.0f), 48000.0, meter)));
  meter.Init(48000.0, 1);
  EXPECT_TRUE(std::isinf(meter.IntegratedLufs()));
}

TEST(LevoraBandAnalyzer, SineLandsInItsBandAndSilenceInNone)
{
  BandAnalyzer a;
  a.DesignFilters(48000.0, 1);
  const std::vector<float> s = test::Sine(1000.0, -20.0, 1.0);
  const float* ch[1] = {s.data()};
  a.Process(ch, 1, int(s.size()));
  const BandLevels levels = a.BandLevelsDb();
  EXPECT_NEAR(levels[15], -20.0f, 1.0f);
  EXPECT_LT(levels[10], levels[15] - 20.0f);
  EXPECT_LT(levels[20], levels[15] - 20.0f);

  BandAnalyzer silent;
  silent.DesignFilters(48000.0, 1);
  const std::vector<float> zero(9600, 0.0f);
  const float* z[1] = {zero.data()};
  silent.Process(z, 1, 9600);
  for (float v : silent.BandLevelsDb()) {
    EXPECT_TRUE(std::isinf(v) && v < 0);
  }
}

TEST(LevoraBandLevelAnalyzer, ChunkOf256FramesCompletesTwoFrames)
{
  BandLevelAnalyzer a;
  a.Prepare(48000.0);
  const std::vector<float> s = test::Sine(1000.0, -20.0, 256.0 / 48000.0);
  const float* ch[1] = {s.data()};
  EXPECT_EQ(a.Process(ch, 1, 256), 2);
  EXPECT_EQ(a.Process(ch, 1, 100), 0);
}

// One 512-frame block of NaN, infinity or an absurd value in noise: once it has left each device's window, the learned
// loudness and band levels and the live band levels read what they read without it.
TEST(LevoraMeters, ABadBlockIsForgottenOnceItHasLeftTheWindow)
{
  constexpr int kRate = 48000, kFrames = 6 * kRate, kBlock = 2 * kRate;
  std::vector<float> clean(kFrames);
  uint32_t state = 1;
  for (int i = 0; i < kFrames; ++i) {
    state = state * 1664525u + 1013904223u;
    const float level = i < 3 * kRate ? 0.2f : 0.4f;  // what comes after the block counts
    clean[size_t(i)] = level * (float(state >> 8) / float(1u << 24) * 2.0f - 1.0f);
  }
  struct Readings {
    double integrated;
    BandLevels learned;
    std::array<float, kNumBands> live;
  };
  auto Read = [&](const std::vector<float>& signal) {
    LoudnessMeter meter;
    BandAnalyzer bands;
    BandLevelAnalyzer live;
    meter.Init(kRate, 1);
    bands.DesignFilters(kRate, 1);
    live.Prepare(kRate);
    for (int i = 0; i < kFrames; i += 512) {
      const float* ch[1] = {signal.data() + i};
      const int n = std::min(512, kFrames - i);
      meter.Process(ch, 1, n);
      bands.Process(ch, 1, n);
      live.Process(ch, 1, n);
    }
    Readings r{meter.IntegratedLufs(), bands.BandLevelsDb(), {}};
    std::copy(live.LevelsDb(), live.LevelsDb() + kNumBands, r.live.begin());
    return r;
  };
  const Readings reference = Read(clean);
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1e30f}) {
    SCOPED_TRACE(bad);
    std::vector<float> poisoned = clean;
    std::fill(poisoned.begin() + kBlock, poisoned.begin() + kBlock + 512, bad);
    const Readings r = Read(poisoned);
    EXPECT_NEAR(r.integrated, reference.integrated, 0.1);
    for (int b = 0; b < kNumBands; ++b) {
      EXPECT_NEAR(r.learned[size_t(b)], reference.learned[size_t(b)], 0.2f) << "band " << b;
      EXPECT_NEAR(r.live[size_t(b)], reference.live[size_t(b)], 0.5f) << "band " << b;
    }
  }
}

TEST(LevoraPinkReference, IsFixedAndSpreadAcrossTheBands)
{
  const PinkReferenceLevels a = ComputePinkReference();
  const PinkReferenceLevels& b = PinkReference();
  EXPECT_EQ(a.integratedLufs, b.integratedLufs);
  EXPECT_EQ(a.bandsDb, b.bandsDb);
  EXPECT_TRUE(std::isfinite(a.integratedLufs));
  // Pink noise carries about equal power per third octave.
  EXPECT_NEAR(a.bandsDb[8], a.bandsDb[20], 2.0f);
}

TEST(LevoraPeakHold, HoldsFifteenCallsThenFalls)
{
  PeakHold h;
  h.Update(-6.0f);
  for (int i = 1; i <= 14; ++i) {
    EXPECT_FLOAT_EQ(h.Update(-120.0f), -6.0f - 1.5f * float(i));
    EXPECT_FLOAT_EQ(h.hold, -6.0f) << i;
  }
  h.Update(-120.0f);
  EXPECT_FLOAT_EQ(h.hold, -9.0f);
  h.Update(-120.0f);
  EXPECT_FLOAT_EQ(h.hold, -12.0f);
}

// A meter falling through silence looks the same once level and hold are below the floor: the editor compares
// meters with == to decide whether a frame is worth drawing.
TEST(LevoraPeakHold, FallingBelowTheFloorLooksTheSame)
{
  PeakHold h;
  h.Update(-20.0f);
  int changes = 0;
  for (int i = 0; i < 200; ++i) {
    const PeakHold before = h;
    h.Update(-120.0f);
    if (!(h == before)) ++changes;
  }
  EXPECT_FLOAT_EQ(h.level, -120.0f);
  // 1.5 dB steps from -20 to the -60 floor, the hold's 15 calls and its 3 dB steps: each one shows.
  EXPECT_GT(changes, 20);
  EXPECT_LT(changes, 50) << "frames for steps below the floor";
  PeakHold shown = h;
  shown.level = -61.0f;
  shown.hold = -75.0f;
  EXPECT_TRUE(shown == h);
  shown.hold = -59.0f;
  EXPECT_FALSE(shown == h);
}

}  // namespace
