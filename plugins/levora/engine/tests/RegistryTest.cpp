// The registry on its own: slots and names, the Master's queries, learning results, gain staging with its group
// and pair rules, pink trims and the two loudness matches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "PinkMix.h"
#include "Registry.h"

namespace {

using namespace levora;
// Negated, it is the level of a track that has measured nothing.
constexpr float kInf = std::numeric_limits<float>::infinity();

class LevoraRegistryTest : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so every test starts with no slot taken and its
  // first Track() gets slot 0.
  std::unique_ptr<Registry> reg = std::make_unique<Registry>();

  // A track as its owner would publish it after a learn.
  int Track(int source, float lufs, float peakDb = -kInf, bool peakMode = false)
  {
    // The index is used unchecked: Register() returns -1 once all 128 slots are taken, so a test
    // must not call this on a full registry.
    const int i = reg->Register();
    InstanceSlot& s = reg->slots[i];
    s.source = source;
    // The targets are copied into the slot, so a test can change one track's target afterwards
    // without touching the table.
    s.targetLufs = kSourceTable[source].targetLufs;
    s.targetPeakDb = kSourceTable[source].targetPeakDb;
    s.peakMode = peakMode;
    s.measuredLufs = lufs;
    s.measuredPeakDb = peakDb;
    // Sample peak and PPM get the same value, so a test's expected gain doesn't depend on which of
    // the two is read.
    s.measuredPpmDb = peakDb;
    return i;
  }
};

TEST_F(LevoraRegistryTest, SlotsNamesAndReuse)
{
  EXPECT_EQ(reg->Register(), 0);
  EXPECT_EQ(reg->InstanceName(0), "Instance 1");
  for (int i = 1; i < 128; ++i) EXPECT_EQ(reg->Register(), i);
  EXPECT_EQ(reg->InstanceName(127), "Instance 128");
  // All 128 slots are taken here. The failure value is -1, and InstanceName() answers an index
  // past the end with an empty string.
  EXPECT_EQ(reg->Register(), -1);
  EXPECT_EQ(reg->InstanceName(128), "");

  // Ring and id are read before the release, to be compared with what the next owner of the slot
  // finds.
  std::atomic<float>* ring = reg->slots[5].captureRing.load();
  const int32_t id = reg->slots[5].registrationId.load();
  reg->slots[5].measuredLufs = -20.0f;
  reg->Release(5);
  EXPECT_EQ(reg->Register(), 5);
  EXPECT_EQ(reg->slots[5].registrationId.load(), id + 1);
  // Reuse clears the old owner's -20 LUFS back to infinity, so a new instance can't be staged from
  // a stranger's measurement. The capture ring is the exception: the slot keeps the same buffer.
  EXPECT_TRUE(std::isinf(reg->slots[5].measuredLufs.load()));
  EXPECT_EQ(reg->slots[5].captureRing.load(), ring);
}

TEST_F(LevoraRegistryTest, SoloMuteGroupsAndCommonMode)
{
  // Declarators in one statement are evaluated left to right, so these take slots 0 to 3 in this
  // order.
  const int vox = Track(17, -20), gtr = Track(10, -20), verb = Track(20, -20), bus = Track(21, -20);
  EXPECT_FALSE(reg->SoloState(gtr));
  reg->slots[vox].solo = 1;
  // SoloState() is true for a track that must fall silent because another one is soloed. The
  // soloed track itself, the effect return (source 20) and the bus (source 21) stay audible.
  EXPECT_TRUE(reg->SoloState(gtr));
  EXPECT_FALSE(reg->SoloState(vox));
  EXPECT_FALSE(reg->SoloState(verb));
  EXPECT_FALSE(reg->SoloState(bus));
  // Group 0 counts as no group, so even a set flag there mutes nothing. An index outside the
  // groups, such as 17, reads as inactive.
  reg->muteGroupActive[0] = 1;
  EXPECT_FALSE(reg->IsMuteGroupActive(0));
  EXPECT_FALSE(reg->IsMuteGroupActive(17));
  // All four tracks are in LUFS mode, giving 0; one of them in peak mode makes the answer -1 for
  // mixed.
  EXPECT_EQ(reg->CommonTargetMode(), 0);
  reg->slots[gtr].peakMode = 1;
  EXPECT_EQ(reg->CommonTargetMode(), -1);

  // Neither the Master nor a track without a source has a say in the mode, so with only these two
  // there is no common mode.
  std::unique_ptr<Registry> empty = std::make_unique<Registry>();
  const int m = empty->Register();
  empty->slots[m].isMaster = 1;
  empty->Register();  // source 0
  EXPECT_EQ(empty->CommonTargetMode(), -1);
}

