/*
 * Pins down how the corrector designs its filters and what it does to audio. The design tests call
 * DesignSet directly and compare coefficients; the others build a corrector through the helpers,
 * run signals through it in blocks and compare the output with a closed formula or a second run.
 * Several also read the fade counter, write position and stored settings, so those fields are part
 * of what is checked. Settings written directly take effect through Reset, while SwitchTo fades
 * over to new ones.
 */
#include "shared/AlignmentCorrector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using kelvara::AlignmentCorrector;
using kelvara::CorrectionSet;
using kelvara::CorrectionSettings;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kPi = std::numbers::pi;

CorrectionSettings Delay(float samples)
{
  CorrectionSettings s;
  s.enabled = true;
  s.delaySamples = samples;
  return s;
}

// Takes (frequency, Q) pairs. A count of 0 or more replaces the list's length unchecked, which
// lets a test ask for more bands than the corrector holds; the list itself must fit the bands
// array.
CorrectionSettings Bands(std::initializer_list<std::pair<float, float>> bands, int count = -1)
{
  CorrectionSettings s;
  s.enabled = true;
  s.spectralEnabled = true;
  int i = 0;
  for (auto [frequency, q] : bands)
    s.bands[i++] = {frequency, q, 0.0f};
  s.bandCount = count >= 0 ? count : i;
  return s;
}

// The corrector is 64 KiB and lives on the heap, as inside its owners.
std::unique_ptr<AlignmentCorrector> Corrector(const CorrectionSettings& s, double rate = 48000.0)
{
  auto c = std::make_unique<AlignmentCorrector>();
  // The settings go in before Reset, which designs the filters from them.
  c->settings = s;
  c->Reset(rate);
  return c;
}

// Works in place on its own copy of the signal, so the caller's input stays available for
// comparison. The last block may be short: 1000 samples in blocks of 37 end with a block of 1.
std::vector<float> ProcessMono(AlignmentCorrector& c, std::vector<float> mono, int block = 64)
{
  for (size_t pos = 0; pos < mono.size(); pos += block)
  {
    float* ptrs[1] = {mono.data() + pos};
    c.Process(ptrs, 1, static_cast<int>(std::min<size_t>(block, mono.size() - pos)));
  }
  return mono;
}

std::vector<float> Sine(double frequency, size_t n, double rate = 48000.0)
{
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate));
  return out;
}

TEST(AlignmentCorrectorDesign, DelaySplitsIntoWholeSamplesAndAFraction)
{
  const struct
  {
    float delay;
    int integerDelay;
    bool fraction;
    double coefficient;
  } cases[] = {{0.0f, 0, false, 0.0},
               {0.3f, 0, true, 0.7 / 1.3},
               {3.2f, 2, true, -0.2 / 2.2},
               {5.0f, 5, false, 0.0},
               {10000.0f, 8188, false, 0.0},
               {-3.0f, 0, false, 0.0},
               {kNaN, 0, false, 0.0},
               {kInf, 0, false, 0.0},
               {-kInf, 0, false, 0.0}};
  for (const auto& c : cases)
  {
    CorrectionSet set;
    AlignmentCorrector::DesignSet(set, Delay(c.delay), 48000.0);
    EXPECT_TRUE(set.enabled);
    EXPECT_EQ(set.integerDelay, c.integerDelay) << c.delay;
    EXPECT_EQ(set.fractionEnabled, c.fraction) << c.delay;
    // Without a fraction the coefficient is not compared, so the 0.0 in those rows is only a
    // filler.
    if (c.fraction)
    {
      EXPECT_NEAR(set.fractionCoefficient, c.coefficient, 1e-6) << c.delay;
    }
  }
}

