/*
 * Drives the loudness meter with synthetic signals and checks its filters, windows, gating and
 * resets, with libebur128 as an independent reference for the integrated value. Samples pass
 * through a shelf and a high-pass per channel into 10 ms blocks; closed blocks enter a ring of
 * 300, whose newest 40 form the momentary window and whose whole forms the short-term one. Each
 * tenth block a 400 ms gating block can enter a histogram, from which the integrated value comes.
 * SetSampleRate comes before any audio, and callers split their audio at block ends.
 */
#include "shared/LoudnessMeter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

using kelvara::LoudnessMeter;
using Channels = std::vector<std::vector<float>>;

constexpr double kPi = std::numbers::pi;

// Feeds whole channels the way the products do: never across a block boundary.
void Feed(LoudnessMeter& meter, const Channels& audio)
{
  // A mono signal leaves the second pointer null; the channel count passed below is then 1.
  const float* ptrs[2] = {audio[0].data(), audio.size() > 1 ? audio[1].data() : nullptr};
  const int total = static_cast<int>(audio[0].size());
  for (int pos = 0; pos < total;)
  {
    // A call closes at most one block, so each piece ends where the open block does. With 100
    // samples already in a 480-sample block, the next piece is at most 380.
    const int n = std::min(meter.blockLength - meter.samplesInBlock, total - pos);
    meter.ProcessFloat(ptrs, static_cast<int>(audio.size()), pos, n);
    pos += n;
  }
}

// The level is the peak, not the RMS: -20 dB gives an amplitude of 0.1 and a mean square of 0.005.
std::vector<float> Sine(double frequency, double peakDb, double seconds, double rate)
{
  const double amplitude = std::pow(10.0, peakDb / 20.0);
  std::vector<float> out(static_cast<size_t>(std::lround(seconds * rate)));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate));
  return out;
}

void Append(std::vector<float>& to, const std::vector<float>& part)
{
  to.insert(to.end(), part.begin(), part.end());
}

// Integrated loudness of the whole signal as libebur128 computes it. The library takes interleaved
// frames (L0, R0, L1, R1), so all channels must be as long as the first.
double Ebur128Integrated(const Channels& audio, unsigned rate)
{
  const unsigned channels = static_cast<unsigned>(audio.size());
  ebur128_state* st = ebur128_init(channels, rate, EBUR128_MODE_I);
  std::vector<float> interleaved(audio[0].size() * channels);
  for (size_t i = 0; i < audio[0].size(); ++i)
    for (unsigned c = 0; c < channels; ++c)
      interleaved[i * channels + c] = audio[c][i];
  ebur128_add_frames_float(st, interleaved.data(), audio[0].size());
  double out = 0.0;
  ebur128_loudness_global(st, &out);
  ebur128_destroy(&st);
  return out;
}

TEST(LoudnessMeter, KWeightingAt48kMatchesTheStandard)
{
  LoudnessMeter meter;
  meter.SetSampleRate(48000.0);
  for (int c = 0; c < 2; ++c)
  {
    const auto& s = meter.shelf[c];
    EXPECT_NEAR(s.b0, 1.53512485958697, 1e-12);
    EXPECT_NEAR(s.b1, -2.69169618940638, 1e-12);
    EXPECT_NEAR(s.b2, 1.19839281085285, 1e-12);
    EXPECT_NEAR(s.a1, -1.69065929318241, 1e-12);
    EXPECT_NEAR(s.a2, 0.73248077421585, 1e-12);
    const auto& h = meter.highPass[c];
    EXPECT_EQ(h.b0, 1.0);
    EXPECT_EQ(h.b1, -2.0);
    EXPECT_EQ(h.b2, 1.0);
    EXPECT_NEAR(h.a1, -1.99004745483398, 1e-12);
    EXPECT_NEAR(h.a2, 0.99007225036621, 1e-12);
  }
}