TEST_F(LevoraRegistryTest, RequestsReachOnlyTracks)
{
  const int a = Track(10, -20), master = Track(24, -14);
  reg->slots[master].isMaster = 1;
  reg->RequestParamAll(25, 3.0f);
  // Each parameter has its own bit in the mask and its own entry in the values. Comparing the
  // whole mask also proves that no other parameter was requested.
  EXPECT_EQ(reg->slots[a].requestMask.load(), 1u << 25);
  EXPECT_EQ(reg->slots[a].requestValues[25].load(), 3.0f);
  EXPECT_EQ(reg->slots[master].requestMask.load(), 0u);
}

TEST_F(LevoraRegistryTest, FinishLearnPublishesOneSlotAndKeepsLearnAllWhileOthersLearn)
{
  for (int i = 0; i < 8; ++i) reg->Register();
  // Index -1 addresses all slots, here and in FinishLearn(), ApplyGainStaging() and ResetGains().
  reg->RequestLearn(-1);
  EXPECT_EQ(reg->learnAll.load(), 1);
  reg->slots[3].learnPeakDb = -7.0f;
  reg->FinishLearn(3);
  EXPECT_EQ(reg->slots[3].learning.load(), 0);
  EXPECT_EQ(reg->slots[3].measuredPeakDb.load(), -7.0f);
  EXPECT_EQ(reg->slots[3].noSignal.load(), 1);  // its meter heard nothing
  EXPECT_EQ(reg->slots[7].learning.load(), 1);
  EXPECT_EQ(reg->learnAll.load(), 1);
  // Taking a slot that does not learn changes nothing.
  reg->slots[3].learnPeakDb = -1.0f;
  // Slot 3 has already finished, so the new -1 dB peak is ignored and the published -7 dB stays.
  reg->TakeMeasurement(reg->slots[3]);
  EXPECT_EQ(reg->slots[3].measuredPeakDb.load(), -7.0f);
  reg->FinishLearn(-1);
  EXPECT_EQ(reg->learnAll.load(), 0);
}

TEST_F(LevoraRegistryTest, GainStagingRules)
{
  const int vox = Track(17, -30.0f);
  reg->ApplyGainStaging(vox);
  // The gain is target minus measurement: -21 - (-30) = 9 dB. The peak is still minus infinity, so
  // the ceiling can't limit it.
  EXPECT_FLOAT_EQ(reg->slots[vox].appliedGainDb.load(), 9.0f);
  EXPECT_EQ(reg->slots[vox].ceilingLimited.load(), 0);

  reg->slots[vox].measuredPeakDb = -5.0f;
  reg->ApplyGainStaging(-1);
  EXPECT_FLOAT_EQ(reg->slots[vox].appliedGainDb.load(), 4.0f);  // ceiling -1 minus peak -5
  EXPECT_EQ(reg->slots[vox].ceilingLimited.load(), 1);
  EXPECT_EQ(reg->slots[vox].hasAppliedGain.load(), 1);

  // A level of -70 LUFS counts as no signal: the slot is flagged and its earlier 2.5 dB survives
  // instead of being raised towards the target.
  const int quiet = Track(17, -70.0f);
  reg->slots[quiet].appliedGainDb = 2.5f;
  reg->ApplyGainStaging(quiet);
  EXPECT_EQ(reg->slots[quiet].noSignal.load(), 1);
  EXPECT_FLOAT_EQ(reg->slots[quiet].appliedGainDb.load(), 2.5f);

  // At 19 LUFS the loud track needs -21 - 19 = -40 dB. The soft one, with its target moved to 0,
  // would need 59 dB and is held at 40.
  const int loud = Track(17, 19.0f), soft = Track(17, -59.0f);
  reg->slots[soft].targetLufs = 0.0f;
  reg->ApplyGainStaging(-1);
  EXPECT_FLOAT_EQ(reg->slots[loud].appliedGainDb.load(), -40.0f);
  EXPECT_FLOAT_EQ(reg->slots[soft].appliedGainDb.load(), 40.0f);
  // Cuts reach further than boosts: -21 - 39 = -60 dB is applied in full.
  reg->slots[loud].measuredLufs = 39.0f;
  reg->ApplyGainStaging(loud);
  EXPECT_FLOAT_EQ(reg->slots[loud].appliedGainDb.load(), -60.0f);

  // Staging all slots passes over a locked track and one without a source, so neither is marked as
  // staged.
  const int locked = Track(10, -40.0f), none = Track(0, -40.0f);
  reg->slots[locked].lockAppliedGain = 1;
  reg->ApplyGainStaging(-1);
  EXPECT_EQ(reg->slots[locked].hasAppliedGain.load(), 0);
  EXPECT_EQ(reg->slots[none].hasAppliedGain.load(), 0);
}

