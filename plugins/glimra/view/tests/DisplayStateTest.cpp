// The display states the module drawers paint from: spectrum curves with smoothing, tilt, ballistics and peak hold,
// the band correlation display and the frequency axis.
#include <gtest/gtest.h>

#include <cmath>

#include "BandCorrelationDisplay.h"
#include "PiecewiseRamp.h"
#include "Snapshot.h"
#include "SpectrumCurveState.h"

namespace {

spectrum::Snapshot FlatSpectrum(float dB, uint64_t fftSize = 4096, double sampleRate = 48000, double heard = 0)
{
  spectrum::Snapshot s;
  s.measuredSeconds = heard;
  s.fftSize = fftSize;
  s.sampleRate = sampleRate;
  for (auto& curve : s.spectra) curve.assign(fftSize / 2 + 1, dB);
  return s;
}

// An axis whose points fall on the given frequencies: low, geometric middle, high.
SpectrumCurveSettings Axis(double low, double high, int channel = 0)
{
  SpectrumCurveSettings set;
  set.channel = channel;
  set.lowFrequency = low;
  set.highFrequency = high;
  return set;
}

}  // namespace

TEST(PiecewiseRamp, KnotsAndTheirInverse)
{
  const PiecewiseRamp stereo = PiecewiseRamp::Set(20, 10000, 100, 0.4, 1000, 0.75);
  ASSERT_EQ(stereo.count, 4);
  struct Case {
    double t, f;
  } cases[] = {{0, 20}, {0.4, 100}, {0.75, 1000}, {1, 10000}, {0.2, std::sqrt(20.0 * 100.0)}};
  for (const Case& c : cases) {
    EXPECT_NEAR(stereo.ValueAt(c.t), c.f, c.f * 1e-9) << c.t;
    EXPECT_NEAR(stereo.PositionOf(c.f), c.t, 1e-9) << c.f;
  }
  // Outside 0..1 the end pieces extend.
  EXPECT_NEAR(stereo.ValueAt(1.25), 10000 * std::pow(10.0, 1.0), 1e-6);
  // Inner points that break the order are dropped; none at all gives the two ends.
  EXPECT_EQ(PiecewiseRamp::Set(20, 20000).count, 2);
  EXPECT_EQ(PiecewiseRamp::Set(20, 20000, 30000, 0.5).count, 2);
  const PiecewiseRamp dropped = PiecewiseRamp::Set(20, 20000, 1000, 0.5, 500, 0.7);
  ASSERT_EQ(dropped.count, 3);
  EXPECT_DOUBLE_EQ(dropped.frequency[1], 1000);
}

TEST(SpectrumCurve, PointCountAndResizeSnap)
{
  SpectrumCurveState c;
  c.Update(FlatSpectrum(-40), Axis(500, 2000), 1, 0.016);
  ASSERT_EQ(c.display[0].size(), 2u);  // one point counts as two
  EXPECT_FLOAT_EQ(c.display[0][0], -40.0f);
  c.Update(FlatSpectrum(-80), Axis(500, 2000), 2, 0.016);
  EXPECT_GT(c.display[0][0], -80.0f);  // same size: the ballistics apply
  c.Update(FlatSpectrum(-80), Axis(500, 2000), 3, 0.016);
  ASSERT_EQ(c.display[0].size(), 3u);
  EXPECT_FLOAT_EQ(c.display[0][1], -80.0f);  // a new width snaps to the curve
  EXPECT_FLOAT_EQ(c.display[1][1], -200.0f);  // the unused second curve stays empty
  EXPECT_EQ(c.CurveCount(), 1);
}

