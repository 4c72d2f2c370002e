// The evaluation of a microphone pair: delay, polarity, grade and the corrections that line members up.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "PhaseAnalysis.h"
#include "PhaseGroups.h"

namespace {

using namespace levora;

// Feeds the analyser with a reference of broadband noise and a member that is the reference `delay` samples later,
// in frames of 8192 with a hop of 4096.
PhaseResult Analyse(int delay, float polarity, double seconds)
{
  // The fixed seed gives each call the same noise, so the tight tolerances below don't depend on
  // chance.
  std::mt19937 rng(7);
  std::normal_distribution<float> dist(0.0f, 0.1f);
  const size_t n = size_t(seconds * 48000.0) + 8192;
  std::vector<float> ref(n), mem(n, 0.0f);
  for (float& x : ref) x = dist(rng);
  // The delay must not be negative: starting at it keeps the unsigned index from wrapping, and the
  // member's first samples stay silent. The factor 0.5 makes the member quieter than the
  // reference, so the results can't rely on equal levels.
  for (size_t i = size_t(delay); i < n; ++i) mem[i] = polarity * 0.5f * ref[i - size_t(delay)];
  PhaseAnalyzer a;
  for (size_t at = 0; at + 8192 <= n; at += 4096) a.Accumulate(ref.data() + at, mem.data() + at);
  return a.Evaluate(10.0);
}

// A positive delay means the member arrives after the reference. The 22 seconds matter: the top
// grade 2 needs more signal than the 8 seconds used in the next test.
TEST(LevoraPhaseAnalysis, MemberTwelveSamplesLateIsGradedGood)
{
  const PhaseResult r = Analyse(12, 1.0f, 22.0);
  ASSERT_TRUE(r.valid);
  EXPECT_NEAR(r.delay, 12.0f, 0.05f);
  EXPECT_FALSE(r.inverted);
  EXPECT_EQ(r.quality, 2);
  EXPECT_GT(r.coherence, 0.9f);
  EXPECT_LE(r.spread, 0.1f);
  EXPECT_GT(r.summedGainDb, 2.0f);  // aligned, the two add up coherently instead of combing
}

// Turning the polarity must show in the inverted flag alone and leave the delay's size and sign as
// they were.
TEST(LevoraPhaseAnalysis, InvertedMemberAndTooLittleSignal)
{
  const PhaseResult r = Analyse(10, -1.0f, 8.0);
  ASSERT_TRUE(r.valid);
  EXPECT_NEAR(r.delay, 10.0f, 0.05f);
  EXPECT_TRUE(r.inverted);
  EXPECT_EQ(r.quality, 1);  // good correlation, but under 20 s of signal without the drum gate

  PhaseAnalyzer a;
  std::vector<float> silence(8192, 0.0f);
  // A silent frame is refused, so the evaluation has nothing to work on and reports an invalid
  // result.
  EXPECT_FALSE(a.Accumulate(silence.data(), silence.data()));
  EXPECT_FALSE(a.Evaluate(10.0).valid);
}

// Each correction is the largest delay minus the member's own, so the latest member gets 0 and
// none is negative. With 0, 3 and -2 the largest is 3, which gives 3, 0 and 5.
TEST(LevoraPhaseAnalysis, DelaysBecomeCorrections)
{
  EXPECT_EQ(AlignDelays({0.0f, 3.0f, -2.0f}), (std::vector<float>{3.0f, 0.0f, 5.0f}));
  EXPECT_EQ(AlignDelays({0.0f, -4.0f}), (std::vector<float>{0.0f, 4.0f}));
}

// Equal power and full coherence leave phase as the only cause of loss. At 2 radians the summed
// power is 2 + 2cos(2), about 1.17 instead of 4, so the twisted bands lose some 5 dB that all-pass
// bands can win back.
TEST(LevoraPhaseAnalysis, FitOfANarrowPhaseTwistGainsLevel)
{
  PhaseResult r;
  r.valid = true;
  for (int i = 0; i < 28; ++i) {
    r.bandPowerRef[i] = r.bandPowerMem[i] = 1.0f;
    r.bandCoherence[i] = 1.0f;
    r.bandPhase[i] = i >= 10 && i <= 14 ? 2.0f : 0.0f;  // the member turned around 300 Hz
  }
  const AllPassFit fit = FitAllPassBands(r, 48000.0, true);
  EXPECT_FALSE(fit.bands.empty());
  EXPECT_GT(fit.gainDb, 0.0f);
  EXPECT_TRUE(FitAllPassBands(PhaseResult{}, 48000.0, true).bands.empty());
}

// Overheads lead the group although they were registered after the kick and snare; within each
// kind the registration order holds. Bass and bus stay out, and asking for the bass's group gives
// an empty one.
TEST(LevoraPhaseGroups, DrumsGatherAroundTheOverheads)
{
  auto reg = std::make_unique<Registry>();
  auto track = [&](int source) {
    const int i = reg->Register();
    reg->slots[i].source = source;
    return i;
  };
  const int kick = track(2), snare = track(3), oh1 = track(6), bass = track(9), oh2 = track(6), bus = track(21);
  (void)bass;
  (void)bus;
  const PhaseGroup g = PhaseGroups::BuildDrumGroup(*reg, kick);
  EXPECT_EQ(g.name, "Drums");
  EXPECT_EQ(g.members, (std::vector<int32_t>{oh1, oh2, kick, snare}));
  EXPECT_EQ(g.memberFlags, (std::vector<bool>{false, true, false, false}));
  EXPECT_TRUE(PhaseGroups::BuildDrumGroup(*reg, bass).members.empty());

  auto lone = std::make_unique<Registry>();
  lone->slots[lone->Register()].source = 6;
  EXPECT_TRUE(PhaseGroups::BuildDrumGroup(*lone, 0).members.empty());  // one overhead alone
  lone->slots[lone->Register()].source = 2;
  EXPECT_EQ(PhaseGroups::BuildDrumGroup(*lone, 1).members.size(), 2u);
}

// The order follows the microphone's role, not registration: the bottom snare comes first in the
// registry but second in its group. A shared source isn't enough either, since "Rhythm" has the
// same one as the two "Gtr" tracks and still stands alone.
TEST(LevoraPhaseGroups, MicrophoneFamiliesAndTheirReference)
{
  auto reg = std::make_unique<Registry>();
  auto track = [&](int source, const char* name) {
    const int i = reg->Register();
    reg->slots[i].source = source;
    reg->SetInstanceName(i, name);
    return i;
  };
  const int bottom = track(42, "Snare Bottom"), gtr = track(10, "Rhythm"), top = track(41, "Snare Top");
  const int kin = track(39, "Kick In"), kout = track(40, "Kick Out"), bus = track(21, "Drum Bus");
  const int amp = track(10, "Gtr Amp"), di = track(10, "Gtr DI");
  PhaseGroup snare = PhaseGroups::Build(*reg, bottom);
  EXPECT_EQ(snare.members, (std::vector<int32_t>{top, bottom}));
  EXPECT_EQ(snare.name, "Snare");
  EXPECT_FALSE(snare.drums);
  const PhaseGroup kick = PhaseGroups::Build(*reg, kout);
  EXPECT_EQ(kick.members, (std::vector<int32_t>{kin, kout}));
  EXPECT_EQ(kick.name, "Kick");
  const PhaseGroup guitar = PhaseGroups::Build(*reg, amp);
  EXPECT_EQ(guitar.members, (std::vector<int32_t>{di, amp}));  // the DI is the close microphone
  EXPECT_EQ(guitar.name, "Gtr");
  EXPECT_TRUE(PhaseGroups::Build(*reg, gtr).members.empty());
  EXPECT_TRUE(PhaseGroups::Build(*reg, bus).members.empty());
  // Slot 200 was never registered. It must give an empty group, and its phase setup must read as
  // defaults.
  EXPECT_TRUE(PhaseGroups::Build(*reg, 200).members.empty());
  EXPECT_EQ(reg->ReadPhaseSetup(200).bands[3].frequency, 1000.0f);
  EXPECT_EQ(reg->ReadPhaseSetup(200).bands[3].q, 0.7f);
}

}  // namespace