TEST_F(LevoraRegistryTest, PeakModeGroupsShareTheirBudget)
{
  int g[3];
  for (int& i : g) i = Track(10, -30.0f, -30.0f, true);
  reg->ApplyGainStaging(-1);
  // Three tracks share the -20 dB peak target by power: each aims 10 log10(3) = 4.77 dB lower, at
  // -24.77, and so gets 5.23 dB from its -30 dB peak.
  for (int i : g) EXPECT_NEAR(reg->slots[i].appliedGainDb.load(), -20.0f - 10.0f * std::log10(3.0f) + 30.0f, 1e-4f);
  EXPECT_NEAR(-20.0f - reg->GroupShareDb(10, true), -24.7712f, 1e-4f);
  EXPECT_EQ(reg->CountSourcesInGroup(1), 3);
  // The share exists in peak mode only; in LUFS mode every track keeps its full target.
  EXPECT_EQ(reg->GroupShareDb(10, false), 0.0f);
}

TEST_F(LevoraRegistryTest, LoneMicrophoneTakesItsPairsTarget)
{
  const int kickIn = Track(39, -40.0f);
  // With no Kick Out (source 40) registered, Kick In is 5 dB short of what the pair would reach
  // together. The offset drops to 0 as soon as the partner appears below.
  EXPECT_FLOAT_EQ(reg->PairTarget(39, false), 5.0f);
  EXPECT_FLOAT_EQ(reg->PairTarget(39, true), 5.0f);
  reg->ApplyGainStaging(kickIn);
  EXPECT_FLOAT_EQ(reg->slots[kickIn].appliedGainDb.load(), 15.0f);  // to -25 LUFS
  Track(40, -40.0f);
  EXPECT_EQ(reg->PairTarget(39, false), 0.0f);
  // The registry asked here is empty, so the offset depends on the partner's absence and not on
  // the asking source being registered.
  EXPECT_FLOAT_EQ(std::make_unique<Registry>()->PairTarget(42, false), 9.0f);
}

TEST_F(LevoraRegistryTest, ResetGainsHonoursTheLockOnlyForAll)
{
  const int a = Track(10, -30.0f);
  reg->slots[a].appliedGainDb = 3.0f;
  reg->slots[a].hasAppliedGain = 1;
  reg->slots[a].lockAppliedGain = 1;
  reg->ResetGains(-1);
  EXPECT_EQ(reg->slots[a].hasAppliedGain.load(), 1);
  // Naming the slot resets it despite the lock, clearing both the gain and the staged flag.
  reg->ResetGains(a);
  EXPECT_EQ(reg->slots[a].hasAppliedGain.load(), 0);
  EXPECT_EQ(reg->slots[a].appliedGainDb.load(), 0.0f);
}

