// Sample-rate conversion: the reduced ratio, output lengths, unity gain for a constant, and a tone that keeps its
// frequency and level.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "Resampler.h"

namespace {

using kelvara::Resampler;

// Each test builds a converter from two rates and a third number, then passes whole signals
// through Process. The first three tests pin exact results: sizes, copied samples and the refusal
// of bad arguments. The last compares samples with the ideal signal within a tolerance and leaves
// out both ends of the output.
TEST(Resampler, RatioAndLength)
{
  // Up and Down are the rates over their greatest common divisor: for 44100 to 48000 that is 300,
  // giving 160 and 147. Lengths round up: 1000 * 160 / 147 = 1088.4 becomes 1089.
  struct Case {
    uint32_t in, out, up, down;
    size_t inputLength, outputLength;
  } cases[] = {{44100, 48000, 160, 147, 1000, 1089}, {48000, 44100, 147, 160, 1000, 919},
               {96000, 48000, 1, 2, 1001, 501},     {44100, 48000, 160, 147, 0, 0}};
  for (const Case& c : cases) {
    const Resampler r(c.in, c.out, 32);
    EXPECT_EQ(r.Up(), c.up) << c.in << "->" << c.out;
    EXPECT_EQ(r.Down(), c.down);
    EXPECT_EQ(r.Process(std::vector<float>(c.inputLength, 0.25f)).size(), c.outputLength);
  }
  EXPECT_EQ(Resampler(44100, 48000, 32).Coefficients().size(), 10240u);
  // Zero has no set bit and gives the full width; 48000 is 375 * 128, hence 7.
  EXPECT_EQ(kelvara::LowestSetBit(0), 32);
  EXPECT_EQ(kelvara::LowestSetBit(1), 0);
  EXPECT_EQ(kelvara::LowestSetBit(48000), 7);
}

TEST(Resampler, EqualRatesCopyBitForBit)
{
  // The last value is the smallest positive float, which filter arithmetic could easily round
  // away.
  const std::vector<float> x = {1.0f, -0.5f, std::nextafter(0.0f, 1.0f)};
  EXPECT_EQ(Resampler(48000, 48000, 32).Process(x), x);
  EXPECT_TRUE(Resampler(48000, 48000, 32).Process({}).empty());
}

TEST(Resampler, RefusesBadRates)
{
  struct Case {
    uint32_t in, out;
    int32_t q;
  } cases[] = {{0, 48000, 32}, {48000, 0, 32}, {44100, 48000, 3}};
  for (const Case& c : cases) {
    try {
      Resampler r(c.in, c.out, c.q);
      ADD_FAILURE() << c.in << " " << c.out << " " << c.q;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "resampler rates");
    }
  }
}

TEST(Resampler, ConstantAndToneSurvive)
{
  for (auto [in, out] : {std::pair{44100u, 48000u}, {48000u, 44100u}, {96000u, 48000u}}) {
    const Resampler r(in, out, 32);
    const std::vector<float> ones = r.Process(std::vector<float>(4000, 1.0f));
    // Adding 40 to i, not subtracting it from size(), keeps a short output from wrapping the
    // unsigned bound.
    for (size_t i = 40; i + 40 < ones.size(); ++i) ASSERT_NEAR(ones[i], 1.0f, 1e-5f) << in << "->" << out << " " << i;

    // 1 kHz at 0.5 stays 1 kHz at 0.5, with no delay: output i sits at input time i * in / out.
    std::vector<float> tone(size_t(in / 10));
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / in));
    const std::vector<float> y = r.Process(tone);
    for (size_t i = 100; i + 100 < y.size(); ++i)
      ASSERT_NEAR(y[i], 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / out), 2e-4) << in << "->" << out << " " << i;
  }
}

}  // namespace
