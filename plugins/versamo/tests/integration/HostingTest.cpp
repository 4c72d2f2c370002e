// This tree's plug-ins hosted in the chains through the real loader: alignment, identical formats, states carried
// into a second instance, latency changes and restarts, and files that are not plug-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "ChainEngine.h"
#include "StateBytes.h"
#include "hosting/Discovery.h"
#include "kit/hosting/PluginLoader.h"
#include "tests/support/TempFolder.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

constexpr double kRate = 48000.0;
// Both the size given to Prepare and RunEngine's step, so no call processes more frames than the
// engine was prepared for.
constexpr int kBlock = 512;

// Runs a signal through the engine and returns both output channels.
std::vector<std::vector<double>> RunEngine(ChainEngine& engine, const std::vector<double>& in, const EngineSettings& s,
                                     int channels = 2)
{
  // Always two channels: with channels at 1 the right buffer is still filled and copied out, and
  // the engine is told to use one channel only.
  std::vector<std::vector<double>> out(2, std::vector<double>(in.size()));
  std::vector<double> l(kBlock), r(kBlock);
  double* io[2] = {l.data(), r.data()};
  TransportInfo transport;
  for (size_t pos = 0; pos < in.size(); pos += kBlock) {
    // The last block may be short: 48000 frames make 93 full blocks and one of 384.
    const int n = int(std::min<size_t>(kBlock, in.size() - pos));
    // The right channel differs from the left, so stereo processing shows.
    for (int i = 0; i < n; ++i) {
      l[size_t(i)] = in[pos + size_t(i)];
      // Reads the input backwards, from its last sample at output frame 0 to its first at the end,
      // at half level and inverted. An impulse of 0.5 at 100 of 4096 frames is therefore -0.25 at
      // frame 3995 on the right.
      r[size_t(i)] = -0.5 * in[in.size() - 1 - pos - size_t(i)];
    }
    // Processes in place: the same pointers serve as input and output, so the loop above must
    // refill both buffers before each call.
    engine.ProcessBlock(io, io, channels, n, s, transport);
    // Idle work runs between blocks on this same thread, so runs with equal input also get their
    // idle ticks at the same points.
    engine.Idle();
    for (int i = 0; i < n; ++i) {
      out[0][pos + size_t(i)] = l[size_t(i)];
      out[1][pos + size_t(i)] = r[size_t(i)];
    }
  }
  return out;
}

// The position must lie below the frame count; it is not checked.
std::vector<double> Impulse(size_t frames, size_t at)
{
  std::vector<double> x(frames, 0.0);
  x[at] = 0.5;
  return x;
}

// The generator is seeded anew on each call, so equal lengths give identical signals and a shorter
// one is the start of a longer one. The comparisons between engines rest on this.
std::vector<double> Noise(size_t frames)
{
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> d(-0.3, 0.3);
  std::vector<double> x(frames);
  for (double& v : x) v = d(rng);
  return x;
}