TEST_F(LevoraRegistryTest, LoudnessMatches)
{
  const int master = Track(24, -14.0f);
  reg->slots[master].isMaster = 1;
  reg->masterSlot = master;
  // The bus is far louder than both tracks, so the expected sums below hold only if it is left out
  // of the mix.
  const int a = Track(10, -20.0f), b = Track(12, -20.0f), bus = Track(21, -10.0f);
  reg->slots[a].appliedGainDb = 3.0f;
  reg->slots[b].appliedGainDb = -3.0f;
  // Assigning to an atomic returns the plain value, so the chain stores 1 in both slots.
  reg->slots[a].hasAppliedGain = reg->slots[b].hasAppliedGain = 1;
  (void)bus;
  const float o = PowerSumDb({-20.0f, -20.0f});
  // The staged levels are -20 + 3 = -17 and -20 - 3 = -23 LUFS, together about -16.03. The
  // unstaged pair sums to -16.99, so the match is -0.96 dB.
  const float p = float(10.0 * std::log10(std::pow(10.0, -1.7) + std::pow(10.0, -2.3)));
  EXPECT_NEAR(reg->MixLoudnessOriginal(), o - p, 1e-4f);
  EXPECT_NEAR(reg->MixLoudnessOriginal(), -0.96f, 0.01f);
  reg->slots[a].pinkTrimDb = reg->slots[b].pinkTrimDb = 2.0f;
  // Only the trims are undone here: 2 dB on both tracks raises the staged mix by exactly 2 dB.
  EXPECT_NEAR(reg->MixLoudnessProcessed(), -2.0f, 1e-4f);
  // A bypassed track moves neither gain.
  reg->slots[a].bypass = 1;
  reg->slots[b].bypass = 1;
  EXPECT_EQ(reg->MixLoudnessProcessed(), 0.0f);
  EXPECT_EQ(reg->MixLoudnessOriginal(), 0.0f);
}

TEST_F(LevoraRegistryTest, PinkTrimsScaleBySharesAndSkipUnstagedTracks)
{
  const PinkReferenceLevels& ref = PinkReference();
  const int a = Track(10, -20.0f), b = Track(12, -26.0f);
  for (int i : {a, b})
    for (int k = 0; k < kNumBands; ++k) reg->slots[i].bandsDb[k] = ref.bandsDb[size_t(k)] + (i == a ? 3.0f : -3.0f);
  reg->slots[a].hasAppliedGain = 1;
  reg->ApplyPinkTrims(0.25f);
  // Solved again after the trims were written, to compare them with the full gains: the stored
  // trim is a quarter of the solution. Gains come in slot order, so index 0 is a and 1 is b.
  const PinkMixSolution sol = reg->SolvePinkMix(nullptr, false);
  ASSERT_TRUE(sol.solved);
  EXPECT_NEAR(reg->slots[a].pinkTrimDb.load(), 0.25f * sol.gainsDb[0], 1e-4f);
  EXPECT_EQ(reg->slots[b].pinkTrimDb.load(), 0.0f);  // never staged
  // Both tracks land on the reference shape, the mix keeps its loudness.
  EXPECT_NEAR(sol.gainsDb[0] - sol.gainsDb[1], -6.0f, 0.05f);
  // The 6 dB difference cancels the one between -20 and -26 LUFS, so both tracks end equally loud
  // and their power sum must be the mix loudness.
  const float mix = float(10.0 * std::log10(std::pow(10.0, (-20.0 + sol.gainsDb[0]) / 10.0) +
                                            std::pow(10.0, (-26.0 + sol.gainsDb[1]) / 10.0)));
  EXPECT_NEAR(mix, sol.mixLufs, 0.01f);
}

TEST(LevoraPinkSolve, LockedTracksAlreadyLouderThanTheMix)
{
  const PinkReferenceLevels& ref = PinkReference();
  PinkMixInput locked, free;
  locked.bandsDb = free.bandsDb = ref.bandsDb;
  locked.measuredLufs = -10.0f;
  locked.locked = 1;
  free.measuredLufs = -20.0f;
  // The locked track at -10 LUFS already exceeds the -12 LUFS mix, which leaves no power for the
  // free one. It is put at -12 - 20 = -32 LUFS instead of at minus infinity.
  const PinkMixSolution sol = SolvePinkGains({locked, free}, -12.0f);
  ASSERT_TRUE(sol.solved);
  EXPECT_FALSE(sol.adjusted[0]);
  EXPECT_EQ(sol.gainsDb[0], 0.0f);
  EXPECT_NEAR(-20.0f + sol.gainsDb[1], -32.0f, 0.05f);  // 20 dB under the mix
  PinkMixInput twoBands;
  twoBands.bandsDb.fill(-kInf);
  twoBands.bandsDb[3] = ref.bandsDb[3] + 1.0f;
  twoBands.bandsDb[4] = ref.bandsDb[4] + 3.0f;
  // Bands at minus infinity are left out, and the other two average to (1 + 3) / 2 = 2 dB.
  EXPECT_NEAR(BandDeviationDb(twoBands, ref.bandsDb), 2.0f, 1e-5f);
  EXPECT_FALSE(SolvePinkGains({}, -kInf).solved);
}

}  // namespace