TEST(LoudnessMeter, BlockLengthIsTenMillisecondsAndUnusableRatesDesignFor48k)
{
  LoudnessMeter reference;
  reference.SetSampleRate(48000.0);
  // Half samples round up: 22050 Hz gives 220.5 and so 221, and 50 Hz gives 0.5 and so 1. Rates
  // that are zero, negative or not finite fall back to the 48 kHz design.
  const struct
  {
    double rate;
    int blockLength;
  } cases[] = {{48000.0, 480},
               {44100.0, 441},
               {96000.0, 960},
               {22050.0, 221},
               {50.0, 1},
               {0.0, 480},
               {-44100.0, 480},
               {std::numeric_limits<double>::quiet_NaN(), 480},
               {std::numeric_limits<double>::infinity(), 480}};
  for (const auto& c : cases)
  {
    LoudnessMeter meter;
    meter.SetSampleRate(c.rate);
    EXPECT_EQ(meter.blockLength, c.blockLength) << c.rate;
    // Written as a negated comparison so that NaN, which compares false with everything, is taken
    // as unusable too.
    if (!(c.rate > 0.0) || !std::isfinite(c.rate))
    {
      EXPECT_EQ(meter.shelf[0].b0, reference.shelf[0].b0) << c.rate;
      EXPECT_EQ(meter.highPass[1].a2, reference.highPass[1].a2) << c.rate;
    }
  }
}

// A full-scale sine has a mean square of 0.5, or -3.01 dB, and at 997 Hz the filter gain cancels
// the loudness formula's constant offset. 0.4 s is 40 blocks, just enough to fill the momentary
// window.
TEST(LoudnessMeter, CalibrationSineAt997Hz)
{
  const auto sine = Sine(997.0, 0.0, 0.4, 48000.0);
  LoudnessMeter one;
  one.SetSampleRate(48000.0);
  Feed(one, {sine});
  EXPECT_EQ(one.ringCount, 40);
  EXPECT_NEAR(one.MomentaryLufs(), -3.01, 0.01);

  LoudnessMeter both;
  both.SetSampleRate(48000.0);
  Feed(both, {sine, sine});
  // Channel powers are added, so the same sine on both sides reads 3.01 dB higher, at 0.
  EXPECT_NEAR(both.MomentaryLufs(), 0.0, 0.01);
}

// Sequences after the broadcast loudness test set: sine parts at given peak levels (dBFS) and lengths.
TEST(LoudnessMeter, IntegratedLoudnessGates)
{
  struct Part
  {
    double peakDb; // -infinity: silence
    double seconds;
  };
  const double kSilence = -std::numeric_limits<double>::infinity();
  // In the second case the mean power is 0.21 / 30 = 0.007, or -21.5 LUFS. The relative gate then
  // lies at about -31.5, and the -30 part passes it. At -36 in the third case it does not, and the
  // loud parts alone give -20.
  const struct
  {
    const char* name;
    std::vector<Part> parts;
    double expected;
  } cases[] = {
      {"steady -23", {{-23.0, 20.0}}, -23.0},
      // The quiet part lies within 10 LU of the gated mean and counts: the mean power of all three parts.
      {"-20/-30/-20", {{-20.0, 10.0}, {-30.0, 10.0}, {-20.0, 10.0}}, 10.0 * std::log10((0.01 * 20 + 0.001 * 10) / 30)},
      // The quiet part lies more than 10 LU below and is dropped by the relative gate.
      {"-20/-36/-20", {{-20.0, 10.0}, {-36.0, 10.0}, {-20.0, 10.0}}, -20.0},
      // Silence and -72 fall under the absolute gate, -36 under the relative one.
      {"silence/-23/silence", {{kSilence, 5.0}, {-23.0, 20.0}, {kSilence, 5.0}}, -23.0},
      {"-36/-23/-36", {{-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}}, -23.0},
      {"-72/-36/-23/-36/-72", {{-72.0, 10.0}, {-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}, {-72.0, 10.0}}, -23.0},
  };
  for (const auto& c : cases)
  {
    std::vector<float> signal;
    for (const Part& p : c.parts)
      Append(signal, p.peakDb == kSilence ? std::vector<float>(static_cast<size_t>(p.seconds * 48000.0), 0.0f)
                                          : Sine(1000.0, p.peakDb, p.seconds, 48000.0));
    LoudnessMeter meter;
    meter.SetSampleRate(48000.0);
    // With the signal on both channels, a 1 kHz sine's peak level in dBFS is also its loudness in
    // LUFS, so the levels in the table can be compared directly.
    Feed(meter, {signal, signal});
    EXPECT_NEAR(meter.IntegratedLufs(), c.expected, 0.1) << c.name;
  }
}

