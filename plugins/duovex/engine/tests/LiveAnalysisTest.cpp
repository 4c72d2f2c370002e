// Live analysis of a played side: spectra, correlations, loudness, peaks and the history, and settled silence.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "AnalysisSignals.h"
#include "LiveAnalysis.h"

namespace {

using namespace kelvara;
using duovex_test::Sine;

constexpr double kRate = 48000.0;

// The band nearest 1 kHz.
size_t Band1k(const MixAnalysis& m)
{
  size_t best = 0;
  for (size_t k = 0; k < m.BandCentres().size(); ++k)
    if (std::abs(m.BandCentres()[k] - 1000.0) < std::abs(m.BandCentres()[best] - 1000.0)) best = k;
  return best;
}

void Feed(MixAnalysis& m, const std::vector<float>& l, const std::vector<float>& r, const LiveViewSettings& s = {})
{
  m.Process(l.data(), r.data(), nullptr, l.size(), s);
}

TEST(LiveAnalysisTest, FirstSpectrumNeedsHalfARing)
{
  MixAnalysis m;
  const std::vector<float> x = Sine(4095, 1000.0, kRate, 0.5);
  Feed(m, x, x);
  EXPECT_FALSE(m.Analysed());
  EXPECT_EQ(m.DisplayDb()[MixAnalysis::kMid][100], -200.0f);
  const std::vector<float> one{0.5f};
  Feed(m, one, one);
  EXPECT_TRUE(m.Analysed());
  EXPECT_GT(m.DisplayDb()[MixAnalysis::kMid][Band1k(m)], -30.0f);
}

TEST(LiveAnalysisTest, PhaseOfTheChannelsShowsInMidSideAndCorrelation)
{
  struct Case {
    const char* name;
    float sign;
    MixAnalysis::View silent;
    double correlation;
  };
  for (const Case& c : {Case{"in phase", 1.0f, MixAnalysis::kSide, 1.0}, Case{"antiphase", -1.0f, MixAnalysis::kMid, -1.0}}) {
    SCOPED_TRACE(c.name);
    MixAnalysis m;
    const std::vector<float> l = Sine(48000, 1000.0, kRate, 1.0);
    std::vector<float> r = l;
    for (float& v : r) v *= c.sign;
    Feed(m, l, r);
    EXPECT_LT(m.DisplayDb()[c.silent][Band1k(m)], -150.0f);
    EXPECT_NEAR(m.Correlation(), c.correlation, 1e-6);
    EXPECT_NEAR(m.History().back().bandCorrelation[3], c.correlation, 1e-3);  // 1 kHz is in 500 Hz .. 2 kHz
  }
}

TEST(LiveAnalysisTest, SilenceGivesGapsAndDashes)
{
  MixAnalysis m;
  const std::vector<float> zero(48000, 0.0f);
  Feed(m, zero, zero);
  ASSERT_EQ(m.History().size(), 10u);
  for (const HistoryPoint& p : m.History()) {
    EXPECT_TRUE(std::isnan(p.correlation));
    EXPECT_TRUE(std::isnan(p.psr));
    EXPECT_EQ(p.shortTerm, -200.0f);
    EXPECT_EQ(p.peak, -200.0f);
    for (float b : p.bandCorrelation) EXPECT_TRUE(std::isnan(b));
  }
  for (float h : m.HoldDb()[0]) EXPECT_EQ(h, -200.0f);  // peak hold off
}

TEST(LiveAnalysisTest, RatioNeedsOneAndAHalfSecondsAndHistoryIsBounded)
{
  MixAnalysis m;
  LiveViewSettings s;
  s.historyLength = 1.0;  // below 5 s: 50 points kept
  s.peakHold = 2.0;
  const std::vector<float> x = Sine(kRate * 14 / 10, 1000.0, kRate, 0.5);
  m.Process(x.data(), x.data(), nullptr, x.size(), s);
  EXPECT_TRUE(std::isnan(m.PsrDb()));
  const std::vector<float> more = Sine(kRate * 6, 1000.0, kRate, 0.5);
  m.Process(more.data(), more.data(), nullptr, more.size(), s);
  // A sine's peak sits 3 dB above its power, and two equal channels add 3 dB of loudness.
  EXPECT_NEAR(m.PsrDb(), 0.0, 1.0);
  EXPECT_EQ(m.History().size(), 50u);
  EXPECT_GE(m.HoldDb()[MixAnalysis::kLeft][Band1k(m)], m.DisplayDb()[MixAnalysis::kLeft][Band1k(m)]);
}

TEST(LiveAnalysisTest, NonFiniteSamplesDoNotStick)
{
  MixAnalysis m;
  std::vector<float> x = Sine(48000, 1000.0, kRate, 0.5);
  x[10] = std::numeric_limits<float>::quiet_NaN();
  x[20] = -std::numeric_limits<float>::infinity();
  Feed(m, x, x);
  EXPECT_NEAR(m.Correlation(), 1.0, 1e-6);
  EXPECT_TRUE(std::isfinite(m.ShortTermLufs()));
  EXPECT_TRUE(std::isfinite(m.DisplayDb()[MixAnalysis::kMid][Band1k(m)]));
}

TEST(LiveAnalysisTest, BandChoiceLimitsTheLoudness)
{
  MixAnalysis whole, bass;
  LiveViewSettings s;
  const std::vector<float> x = Sine(kRate * 4, 1000.0, kRate, 0.5);
  whole.Process(x.data(), x.data(), nullptr, x.size(), s);
  s.band = 1;  // 60 .. 200 Hz: a 1 kHz tone is far outside
  bass.Process(x.data(), x.data(), nullptr, x.size(), s);
  EXPECT_LT(bass.ShortTermLufs(), whole.ShortTermLufs() - 40.0);
}

TEST(LiveAnalysisTest, SideBIsFedOnlyWhileItPlays)
{
  CorrelationAnalyser analyser;
  std::vector<HistoryFrame> frames(9600, HistoryFrame{0.5f, 0.5f, 0.25f, -0.25f});
  std::vector<double> seconds(frames.size());
  for (size_t i = 0; i < seconds.size(); ++i) seconds[i] = 3.0 + static_cast<double>(i) / kRate;
  analyser.ProcessStereo(frames, seconds, false);
  EXPECT_EQ(analyser.sideA.History().size(), 2u);
  EXPECT_DOUBLE_EQ(analyser.sideA.History()[0].time, seconds[4799]);
  EXPECT_TRUE(analyser.sideB.History().empty());
  analyser.ProcessStereo(frames, seconds, true);
  EXPECT_EQ(analyser.sideB.History().size(), 2u);
  EXPECT_NEAR(analyser.sideB.Correlation(), -1.0, 1e-6);
  analyser.ProcessStereo({}, {}, true);
  EXPECT_EQ(analyser.sideB.History().size(), 2u);
}

// Silence tests run at 8 kHz: the meter's windows take seconds to empty, in a sixth of the samples.
constexpr double kLowRate = 8000.0;

// Feeds a stretch to records in ticks of about 0.1 s (odd lengths, 801 and 799 in turn), with the times block
// processing would give the frames.
struct TickFeeder {
  LiveViewSettings settings;
  double clock = 0.0;
  size_t ticks = 0;