TEST(AlignmentCorrectorDesign, BandsAreLimitedAndClamped)
{
  auto design = [](const CorrectionSettings& s) {
    CorrectionSet set;
    AlignmentCorrector::DesignSet(set, s, 48000.0);
    return set;
  };
  // Both sides go through the same design, so limited input must match its limit exactly and no
  // tolerance is needed.
  auto expectSame = [&](const CorrectionSettings& actual, const CorrectionSettings& expected, const char* name) {
    const CorrectionSet a = design(actual), e = design(expected);
    // Stops this comparison before the loop could index bands that only one of the sets has.
    ASSERT_EQ(a.bandCount, e.bandCount) << name;
    for (int i = 0; i < a.bandCount; ++i)
    {
      EXPECT_EQ(a.bands[i].b0, e.bands[i].b0) << name;
      EXPECT_EQ(a.bands[i].b1, e.bands[i].b1) << name;
      EXPECT_EQ(a.bands[i].a1, e.bands[i].a1) << name;
      EXPECT_EQ(a.bands[i].a2, e.bands[i].a2) << name;
    }
  };
  // 0.49 * 48000 = 23520.
  expectSame(Bands({{30000.0f, 1.0f}}), Bands({{23520.0f, 1.0f}}), "above 0.49 fs");
  expectSame(Bands({{5.0f, 1.0f}}), Bands({{10.0f, 1.0f}}), "below 10 Hz");
  expectSame(Bands({{500.0f, 0.0f}}), Bands({{500.0f, 0.1f}}), "Q 0");
  expectSame(Bands({{500.0f, -2.0f}}), Bands({{500.0f, 0.1f}}), "negative Q");
  // Non-finite values take a default (1000 Hz, Q 0.7) and not the nearest limit, so an infinite
  // frequency does not end up at 23520.
  expectSame(Bands({{kNaN, 2.0f}}), Bands({{1000.0f, 2.0f}}), "NaN frequency");
  expectSame(Bands({{kInf, 2.0f}}), Bands({{1000.0f, 2.0f}}), "infinite frequency");
  expectSame(Bands({{300.0f, kNaN}}), Bands({{300.0f, 0.7f}}), "NaN Q");

  // Six bands are asked for and four remain.
  EXPECT_EQ(design(Bands({{100, 1}, {200, 1}, {300, 1}, {400, 1}}, 6)).bandCount, 4);
  CorrectionSettings negative = Bands({{100, 1}});
  negative.bandCount = -3;
  EXPECT_EQ(design(negative).bandCount, 0);
  CorrectionSettings off = Bands({{100, 1}, {200, 1}});
  off.spectralEnabled = false;
  EXPECT_EQ(design(off).bandCount, 0);

  // The section is the cookbook all-pass: numerator mirrors the denominator.
  const CorrectionSet set = design(Bands({{1000.0f, 0.7f}}));
  EXPECT_EQ(set.bands[0].b0, set.bands[0].a2);
  EXPECT_EQ(set.bands[0].b1, set.bands[0].a1);
  EXPECT_EQ(set.bands[0].b2, 1.0);
}

// Whole delays and polarity only move or negate samples, so the output must match bit for bit. The
// block of 37 does not divide the signal, and the delay of 300 reaches back over more than eight
// blocks. Before the delayed signal arrives the output is 0; the inverted case expects -0, which
// compares equal.
TEST(AlignmentCorrector, WholeSampleDelayAndPolarity)
{
  std::vector<float> input(1000);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (float& x : input)
    x = u(rng);

  const struct
  {
    float delay;
    bool invert;
  } cases[] = {{0.0f, false}, {5.0f, false}, {5.0f, true}, {0.0f, true}, {300.0f, false}};
  for (const auto& c : cases)
  {
    CorrectionSettings s = Delay(c.delay);
    s.invertPolarity = c.invert;
    auto corrector = Corrector(s);
    const auto out = ProcessMono(*corrector, input, 37);
    const int d = static_cast<int>(c.delay);
    for (size_t i = 0; i < input.size(); ++i)
    {
      const float expected = i >= static_cast<size_t>(d) ? input[i - d] : 0.0f;
      ASSERT_EQ(out[i], c.invert ? -expected : expected) << c.delay << " at " << i;
    }
  }
}