TEST(LoudnessMeter, SilenceLeavesTheIntegratedValueAlone)
{
  LoudnessMeter meter;
  meter.SetSampleRate(48000.0);
  const auto tone = Sine(1000.0, -23.0, 3.0, 48000.0);
  // The gating blocks that still overlap the tone count; once they have passed, nothing changes.
  Feed(meter, {tone, tone});
  // One second is longer than a 400 ms gating block, so by its end none overlaps the tone any
  // more.
  const std::vector<float> tail(48000, 0.0f);
  Feed(meter, {tail, tail});
  const double before = meter.integratedMeanSquare;
  const std::vector<float> silence(48000 * 5, 0.0f);
  Feed(meter, {silence, silence});
  EXPECT_EQ(meter.integratedMeanSquare, before);
  // Five more seconds outlast the 3 s ring, so both windows must read exact silence with no
  // residue of the tone.
  EXPECT_EQ(meter.MomentaryLufs(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(meter.ShortTermLufs(), -std::numeric_limits<double>::infinity());
}

// Signals for the comparison with libebur128.
Channels Noise(double seconds, unsigned rate)
{
  // The seed is fixed, so each run measures the same noise. The right channel carries half of the
  // left plus its own noise, which makes the two related but not equal.
  std::mt19937 rng(7);
  std::normal_distribution<float> n(0.0f, 0.1f);
  Channels out(2, std::vector<float>(static_cast<size_t>(seconds * rate)));
  for (size_t i = 0; i < out[0].size(); ++i)
  {
    out[0][i] = n(rng);
    out[1][i] = 0.5f * out[0][i] + n(rng);
  }
  return out;
}

// Decaying notes over a bass line with quiet passages: plenty of blocks near both gates.
Channels MusicLike(double seconds, unsigned rate)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pitch(110.0, 1760.0);
  std::normal_distribution<double> hiss(0.0, 0.002);
  Channels out(2, std::vector<float>(static_cast<size_t>(seconds * rate)));
  const size_t noteLength = rate / 4;
  double f = 220.0;
  for (size_t i = 0; i < out[0].size(); ++i)
  {
    // A new pitch starts every quarter second, at 12000 samples for 48 kHz, and t restarts with it
    // so that each note decays from its full level.
    if (i % noteLength == 0)
      f = pitch(rng);
    const double t = static_cast<double>(i % noteLength) / rate;
    const double bar = std::fmod(static_cast<double>(i) / rate, 8.0);
    // A factor of 0.03 is about -30 dB, well beyond the 10 LU of the relative gate. The hiss is
    // added after this factor and so stays at its level in the quiet passages.
    const double dynamics = bar < 6.0 ? 1.0 : 0.03; // two quiet seconds in every eight
    const double note = std::exp(-6.0 * t) * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t));
    const double bass = 0.4 * std::sin(2 * kPi * 55.0 * static_cast<double>(i) / rate);
    out[0][i] = static_cast<float>(dynamics * (0.3 * note + bass) + hiss(rng));
    out[1][i] = static_cast<float>(dynamics * (0.2 * note + bass) + hiss(rng));
  }
  return out;
}

TEST(LoudnessMeter, IntegratedAgreesWithLibebur128)
{
  const struct
  {
    const char* name;
    Channels audio;
    unsigned rate;
  } cases[] = {{"noise 48k", Noise(20.0, 48000), 48000},
               {"noise 44.1k mono", Channels{Noise(20.0, 44100)[0]}, 44100},
               {"music 48k", MusicLike(40.0, 48000), 48000},
               {"music 96k", MusicLike(20.0, 96000), 96000}};
  for (const auto& c : cases)
  {
    LoudnessMeter meter;
    meter.SetSampleRate(c.rate);
    Feed(meter, c.audio);
    EXPECT_NEAR(meter.IntegratedLufs(), Ebur128Integrated(c.audio, c.rate), 0.1) << c.name;
  }
}