TEST(SpectrumCurve, PointsAboveHalfTheSampleRateAreEmpty)
{
  struct Case {
    double rate;
    float top;
  } cases[] = {{44100, -40.0f}, {32000, -200.0f}};
  for (const Case& k : cases) {
    SpectrumCurveState c;
    c.Update(FlatSpectrum(-40, 4096, k.rate), Axis(20, 20000), 100, 0.016);
    EXPECT_FLOAT_EQ(c.raw[0].back(), k.top) << k.rate;
    EXPECT_FLOAT_EQ(c.raw[0].front(), -40.0f) << k.rate;
  }
  SpectrumCurveState empty;
  spectrum::Snapshot s = FlatSpectrum(-40);
  s.spectra[0].clear();
  empty.Update(s, Axis(20, 20000), 10, 0.016);
  EXPECT_FLOAT_EQ(empty.raw[0][4], -200.0f);
}

TEST(SpectrumCurve, SmoothingAveragesPowerAndOffTakesTheLargestBin)
{
  // One loud bin at 3 kHz (bin 256 of 4096 at 48 kHz, 11.72 Hz per bin) over a quiet floor.
  spectrum::Snapshot s = FlatSpectrum(-100);
  s.spectra[0][256] = -20;
  const double binHz = 48000.0 / 4096;
  SpectrumCurveSettings set = Axis(20, 20000);
  SpectrumCurveState off;
  off.Update(s, set, 200, 0.016);
  // Off: the high point whose span holds bin 256 shows it in full.
  const PiecewiseRamp axis = PiecewiseRamp::Set(20, 20000);
  const int at = int(std::lround(axis.PositionOf(256 * binHz) * 199));
  EXPECT_FLOAT_EQ(off.raw[0][size_t(at)], -20.0f);

  set.smoothing = 3;  // 1/3 octave: the bin's power spread over about 68 bins
  SpectrumCurveState third;
  third.Update(s, set, 200, 0.016);
  const double width = (std::pow(2.0, 1.0 / 6) - std::pow(2.0, -1.0 / 6)) * axis.ValueAt(at / 199.0) / binHz;
  const double expected = 10 * std::log10((std::pow(10.0, -2.0) + (width - 1) * 1e-10) / width);
  EXPECT_NEAR(third.raw[0][size_t(at)], expected, 0.3);
  // Low points span less than a bin: they interpolate, and on a flat floor read the floor.
  EXPECT_NEAR(third.raw[0][1], -100.0f, 1e-3);

  // Off at low frequencies interpolates between neighbouring bins: 25 Hz lies between bins 2 and 3.
  spectrum::Snapshot ramp = FlatSpectrum(-100);
  for (size_t k = 0; k < ramp.spectra[0].size(); ++k) ramp.spectra[0][k] = -100.0f + float(k);
  SpectrumCurveState low;
  low.Update(ramp, Axis(25, 20000), 400, 0.016);
  EXPECT_NEAR(low.raw[0][0], -100.0 + 25.0 / binHz, 1e-3);
}

TEST(SpectrumCurve, ACorruptBinDoesNotBlankTheSmoothedCurveAboveIt)
{
  // A bin that is not a number counts as silent in the smoothed sums instead of spoiling every point above it.
  spectrum::Snapshot s = FlatSpectrum(-40);
  s.spectra[0][100] = std::nanf("");
  SpectrumCurveSettings set = Axis(20, 20000);
  set.smoothing = 3;
  SpectrumCurveState c;
  c.Update(s, set, 200, 0.016);
  const PiecewiseRamp axis = PiecewiseRamp::Set(20, 20000);
  for (int i = 0; i < 200; ++i) {
    const double bin = axis.ValueAt(i / 199.0) / (48000.0 / 4096);
    if (bin > 130 && bin < 2000) {
      ASSERT_NEAR(c.raw[0][size_t(i)], -40.0f, 1e-3) << i;
    }
  }
}