// At 100 Hz the all-pass delays almost exactly by its nominal value, so a shifted sine is the
// reference. The comparison starts at 2400, once the onset has died away, and the step of 97 lands
// on varied points of the 480-sample period.
TEST(AlignmentCorrector, FractionalDelayShiftsALowTone)
{
  for (float delay : {0.3f, 3.2f, 7.5f})
  {
    auto corrector = Corrector(Delay(delay));
    const auto out = ProcessMono(*corrector, Sine(100.0, 4800));
    for (size_t i = 2400; i < 4800; i += 97)
    {
      const double expected = 0.5 * std::sin(2.0 * kPi * 100.0 * (static_cast<double>(i) - delay) / 48000.0);
      ASSERT_NEAR(out[i], expected, 1e-4) << delay << " at " << i;
    }
  }
}

TEST(AlignmentCorrector, FractionalDelayIsTheFirstOrderAllPassBehindTheWholeSamples)
{
  // (a + z^-1) / (1 + a z^-1) after i whole samples: the impulse comes out as a at i, 1 - a^2 at i + 1, then
  // every sample is -a times the one before.
  const struct
  {
    float delay;
    int whole;
    double a;
  } cases[] = {{0.3f, 0, 0.7 / 1.3}, {3.2f, 2, -0.2 / 2.2}, {7.5f, 7, 0.5 / 1.5}};
  for (const auto& c : cases)
  {
    std::vector<float> impulse(40, 0.0f);
    impulse[0] = 1.0f;
    auto corrector = Corrector(Delay(c.delay));
    // Blocks of 7 make the filter state cross block borders; with 7.5 the impulse leaves on the
    // first sample of the second block.
    const auto out = ProcessMono(*corrector, impulse, 7);
    for (int n = 0; n < 40; ++n)
    {
      // For 0.3, a is 0.538, so the output runs 0.538, 0.710, -0.382 and so on.
      double expected = 0.0;
      if (n == c.whole)
        expected = c.a;
      else if (n > c.whole)
        expected = (1.0 - c.a * c.a) * std::pow(-c.a, n - c.whole - 1);
      ASSERT_NEAR(out[n], expected, 1e-7) << c.delay << " at " << n;
    }
  }
}

TEST(AlignmentCorrector, AllPassBandTurnsItsCentreFrequencyAround)
{
  // A second-order all-pass shifts its centre by half a turn and keeps every level.
  auto corrector = Corrector(Bands({{1000.0f, 2.0f}}));
  const auto input = Sine(1000.0, 9600);
  const auto out = ProcessMono(*corrector, input);
  // Only the second half is compared, after the filter has settled. The step of 31 shares no
  // factor with the 48-sample period, so every position in it is visited.
  for (size_t i = 4800; i < 9600; i += 31)
    ASSERT_NEAR(out[i], -input[i], 1e-3) << i;

  std::vector<float> noise(48000);
  std::mt19937 rng(5);
  std::normal_distribution<float> n(0.0f, 0.3f);
  for (float& x : noise)
    x = n(rng);
  auto four = Corrector(Bands({{80, 0.7f}, {400, 1}, {2500, 3}, {9000, 0.5f}}));
  const auto shaped = ProcessMono(*four, noise);
  double in = 0.0, outEnergy = 0.0;
  for (size_t i = 0; i < noise.size(); ++i)
  {
    in += noise[i] * noise[i];
    outEnergy += shaped[i] * shaped[i];
  }
  // An all-pass keeps the energy only over its whole response; the tail still in the filters when
  // the noise ends is missing here, which the tolerance covers.
  EXPECT_NEAR(outEnergy / in, 1.0, 0.02);
}