// Index of the largest absolute value, the first one if several are equal. A silent or empty
// signal gives 0, so an expected peak above 0 also proves that something came out.
int PeakAt(const std::vector<double>& x)
{
  return int(std::max_element(x.begin(), x.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
             x.begin());
}

// Settings to hear one chain with every match flag off, so that no level matching alters the
// samples compared.
EngineSettings NoMatch(int chain = 0)
{
  EngineSettings s;
  for (bool& m : s.match) m = false;
  s.chain = chain;
  return s;
}

TEST(Hosting, StiltorInChainADelaysEveryChainBy480Samples)
{
  ChainEngine engine{LoadPlugin};
  engine.Prepare(kRate, kBlock, 2);
  ASSERT_EQ(engine.LoadPlugin(0, 0, {kFormatVst3, KV_STILTOR_VST3, "", "", "", ""}, nullptr, false), "");
  EXPECT_EQ(engine.GetSlotInfo(0, 0).ref.name, "KV Stiltor");
  EXPECT_EQ(engine.UpdateLatencies(), 480);
  for (int chain : {0, 1}) {
    SCOPED_TRACE(chain);
    // A second of silence first, so that nothing left from the previous pass or the change of
    // chain falls into the impulse run.
    RunEngine(engine, std::vector<double>(48000, 0.0), NoMatch(chain));
    const auto out = RunEngine(engine, Impulse(4096, 100), NoMatch(chain));
    // 100 + 480 = 580 for both chains. Chain 1 holds no plug-in, so its delay is purely the
    // engine's compensation.
    EXPECT_EQ(PeakAt(out[0]), 580);
    EXPECT_NEAR(out[0][580], 0.5, 1e-6);
  }
  EXPECT_EQ(engine.SetSlotBypass(0, 0, true), 0);
}

TEST(Hosting, OrbestinSoundsTheSameInBothFormatsInMonoAndStereo)
{
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    ChainEngine engine{LoadPlugin};
    engine.Prepare(kRate, kBlock, channels);
    ASSERT_EQ(engine.LoadPlugin(0, 0, {kFormatVst3, KV_ORBESTIN_VST3, "", "", "", ""}, nullptr, false), "");
    ChainEngine other{LoadPlugin};
    other.Prepare(kRate, kBlock, channels);
    ASSERT_EQ(other.LoadPlugin(0, 0, {kFormatClap, KV_ORBESTIN_CLAP, "", "", "", ""}, nullptr, false), "");
    // The reference was passed with an empty id; the slot reports the one found in the file.
    EXPECT_EQ(other.GetSlotInfo(0, 0).ref.id, "com.kelvara-audio.orbestin");
    const std::vector<double> in = Noise(48000);
    const auto a = RunEngine(engine, in, NoMatch(), channels);
    const auto b = RunEngine(other, in, NoMatch(), channels);
    // Exact equality, without a tolerance: both formats must compute the same samples.
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
  }
}

TEST(Hosting, AStateCarriedIntoASecondInstanceGivesTheSameOutput)
{
  for (const PluginRef& ref : {PluginRef{kFormatVst3, KV_ORBESTIN_VST3, "", "", "", ""},
                               PluginRef{kFormatClap, KV_ORBESTIN_CLAP, "", "", "", ""}}) {
    SCOPED_TRACE(ref.path);
    // A width of 180 % set through the kit's host, saved as the format's own parts.
    auto setter = kvhost::TryLoadPlugin(ref.path);
    ASSERT_TRUE(setter.plugin) << setter.error;
    ASSERT_EQ(setter.plugin->ApplyChanges({{0, 3, 180.0, false}}), "");
    const auto parts = setter.plugin->SaveStateParts();
    ASSERT_TRUE(parts.ok()) << parts.error;
    LoadResult first = LoadPlugin(ref, kRate, kBlock, 2);
    ASSERT_TRUE(first.plugin) << first.error;
    std::vector<uint8_t> state;
    // The CLAP state is its single part as it stands. For VST3 each part follows its own 4-byte
    // length, so parts of 10 and 6 bytes would make a block of 4 + 10 + 4 + 6 = 24 bytes.
    if (ref.format == kFormatClap) {
      state = parts.value[0];
    } else {
      for (const auto& part : parts.value) {
        const uint32_t n = uint32_t(part.size());
        test::Append(state, &n, 4);
        state.insert(state.end(), part.begin(), part.end());
      }
    }
    ChainEngine engine{LoadPlugin};
    engine.Prepare(kRate, kBlock, 2);
    ASSERT_EQ(engine.LoadPlugin(0, 0, ref, &state, false), "");
    // The second engine gets what the first one saves, not the block built above, so saving and
    // restoring are both exercised.
    const std::vector<ChainEntry> saved = engine.CollectEntries();
    ChainEngine second{LoadPlugin};
    second.Prepare(kRate, kBlock, 2);
    second.LoadEntries(saved);
    const std::vector<double> in = Noise(24000);
    const auto a = RunEngine(engine, in, NoMatch());
    const auto b = RunEngine(second, in, NoMatch());
    EXPECT_EQ(a[1], b[1]);
    // A control without the state: if both engines had ignored it, their outputs would still match
    // each other.
    ChainEngine plain{LoadPlugin};
    plain.Prepare(kRate, kBlock, 2);
    ASSERT_EQ(plain.LoadPlugin(0, 0, ref, nullptr, false), "");
    EXPECT_NE(RunEngine(plain, in, NoMatch())[1], a[1]) << "the width reached the plug-in";
  }
}

