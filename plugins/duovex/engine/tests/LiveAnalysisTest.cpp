// Live analysis of a played side: spectra, correlations, loudness, peaks and the history.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