// Fading from dry to inverted on a constant 1 makes the output show the fade weight directly: it
// runs from 1 through 0 at the middle to -1.
TEST(AlignmentCorrector, SwitchCrossfadesOverFiftyMilliseconds)
{
  for (const double rate : {48000.0, 44100.0})
  {
    auto corrector = Corrector(CorrectionSettings{}, rate);
    CorrectionSettings inverted = Delay(0.0f);
    inverted.invertPolarity = true;
    ASSERT_TRUE(corrector->SwitchTo(inverted));
    // 50 ms are 2400 samples at 48000 and 2205 at 44100.
    const int length = rate == 48000.0 ? 2400 : 2205;
    EXPECT_EQ(corrector->fadeLength, length);
    EXPECT_EQ(corrector->fadeRemaining, length);

    // Neither length is a multiple of 128, so the fade ends inside a block, and the ten extra
    // samples show the new set alone.
    const auto out = ProcessMono(*corrector, std::vector<float>(length + 10, 1.0f), 128);
    EXPECT_EQ(out[0], 1.0f); // first frame: all old (dry) set
    for (int t = 0; t < length; t += 101)
    {
      // g is the weight of the old set; at the last faded sample it is 1 / length, not 0, so the
      // pure new value comes one sample later.
      const float g = static_cast<float>(length - t) / static_cast<float>(length);
      ASSERT_FLOAT_EQ(out[t], (1.0f - g) * -1.0f + g * 1.0f) << t;
    }
    EXPECT_FLOAT_EQ(out[length - 1], -1.0f + 2.0f / length);
    EXPECT_EQ(out[length], -1.0f);
    EXPECT_EQ(corrector->fadeRemaining, 0);
  }
}

TEST(AlignmentCorrector, FadeFromDryIntoADelayedSignal)
{
  auto corrector = Corrector(CorrectionSettings{});
  EXPECT_FALSE(corrector->NeedsProcess());
  corrector->SwitchTo(Delay(10.0f));
  EXPECT_TRUE(corrector->NeedsProcess());
  std::vector<float> ramp(3000);
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = static_cast<float>(i);
  const auto out = ProcessMono(*corrector, ramp);
  // At sample 5 the old set has the weight 2395 / 2400 and the new one still gives 0.
  EXPECT_FLOAT_EQ(out[5], 5.0f * 2395.0f / 2400.0f); // the delayed signal has not arrived yet
  // Halfway both sets weigh 0.5: 1200 and 1190 give 1195.
  EXPECT_FLOAT_EQ(out[1200], 0.5f * 1200.0f + 0.5f * 1190.0f);
  EXPECT_EQ(out[2500], 2490.0f);

  // Back to disabled: the fade runs, then the owner may stop calling Process.
  corrector->SwitchTo(CorrectionSettings{});
  EXPECT_TRUE(corrector->NeedsProcess());
  // Exactly one fade length, after which a disabled corrector has nothing left to do.
  ProcessMono(*corrector, std::vector<float>(2400));
  EXPECT_FALSE(corrector->NeedsProcess());
}

TEST(AlignmentCorrector, EqualRequestsDoNotRestartTheFade)
{
  auto corrector = Corrector(CorrectionSettings{});
  CorrectionSettings s = Bands({{200, 1}, {800, 2}}, 2);
  ASSERT_TRUE(corrector->SwitchTo(s));
  ProcessMono(*corrector, std::vector<float>(100));
  // 2400 - 100 = 2300 samples are left here. The last check of the test requires a different count
  // after the later switches.
  const int remaining = corrector->fadeRemaining;

  CorrectionSettings same = s;
  same.bands[0].reserved = 5.0f;  // never read
  same.bands[3].frequency = 50.0f; // beyond the count
  EXPECT_FALSE(corrector->SwitchTo(same));

  // Requests are cleaned up before the comparison, so a NaN cannot restart the fade on every block.
  CorrectionSettings odd = s;
  odd.delaySamples = kNaN;
  EXPECT_FALSE(corrector->SwitchTo(odd)); // designs as delay 0, as now
  odd.bands[1].q = kNaN;
  // The NaN Q becomes 0.7 where 2 was in force, a real change, so this request is accepted once;
  // the repeat below is refused.
  EXPECT_TRUE(corrector->SwitchTo(odd));
  EXPECT_EQ(corrector->settings.delaySamples, 0.0f);
  EXPECT_EQ(corrector->settings.bands[1].q, 0.7f);
  ProcessMono(*corrector, std::vector<float>(100));
  EXPECT_FALSE(corrector->SwitchTo(odd));
  CorrectionSettings many = s;
  // Nine is cut to four before the comparison: different from the two bands in force, but equal to
  // itself when asked again.
  many.bandCount = 9;
  EXPECT_TRUE(corrector->SwitchTo(many));
  EXPECT_EQ(corrector->settings.bandCount, 4);
  EXPECT_FALSE(corrector->SwitchTo(many));
  EXPECT_NE(corrector->fadeRemaining, remaining);
}

