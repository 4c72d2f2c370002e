// The engine's audio path with fake plug-ins: pass-through, compensation, matching, listening and mixing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ChainEngine.h"
#include "FakePlugin.h"

namespace pc {
namespace {

using test::FakeLoader;
using test::Ref;

// Streams known signals through ChainEngine and compares the output or the loudness readouts with
// values worked out by hand. The path given to Ref picks the fake's behaviour, such as "gain0.5"
// or "lat100". A test prepares the engine, loads slots, sets EngineSettings and sends host blocks
// to ProcessBlock. Delay rings, crossfades and match gains carry over from block to block, so
// tests run a lead-in until these have settled, or build a new engine for each case.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct Stereo {
  explicit Stereo(int frames) : l(size_t(frames)), r(size_t(frames)) {}
  std::vector<double> l, r;
  double* ptrs[2] = {nullptr, nullptr};
  // The pointers are taken anew at each call, so a copied Stereo hands out its own buffers and not
  // those of its source. They are valid only while the object lives.
  double** Ptrs()
  {
    ptrs[0] = l.data();
    ptrs[1] = r.data();
    return ptrs;
  }
};

class EngineTest : public ::testing::Test {
protected:
  // Must stay declared before the engine: members are initialised in declaration order, and the
  // engine's loader is made from it.
  std::shared_ptr<FakeLoader> fakes = std::make_shared<FakeLoader>();
  ChainEngine engine{test::MakeLoader(fakes)};
  EngineSettings settings;
  TransportInfo transport;

  // Runs `frames` samples of the signal through the engine in host blocks, returning the left output.
  std::vector<double> Run(const std::vector<double>& input, int hostBlock = kBlock)
  {
    std::vector<double> out(input.size());
    for (size_t pos = 0; pos < input.size(); pos += size_t(hostBlock)) {
      // The last block is shorter when the length does not divide: 4096 samples in blocks of 300
      // end with one of 196.
      const int n = int(std::min<size_t>(size_t(hostBlock), input.size() - pos));
      Stereo block(n);
      for (int i = 0; i < n; ++i) block.l[size_t(i)] = block.r[size_t(i)] = input[pos + size_t(i)];
      // Input and output are the same buffers, so the engine is also tested working in place.
      engine.ProcessBlock(block.Ptrs(), block.Ptrs(), 2, n, settings, transport);
      std::copy(block.l.begin(), block.l.end(), out.begin() + int64_t(pos));
    }
    return out;
  }
  static std::vector<double> Noise(int frames, double level = 0.1)
  {
    // The fixed seed gives the same noise at each call, which keeps the expected results
    // repeatable.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-level, level);
    std::vector<double> x(static_cast<size_t>(frames));
    for (double& v : x) v = d(rng);
    return x;
  }
  static std::vector<double> Impulse(int frames, int at = 0)
  {
    std::vector<double> x(size_t(frames), 0.0);
    x[size_t(at)] = 1.0;
    return x;
  }
  static int PeakAt(const std::vector<double>& x)
  {
    // Compares magnitudes, so a negative peak counts too; among equal peaks the first one is
    // found.
    return int(std::max_element(x.begin(), x.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
               x.begin());
  }
};

TEST_F(EngineTest, UnpreparedPassesAudioUnchangedAndEmptyChainsRoundToFloat)
{
  const std::vector<double> in = {0.1, -0.3333333333333, 1e-9, 0.7};
  // Before Prepare the doubles come back bit for bit. Afterwards the path runs in float, and
  // -0.3333333333333 returns as the nearest float.
  EXPECT_EQ(Run(in), in);
  engine.Prepare(kRate, kBlock, 2);
  const std::vector<double> out = Run(in);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], double(float(in[i]))) << i;
}

TEST_F(EngineTest, ChainLatenciesSetTheDelaysAndBypassingTheSlowestSlotLowersThem)
{
  EXPECT_EQ(engine.UpdateLatencies(), 0) << "nothing is delayed before the first Prepare";
  engine.LoadPlugin(0, 0, Ref("lat100"), nullptr, false);
  engine.LoadPlugin(1, 0, Ref("lat30"), nullptr, false);
  EXPECT_EQ(engine.ChainDelay(0), 0);
  EXPECT_EQ(engine.DryDelay(), 0);

  engine.Prepare(kRate, kBlock, 2);
  EXPECT_EQ(engine.UpdateLatencies(), 100);
  // Each chain is delayed by the largest latency less its own: 100 - 100 = 0, 100 - 30 = 70, and
  // the full 100 for the two empty chains and the dry path.
  const int expected[4] = {0, 70, 100, 100};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(engine.ChainDelay(k), expected[k]) << "chain " << k;
  EXPECT_EQ(engine.DryDelay(), 100);
  // With the 100-sample plug-in bypassed, the largest latency is chain 1's 30; chain 0 now has
  // none of its own and is delayed by all 30.
  EXPECT_EQ(engine.SetSlotBypass(0, 0, true), 30);
  EXPECT_EQ(engine.ChainDelay(0), 30);
}