// One 512-sample burst at 1e3 .. 1e5 (alternating sign: the K-weighting's largest gain) in a minute of noise at about
// -19 LUFS: the integrated value and the relative gate follow libebur128's from the burst on, though the gate then
// lies above the histogram's top edge.
TEST(LoudnessMeter, AFiniteBurstIsGatedAsLibebur128GatesIt)
{
  constexpr unsigned kRate = 48000;
  // The burst starts exactly at 10 s, so the first comparison below still sees clean noise and the
  // later ones include the burst.
  constexpr size_t kBurstAt = 10 * kRate;
  Channels clean = Noise(60.0, kRate);
  for (auto& channel : clean)
    for (float& x : channel)
      x *= 0.9f;
  for (const float amplitude : {1e3f, 1e4f, 3e4f, 1e5f})
  {
    SCOPED_TRACE(amplitude);
    Channels audio = clean;
    for (auto& channel : audio)
      for (size_t i = 0; i < 512; ++i)
        channel[kBurstAt + i] = i % 2 ? amplitude : -amplitude;

    LoudnessMeter meter;
    meter.SetSampleRate(kRate);
    ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I);
    std::vector<float> interleaved(2 * kRate);
    // Both meters get the same audio one second at a time, so that their running results can be
    // compared while the signal goes on.
    for (size_t second = 0; second < 60; ++second)
    {
      Channels part(2);
      for (int c = 0; c < 2; ++c)
        part[c].assign(audio[c].begin() + second * kRate, audio[c].begin() + (second + 1) * kRate);
      Feed(meter, part);
      for (size_t i = 0; i < kRate; ++i)
        for (int c = 0; c < 2; ++c)
          interleaved[2 * i + c] = part[c][i];
      ebur128_add_frames_float(st, interleaved.data(), kRate);
      // Compares after 10, 20 and so on up to 60 s.
      if ((second + 1) % 10 != 0)
        continue;
      double integrated = 0.0, gate = 0.0;
      ebur128_loudness_global(st, &integrated);
      ebur128_relative_threshold(st, &gate);
      // Rebuilds the relative gate from the histogram: the mean power of all counted gating
      // blocks, less 10 LU. After 10 s of noise there are (1000 - 40) / 10 + 1 = 97 such blocks,
      // so the division has a count to work with.
      int64_t count = 0;
      double power = 0.0;
      for (int k = 0; k < LoudnessMeter::kHistogramBins; ++k)
      {
        count += meter.gateCounts[k];
        power += meter.gatePowers[k];
      }
      EXPECT_NEAR(meter.IntegratedLufs(), integrated, 0.1) << second + 1 << " s";
      EXPECT_NEAR(LoudnessMeter::LufsFromMeanSquare(power / static_cast<double>(count)) - 10.0, gate, 0.1)
          << second + 1 << " s";
    }
    ebur128_destroy(&st);
  }
}

// Gives each test a fresh 48 kHz meter and a tone fed in whole blocks, so that tests can count
// blocks instead of samples. The tone's position carries over between calls, which keeps it
// continuous.
class LoudnessMeterBlocks : public ::testing::Test
{
protected:
  void SetUp() override { meter.SetSampleRate(48000.0); }

  // Feeds n full blocks of a steady tone.
  void Blocks(int n)
  {
    std::vector<float> tone(480);
    for (int b = 0; b < n; ++b)
    {
      // A 480-sample block holds ten whole periods of 1 kHz, so once the filters have settled all
      // blocks carry nearly the same energy.
      for (int i = 0; i < 480; ++i)
        tone[i] = static_cast<float>(0.1 * std::sin(2.0 * kPi * 1000.0 * (fed + i) / 48000.0));
      fed += 480;
      const float* ptrs[1] = {tone.data()};
      EXPECT_TRUE(meter.ProcessFloat(ptrs, 1, 0, 480));
    }
  }

  // Sums the histogram counts to tell how many gating blocks have been taken in since the last
  // reset.
  int64_t GatingBlocks() const
  {
    int64_t n = 0;
    for (int64_t c : meter.gateCounts)
      n += c;
    return n;
  }

  LoudnessMeter meter;
  int fed = 0;
};

TEST_F(LoudnessMeterBlocks, GatingBlocksStartAfter400msAndFollowEvery100ms)
{
  Blocks(39);
  EXPECT_EQ(GatingBlocks(), 0);
  EXPECT_EQ(meter.integratedMeanSquare, 0.0);
  // The 40th block completes the first 400 ms, and with it the first gating block.
  Blocks(1);
  EXPECT_EQ(GatingBlocks(), 1);
  EXPECT_GT(meter.integratedMeanSquare, 0.0);
  // Nine more blocks make 49 and add nothing; the 50th completes the next 100 ms step.
  Blocks(9);
  EXPECT_EQ(GatingBlocks(), 1);
  Blocks(1);
  EXPECT_EQ(GatingBlocks(), 2);
}

