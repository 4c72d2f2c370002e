// The alignment solver on analyses of synthetic tracks: groups, references, delays, polarities and stereo pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "AlignmentSolver.h"

namespace {

using namespace zendrel;

// Builds synthetic tracks whose true offsets are known, runs them through a SessionAnalysis, and
// checks the groups, reference, delays and polarities that SolveAlignment draws from it. Noise and
// Shifted make the tracks, and Analyse feeds them in window by window; it has to run before
// SolveAlignment or EvaluatePair, because it also initialises the analysis for the track count.
// Roles, stereo pairs and a forced reference go in separately through SolverTrackInfo. The last
// test needs no audio and checks MirrorPhaseResult alone.
constexpr double kRate = 48000.0;

std::vector<float> Noise(int length, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::normal_distribution<float> dist(0.0f, 0.25f);
  std::vector<float> v(static_cast<size_t>(length));
  for (float& x : v) x = dist(rng);
  return v;
}

// The source delayed by whole samples (later when positive) and scaled.
std::vector<float> Shifted(const std::vector<float>& source, int delay, float gain)
{
  // Outputs whose origin lies outside the source stay zero: with delay 12 the first 12 samples are
  // silent, with -12 the last 12, and the length is unchanged.
  std::vector<float> v(source.size(), 0.0f);
  for (size_t i = 0; i < v.size(); ++i) {
    const long j = long(i) - delay;
    if (j >= 0 && j < long(source.size())) v[i] = gain * source[size_t(j)];
  }
  return v;
}

// Every full window of the tracks through the session analysis, as the analysis pass feeds it.
void Analyse(SessionAnalysis& a, const std::vector<std::vector<float>>& tracks)
{
  a.Init(int(tracks.size()), kRate);
  std::vector<const float*> windows(tracks.size());
  // Windows of 8192 advance by 4096, and a shorter tail is dropped. The bound looks at the first
  // track only, so the others must be at least as long.
  for (size_t p = 0; p + 8192 <= tracks[0].size(); p += 4096) {
    for (size_t j = 0; j < tracks.size(); ++j) windows[j] = tracks[j].data() + p;
    a.transients.Update(windows, int64_t(p));
    for (size_t j = 0; j < tracks.size(); ++j) a.analyzer.Analyze(windows[j], a.frames[j]);
    // The pairs lie in a flat list ordered (0,1), (0,2), (1,2) for three tracks, so this running
    // index is right only while both loops keep that order.
    int pair = 0;
    for (int l = 0; l < a.trackCount; ++l)
      for (int m = l + 1; m < a.trackCount; ++m) a.pairs[size_t(pair++)]->Accumulate(a.frames[size_t(l)], a.frames[size_t(m)]);
  }
}

class Solver : public ::testing::Test {
protected:
  std::vector<float> source = Noise(int(kRate * 8), 7);
  SessionAnalysis analysis;
};

TEST_F(Solver, TwoTracksLineUpWithTheLaterOne)
{
  struct Case {
    const char* what;
    int delayB;
    float gainB;
    int reference;
    float delayA, delayBOut;
    bool invertB;
  };
  // The later track keeps delay 0 and the earlier one waits for it, here as the reference: B 12
  // late delays A by 12, B 12 early delays B by 12.
  const Case cases[] = {{"B 12 samples late", 12, 1.0f, 0, 12.0f, 0.0f, false},
                        {"B 12 samples early", -12, 1.0f, 1, 0.0f, 12.0f, false},
                        {"B inverted and late", 12, -1.0f, 0, 12.0f, 0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Analyse(analysis, {source, Shifted(source, c.delayB, c.gainB)});
    const auto r = SolveAlignment(analysis, SolverSettings::Final(), {});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].groupIndex, 0);
    EXPECT_EQ(r[1].groupIndex, 0);
    EXPECT_TRUE(r[size_t(c.reference)].isReference);
    EXPECT_NEAR(r[0].settings.delaySamples, c.delayA, 0.1f);
    EXPECT_NEAR(r[1].settings.delaySamples, c.delayBOut, 0.1f);
    EXPECT_FALSE(r[0].settings.invertPolarity);
    EXPECT_EQ(r[1].settings.invertPolarity, c.invertB);
    EXPECT_GE(r[0].groupQuality, 1);
    EXPECT_TRUE(r[0].settings.enabled);
    EXPECT_TRUE(r[1].settings.enabled);
  }
}

TEST_F(Solver, UnrelatedTrackStaysOutAndShortSessionsGiveDefaults)
{
  Analyse(analysis, {source, Shifted(source, 5, 0.8f), Noise(int(source.size()), 99)});
  const auto r = SolveAlignment(analysis, SolverSettings::Final(), {});
  EXPECT_EQ(r[2].groupIndex, -1);
  EXPECT_FALSE(r[2].settings.enabled);
  EXPECT_EQ(r[0].groupIndex, 0);

  // A lone track has no pair to compare, but the result still holds one entry for it, left outside
  // any group and disabled.
  Analyse(analysis, {source});
  const auto one = SolveAlignment(analysis, SolverSettings::Final(), {});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].groupIndex, -1);
  EXPECT_FALSE(one[0].settings.enabled);
}