TEST(SpectrumCurve, TiltTurnsAroundOneKilohertz)
{
  SpectrumCurveSettings set = Axis(500, 2000);
  set.tilt = 3;
  SpectrumCurveState c;
  c.Update(FlatSpectrum(-40), set, 3, 0.016);
  EXPECT_NEAR(c.raw[0][0], -43.0f, 1e-4);
  EXPECT_NEAR(c.raw[0][1], -40.0f, 1e-4);
  EXPECT_NEAR(c.raw[0][2], -37.0f, 1e-4);
  SpectrumCurveState silent;
  silent.Update(FlatSpectrum(-240), set, 3, 0.016);
  EXPECT_FLOAT_EQ(silent.raw[0][2], -200.0f);  // no value stays no value
  set.tilt = 40;                                 // clamped to 6
  c.Update(FlatSpectrum(-40), set, 3, 0.016);
  EXPECT_NEAR(c.raw[0][2], -34.0f, 1e-4);
}

TEST(SpectrumCurve, RiseIsFourTimesFasterThanFall)
{
  const double dt = 0.01;
  SpectrumCurveSettings set = Axis(500, 2000);
  set.speed = 1;  // 0.22 s
  SpectrumCurveState up, down;
  up.Update(FlatSpectrum(-100), set, 3, dt);
  up.Update(FlatSpectrum(-40), set, 3, dt);
  down.Update(FlatSpectrum(-40), set, 3, dt);
  down.Update(FlatSpectrum(-100), set, 3, dt);
  EXPECT_NEAR((up.display[0][1] + 100) / 60, 1 - std::exp(-dt / (0.25 * 0.22)), 1e-5);
  EXPECT_NEAR((-40 - down.display[0][1]) / 60, 1 - std::exp(-dt / 0.22), 1e-5);
  // A changed channel or smoothing snaps straight to the new curve.
  set.smoothing = 1;
  down.Update(FlatSpectrum(-70), set, 3, dt);
  EXPECT_FLOAT_EQ(down.display[0][1], -70.0f);
}

TEST(SpectrumCurve, PeakHoldWaitsThenFalls)
{
  SpectrumCurveSettings set = Axis(500, 2000, 4);
  SpectrumCurveState c;
  c.Update(FlatSpectrum(-20), set, 3, 0.1);
  EXPECT_FLOAT_EQ(c.hold[1], -200.0f);  // hold off keeps nothing
  set.peakHold = true;
  set.holdSeconds = 1;
  c.Update(FlatSpectrum(-20), set, 3, 0.1);
  EXPECT_FLOAT_EQ(c.hold[1], -20.0f);
  for (int i = 0; i < 10; ++i) c.Update(FlatSpectrum(-60), set, 3, 0.1);  // 1 s: still held
  EXPECT_FLOAT_EQ(c.hold[1], -20.0f);
  c.Update(FlatSpectrum(-60), set, 3, 0.1);  // then 18 dB per second
  EXPECT_NEAR(c.hold[1], -21.8f, 1e-4);
  for (int i = 0; i < 30; ++i) c.Update(FlatSpectrum(-60), set, 3, 0.1);
  EXPECT_FLOAT_EQ(c.hold[1], -60.0f);  // never below the live curve
  c.ResetHold();
  EXPECT_FLOAT_EQ(c.hold[1], -200.0f);
  EXPECT_EQ(c.CurveCount(), 2);
}

TEST(SpectrumCurve, AverageAndMeanLevel)
{
  SpectrumCurveSettings set = Axis(500, 2000);
  set.averageSeconds = 0.1;  // at least 0.5 s is used
  SpectrumCurveState c;
  c.Update(FlatSpectrum(-30), set, 3, 0);
  // Both follow the audio analysed: a quarter second of it.
  c.Update(FlatSpectrum(-30, 4096, 48000, 0.25), set, 3, 0.25);
  const double a = 1 - std::exp(-0.25 / 0.5);
  EXPECT_NEAR(c.average[1], 10 * std::log10(a * 1e-3), 1e-3);
  // The mean level starts at the FFT size's reference and moves towards the curve within bounds.
  const double ref = -45.6 - 2.13 * std::log2(4096.0 / 16384);
  EXPECT_NEAR(c.meanLevel, ref + (1 - std::exp(-0.25 * 0.25)) * (-30 - ref), 1e-9);
  SpectrumCurveState quiet;
  quiet.Update(FlatSpectrum(-140), set, 3, 0.25);
  EXPECT_DOUBLE_EQ(quiet.meanLevel, ref);  // far below the reference: not followed
}