TEST_F(LoudnessMeterBlocks, RingWrapResumsTheWindows)
{
  Blocks(300);
  // The 300th block fills the last slot, and the write position returns to 0.
  EXPECT_EQ(meter.ringIndex, 0);
  EXPECT_EQ(meter.ringCount, 300);
  // Summed as the meter sums them: the whole ring in slot order, the momentary window newest first.
  double recent = 0.0, all = 0.0;
  // Floating-point sums depend on their order, and the totals are compared exactly, so these loops
  // must add in the same order as the meter.
  for (int slot = 0; slot < 300; ++slot)
    all += meter.ring[slot];
  for (int slot = 299; slot >= 260; --slot)
    recent += meter.ring[slot];
  EXPECT_EQ(meter.momentarySum, recent);
  EXPECT_EQ(meter.shortTermSum, all);
  // Momentary and short-term of a steady tone agree.
  EXPECT_NEAR(meter.MomentaryLufs(), meter.ShortTermLufs(), 0.01);
}

TEST_F(LoudnessMeterBlocks, OwnerResets)
{
  Blocks(100);
  const double momentary = meter.MomentaryLufs();
  // Restarting drops the gating history but keeps the ring, so the momentary value carries on. A
  // new gating block still needs 40 fresh blocks, so that no audio from before the restart counts.
  meter.RestartIntegration();
  Blocks(39);
  EXPECT_EQ(GatingBlocks(), 0);
  EXPECT_NEAR(meter.MomentaryLufs(), momentary, 0.01);
  Blocks(1);
  // A single gating block has been counted, covering the same 400 ms as the momentary window, so
  // the two values agree.
  EXPECT_NEAR(meter.IntegratedLufs(), momentary, 0.05);

  // Clearing also empties the ring, but keeps the block length and filter coefficients, so the
  // meter can go on without another SetSampleRate.
  meter.ClearMeasurement();
  EXPECT_EQ(meter.blockLength, 480);
  EXPECT_EQ(meter.ringCount, 0);
  EXPECT_EQ(meter.MomentaryLufs(), -std::numeric_limits<double>::infinity());
  Blocks(40);
  EXPECT_NEAR(meter.MomentaryLufs(), momentary, 0.05); // the design survived
}

TEST(LoudnessMeter, ChannelCounts)
{
  const auto left = Sine(440.0, -10.0, 0.01, 48000.0);
  const auto right = Sine(1000.0, -20.0, 0.01, 48000.0);
  const auto third = Sine(3000.0, 0.0, 0.01, 48000.0);
  const float* ptrs[3] = {left.data(), right.data(), third.data()};

  LoudnessMeter two, three, none;
  for (LoudnessMeter* m : {&two, &three, &none})
    m->SetSampleRate(48000.0);
  EXPECT_TRUE(two.ProcessFloat(ptrs, 2, 0, 480));
  EXPECT_TRUE(three.ProcessFloat(ptrs, 3, 0, 480));
  // A third channel is ignored, even though it is the loudest here.
  EXPECT_EQ(three.ring[0], two.ring[0]);

  // With no channels, time still passes: the block closes with zero energy and takes its place in
  // the ring.
  EXPECT_TRUE(none.ProcessFloat(ptrs, 0, 0, 480));
  EXPECT_EQ(none.ringCount, 1);
  EXPECT_EQ(none.ring[0], 0.0);
  EXPECT_EQ(none.MomentaryLufs(), -std::numeric_limits<double>::infinity());
}