TEST_F(EngineTest, EveryChainAndTheDryPathLeaveAnImpulseEquallyLate)
{
  engine.Prepare(kRate, kBlock, 2);
  engine.LoadPlugin(0, 0, Ref("lat100"), nullptr, false);
  engine.LoadPlugin(1, 0, Ref("lat30"), nullptr, false);
  // Match would scale the impulse, and the check below expects a height of 1.
  for (bool& m : settings.match) m = false;
  struct Case {
    const char* what;
    int mode, chain;
    bool chainBypass;
  } cases[] = {
      {"chain A (100 samples)", 0, 0, false},
      {"chain B (30 samples)", 0, 1, false},
      {"chain C (empty)", 0, 2, false},
      {"chain B bypassed", 0, 1, true},
      {"rack with nothing racked: the dry path", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.mode = c.mode;
    settings.chain = c.chain;
    for (bool& r : settings.rack) r = false;
    settings.chainBypass[1] = c.chainBypass;
    Run(std::vector<double>(48000, 0.0));  // any crossfade is over and the rings are silent
    const std::vector<double> out = Run(Impulse(4096, 10));
    // The impulse enters at sample 10 and the common latency is 100, whichever chain is heard.
    EXPECT_EQ(PeakAt(out), 110);
    EXPECT_NEAR(out[110], 1.0, 1e-6);
  }
}

TEST_F(EngineTest, LongDelaysStayExactAcrossTheRingsEndInAnyHostBlockSize)
{
  // The rings hold 96512 samples: within four seconds both the writes and the reads 95000 samples behind them wrap,
  // at offsets that differ with the host block.
  constexpr int kDelay = 95000;
  struct Case {
    const char* what;
    int mode, chain, hostBlock;
  } cases[] = {
      {"chain A, compensation ring", 0, 0, kBlock},
      {"chain A, compensation ring, blocks of 300", 0, 0, 300},
      {"chain B, its plug-in's own delay, blocks of 37", 0, 1, 37},
      {"rack with nothing racked: the dry ring, blocks of 300", 1, 0, 300},
  };
  const std::vector<double> in = Noise(4 * 48000, 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChainEngine e{test::MakeLoader(fakes)};
    e.Prepare(kRate, kBlock, 2);
    // Only chain B has latency, so for chain A the whole delay comes from the compensation ring,
    // and for chain B from the fake itself.
    e.LoadPlugin(1, 0, Ref("lat" + std::to_string(kDelay)), nullptr, false);
    ASSERT_EQ(e.UpdateLatencies(), kDelay);
    EngineSettings s;
    s.mode = c.mode;
    s.chain = c.chain;
    for (bool& r : s.rack) r = false;
    auto run = [&](const std::vector<double>& x) {
      std::vector<double> out(x.size());
      for (size_t pos = 0; pos < x.size(); pos += size_t(c.hostBlock)) {
        const int n = int(std::min<size_t>(size_t(c.hostBlock), x.size() - pos));
        Stereo b(n);
        for (int i = 0; i < n; ++i) b.l[size_t(i)] = b.r[size_t(i)] = x[pos + size_t(i)];
        e.ProcessBlock(b.Ptrs(), b.Ptrs(), 2, n, s, transport);
        std::copy(b.l.begin(), b.l.end(), out.begin() + int64_t(pos));
      }
      return out;
    };
    run(std::vector<double>(4800, 0.0));  // any crossfade is over
    const std::vector<double> out = run(in);
    int wrong = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      // The first 95000 samples are the silence of the lead-in, then the input follows, rounded to
      // float. The comparison is exact, so a single sample read from a wrong ring position shows
      // up.
      const double expected = i < size_t(kDelay) ? 0.0 : double(float(in[i - size_t(kDelay)]));
      // All mismatches are counted, but only the first three are printed, since an offset error
      // would otherwise flood the log.
      if (out[i] != expected && ++wrong <= 3) ADD_FAILURE() << "sample " << i << ": " << out[i] << " != " << expected;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(EngineTest, SwitchingChainsCrossfadesLinearlyOver30Milliseconds)
{
  engine.Prepare(kRate, kBlock, 2);
  engine.LoadPlugin(1, 0, Ref("gain0"), nullptr, false);  // B is silent, so the output is A's share
  for (bool& m : settings.match) m = false;
  // Settles the engine on chain A, so the fade below starts from A's full level at its first
  // sample.
  Run(std::vector<double>(4096, 0.5));
  settings.chain = 1;
  const std::vector<double> out = Run(std::vector<double>(2048, 0.5));
  // 30 ms at 48000 Hz are 1440 samples, so A's share falls by 1/1440 per sample, the first one
  // included. At i = 719 it is 1 - 720/1440 = 0.5 and the output 0.25; at 1438 one step is left.
  const double step = float(1.0 / (0.03 * kRate));
  for (int i : {0, 1, 719, 1438}) EXPECT_NEAR(out[size_t(i)], 0.5 * std::max(0.0, 1.0 - (i + 1) * step), 1e-4) << i;
  // Past the fade's 1440 samples nothing of A may remain, hence the exact zero.
  EXPECT_EQ(out[1500], 0.0);
}

TEST_F(EngineTest, RackModeMixesTheRackedChainsAtEqualShares)
{
  engine.Prepare(kRate, kBlock, 2);
  engine.LoadPlugin(1, 0, Ref("gain0.5"), nullptr, false);
  for (bool& m : settings.match) m = false;
  settings.mode = 1;
  settings.rack[0] = settings.rack[1] = true;
  const std::vector<double> out = Run(std::vector<double>(9600, 0.4));
  // Two racked chains get half each: 0.2 from the empty chain and 0.1 from the halved one make
  // 0.3. The last sample is read so that the gains have had 200 ms to settle.
  EXPECT_NEAR(out.back(), 0.5 * 0.4 + 0.5 * 0.2, 1e-6);
}

TEST_F(EngineTest, TrimActsOnWetAndDryAndMatchOnlyOnWet)
{
  engine.Prepare(kRate, kBlock, 2);
  engine.LoadPlugin(0, 0, Ref("gain0"), nullptr, false);  // a wet part of silence
  settings.mode = 1;
  settings.dryWet[0] = 0.25;
  // This is about 6.02 dB, a factor of 2. The wet part is silent, so the output is the dry share
  // alone: 0.1 * 0.75 * 2 = 0.15, which shows that the trim reaches the dry path.
  settings.trimDb[0] = 20.0 * std::log10(2.0);
  const std::vector<double> out = Run(std::vector<double>(9600, 0.1));
  EXPECT_NEAR(out.back(), 0.1 * 0.75 * 2.0, 1e-5);
}

TEST_F(EngineTest, SettledGainsReachTheirTargetsExactly)
{
  // A chain 12 dB louder or quieter than the input with a range of 6 dB settles its match at exactly -6 or +6 dB.
  struct Case {
    double trimDb;
    const char* plugin;  // nullptr: an empty chain
    bool match;
    int mode;
    double dryWet;
    double matchDb;  // where the match settles
  } cases[] = {{-6, nullptr, false, 0, 1, 0},   {1, nullptr, false, 0, 1, 0},  {6, nullptr, false, 0, 1, 0},
               {12, nullptr, false, 0, 1, 0},   {24, nullptr, false, 0, 1, 0}, {0, "gain4", true, 0, 1, -6},
               {6, "gain0.25", true, 0, 1, 6},  {-6, "gain4", true, 0, 1, -6}, {6, "gain0.5", false, 1, 0.25, 0},
               {-3, "gain4", true, 1, 0.7, -6}};
  const std::vector<double> in = Noise(40 * kBlock);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "trim " << c.trimDb << ", " << (c.plugin ? c.plugin : "empty") << ", mode "
                                    << c.mode << ", dry/wet " << c.dryWet);
    ChainEngine e{test::MakeLoader(fakes)};
    e.Prepare(kRate, kBlock, 2);
    if (c.plugin) e.LoadPlugin(0, 0, Ref(c.plugin), nullptr, false);
    EngineSettings s;
    s.trimDb[0] = c.trimDb;
    s.match[0] = c.match;
    s.rangeDb = 6.0;
    // A short response lets the match reach its limit within the 40 blocks of the input, about
    // 0.43 seconds.
    s.responseSeconds = 0.01;
    s.mode = c.mode;
    s.dryWet[0] = c.dryWet;
    std::vector<double> out(in.size());
    for (size_t pos = 0; pos < in.size(); pos += kBlock) {
      Stereo b(kBlock);
      std::copy_n(in.begin() + int64_t(pos), kBlock, b.l.begin());
      std::copy_n(in.begin() + int64_t(pos), kBlock, b.r.begin());
      e.ProcessBlock(b.Ptrs(), b.Ptrs(), 2, kBlock, s, transport);
      std::copy_n(b.l.begin(), kBlock, out.begin() + int64_t(pos));
    }
    // Equality without tolerance: a glide that only creeps towards its target would fail here.
    ASSERT_EQ(e.MatchGainDb(0), float(c.matchDb));
    const double trim = std::pow(10.0, c.trimDb / 20.0);
    // The gains are multiplied in double and rounded to float once, then applied to float samples.
    // The check below is exact, so the order of these operations matters. With trim 6 and a match
    // of 6 the factor is about 3.98, and "gain0.25" brings the result to about 0.995 of the input.
    const float wet = float(std::pow(10.0, c.matchDb / 20.0) * trim * c.dryWet);
    const float dry = float((1.0 - c.dryWet) * trim);
    // Skips the four letters of "gain" and reads the number: "gain0.25" gives 0.25, and an empty
    // chain 1.
    const float pluginGain = c.plugin ? std::stof(std::string(c.plugin).substr(4)) : 1.f;
    int wrong = 0;
    // Only the last block is compared, because the gains are still gliding in the earlier ones.
    for (size_t i = in.size() - kBlock; i < in.size(); ++i) {
      const float x = float(in[i]);
      wrong += out[i] != double(dry * x + wet * (x * pluginGain)) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "of the last " << kBlock << " samples";
  }
}

TEST_F(EngineTest, MatchSettlesAtTheLoudnessDifferenceWithinTheRange)
{
  // A gain of 2 makes the chain 6.0206 dB louder than the input, so the match takes off that much;
  // a range of 3 dB stops it at -3.
  struct Case {
    double rangeDb, expected;
  } cases[] = {{24.0, -6.0206}, {3.0, -3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.rangeDb);
    ChainEngine e{test::MakeLoader(fakes)};
    e.Prepare(kRate, kBlock, 2);
    e.LoadPlugin(0, 0, Ref("gain2"), nullptr, false);
    EngineSettings s;
    s.match[0] = true;
    s.rangeDb = c.rangeDb;
    const std::vector<double> in = Noise(3 * 48000);
    Stereo b(kBlock);
    // Only whole blocks are sent; the last 128 of the 144000 samples are left out.
    for (size_t pos = 0; pos + kBlock <= in.size(); pos += kBlock) {
      for (int i = 0; i < kBlock; ++i) b.l[size_t(i)] = b.r[size_t(i)] = in[pos + size_t(i)];
      e.ProcessBlock(b.Ptrs(), b.Ptrs(), 2, kBlock, s, transport);
    }
    EXPECT_NEAR(e.MatchGainDb(0), c.expected, 1e-3);
    EXPECT_EQ(e.MatchGainDb(1), 0.f) << "chains without Match stay at 0 dB";
    EXPECT_GT(e.InputLoudness(), -40.f);
  }
}

TEST_F(EngineTest, EachReadoutReadsWhatALoneMeterReadsOfItsSignal)
{
  // Four chains at different gains, so that a meter fed another chain's or channel's signal reads differently.
  const char* const paths[kNumChains] = {nullptr, "gain0.5", "gain0.25", "gain2"};
  const float gains[kNumChains] = {1.f, 0.5f, 0.25f, 2.f};
  // The measure selects momentary loudness at 0, short-term at 1 and integrated at 2, as the
  // reference meter below reads them. The odd block sizes make host blocks straddle the meter's
  // own blocks.
  struct Case {
    int channels, hostBlock, measure;
  } cases[] = {{2, kBlock, 0}, {2, 37, 2}, {1, 300, 1}};
  const std::vector<double> left = Noise(48000, 0.3);
  std::vector<double> right(left.size());
  for (size_t i = 0; i < right.size(); ++i) right[i] = 0.2 * std::sin(0.01 * double(i));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, blocks of " << c.hostBlock << ", measure "
                                    << c.measure);
    ChainEngine e{test::MakeLoader(fakes)};
    e.Prepare(kRate, kBlock, c.channels);
    for (int k = 0; k < kNumChains; ++k)
      if (paths[k]) e.LoadPlugin(k, 0, Ref(paths[k]), nullptr, false);
    EngineSettings s;
    s.measure = c.measure;
    for (size_t pos = 0; pos < left.size(); pos += size_t(c.hostBlock)) {
      const int n = int(std::min<size_t>(size_t(c.hostBlock), left.size() - pos));
      Stereo b(n);
      std::copy_n(left.begin() + int64_t(pos), n, b.l.begin());
      std::copy_n(right.begin() + int64_t(pos), n, b.r.begin());
      e.ProcessBlock(b.Ptrs(), b.Ptrs(), c.channels, n, s, transport);
    }

    // The reference: a fresh meter is fed the whole signal, rounded to float and scaled as the
    // fake does it, and is then read by the same measure as the engine.
    auto lone = [&](float gain) {
      kelvara::LoudnessMeter meter;
      meter.SetSampleRate(kRate);
      std::vector<double> l(left.size()), r(right.size());
      for (size_t i = 0; i < l.size(); ++i) {
        l[i] = double(float(left[i]) * gain);
        r[i] = double(float(right[i]) * gain);
      }
      const double* chans[2] = {l.data(), r.data()};
      for (int offset = 0; offset < int(l.size());) {
        // Each piece ends at the latest where the meter's current block fills up, so no call to
        // Process crosses a block boundary.
        const int n = std::min(meter.blockLength - meter.samplesInBlock, int(l.size()) - offset);
        meter.Process(chans, c.channels, offset, n);
        offset += n;
      }
      return float(c.measure == 0 ? meter.MomentaryLufs() : c.measure == 1 ? meter.ShortTermLufs()
                                                                              : meter.IntegratedLufs());
    };
    EXPECT_NEAR(e.InputLoudness(), lone(1.f), 1e-4);
    for (int k = 0; k < kNumChains; ++k) EXPECT_NEAR(e.ChainLoudness(k), lone(gains[k]), 1e-4) << "chain " << k;
  }
}

