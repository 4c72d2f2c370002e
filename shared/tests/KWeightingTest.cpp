/*
 * Checks the K-weighting design against fixed coefficients at 48 kHz, then checks that the
 * loudness meter holds the same values.
 */
#include "shared/KWeighting.h"

#include <gtest/gtest.h>

namespace {

TEST(KWeighting, FortyEightKilohertzGivesTheTabulatedCoefficients)
{
  kelvara::BiquadSection shelf, highPass;
  kelvara::KWeighting::Design(48000.0, shelf, highPass);
  EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-12);
  EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-12);
  EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-12);
  EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-12);
  EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-12);
  // The high-pass numerator is exactly 1, -2, 1, a double zero at DC, so no tolerance is needed.
  EXPECT_EQ(highPass.b0, 1.0);
  EXPECT_EQ(highPass.b1, -2.0);
  EXPECT_EQ(highPass.b2, 1.0);
  EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-12);
  EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-12);
}

TEST(KWeighting, TheLiveMeterUsesTheSameDesign)
{
  kelvara::BiquadSection shelf, highPass;
  kelvara::KWeighting::Design(44100.0, shelf, highPass);
  kelvara::LoudnessMeter meter;
  meter.SetSampleRate(44100.0);
  // One stage is taken from each channel, compared exactly.
  EXPECT_EQ(meter.shelf[1].b0, shelf.b0);
  EXPECT_EQ(meter.highPass[0].a1, highPass.a1);
}

} // namespace