// Both channels go through the filters side by side; each must come out bit for bit as it does alone, also for an
// odd number of samples per call, from float and from double input.
TEST(LoudnessMeter, EachChannelOfAPairIsWeightedAsItIsAlone)
{
  const auto tone = Sine(440.0, -10.0, 0.02, 48000.0);
  const std::vector<float> silence(tone.size(), 0.0f);
  const std::vector<double> wideTone(tone.begin(), tone.end()), wideSilence(tone.size(), 0.0);
  // The tone is tried on each side with silence on the other. Silence adds no energy, so the
  // pair's ring values must equal those of the tone alone.
  for (int channel = 0; channel < 2; ++channel)
  {
    const float* pair[2] = {channel == 0 ? tone.data() : silence.data(), channel == 0 ? silence.data() : tone.data()};
    const double* widePair[2] = {channel == 0 ? wideTone.data() : wideSilence.data(),
                                 channel == 0 ? wideSilence.data() : wideTone.data()};
    const float* alone[1] = {tone.data()};
    LoudnessMeter fromFloat, fromDouble, single;
    for (LoudnessMeter* m : {&fromFloat, &fromDouble, &single})
      m->SetSampleRate(48000.0);
    // Pieces alternate between 37 and 443 samples, which together fill one block of 480. Both are
    // odd, so code that handles samples in twos has one left over in each call.
    for (int pos = 0, piece = 37; pos < 960; pos += piece, piece = piece == 37 ? 443 : 37)
    {
      const int n = std::min({piece, 960 - pos, single.blockLength - single.samplesInBlock});
      fromFloat.ProcessFloat(pair, 2, pos, n);
      fromDouble.Process(widePair, 2, pos, n);
      single.ProcessFloat(alone, 1, pos, n);
      // The loop header advances by piece, so it must hold the number of samples really fed.
      piece = n;
    }
    for (const LoudnessMeter* m : {&fromFloat, &fromDouble})
    {
      EXPECT_EQ(m->ringCount, 2);
      EXPECT_EQ(m->ring[0], single.ring[0]);
      EXPECT_EQ(m->ring[1], single.ring[1]);
      // The filter memories are compared as well, since a difference there would show up only in
      // later blocks.
      EXPECT_EQ(m->shelf[channel].z1, single.shelf[0].z1);
      EXPECT_EQ(m->shelf[channel].z2, single.shelf[0].z2);
      EXPECT_EQ(m->highPass[channel].z1, single.highPass[0].z1);
      EXPECT_EQ(m->highPass[channel].z2, single.highPass[0].z2);
    }
  }
}

TEST(LoudnessMeter, DoubleAndFloatInputAgree)
{
  const auto tone = Sine(700.0, -6.0, 0.01, 48000.0);
  const std::vector<double> wide(tone.begin(), tone.end());
  const float* f[2] = {tone.data(), tone.data()};
  const double* d[2] = {wide.data(), wide.data()};
  LoudnessMeter a, b;
  a.SetSampleRate(48000.0);
  b.SetSampleRate(48000.0);
  for (int pos = 0; pos < 480; pos += 96)
  {
    // Five calls of 96 samples make one block of 480, and only the fifth, which closes it, returns
    // true.
    EXPECT_EQ(a.ProcessFloat(f, 2, pos, 96), pos + 96 == 480);
    EXPECT_EQ(b.Process(d, 2, pos, 96), pos + 96 == 480);
  }
  EXPECT_EQ(a.ring[0], b.ring[0]);
  EXPECT_EQ(a.BlockLufs(), b.BlockLufs());
}

TEST(LoudnessMeter, AnOversizedCallClosesOneBlockWithAllItsSamples)
{
  const auto tone = Sine(1000.0, -10.0, 0.015, 48000.0);
  const float* ptrs[1] = {tone.data()};
  LoudnessMeter oversized, split;
  oversized.SetSampleRate(48000.0);
  split.SetSampleRate(48000.0);
  // All 720 samples go into a single block; the 240 beyond its length are not carried over to the
  // next.
  EXPECT_TRUE(oversized.ProcessFloat(ptrs, 1, 0, 720));
  EXPECT_EQ(oversized.ringCount, 1);
  EXPECT_EQ(oversized.samplesInBlock, 0);
  EXPECT_FALSE(split.ProcessFloat(ptrs, 1, 0, 240));
  EXPECT_FALSE(split.ProcessFloat(ptrs, 1, 240, 239));
  // At 479 samples the block is still open, so the last call brings it to 720 too. The sums are
  // built in different pieces, hence the comparison with a small tolerance.
  EXPECT_TRUE(split.ProcessFloat(ptrs, 1, 479, 241));
  EXPECT_DOUBLE_EQ(oversized.ring[0], split.ring[0]);
}

