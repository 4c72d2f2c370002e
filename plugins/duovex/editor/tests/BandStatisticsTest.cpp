// Band statistics of the loudness view: records of A, B and the list with their gains and per-octave shift, the
// level scale they widen, and the texts under the panel.
#include <gtest/gtest.h>

#include <cmath>

#include "BandStatistics.h"

namespace {

using namespace kelvara;
using namespace kelvara::ui;

// A file whose every band holds the levels level-10 .. level+10 in steps of 1 (so q10 = level-8, q50 = level,
// q90 = level+8), integrated loudness as given.
PreparedFile File(double level, double integrated, size_t values = 21)
{
  // The step is 20 / (values - 1), so values must be at least 2; the default 21 gives whole steps
  // from level-10 to level+10. The closing -200 entry stands in every series, so each test also
  // checks that it is left out of the quantiles.
  PreparedFile f;
  f.integratedLufs = integrated;
  std::vector<float> series;
  for (size_t i = 0; i < values; ++i) series.push_back(float(level - 10.0 + double(i) * 20.0 / double(values - 1)));
  series.push_back(-200.0f);  // no value, skipped
  for (auto& s : f.bandSeries) s = series;
  f.thirdOctaveSeries.assign(kThirdOctaves, series);
  return f;
}

TEST(BandStatisticsTest, RecordsOfASideTakeGainAndPerOctaveShift)
{
  const PreparedFile a = File(-30.0, -14.0), b = File(-36.0, -20.0);
  BandStatsInput in;
  in.a = &a, in.b = &b, in.gainA = 1.0, in.gainB = 3.0;
  BandStatsRecords r;
  struct Case {
    int style;
    double bass, highs, third;
  };
  // The shifts are 0 for bars, because those show whole bands. In the two curve styles a band
  // loses ten times the log of its width in octaves, and a third octave gains 10*log10(3) = 4.77.
  for (const Case& c : {Case{kBandBars, 0.0, 0.0, 0.0}, Case{kBandCurves, -5.62, -1.21, 4.77},
                        Case{kBandBoth, -5.62, -1.21, 4.77}}) {
    SCOPED_TRACE(c.style);
    in.style = c.style;
    BuildBandStatistics(in, r);
    ASSERT_TRUE(r.a[0].valid);
    // A's middle level -30 plus gain 1 gives -29, and its quantiles -38 and -22 become -37 and
    // -21. B starts at -36 with gain 3, hence -33.
    EXPECT_NEAR(r.a[0].median, -29.0 + c.bass, 0.01);
    EXPECT_NEAR(r.a[0].low, -37.0 + c.bass, 0.01);
    EXPECT_NEAR(r.a[0].high, -21.0 + c.bass, 0.01);
    EXPECT_NEAR(r.b[3].median, -33.0 + c.highs, 0.01);
    EXPECT_EQ(r.a3[10].valid, c.style != kBandBars);  // third octaves only for the curves
    if (c.style != kBandBars) {
      EXPECT_NEAR(r.b3[10].median, -33.0 + c.third, 0.01);
    }
  }
  // Band 1 runs from 250 Hz to 2 kHz, three octaves, so its shift is -10*log10(3) = -4.77; -3.01
  // is the same formula for two octaves.
  EXPECT_NEAR(BroadBandShift(kBandBoth, 1), -4.77, 0.01);
  EXPECT_NEAR(BroadBandShift(kBandBoth, 2), -3.01, 0.01);
}

TEST(BandStatisticsTest, AbsentSidesShortFilesAndTheLiveInputGiveNoRecord)
{
  const PreparedFile a = File(-30.0, -14.0), shortFile = File(-30.0, -14.0, 2);
  BandStatsInput in;
  in.style = kBandBoth;
  in.a = &a, in.b = &shortFile;
  BandStatsRecords r;
  BuildBandStatistics(in, r);
  EXPECT_TRUE(r.a[2].valid);
  EXPECT_FALSE(r.b[2].valid);  // two usable values are not enough
  EXPECT_FALSE(r.b3[4].valid);
  // The records are reused on purpose: a[2] was valid after the first build, so the second one has
  // to take that back.
  in.liveInput = true;
  BuildBandStatistics(in, r);
  EXPECT_FALSE(r.a[2].valid);
  EXPECT_FALSE(r.a3[4].valid);
  // A third-octave band a file does not have is invalid, not a crash.
  PreparedFile few = File(-30.0, -14.0);
  few.thirdOctaveSeries.resize(3);
  in.liveInput = false, in.a = &few;
  BuildBandStatistics(in, r);
  EXPECT_TRUE(r.a3[2].valid);
  EXPECT_FALSE(r.a3[3].valid);
}

TEST(BandStatisticsTest, ListFilesAreBroughtToALoudnessWhenMatched)
{
  const PreparedFile a = File(-30.0, -14.0), quiet = File(-40.0, -20.0), veryQuiet = File(-70.0, -60.0),
                     unmeasured = File(-40.0, -INFINITY);
  BandStatsInput in;
  in.a = &a, in.gainA = 2.0, in.matched = true;
  struct Case {
    const char* name;
    const PreparedFile* file;
    bool live, matched;
    double gain;
  };
  // A lies at -14 with 2 dB of gain. The quiet file needs 6 dB to reach -14 and then takes A's 2,
  // giving 8. The very quiet one would need 46, is held to 24, and gets the 2 on top, so the clamp
  // comes before A's gain. Where no matching is possible the result is 0, without A's gain.
  const Case cases[] = {
      {"6 dB quieter", &quiet, false, true, 8.0},     {"clamped to 24 dB", &veryQuiet, false, true, 26.0},
      {"not matched", &quiet, false, false, 0.0},      {"live input", &quiet, true, true, 0.0},
      {"no loudness", &unmeasured, false, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in.liveInput = c.live, in.matched = c.matched;
    EXPECT_DOUBLE_EQ(ListGain(in, *c.file), c.gain);
  }
  // The pooled list: two files 6 dB apart, matched onto one level.
  in.liveInput = false, in.matched = true, in.gainA = 0.0, in.style = kBandBars;
  const PreparedFile loud = File(-34.0, -14.0);
  in.list = {&quiet, &loud};
  BandStatsRecords r;
  BuildBandStatistics(in, r);
  EXPECT_EQ(r.listCount, 2);
  // The quiet file rises by 6 to the loud one's levels, so both cover -44 to -24 and the pool
  // keeps the 16 dB width of a single file.
  EXPECT_NEAR(r.list[1].median, -34.0, 0.01);
  EXPECT_NEAR(r.list[1].high - r.list[1].low, 16.0, 0.01);
  in.matched = false;
  BuildBandStatistics(in, r);
  // Unmatched, the 42 pooled values run from -50 to -24 around -37. The tenth percentile falls at
  // position 4.1 between -46 and -45, so -45.9; the ninetieth mirrors it at -28.1, which makes
  // 17.8.
  EXPECT_NEAR(r.list[1].median, -37.0, 0.01);
  EXPECT_NEAR(r.list[1].high - r.list[1].low, 17.8, 0.01);
}

TEST(BandStatisticsTest, ScaleWidensInSixDbStepsWithinItsSpan)
{
  BandStatsInput in;
  BandStatsRecords r;
  BuildBandStatistics(in, r);
  EXPECT_EQ(r.top, -12.0);
  EXPECT_EQ(r.bottom, -42.0);

  const PreparedFile loud = File(-9.0, -8.0), quiet = File(-150.0, -140.0);
  in.a = &loud, in.b = &quiet;
  struct Case {
    int style;
    double top, bottom;
  };
  // The quiet side's low quantile near -158 would drag the bottom far down. The scale stops at 72
  // dB of span for bars and at 48 dB for both curve styles, counted from the top.
  for (const Case& c : {Case{kBandBars, 6.0, -66.0}, Case{kBandCurves, 6.0, -42.0}, Case{kBandBoth, 6.0, -42.0}}) {
    SCOPED_TRACE(c.style);
    in.style = c.style;
    BuildBandStatistics(in, r);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.bottom, c.bottom);
  }

  // In the curves only third octaves 2..26 count; the broad bands do not.
  PreparedFile edges = File(-30.0, -14.0);
  // Entries at or below -199 stay as they are, otherwise the -200 marker for no value would become
  // -160.
  for (auto& s : edges.bandSeries)
    for (float& v : s)
      if (v > -199.0f) v += 40.0f;
  for (int k : {0, 1, 27, 28})
    for (float& v : edges.thirdOctaveSeries[size_t(k)])
      if (v > -199.0f) v += 40.0f;
  in.a = &edges, in.b = nullptr, in.style = kBandCurves;
  BuildBandStatistics(in, r);
  // The raised bands would reach about +18. The ones that count end at -22 + 4.77 = -17.2, below
  // -12, so the scale stays at its default.
  EXPECT_EQ(r.top, -12.0);
  EXPECT_EQ(r.bottom, -42.0);
}

TEST(BandStatisticsTest, TextsUnderThePanel)
{
  // After the valid flag come low, middle and high level. A's range is -18 - (-30) = 12 and B's is
  // 13; the difference is B's middle minus A's, -25.5 - (-24) = -1.5, and appears in the bars
  // style when both sides are valid.
  LevelStats a{true, -30.0, -24.0, -18.0}, b{true, -33.0, -25.5, -20.0}, none{};
  struct Case {
    int style, band;
    LevelStats a, b;
    const char* text;
  };
  const Case cases[] = {
      {kBandBars, 0, a, b, "A 12.0 LU  B 13.0 LU  Δ -1.5"},
      {kBandBars, 0, none, b, "B 13.0 LU"},
      {kBandBars, 0, a, none, "A 12.0 LU"},
      {kBandBars, 0, none, none, "--"},
      {kBandCurves, 1, a, b, "Tiefmitten  A 12.0  B 13.0 LU"},
      {kBandBoth, 3, none, b, "Höhen  B 13.0 LU"},
      {kBandBoth, 2, none, none, "Mitten  --"},
  };
  for (const Case& c : cases) EXPECT_EQ(DynamicsText(c.style, c.band, c.a, c.b), c.text);
  EXPECT_EQ(ListLegend(3, false), "Liste: 3 Dateien");
  EXPECT_EQ(ListLegend(20, true), "Liste: 20 Dateien, angeglichen");
  EXPECT_STREQ(BroadBandRange(1), "250 Hz–2 kHz");
  EXPECT_STREQ(BandFootnote(kBandBoth), "je Oktave · Fläche/Balken: 10–90 %, Linie: Mittelwert");
}

}  // namespace