// The fixture's state: gain, latency, idle seen, track name length, then its sample count.
std::vector<uint8_t> FixtureState(double latency)
{
  std::vector<uint8_t> chunk;
  // Four doubles and the 8-byte count make 40 bytes, before KitFrame wraps them.
  const double params[4] = {0.0, latency, 0.0, 0.0};
  const int64_t count = 0;
  test::Append(chunk, params, sizeof(params));
  test::Append(chunk, &count, 8);
  return test::KitFrame("KVcs", chunk);
}

TEST(Hosting, AClapLatencyChangeRestartsThePluginAndMovesTheCompensation)
{
  ChainEngine engine{LoadPlugin};
  engine.Prepare(kRate, kBlock, 2);
  ASSERT_EQ(engine.LoadPlugin(1, 0, {kFormatClap, KV_KVHOST_FIXTURE_CLAP, "", "", "", ""}, nullptr, false), "");
  EXPECT_EQ(engine.UpdateLatencies(), 0);
  // Eight blocks, so that the plug-in is already processing when its latency changes.
  RunEngine(engine, Noise(4096), NoMatch());
  // A new latency while processing: the plug-in asks for a restart, carried out at an idle tick under the lock.
  ASSERT_TRUE(engine.GetSlotPlugin(1, 0)->SetState(FixtureState(256)));
  for (int tick = 0; tick < 3; ++tick) engine.Idle();
  EXPECT_EQ(engine.Latency(), 256);
  // Chain 0 is empty, so it has to be held back by the full 256 samples to stay aligned with chain
  // 1.
  EXPECT_EQ(engine.ChainDelay(0), 256);
  const auto out = RunEngine(engine, Impulse(4096, 10), NoMatch(1));
  EXPECT_EQ(PeakAt(out[0]), 10 + 256) << "it processes again after the restart";
}

TEST(Hosting, FilesThatAreNotPluginsEndAsMissingSlots)
{
  const kelvara::test::TempFolder folder("versamo-bad-files");
  const fs::path dir = folder.Path();
  const fs::path text = dir / "Text.clap";
  std::ofstream(text) << "not a shared object";
  // The first 2048 bytes of a real plug-in: it begins like a shared object but is incomplete.
  const fs::path cut = dir / "Cut.clap";
  fs::copy_file(KV_ORBESTIN_CLAP, cut, fs::copy_options::overwrite_existing);
  fs::resize_file(cut, 2048);
  const fs::path noEntry = dir / "NoEntry.clap";
  // A whole shared object, but of the other format: taken out of its VST3 bundle and given a CLAP
  // name.
  fs::copy_file(fs::path(KV_STILTOR_VST3) / "Contents/x86_64-linux/Stiltor.so", noEntry,
                fs::copy_options::overwrite_existing);
  // The first four files cannot be opened as CLAP, the last of them because it was never created.
  // The other two are good files asked for an id they do not hold, which has to give a different
  // error.
  struct Case {
    PluginRef ref;
    const char* error;
  } cases[] = {
      {{kFormatClap, text.string(), "", "", "", ""}, "Not a CLAP file"},
      {{kFormatClap, cut.string(), "", "", "", ""}, "Not a CLAP file"},
      {{kFormatClap, noEntry.string(), "", "", "", ""}, "Not a CLAP file"},
      {{kFormatClap, (dir / "Vanished.clap").string(), "", "", "", ""}, "Not a CLAP file"},
      {{kFormatClap, KV_ORBESTIN_CLAP, "com.nobody.else", "", "", ""}, "Plugin not found in this file"},
      {{kFormatVst3, KV_ORBESTIN_VST3, "0123456789ABCDEF0123456789ABCDEF", "", "", ""}, "Plugin class not found"},
  };
  ChainEngine engine{LoadPlugin};
  // Arbitrary bytes no plug-in has to understand: a failed load must hand them back unchanged, so
  // saving again does not lose the state of a plug-in that is missing.
  const std::vector<uint8_t> kept = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref.path);
    EXPECT_EQ(engine.LoadPlugin(0, 0, c.ref, &kept, false), c.error);
    const auto entries = engine.CollectEntries();
    // Each failure takes the place of the one before in the same slot, so there is one entry
    // throughout.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, kept);
  }
  fs::remove_all(dir);
}

