/*
 * Checks the figures computed for a decoded file: peaks, loudness, overview columns, band levels
 * and onset envelopes, first pass by pass and then together through PrepareDecoded. The inputs are
 * mostly sines, silence or single clicks whose correct reading can be worked out by hand; for
 * noise with a burst, libebur128 supplies the expected loudness instead. The band analysis takes
 * the integrated loudness as its gate level, so those tests run AnalyseLoudness first where the
 * gate matters. The last tests cover rate conversion, empty files, cancelling and a bad rate.
 */
#include <ebur128.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "AnalysisBands.h"
#include "AnalysisOnsets.h"
#include "AnalysisPreparedFile.h"
#include "AnalysisSignals.h"
#include "LoudnessAnalysis.h"
#include "Resampler.h"

namespace {

using namespace kelvara;
using duovex_test::Sine;
using duovex_test::Stereo;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TruePeak, EveryPhaseSumsToOneAndPhaseZeroIsTheSampleItself)
{
  // Each of the four phases has 12 coefficients. A sum of one keeps a constant signal at its level
  // in every phase; a lone one at index 5 makes phase 0 return the input sample unchanged.
  const TruePeakInterpolator tp;
  for (int p = 0; p < 4; ++p) {
    double sum = 0.0;
    for (int j = 0; j < 12; ++j) sum += tp.Coefficient(p, j);
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
  EXPECT_NEAR(tp.Coefficient(0, 5), 1.0, 1e-12);
  EXPECT_NEAR(tp.Coefficient(0, 4), 0.0, 1e-12);
}

TEST(TruePeak, QuarterRateSineAtFortyFiveDegreesPeaksBetweenSamplesNearTheStart)
{
  // At a quarter of the rate and 45 degrees, every sample is +-0.7071, or -3.01 dBFS, while the
  // sine itself reaches 1.0 between samples. The expected 1.0111, about 0.1 dB above full scale,
  // comes at sample 2, where the 12 coefficients still reach back before the first sample.
  const std::vector<float> x = Sine(4800, 12000.0, 48000.0, 1.0, std::numbers::pi / 4);
  const LoudnessFigures fig = AnalyseLoudness(x, x, 48000.0);
  EXPECT_NEAR(fig.samplePeakDbfs, -3.01, 0.01);
  EXPECT_NEAR(fig.truePeakDbtp, 20 * std::log10(1.0111), 0.01);
  EXPECT_DOUBLE_EQ(fig.truePeakSeconds, 2.0 / 48000.0);
}

TEST(TruePeak, StreamingFormMatchesTheWholeChannelSearch)
{
  TruePeakInterpolator tp;
  const std::vector<float> x = Sine(2000, 11000.0, 48000.0, 0.9, 0.3);
  double streamed = 0.0;
  for (float v : x) streamed = std::max(streamed, tp.Process(v));
  // Twelve zeros push the last samples through all coefficients; without them a peak near the end
  // could be missed in the streamed form.
  for (int i = 0; i < 12; ++i) streamed = std::max(streamed, tp.Process(0.0));
  EXPECT_NEAR(streamed, tp.FindPeak(x).first, 1e-9);
}

TEST(FileLoudness, ShortAndSilentFilesKeepTheirEmptyFigures)
{
  struct Case {
    const char* name;
    size_t frames;
    float amplitude;
    size_t seriesLength;
    bool shortTermSet;
    bool momentarySet;
  };
  // The series have one value per 4800 frames: 120000 give 25 and 240000 give 50, while 2400 give
  // none. At 2.5 s the file is too short for a 3 s short-term window but long enough for a 0.4 s
  // momentary one.
  const Case cases[] = {
      {"empty", 0, 0.5f, 0, false, false},
      {"under one hop", 2400, 0.5f, 0, false, false},
      {"two and a half seconds", 120000, 0.5f, 25, false, true},
      {"silence", 240000, 0.0f, 50, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> x = Sine(c.frames, 1000.0, 48000.0, c.amplitude);
    const LoudnessFigures fig = AnalyseLoudness(x, x, 48000.0);
    EXPECT_EQ(fig.shortTermSeries.size(), c.seriesLength);
    EXPECT_EQ(fig.momentarySeries.size(), c.seriesLength);
    EXPECT_EQ(std::isfinite(fig.maxShortTermLufs), c.shortTermSet);
    EXPECT_EQ(std::isfinite(fig.maxMomentaryLufs), c.momentarySet);
    EXPECT_EQ(fig.loudnessRangeLu, 0.0);
    // The 2400-frame sine is left out here: it has no series, yet its samples still have a peak.
    if (c.amplitude == 0.0f || c.frames == 0) {
      EXPECT_EQ(fig.integratedLufs, -kInf);
      EXPECT_EQ(fig.truePeakDbtp, -kInf);
      EXPECT_EQ(fig.samplePeakDbfs, -kInf);
      EXPECT_EQ(fig.truePeakSeconds, 0.0);
      // Silent steps keep their place in the series with the missing-level mark, so the index
      // still tells the time.
      for (float v : fig.shortTermSeries) {
        EXPECT_EQ(v, kMissingLevel);
      }
    }
  }
}

TEST(FileLoudness, SteadySineReadsItsLevelAndNoRange)
{
  // A stereo 1 kHz sine at -20 dBFS peak is about -20 LUFS (K-weighting adds under 0.7 dB there).
  const std::vector<float> x = Sine(48000 * 8, 1000.0, 48000.0, 0.1);
  const LoudnessFigures fig = AnalyseLoudness(x, x, 48000.0);
  // An amplitude of 0.1 has a mean square of 0.005, or -23 dB, in each channel; adding the two
  // channels gives -20 dB.
  EXPECT_NEAR(fig.integratedLufs, -20.0, 0.8);
  EXPECT_NEAR(fig.maxShortTermLufs, fig.integratedLufs, 0.05);
  EXPECT_NEAR(fig.maxMomentaryLufs, fig.integratedLufs, 0.05);
  EXPECT_NEAR(fig.loudnessRangeLu, 0.0, 0.05);
}

TEST(FileLoudness, LoudAndQuietHalvesGiveARange)
{
  std::vector<float> x = Sine(48000 * 20, 1000.0, 48000.0, 0.3);
  // The mean power of the two halves lies about 3 dB under the loud one, so the quiet half is 17
  // dB below the mean. That keeps it above the range's relative gate of 20 LU, and the full 20 LU
  // difference is read.
  for (size_t i = x.size() / 2; i < x.size(); ++i) x[i] *= 0.1f;  // 20 dB lower
  const LoudnessFigures fig = AnalyseLoudness(x, x, 48000.0);
  EXPECT_NEAR(fig.loudnessRangeLu, 20.0, 1.0);
}

// A minute of noise with a quieter third and one 512-sample burst at 1e3 .. 1e5: integrated loudness and range
// as libebur128 reads them (without the burst as well).
TEST(FileLoudness, IntegratedAndRangeFollowLibebur128AfterABurst)
{
  constexpr size_t kRate = 48000, kFrames = 60 * kRate;
  // The distribution's output may differ between standard libraries. This does no harm, since both
  // meters read the same samples.
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 0.09f);
  std::vector<float> left(kFrames), right(kFrames);
  for (size_t i = 0; i < kFrames; ++i) {
    // Seconds 0 to 19 and 30 to 49 are at full level, 20 to 29 and 50 to 59 about 8 dB lower,
    // which gives the range something to measure.
    const float level = (i / kRate) % 30 < 20 ? 1.0f : 0.4f;
    left[i] = level * noise(random);
    right[i] = level * noise(random);
  }
  for (const float amplitude : {0.0f, 1e3f, 1e4f, 3e4f, 1e5f}) {
    SCOPED_TRACE(amplitude);
    // Fresh copies for each amplitude, so a burst does not stay in the signal for the next round.
    std::vector<float> l = left, r = right;
    for (size_t i = 0; i < 512 && amplitude > 0.0f; ++i) l[10 * kRate + i] = r[10 * kRate + i] = i % 2 ? amplitude : -amplitude;
    const LoudnessFigures fig = AnalyseLoudness(l, r, double(kRate));

    // Both modes must be requested here, because the library answers the global and range queries
    // only for a state created with them.
    ebur128_state* st = ebur128_init(2, unsigned(kRate), EBUR128_MODE_I | EBUR128_MODE_LRA);
    std::vector<float> interleaved(2 * kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
      interleaved[2 * i] = l[i];
      interleaved[2 * i + 1] = r[i];
    }
    ebur128_add_frames_float(st, interleaved.data(), kFrames);
    double integrated = 0.0, range = 0.0;
    ebur128_loudness_global(st, &integrated);
    ebur128_loudness_range(st, &range);
    ebur128_destroy(&st);
    EXPECT_NEAR(fig.integratedLufs, integrated, 0.1);
    EXPECT_NEAR(fig.loudnessRangeLu, range, 0.1);
  }
}

TEST(Overview, ColumnsCoverTheFileAndIncludeZero)
{
  std::vector<float> l, r, mn, mx;
  // Without any samples the overview still has its 4096 columns, all at zero, so a caller can
  // index it without asking for the length.
  BuildOverview(l, r, mn, mx);
  ASSERT_EQ(mn.size(), 4096u);
  EXPECT_EQ(mx[100], 0.0f);

  // Two samples spread over 4096 columns: the first column shows sample 0 and the last one sample
  // 1. Each column takes the extremes of both channels and zero, so mn[0] is 0 although both
  // channels are positive there.
  l = {0.5f, -0.25f};
  r = {0.1f, 0.2f};
  BuildOverview(l, r, mn, mx);
  EXPECT_EQ(mx[0], 0.5f);
  EXPECT_EQ(mn[0], 0.0f);
  EXPECT_EQ(mn[4095], -0.25f);
  EXPECT_EQ(mx[4095], 0.2f);
}

TEST(LevelStatistics, QuantilesAndMissingValues)
{
  EXPECT_EQ(Quantile({3.0}, 0.9), 3.0);
  // Position 0.25 * (2 - 1) lies a quarter of the way from 0 to 10. A NaN fraction falls back to
  // the lowest value.
  EXPECT_DOUBLE_EQ(Quantile({0.0, 10.0}, 0.25), 2.5);
  EXPECT_EQ(Quantile({1.0, 2.0}, std::numeric_limits<double>::quiet_NaN()), 1.0);

  const std::vector<float> gaps{-200.0f, -200.0f, -20.0f, -10.0f};
  EXPECT_FALSE(LevelDistribution({&gaps}, {}).valid);
  const std::vector<float> values{-30.0f, -200.0f, -20.0f, -10.0f};
  // A null series is skipped, the -200 entries are dropped, and one of the two copies is raised by
  // 5 dB, which gives the six values below.
  const LevelStats s = LevelDistribution({nullptr, &values, &values}, {0.0, 5.0});
  ASSERT_TRUE(s.valid);
  EXPECT_DOUBLE_EQ(s.median, -17.5);  // -30 -25 -20 -15 -10 -5
  // A tenth of the way through six values is position 0.1 * 5 = 0.5, halfway between -30 and -25.
  EXPECT_DOUBLE_EQ(s.low, -27.5);

  const std::vector<std::vector<float>> thirds(29, values);
  // 29 is one past the last band and -1 is before the first; both must give an invalid result
  // rather than read outside the series.
  EXPECT_FALSE(ThirdOctaveLevelStats(thirds, 29, 0.0).valid);
  EXPECT_FALSE(ThirdOctaveLevelStats(thirds, -1, 0.0).valid);
  EXPECT_DOUBLE_EQ(ThirdOctaveLevelStats(thirds, 3, 2.0).high, -10.0);  // -28 -18 -8
}

TEST(BandAnalysis, LengthsFollowTheFrameAndWindowRules)
{
  struct Case {
    size_t frames;
    bool hasThirdOctaves;
    size_t values;
  };
  // Below 9600 frames, 0.2 s, there are no third-octave series at all. From there on the 29 series
  // exist, but they can be empty, as at 3 s.
  const Case cases[] = {{9599, false, 0}, {9600, true, 0}, {48000 * 3, true, 0}, {48000 * 10, true, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    const std::vector<float> x = Sine(c.frames, 1000.0, 48000.0, 0.3);
    const BandAnalysis bands = AnalyseBands(x, x, 48000.0, -kInf);
    EXPECT_EQ(bands.thirdOctave.size(), c.hasThirdOctaves ? 29u : 0u);
    for (const auto& s : bands.broad) {
      EXPECT_EQ(s.size(), c.values);
    }
    for (const auto& s : bands.thirdOctave) {
      EXPECT_EQ(s.size(), c.values);
    }
  }
}

TEST(BandAnalysis, SineLandsInItsBandsAndQuietWindowsAreGatedTogether)
{
  std::vector<float> x = Sine(48000 * 10, 1000.0, 48000.0, 0.3);
  const LoudnessFigures fig = AnalyseLoudness(x, x, 48000.0);
  const BandAnalysis bands = AnalyseBands(x, x, 48000.0, fig.integratedLufs);
  ASSERT_EQ(bands.broad[1].size(), 7u);
  EXPECT_NEAR(bands.broad[1][3], fig.integratedLufs, 0.5);
  EXPECT_EQ(bands.broad[3][3], kMissingLevel);  // nothing up there above -100
  // Index 16 is the band holding 1 kHz, so each of the others must read lower.
  for (int i = 0; i < 29; ++i) {
    if (i == 16) continue;
    EXPECT_LT(bands.thirdOctave[static_cast<size_t>(i)][3], bands.thirdOctave[16][3]);
  }

  // A gate 20 LU below a loud integrated figure removes the whole window from all 33 series.
  const BandAnalysis gated = AnalyseBands(x, x, 48000.0, fig.integratedLufs + 25.0);
  // The figure passed is 25 LU above the real one, which puts the gate 5 LU over the signal's own
  // level.
  for (const auto& s : gated.broad) {
    EXPECT_EQ(s[3], kMissingLevel);
  }
  for (const auto& s : gated.thirdOctave) {
    EXPECT_EQ(s[3], kMissingLevel);
  }
}

TEST(Onsets, SilenceIsFlatAndAClickRisesSixtyDecibels)
{
  const std::vector<float> silence(48000, 0.0f);
  const OnsetAnalysis flat = AnalyseOnsets(silence, silence, 48000.0, 0.01);
  ASSERT_EQ(flat.envelopes[0].size(), 100u);
  for (const auto& e : flat.envelopes)
    for (float v : e) {
      EXPECT_EQ(v, 0.0f);
    }

  std::vector<float> click(48000, 0.0f);
  // Frame 24010 falls in step 50, as a step of 0.01 s has 480 frames. The 60 dB rise is spread
  // over three steps as 15, 30 and 15, and steps further away stay at zero.
  click[50 * 480 + 10] = 1.0f;
  const OnsetAnalysis onsets = AnalyseOnsets(click, click, 48000.0, 0.01);
  for (size_t b = 0; b < 6; ++b) {
    SCOPED_TRACE(b);
    const auto& e = onsets.envelopes[b];
    EXPECT_NEAR(e[50], 30.0, 0.1);
    EXPECT_NEAR(e[49], 15.0, 0.1);
    EXPECT_NEAR(e[51], 15.0, 0.1);
    EXPECT_EQ(e[10], 0.0f);
    EXPECT_EQ(e[80], 0.0f);
  }
}

TEST(PreparedFiles, SameRateIsCopiedAndOtherRatesAreConverted)
{
  const std::vector<float> x = Sine(44100, 440.0, 44100.0, 0.5);
  const auto same = PrepareDecoded("a.wav", Stereo(x, x, 44100), 44100.0);
  EXPECT_EQ(same->source->left, x);
  EXPECT_EQ(same->fileSampleRate, 44100u);
  EXPECT_EQ(same->sampleRate, 44100.0);
  EXPECT_EQ(same->overviewMax.size(), 4096u);
  EXPECT_EQ(same->onsetEnvelopes[0].size(), 100u);

  const auto converted = PrepareDecoded("a.wav", Stereo(x, x, 44100), 48000.0);
  // 48000 / 44100 is 160 / 147, and adding 146 rounds the division up. Here it comes out even at
  // 48000.
  EXPECT_EQ(converted->source->left.size(), (44100u * 160 + 146) / 147);
  EXPECT_EQ(converted->sampleRate, 48000.0);
  EXPECT_EQ(converted->path, std::filesystem::path("a.wav"));
}

TEST(PreparedFiles, EmptyFileHasOnlyInitialFigures)
{
  const auto file = PrepareDecoded("e.wav", Stereo({}, {}, 48000), 48000.0);
  EXPECT_EQ(file->integratedLufs, -kInf);
  EXPECT_EQ(file->truePeakDbtp, -kInf);
  EXPECT_TRUE(file->shortTermSeries.empty());
  EXPECT_TRUE(file->thirdOctaveSeries.empty());
  EXPECT_TRUE(file->onsetEnvelopes[0].empty());
  EXPECT_EQ(file->overviewMin.size(), 4096u);
}

// Each long pass of the preparation asks the cancel check, so a worker told to stop leaves any of them at once.
TEST(PreparedFiles, EveryPassStopsAtASetCancelCheck)
{
  // The flag is set before any pass starts, so a pass that returns normally has not asked the
  // check and fails its case.
  const std::atomic<bool> set{true};
  const CancelCheck cancelled(set);
  const std::vector<float> x = Sine(48000, 440.0, 48000.0, 0.5);
  const struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"conversion", [&] { Resampler(44100, 48000, 32).Process(x, cancelled); }},
      {"loudness", [&] { AnalyseLoudness(x, x, 48000.0, cancelled); }},
      {"true peak", [&] { TruePeakInterpolator().FindPeak(x, cancelled); }},
      {"overview", [&] {
         std::vector<float> mn, mx;
         BuildOverview(x, x, mn, mx, cancelled);
       }},
      {"bands", [&] { AnalyseBands(x, x, 48000.0, -20.0, cancelled); }},
      {"onsets", [&] { AnalyseOnsets(x, x, 48000.0, 0.01, cancelled); }},
      {"whole preparation", [&] { PrepareDecoded("c.wav", Stereo(x, x, 48000), 48000.0, cancelled); }},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(c.run(), FileWorkCancelled) << c.what;
  }
  // A default-made check never cancels, so the same preparation must run to its end.
  EXPECT_NO_THROW(PrepareDecoded("c.wav", Stereo(x, x, 48000), 48000.0, CancelCheck()));
}

TEST(PreparedFiles, ZeroRateIsTheResamplersError)
{
  // The file's rate differs from 0, so preparation goes to the conversion, whose exception must
  // reach the caller with its type unchanged.
  EXPECT_THROW(PrepareDecoded("z.wav", Stereo({0.1f}, {0.1f}, 44100), 0.0), std::invalid_argument);
}

}  // namespace