TEST_F(EngineTest, SilentInputHoldsTheMatchGain)
{
  engine.Prepare(kRate, kBlock, 2);
  engine.LoadPlugin(0, 0, Ref("gain2"), nullptr, false);
  settings.match[0] = true;
  Run(Noise(2 * 48000));
  const float settled = engine.MatchGainDb(0);
  // Two seconds of silence give the match no loudness to compare. Had it gone on following the
  // meters, the gain would have drifted from the settled value.
  Run(std::vector<double>(2 * 48000, 0.0));
  EXPECT_NEAR(engine.MatchGainDb(0), settled, 1e-3);
  // The readout rests at its floor of -100 instead of minus infinity.
  EXPECT_EQ(engine.InputLoudness(), -100.f);
  settings.match[0] = false;
  Run(std::vector<double>(48000, 0.0));
  EXPECT_EQ(engine.MatchGainDb(0), 0.f) << "Match off glides back to exactly 0 dB";
}

TEST_F(EngineTest, LongHostBlocksRunInSubBlocksWithTheTransportMovedOn)
{
  // With a maximum of 256, the host block of 600 is split into 256, 256 and 88 samples.
  engine.Prepare(kRate, 256, 2);
  engine.LoadPlugin(0, 0, Ref("gain1"), nullptr, false);
  auto fake = fakes->made.back().lock();
  transport.tempo = 120.0;
  transport.ppqPosition = 4.0;
  transport.samplePosition = 1000;
  Run(std::vector<double>(600, 0.1), 600);
  // The last sub-block starts at offset 512.
  EXPECT_EQ(fake->lastTransport.samplePosition, 1512);
  // At 120 beats per minute two quarter notes pass per second, so 512 samples move the position on
  // by about 0.0213.
  EXPECT_DOUBLE_EQ(fake->lastTransport.ppqPosition, 4.0 + 512.0 / kRate * 2.0);
  EXPECT_EQ(fake->processed.load(), 600);
}

TEST_F(EngineTest, PreparingForAShorterRingKeepsDelaysInsideIt)
{
  engine.Prepare(96000.0, kBlock, 2);
  engine.LoadPlugin(0, 0, Ref("lat250000"), nullptr, false);
  // The ring holds 192000 + 512 samples; taking off 512 and 1 leaves 191999, to which the fake's
  // 250000 is cut.
  EXPECT_EQ(engine.UpdateLatencies(), 191999) << "two seconds plus a block, less a block and one sample";
  engine.Prepare(8000.0, 64, 2);
  // Two seconds at 8000 Hz allow 15999. The delays must already fit before UpdateLatencies runs
  // again, since a block may be processed in between.
  EXPECT_LE(engine.DryDelay(), 15999);
  for (int k = 0; k < 4; ++k) EXPECT_LE(engine.ChainDelay(k), 15999);
  // 20000 samples are more than the new ring holds, so its positions wrap during this run.
  Run(Noise(20000), 64);  // under ASan: no read outside the new rings
  EXPECT_EQ(engine.UpdateLatencies(), 15999);
}

}  // namespace
}  // namespace pc