// The switched-to settings are already stored when Reset comes, so they apply at once: the first
// output is -1, where a fade would still start at 1.
TEST(AlignmentCorrector, ResetDuringAFadeEndsIt)
{
  auto corrector = Corrector(CorrectionSettings{});
  CorrectionSettings inverted = Delay(0.0f);
  inverted.invertPolarity = true;
  corrector->SwitchTo(inverted);
  ProcessMono(*corrector, std::vector<float>(100, 1.0f));
  corrector->Reset(48000.0);
  EXPECT_EQ(corrector->fadeRemaining, 0);
  EXPECT_EQ(corrector->activeSet, 0);
  const auto out = ProcessMono(*corrector, std::vector<float>(4, 1.0f));
  EXPECT_EQ(out[0], -1.0f);
}

TEST(AlignmentCorrector, ChannelCountsAndBlockSizes)
{
  auto corrector = Corrector(Bands({{300, 1}, {3000, 2}}));
  corrector->settings.delaySamples = 2.5f;
  corrector->Reset(48000.0);
  std::vector<float> a = Sine(440.0, 512), b = Sine(1234.0, 512), c = Sine(50.0, 512);
  const std::vector<float> untouched = c;
  float* ptrs[3] = {a.data(), b.data(), c.data()};
  // Only the first two channels are processed; the third must come back unchanged.
  corrector->Process(ptrs, 3, 512);
  EXPECT_EQ(c, untouched);

  // The same audio cut into other block sizes gives the same output.
  auto other = Corrector(corrector->settings);
  // Process overwrote the first pair of signals, so the second run needs fresh ones.
  std::vector<float> a2 = Sine(440.0, 512), b2 = Sine(1234.0, 512);
  // The blocks grow 1, 3, 7 up to 255, which makes 502 samples; the last is cut to the remaining
  // 10.
  for (int pos = 0, n = 1; pos < 512; pos += n, n = n * 2 + 1)
  {
    n = std::min(n, 512 - pos);
    float* p[2] = {a2.data() + pos, b2.data() + pos};
    other->Process(p, 2, n);
  }
  EXPECT_EQ(a, a2);
  EXPECT_EQ(b, b2);
  EXPECT_EQ(other->writeIndex, 512);

  // Without channels only the position and the fade move on.
  corrector->SwitchTo(Delay(1.0f));
  corrector->Process(nullptr, 0, 10);
  corrector->Process(ptrs, -1, 10);
  // 512 frames from the first call plus two empty calls of 10; the fade likewise stands at 2400 -
  // 20. A negative channel count acts as none.
  EXPECT_EQ(corrector->writeIndex, 532);
  EXPECT_EQ(corrector->fadeRemaining, 2380);
}

// Every rate here must be replaced before the design divides by it; the finite output shows that
// no NaN reached the coefficients or the filter state.
TEST(AlignmentCorrector, UnusableSampleRateFallsBackTo48k)
{
  for (double rate : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
  {
    auto corrector = Corrector(Bands({{1000, 1}}), rate);
    EXPECT_EQ(corrector->sampleRate, 48000.0);
    const auto out = ProcessMono(*corrector, Sine(500.0, 256));
    for (float y : out)
      ASSERT_TRUE(std::isfinite(y));
  }
}

} // namespace