// A steady spectrum brings every smoothed value to rest within a hundredth of a dB of its aim (the slow ones, the 4 s
// mean level and a 30 s average, included), so the picture stops changing; an analysis held still (a host that
// stopped processing) stops the mean level and the average where they are and lets the curve settle on it.
TEST(SpectrumCurve, SteadyAndHeldSpectraComeToRest)
{
  for (const float level : {-30.0f, -200.0f}) {
    SpectrumCurveSettings set = Axis(500, 2000, 4);
    set.peakHold = true;
    set.averageSeconds = 30;
    SpectrumCurveState c;
    double heard = 0;
    for (int i = 0; i < 300; ++i) c.Update(FlatSpectrum(i % 2 ? -20.0f : -45.0f, 4096, 48000, heard += 1.0 / 60), set, 3, 1.0 / 60);
    SpectrumCurveState before = c;
    for (int i = 0; i < 60 * 20; ++i) c.Update(FlatSpectrum(level, 4096, 48000, heard), set, 3, 1.0 / 60);
    EXPECT_EQ(c.meanLevel, before.meanLevel) << level << " dB, held";
    EXPECT_EQ(c.averagePower, before.averagePower) << level << " dB, held";
    EXPECT_NEAR(c.display[0][1], level, 1e-4) << level << " dB, held";
    int frames = 0;
    for (; frames < 60 * 3600; ++frames) {
      before = c;
      c.Update(FlatSpectrum(level, 4096, 48000, heard += 1.0 / 60), set, 3, 1.0 / 60);
      if (c.display[0] == before.display[0] && c.display[1] == before.display[1] && c.hold == before.hold &&
          c.average == before.average && c.averagePower == before.averagePower && c.meanLevel == before.meanLevel)
        break;
    }
    EXPECT_LT(frames, 60 * 3600) << level << " dB never came to rest";
    EXPECT_NEAR(c.average[1], level, 1e-4);
  }
}

// An analysis held still (the host stopped processing) is settled on in the same seconds whatever the frame rate:
// a loaded machine's frames a second or more apart reach rest no later than 60 frames a second do, give or take a
// frame.
TEST(SpectrumCurve, HeldSpectrumSettlesInTheSameSecondsAtAnyFrameRate)
{
  const auto settledAfter = [](double frame) {
    SpectrumCurveSettings set = Axis(500, 2000, 4);
    set.peakHold = true;
    set.holdSeconds = 2;
    SpectrumCurveState c;
    double heard = 0;
    for (int i = 0; i < 120; ++i) c.Update(FlatSpectrum(i % 2 ? -20.0f : -45.0f, 4096, 48000, heard += 1.0 / 60), set, 3, 1.0 / 60);
    // At rest: the curves on the held analysis, the hold fallen to them.
    const auto atRest = [&c] {
      for (size_t i = 0; i < c.hold.size(); ++i)
        if (c.display[0][i] != c.raw[0][i] || c.display[1][i] != c.raw[1][i] ||
            c.hold[i] != std::max(c.raw[0][i], c.raw[1][i]))
          return false;
      return true;
    };
    double seconds = 0;
    for (; seconds < 600; seconds += frame) {
      c.Update(FlatSpectrum(-60, 4096, 48000, heard), set, 3, frame);
      if (atRest()) break;
    }
    return seconds;
  };
  const double fast = settledAfter(1.0 / 60);
  EXPECT_LT(fast, 600);
  for (const double frame : {0.3, 1.0, 2.5}) {
    EXPECT_LE(settledAfter(frame), fast + 2 * frame) << frame << " s frames";
  }
}