TEST(Hosting, MalformedVst3StateBlocksAreRefusedUnapplied)
{
  LoadResult loaded = LoadPlugin({kFormatVst3, KV_ORBESTIN_VST3, "", "", "", ""}, kRate, kBlock, 2);
  ASSERT_TRUE(loaded.plugin) << loaded.error;
  std::vector<uint8_t> good;
  ASSERT_TRUE(loaded.plugin->GetState(good));
  ASSERT_GE(good.size(), 8u);
  // A copy of the good block with the four bytes at the given offset overwritten; the good block
  // itself stays intact for the last checks.
  auto with = [&good](size_t at, uint32_t value) {
    std::vector<uint8_t> s = good;
    std::memcpy(s.data() + at, &value, 4);
    return s;
  };
  // The block is a length, the component state, a second length and the controller state. The
  // second length thus sits at 4 + n1: with 20 component bytes, at offset 24.
  uint32_t n1 = 0;
  std::memcpy(&n1, good.data(), 4);
  // Lengths close to the 32-bit limit catch a bounds check that wraps: 4 + 0xFFFFFFFF is 3 in 32
  // bits and would seem to fit.
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  } cases[] = {
      {"three bytes", {1, 0, 0}},
      {"component length past the end", with(0, uint32_t(good.size()))},
      {"component length of four billion", with(0, 0xFFFFFFFFu)},
      {"controller length past the end", with(4 + n1, 0xFFFFFFF0u)},
      {"no controller length", std::vector<uint8_t>(good.begin(), good.begin() + 4 + int64_t(n1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(loaded.plugin->SetState(c.block));
  }
  // The same instance still takes a good block after all the refusals.
  EXPECT_TRUE(loaded.plugin->SetState(good));
  EXPECT_TRUE(loaded.plugin->SetState(with(4 + n1, 0))) << "a component state alone is enough";
}

TEST(Hosting, ListingAFileGivesItsEffectsWithTheIdsThatLoadThem)
{
  for (const PluginRef& file : {PluginRef{kFormatVst3, KV_ORBESTIN_VST3, "", "Orbestin", "", ""},
                                PluginRef{kFormatClap, KV_ORBESTIN_CLAP, "", "Orbestin", "", ""}}) {
    SCOPED_TRACE(file.path);
    std::string error;
    const std::vector<PluginRef> effects = ListEffectsInFile(file, error);
    ASSERT_EQ(effects.size(), 1u) << error;
    EXPECT_EQ(effects[0].name, "Orbestin") << "the maker's prefix is taken off";
    EXPECT_EQ(effects[0].vendor, "Kelvara Audio");
    EXPECT_EQ(effects[0].category, "Spatial");
    // A VST3 class id is 16 bytes written as 32 hex digits; a CLAP id is a text of its own length.
    EXPECT_EQ(effects[0].id.size(), file.format == kFormatVst3 ? 32u : std::string("com.kelvara-audio.orbestin").size());
    ChainEngine engine{LoadPlugin};
    // The listed entry is passed on as it is, which shows that its id finds the effect again.
    EXPECT_EQ(engine.LoadPlugin(0, 0, effects[0], nullptr, false), "");
  }
  std::string error;
  // A file that cannot be opened gives an empty list and a reason, which tells it from a file
  // without effects.
  EXPECT_TRUE(ListEffectsInFile({kFormatClap, "/nowhere/Gone.clap", "", "", "", ""}, error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pc