  template <typename... Records>
  void Feed(const std::vector<float>& l, const std::vector<float>& r, Records&... records)
  {
    std::vector<double> seconds(801);
    for (size_t at = 0, n = 0; at < l.size(); at += n) {
      n = std::min<size_t>(ticks++ % 2 == 0 ? 801 : 799, l.size() - at);
      for (size_t i = 0; i < n; ++i) seconds[i] = clock + static_cast<double>(i) / kLowRate;
      (records.Process(l.data() + at, r.data() + at, seconds.data(), n, settings), ...);
      clock += static_cast<double>(n) / kLowRate;
    }
  }
};

template <typename T>
bool SameBits(const T& a, const T& b)
{
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Everything the views read of a record, bit for bit (NaN and the sign of a zero included).
::testing::AssertionResult SameViews(const MixAnalysis& a, const MixAnalysis& b)
{
  if (a.Analysed() != b.Analysed()) return ::testing::AssertionFailure() << "analysed";
  if (!SameBits(a.DisplayDb(), b.DisplayDb())) return ::testing::AssertionFailure() << "display levels";
  if (!SameBits(a.HoldDb(), b.HoldDb())) return ::testing::AssertionFailure() << "held levels";
  if (!SameBits(a.AveragePower(), b.AveragePower())) return ::testing::AssertionFailure() << "averaged powers";
  if (!SameBits(a.BandPower(), b.BandPower())) return ::testing::AssertionFailure() << "band powers";
  for (auto [x, y] : {std::pair{a.PsrDb(), b.PsrDb()}, {a.ShortTermLufs(), b.ShortTermLufs()},
                      {a.PeakDb(), b.PeakDb()}, {a.Correlation(), b.Correlation()}})
    if (!SameBits(x, y)) return ::testing::AssertionFailure() << "read-outs " << x << " and " << y;
  if (a.History().size() != b.History().size()) return ::testing::AssertionFailure() << "history length";
  for (size_t i = 0; i < a.History().size(); ++i) {
    const HistoryPoint &p = a.History()[i], &q = b.History()[i];
    if (!SameBits(p.time, q.time) || !SameBits(p.psr, q.psr) || !SameBits(p.shortTerm, q.shortTerm) ||
        !SameBits(p.peak, q.peak) || !SameBits(p.correlation, q.correlation) ||
        !SameBits(p.bandCorrelation, q.bandCorrelation))
      return ::testing::AssertionFailure() << "history point " << i;
  }
  if (a.Scope().size() != b.Scope().size()) return ::testing::AssertionFailure() << "scope length";
  for (size_t i = 0; i < a.Scope().size(); ++i)
    if (!SameBits(a.Scope()[i], b.Scope()[i])) return ::testing::AssertionFailure() << "scope pair " << i;
  return ::testing::AssertionSuccess();
}

// Silence that has settled is not analysed again, yet every view reads as if it had been: a record that takes
// the shortcuts matches one that analyses every sample, through silence from a reset, a signal, its fall into
// silence (display falling, peaks held and let go, averages decaying), a band chosen in silence (which empties the
// meter), frames that are not finite or -0, and a signal again, with and without a band measured.
TEST(LiveAnalysisTest, SettledSilenceReadsAsTheWholeAnalysis)
{
  MixAnalysis quick, whole;
  for (MixAnalysis* m : {&quick, &whole}) m->SetRate(kLowRate);
  whole.SetSettledShortcut(false);
  TickFeeder feeder;
  feeder.settings.peakHold = 0.5;
  feeder.settings.historyLength = 2.0;  // 50 points
  const std::vector<float> left = Sine(4000, 1000.0, kLowRate, 0.5), right = Sine(4000, 300.0, kLowRate, 0.25);
  const std::vector<float> silence(12000, 0.0f);
  std::vector<float> odd(4000, 0.0f);  // what is not finite is taken as silence; a -0 is not
  odd[100] = std::numeric_limits<float>::quiet_NaN();
  odd[3000] = -0.0f;
  struct Step {
    const std::vector<float>* l;
    const std::vector<float>* r;
    int32_t band;
  };
  for (const Step& step : {Step{&silence, &silence, -1}, Step{&left, &right, -1}, Step{&silence, &silence, -1},
                           Step{&silence, &silence, 2},
                           Step{&left, &right, 2}, Step{&odd, &odd, 2}, Step{&silence, &silence, 2},
                           Step{&silence, &silence, 0}, Step{&silence, &silence, -1}, Step{&right, &left, -1}}) {
    feeder.settings.band = step.band;
    feeder.Feed(*step.l, *step.r, quick, whole);
    ASSERT_TRUE(SameViews(quick, whole)) << "at " << feeder.clock << " s";
  }
  EXPECT_EQ(quick.FullSamples(), whole.FullSamples() - 4 * silence.size()) << "settled from a reset, or once a band is chosen";
  EXPECT_LT(quick.Transforms(), whole.Transforms() - 40);
}

// A record at rest takes neither samples nor spectra through the analysis; the first frames of a signal are
// analysed at once; once it stops, the display falls and the held peak is let go at their pace, and the record
// comes to rest within seconds while the display still falls to its floor.
TEST(LiveAnalysisTest, SettledSilenceCostsNoAnalysisButFallsStillMove)
{
  MixAnalysis m;
  m.SetRate(kLowRate);
  TickFeeder feeder;
  feeder.settings.peakHold = 1.0;
  const std::vector<float> second(8000, 0.0f);
  feeder.Feed(second, second, m);
  EXPECT_EQ(m.FullSamples(), 0u) << "silence from a reset is settled at once";
  EXPECT_EQ(m.Transforms(), 0u);
  EXPECT_TRUE(m.Analysed());
  EXPECT_EQ(m.History().size(), 10u);
  EXPECT_EQ(m.DisplayDb()[MixAnalysis::kMid][Band1k(m)], -200.0f);

  const std::vector<float> tone = Sine(4000, 1000.0, kLowRate, 0.5);
  feeder.Feed(tone, tone, m);
  EXPECT_EQ(m.FullSamples(), 4000u);
  EXPECT_GE(m.Transforms(), 3u);
  const size_t k = Band1k(m);
  EXPECT_GT(m.DisplayDb()[MixAnalysis::kMid][k], -40.0f);
  EXPECT_GT(m.History().back().peak, -10.0f);
  EXPECT_TRUE(std::isfinite(m.History().back().shortTerm));

  // Half a second after the tone its peak is held; in the second after, the display falls by the decay (20 dB) and
  // the hold of 1 s is over.
  const std::vector<float> half(4000, 0.0f);
  feeder.Feed(half, half, m);
  const float falling = m.DisplayDb()[MixAnalysis::kMid][k];
  EXPECT_GE(m.HoldDb()[MixAnalysis::kMid][k], falling);
  feeder.Feed(second, second, m);
  EXPECT_LT(m.DisplayDb()[MixAnalysis::kMid][k], falling - 15.0f);
  EXPECT_GT(m.DisplayDb()[MixAnalysis::kMid][k], falling - 22.0f);
  EXPECT_EQ(m.HoldDb()[MixAnalysis::kMid][k], -200.0f);

  // The meter's windows empty within 6 s; from then on nothing is analysed while the display falls to its floor.
  for (int s = 0; s < 6; ++s) feeder.Feed(second, second, m);
  const uint64_t analysed = m.FullSamples(), transforms = m.Transforms();
  EXPECT_GT(m.DisplayDb()[MixAnalysis::kMid][k], -200.0f);
  for (int s = 0; s < 4; ++s) feeder.Feed(second, second, m);
  EXPECT_EQ(m.FullSamples(), analysed);
  EXPECT_EQ(m.Transforms(), transforms);
  for (const auto& view : m.DisplayDb())
    for (float d : view) ASSERT_EQ(d, -200.0f);
}

}  // namespace