TEST(BandCorrelation, SilenceAndEdgesOfTheResolution)
{
  BandCorrelationDisplay d;
  BandCorrelationData bands;
  bands.valid = true;
  d.Update(bands, 0.1, {0.3, 4, 3, 10});
  for (int j = 0; j < kCorrelationBands; ++j) {
    EXPECT_FLOAT_EQ(d.correlation[j], 1.0f) << j;  // silence shows as in phase
    EXPECT_FLOAT_EQ(d.level[j], -200.0f) << j;
  }
  for (int b = 0; b < kCorrelationBands; ++b) {
    bands.powerL[b] = bands.powerR[b] = 1;
    bands.cross[b] = -1;
  }
  d.Reset();
  d.Update(bands, 0.1, {0.3, 4, 3, 10});  // the first update takes the data unsmoothed
  EXPECT_NEAR(d.level[0], 10 * std::log10(0.5), 1e-5);  // bands 0..1 divided by 4
  EXPECT_NEAR(d.level[2], 0.0, 1e-5);
  EXPECT_FLOAT_EQ(d.correlation[60], -1.0f);
  EXPECT_FLOAT_EQ(d.lowest[60], -1.0f);
  BandCorrelationData invalid;
  d.Update(invalid, 0.1, {0.3, 4, 3, 10});  // nothing happens
  EXPECT_FLOAT_EQ(d.correlation[60], -1.0f);
}

TEST(BandCorrelation, LowestHoldRisesAtOnePerSecondAfterItsTime)
{
  BandCorrelationData bands;
  bands.valid = true;
  auto fill = [&](float c) {
    for (int b = 0; b < kCorrelationBands; ++b) {
      bands.powerL[b] = bands.powerR[b] = 1;
      bands.cross[b] = c;
    }
  };
  BandCorrelationDisplay d;
  fill(-0.5f);
  d.Update(bands, 0.1, {0.02, 1, 1, 10});
  fill(1.0f);
  // With the shortest smoothing the correlation is back at 1 within a frame; the mark waits one second.
  for (int i = 0; i < 10; ++i) d.Update(bands, 0.1, {0.02, 1, 1, 10});
  EXPECT_FLOAT_EQ(d.lowest[10], -0.5f);
  d.Update(bands, 0.1, {0.02, 1, 1, 10});
  EXPECT_NEAR(d.lowest[10], -0.4f, 1e-5);
  d.ResetLowest();
  EXPECT_FLOAT_EQ(d.lowest[10], d.correlation[10]);
  // Without a hold time the mark follows the correlation.
  fill(0.25f);
  d.Update(bands, 1.0, {0.02, 1, 0, 10});
  EXPECT_FLOAT_EQ(d.lowest[10], d.correlation[10]);
}

TEST(BandCorrelation, HistoryRowsFollowTheAudioTime)
{
  BandCorrelationData bands;
  bands.valid = true;
  for (int b = 0; b < kCorrelationBands; ++b) bands.powerL[b] = bands.powerR[b] = bands.cross[b] = 1;
  BandCorrelationDisplay d;
  const BandCorrelationSettings set{0.3, 1, 3, 16};  // 0.1 s per row
  d.Update(bands, 0.25, set);
  EXPECT_EQ(d.historyCount, 2);
  EXPECT_EQ(d.historyPos, 2);
  EXPECT_FLOAT_EQ(d.levelHistory[size_t(2 * kCorrelationBands)], 0.0f);
  EXPECT_FLOAT_EQ(d.levelHistory[size_t(3 * kCorrelationBands)], -200.0f);
  for (int i = 0; i < 200; ++i) d.Update(bands, 1.0, set);  // dt is capped at 1 s
  EXPECT_EQ(d.historyCount, BandCorrelationDisplay::kHistoryRows);
  EXPECT_LT(d.historyTime, 0.1 + 1e-9);
}