TEST(LoudnessMeter, BadCallsMeasureNothing)
{
  LoudnessMeter meter;
  meter.SetSampleRate(48000.0);
  const std::vector<float> tone(480, 0.5f);
  const float* ptrs[2] = {tone.data(), nullptr};
  // A negative start, a negative count and a missing channel array each return false and leave the
  // open block untouched.
  EXPECT_FALSE(meter.ProcessFloat(ptrs, 2, -1, 10));
  EXPECT_FALSE(meter.ProcessFloat(ptrs, 2, 0, -10));
  EXPECT_FALSE(meter.ProcessFloat(nullptr, 2, 0, 10));
  EXPECT_EQ(meter.blockSum, 0.0);
  // A missing second buffer measures the first alone.
  EXPECT_TRUE(meter.ProcessFloat(ptrs, 2, 0, 480));
  EXPECT_GT(meter.ring[0], 0.0);
}

TEST(LoudnessMeter, NonFiniteSamplesDoNotSpoilLaterBlocks)
{
  LoudnessMeter meter;
  meter.SetSampleRate(48000.0);
  auto tone = Sine(1000.0, -23.0, 1.0, 48000.0);
  // The bad samples fall into blocks 0 and 41 of the first second. The three clean seconds that
  // follow fill the ring exactly, so both windows hold clean audio by the end.
  tone[100] = std::numeric_limits<float>::quiet_NaN();
  tone[20000] = std::numeric_limits<float>::infinity();
  Feed(meter, {tone, tone});
  const auto clean = Sine(1000.0, -23.0, 3.0, 48000.0);
  Feed(meter, {clean, clean});
  EXPECT_TRUE(std::isfinite(meter.ShortTermLufs()));
  EXPECT_NEAR(meter.MomentaryLufs(), -23.0, 0.1);
  EXPECT_NEAR(meter.IntegratedLufs(), -23.0, 0.2);
}

// One 10 ms block of a burst in steady noise: once the burst has left a window, that window reads what a meter
// that never saw the burst reads.
TEST(LoudnessMeter, ValuesComeBackOnceABurstHasLeftTheWindow)
{
  // One kind of burst, with the number of extra blocks to wait before comparing.
  struct Case
  {
    const char* what;
    float burst;
    int ringing; // blocks the burst's own filter tail adds to a window
  };
  const Case cases[] = {
      {"far beyond full scale", 1e30f, 0},
      {"loud but finite", 1e4f, 10},
      {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
      {"infinity", std::numeric_limits<float>::infinity(), 0},
  };
  constexpr int kRate = 48000;
  constexpr int kBurstBlock = 100; // 1 s in
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.15f, 0.15f); // about -20 LUFS
  Channels clean(2, std::vector<float>(size_t(kRate) * 6));
  for (auto& channel : clean)
    for (float& x : channel)
      x = noise(random);

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Channels burst = clean;
    // The burst fills exactly one block with alternating signs, so it enters the ring as a single
    // slot.
    for (auto& channel : burst)
      for (int i = 0; i < 480; ++i)
        channel[size_t(kBurstBlock * 480 + i)] = i % 2 ? c.burst : -c.burst;

    // Both meters get identical audio except for block 100, so a lasting difference can only come
    // from the burst.
    LoudnessMeter reference, meter;
    reference.SetSampleRate(kRate);
    meter.SetSampleRate(kRate);
    const float* cleanPtrs[2] = {clean[0].data(), clean[1].data()};
    const float* burstPtrs[2] = {burst[0].data(), burst[1].data()};
    for (int block = 0; block < 600; ++block)
    {
      reference.ProcessFloat(cleanPtrs, 2, block * 480, 480);
      meter.ProcessFloat(burstPtrs, 2, block * 480, 480);
      const int after = block - kBurstBlock; // blocks closed since the burst's
      // Forty blocks after the burst, the momentary window holds blocks 1 to 40 after it and no
      // longer the burst itself. For the 1e4 burst the check starts at 50, when its filter tail
      // has left as well.
      if (after >= 40 + c.ringing)
      {
        ASSERT_NEAR(meter.MomentaryLufs(), reference.MomentaryLufs(), 0.01) << after << " blocks after";
      }
      // The short-term window needs 300 blocks to move past the burst. The signal has 499 after
      // it, so about two seconds of comparisons remain.
      if (after >= 300 + c.ringing)
      {
        ASSERT_NEAR(meter.ShortTermLufs(), reference.ShortTermLufs(), 0.01) << after << " blocks after";
      }
      // Before the burst the inputs are the same, so the readings must match exactly.
      if (after < 0)
      {
        ASSERT_EQ(meter.MomentaryLufs(), reference.MomentaryLufs());
      }
    }
  }
}

} // namespace
