/*
 * Checks how a list of hits and a group's level settings become a gain curve over time. The tests
 * build an envelope from hand-made hits, then look either at its ramp segments or at the linear
 * gain it returns for a sample position. They cover the gain reached at an onset, which hits
 * count, how a gain is held and released, and what output gain and bypass do. The last test fills
 * in a segment by hand to check the ramp shape without the builder.
 */
#include "GainEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brakkor {
namespace {

// The RMS level is set 3 dB under the peak, so the expected gains below fit only a calculation
// based on the peak.
Hit At(int64_t position, float peakDb)
{
  Hit h;
  h.position = position;
  h.peakDb = peakDb;
  h.rmsDb = peakDb - 3.0f;
  return h;
}

float Db(float linear) { return 20.0f * std::log10(linear); }

TEST(GainEnvelope, EachHitReachesItsGainAtItsOnset)
{
  struct Case {
    const char* what;
    float peakDb, levelling, levellingOverride, expectedDb;
  };
  // The expected gains follow from a -12 dB target. A hit at -20 with levelling 0.5 gets 0.5 * 8 =
  // 4 dB. At 0 dB with levelling 0.1 the plain result would be -1.2, but the ceiling 6 dB above
  // the target forces -6.
  const Case cases[] = {
      {"quiet hit raised", -20, 0.5f, -2, 4},
      {"loud hit cut", -2, 0.5f, -2, -5},
      {"ceiling", 0, 0.1f, -2, -6},
      {"ghost", -40, 0.5f, -2, 0},
      {"expansion", -20, -0.5f, -2, -4},
      {"own levelling -1", -20, 0.5f, -1, -8},
      {"-1.5 means the group's", -20, 0.5f, -1.5f, 4},
  };
  for (const Case& c : cases) {
    GroupLevelSettings s;
    s.levelling = c.levelling;
    Hit h = At(10000, c.peakDb);
    h.levellingOverride = c.levellingOverride;
    const GainEnvelope env = GainEnvelope::Build({h}, s, 48000.0);
    const float expected = c.expectedDb;
    EXPECT_NEAR(Db(env.ValueAt(10000)), expected, 1e-4) << c.what;
    EXPECT_EQ(env.ValueAt(10000 - 48), 1.0f) << c.what;  // before the 1 ms fade
    EXPECT_NEAR(Db(env.ValueAt(200000)), expected, 1e-4) << c.what;  // hold 500: held to the end
  }
}

TEST(GainEnvelope, BleedInactiveAndOverriddenHits)
{
  GroupLevelSettings s;
  s.hold = 100.0f;
  Hit bleed = At(1000, -2);
  bleed.bleedDetected = true;
  EXPECT_TRUE(GainEnvelope::Build({bleed}, s, 48000.0).segments.empty());
  // An override of 0 beats the detector's verdict, so the same hit now gets a segment.
  bleed.bleedOverride = 0;
  EXPECT_FALSE(GainEnvelope::Build({bleed}, s, 48000.0).segments.empty());

  // Unlike bleed, an inactive hit is not dropped: it still produces a segment, one that leads to
  // unity.
  Hit inactive = At(1000, -2);
  inactive.active = false;
  const GainEnvelope env = GainEnvelope::Build({inactive}, s, 48000.0);
  ASSERT_EQ(env.segments.size(), 1u);  // no recovery ramp for unity
  EXPECT_EQ(env.segments[0].toGain, 1.0f);
}

TEST(GainEnvelope, HoldRecoveryAndCloseHits)
{
  GroupLevelSettings s;
  s.hold = 100.0f;
  s.recovery = 50.0f;
  // At 48 kHz the 100 ms hold is 4800 samples and the 50 ms recovery 2400. The first segment is
  // the fade into the hit, the second the return to unity.
  const GainEnvelope env = GainEnvelope::Build({At(10000, -2)}, s, 48000.0);
  ASSERT_EQ(env.segments.size(), 2u);
  EXPECT_EQ(env.segments[1].start, 10000 + 4800);
  EXPECT_EQ(env.segments[1].end, 10000 + 4800 + 2400);
  EXPECT_EQ(env.ValueAt(10000 + 4800 + 2400), 1.0f);

  s.hold = 500.0f;
  // One fade per hit and no return ramps, because a hold of 500 lasts until the next hit.
  EXPECT_EQ(GainEnvelope::Build({At(10000, -2), At(20000, -2)}, s, 48000.0).segments.size(), 2u);

  // Ten samples apart: the second fade-in lasts five samples.
  const GainEnvelope close = GainEnvelope::Build({At(1000, -2), At(1010, -20)}, s, 48000.0);
  ASSERT_EQ(close.segments.size(), 2u);
  // A full 48-sample fade would start at 962, before the first onset. It starts halfway between
  // the two onsets instead: 1000 + 10 / 2.
  EXPECT_EQ(close.segments[1].start, 1005);
  EXPECT_EQ(close.segments[1].end, 1010);
}

TEST(GainEnvelope, BypassAndOutputGain)
{
  GroupLevelSettings s;
  s.output = -6.0f;
  const GainEnvelope plain = GainEnvelope::Build({}, s, 48000.0);
  EXPECT_NEAR(Db(plain.ValueAt(0)), -6.0f, 1e-4);
  const GainEnvelope levelled = GainEnvelope::Build({At(1000, -2)}, s, 48000.0);
  // The hit's -5 dB and the output's -6 dB add up.
  EXPECT_NEAR(Db(levelled.ValueAt(5000)), -11.0f, 1e-4);
  s.bypass = true;
  // Bypass drops the output gain as well as the hit gain, so the result is exactly 1.
  EXPECT_EQ(GainEnvelope::Build({At(1000, -2)}, s, 48000.0).ValueAt(5000), 1.0f);
}

TEST(GainEnvelope, RampIsARaisedCosine)
{
  GainEnvelope env;
  // Start, end, gain before and gain after. The ramp passes the mean of both gains, 0.75, at its
  // middle and has the final gain exactly at its end position.
  env.segments = {{100, 200, 1.0f, 0.5f}};
  EXPECT_EQ(env.ValueAt(99), 1.0f);
  EXPECT_FLOAT_EQ(env.ValueAt(100), 1.0f);
  EXPECT_FLOAT_EQ(env.ValueAt(150), 0.75f);
  EXPECT_EQ(env.ValueAt(200), 0.5f);
}

}  // namespace
}  // namespace brakkor