TEST_F(Solver, OverheadIsTheReferenceAndStereoPairsShareOneCorrection)
{
  // Tracks: close 0, overhead left 1 (20 late), overhead right 2 (26 late), close 3 (4 late).
  Analyse(analysis, {source, Shifted(source, 20, 0.7f), Shifted(source, 26, 0.7f), Shifted(source, 4, 0.9f)});
  SolverTrackInfo info;
  info.micRole = {1, 2, 2, 1};
  info.pairOfTrack = {0, 1, 1, 0};
  info.drumPart = {1, 0, 0, 2};
  const auto r = SolveAlignment(analysis, SolverSettings::Final(), info);
  ASSERT_EQ(r.size(), 4u);
  // Either side of the pair may become the reference. The sides arrive at 20 and 26, yet both must
  // get the same delay and polarity, which keeps their 6 samples of stereo offset intact.
  EXPECT_TRUE(r[1].isReference || r[2].isReference);
  EXPECT_FLOAT_EQ(r[1].settings.delaySamples, r[2].settings.delaySamples);
  EXPECT_EQ(r[1].settings.invertPolarity, r[2].settings.invertPolarity);

  // A forced reference of the group wins; one outside every group is ignored.
  info.forcedReference = 3;
  const auto forced = SolveAlignment(analysis, SolverSettings::Final(), info);
  EXPECT_TRUE(forced[3].isReference);
  // Relative delays count from the reference: track 0 lies at 0 and track 3 at 4, so 0 - 4 = -4.
  EXPECT_NEAR(forced[0].relativeDelay, -4.0f, 0.1f);
  info.forcedReference = 9;
  EXPECT_EQ(SolveAlignment(analysis, SolverSettings::Final(), info)[3].isReference, false);
}

// A close kick microphone heard by an overhead 96 samples later under a wash of cymbals.
TEST_F(Solver, CloseKickPlacedAgainstAnOverheadByItsTransients)
{
  const int length = int(kRate * 8);
  std::vector<float> kick(size_t(length), 0.0f);
  std::mt19937 rng(21);
  std::normal_distribution<float> dist(0.0f, 1.0f);
  // Hits come every 6000 samples and last 3000, so silence separates them. The bound leaves room
  // for a whole burst, which is why the inner loop needs no check.
  for (int hit = 2000; hit + 4000 < length; hit += 6000)
    for (int k = 0; k < 3000; ++k) kick[size_t(hit + k)] = dist(rng) * std::exp(-k / 400.0f);
  std::vector<float> overhead = Shifted(kick, 96, 0.5f);
  const std::vector<float> cymbals = Noise(length, 5);
  for (size_t i = 0; i < overhead.size(); ++i) overhead[i] += 0.4f * cymbals[i];

  Analyse(analysis, {kick, overhead});
  SolverTrackInfo info;
  info.micRole = {1, 2};
  info.drumPart = {1, 0};
  // The delays below would not show which estimate the pair used, so this pins the transient one.
  EXPECT_TRUE(analysis.EvaluatePair(0, 1, 20.0, info.micRole, false).transientEstimate);
  const auto r = SolveAlignment(analysis, SolverSettings::Final(), info);
  ASSERT_EQ(r[0].groupIndex, 0);
  EXPECT_TRUE(r[1].isReference);
  // The kick is heard first, so it lies at -96 from the overhead and has to wait +96 samples, 2 ms
  // at 48 kHz.
  EXPECT_NEAR(r[0].relativeDelay, -96.0f, 0.5f);
  EXPECT_NEAR(r[0].settings.delaySamples, 96.0f, 0.5f);
  EXPECT_FALSE(r[0].settings.invertPolarity);
  EXPECT_TRUE(r[0].settings.enabled);
}

TEST(SolverMirror, SwapsTheSides)
{
  kelvara::PhaseResult r;
  r.delaySamples = 3.5f;
  r.bandPhase[4] = 0.25f;
  r.bandPowerA[2] = 1.0f;
  r.bandPowerB[2] = 2.0f;
  r.coherence = 0.5f;
  // Swapping the sides reverses the direction, so delay and band phases change sign and the powers
  // trade places, while coherence has no direction and stays.
  const kelvara::PhaseResult m = MirrorPhaseResult(r);
  EXPECT_FLOAT_EQ(m.delaySamples, -3.5f);
  EXPECT_FLOAT_EQ(m.bandPhase[4], -0.25f);
  EXPECT_FLOAT_EQ(m.bandPowerA[2], 2.0f);
  EXPECT_FLOAT_EQ(m.bandPowerB[2], 1.0f);
  EXPECT_FLOAT_EQ(m.coherence, 0.5f);
}

}  // namespace
