// Both KV Versamo deliverables in kvhost: identity, a chain holding Stiltor aligned in every chain, a bypassed slot,
// Orbestin's two formats side by side, and a trim that settles on its gain.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StateBytes.h"
#include "kit/hosting/Session.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"
#include "platform/SharedMemory.h"
#include "tests/support/PluginFolders.h"

namespace {

using kvhost::Format;

const Format kVst3{"VST3", KV_VERSAMO_VST3};
const Format kClap{"CLAP", KV_VERSAMO_CLAP};

class VersamoFormats : public ::testing::TestWithParam<Format> {
protected:
  // The chains name this build's plug-ins, which Versamo loads from a state only from folders it scans.
  kelvara::test::PluginFolders folders{std::filesystem::path(KV_STILTOR_VST3).parent_path().string(),
                                       std::filesystem::path(KV_ORBESTIN_CLAP).parent_path().string()};

  // A fresh instance at 48 kHz holding the given Versamo chunk.
  std::unique_ptr<kvhost::ThrowingPlugin> Load(const std::vector<uint8_t>& chunk)
  {
    auto plugin = kvhost::LoadPlugin(GetParam().path);
    plugin->Activate({48000.0, 512, false});
    const bool clap = plugin->Info().format == kvhost::PluginFormat::Clap;
    std::vector<std::vector<uint8_t>> parts;
    if (clap)
      parts = {pc::test::KitFrame("KVcs", chunk)};
    else
      parts = {pc::test::KitFrame("KVvs", chunk), {}};
    EXPECT_EQ(plugin->Instance().LoadStateParts(parts), "");
    return plugin;
  }
  static int PeakAt(const kvhost::AudioBuffer& b)
  {
    const auto& x = b.channels[0];
    return int(std::max_element(x.begin(), x.end(), [](float a, float c) { return std::fabs(a) < std::fabs(c); }) -
               x.begin());
  }
};

TEST_P(VersamoFormats, Identity)
{
  auto plugin = kvhost::LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Info().name, "KV Versamo");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "1.2.1");
  EXPECT_EQ(plugin->Params().size(), 25u);
  EXPECT_EQ(plugin->Latency(), 0);
}

TEST_P(VersamoFormats, StiltorInChainALeavesAnImpulse480SamplesLateOnEveryChain)
{
  struct Case {
    const char* what;
    double chain;
    bool bypass;
    int latency;
  } cases[] = {{"chain A", 0, false, 480}, {"chain B, empty", 1, false, 480}, {"slot bypassed", 0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugin =
        Load(pc::test::VersamoChunk({pc::test::Entry(0, 0, pc::kFormatVst3, KV_STILTOR_VST3, c.bypass)}, c.chain));
    EXPECT_EQ(plugin->Latency(), c.latency);
    const kvhost::AudioBuffer out =
        plugin->Render(kvhost::MakeSignal(kvhost::ParseSignalSpec("impulse:-6"), 2, 4800, 48000.0), {});
    EXPECT_EQ(PeakAt(out), c.latency);
  }
}

TEST_P(VersamoFormats, OrbestinsTwoFormatsInTwoChainsSoundTheSame)
{
  const std::vector<pc::ChainEntry> entries = {pc::test::Entry(0, 0, pc::kFormatVst3, KV_ORBESTIN_VST3),
                                               pc::test::Entry(1, 0, pc::kFormatClap, KV_ORBESTIN_CLAP)};
  const kvhost::AudioBuffer in = kvhost::MakeSignal(kvhost::ParseSignalSpec("noise:-12"), 2, 24000, 48000.0);
  auto a = Load(pc::test::VersamoChunk(entries, 0));
  auto b = Load(pc::test::VersamoChunk(entries, 1));
  // The second instance starts by fading from chain A to B, which rounds differently: let it finish first.
  a->Render(in, {});
  b->Render(in, {});
  EXPECT_EQ(a->Render(in, {}).channels, b->Render(in, {}).channels);
}

TEST_P(VersamoFormats, ATrimSettlesExactlyOnItsGain)
{
  auto plugin = kvhost::LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, true});
  const int trim = plugin->FindParam("Trim A"), match = plugin->FindParam("Match A");
  const kvhost::AudioBuffer in = kvhost::MakeSignal(kvhost::ParseSignalSpec("sine:1000:-20"), 2, 19200, 48000.0);
  for (const double db : {-6.0, 6.0, 12.0, 24.0}) {
    SCOPED_TRACE(testing::Message() << "trim " << db << " dB");
    const kvhost::AudioBuffer out = plugin->Render(in, {{0, trim, db}, {0, match, 0.0}});
    const float gain = float(std::pow(10.0, db / 20.0));
    int wrong = 0;
    for (size_t i = in.channels[0].size() - 512; i < in.channels[0].size(); ++i)
      wrong += out.channels[0][i] != gain * in.channels[0][i] ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "of the last 512 samples";
  }
}

// A plug-in's own state with one parameter set to a plain value, in a slot's layout for its format.
std::vector<uint8_t> SlotState(const std::string& path, const std::string& param, double value)
{
  auto setter = kvhost::LoadPlugin(path);
  EXPECT_EQ(setter->Instance().ApplyChanges({{0, setter->FindParam(param), value}}), "");
  const auto parts = setter->Instance().SaveStateParts();
  EXPECT_TRUE(parts.ok()) << parts.error;
  if (setter->Info().format == kvhost::PluginFormat::Clap) return parts.value.at(0);
  std::vector<uint8_t> state;
  for (const auto& part : parts.value) {
    const uint32_t n = uint32_t(part.size());
    pc::test::Append(state, &n, 4);
    state.insert(state.end(), part.begin(), part.end());
  }
  return state;
}

double Rms(const kvhost::AudioBuffer& b, int64_t from, int64_t to)
{
  double sum = 0.0;
  for (const auto& channel : b.channels)
    for (int64_t i = from; i < to; ++i) sum += double(channel[size_t(i)]) * channel[size_t(i)];
  return std::sqrt(sum / double(b.NumChannels() * (to - from)));
}

// The two instances meet in named shared memory of their own, by the signal they both see: a sender at the head
// of chain A, Orbestin 12 dB quieter, the receiver at the end bringing the chain back to the sender's loudness.
// Pairing and matching follow the wall clock, so the session renders in real time.
TEST_P(VersamoFormats, AFerrowinSendAndReceiveInOneChainPairUp)
{
  const std::string linkName = "KVFerrowin.test.versamo." + std::to_string(getpid()) + "." + GetParam().name;
  setenv("KV_FERROWIN_LINK_NAME", linkName.c_str(), 1);
  const std::string ferrowin = GetParam().name == std::string("CLAP") ? KV_FERROWIN_CLAP : KV_FERROWIN_VST3;
  const int32_t format = GetParam().name == std::string("CLAP") ? pc::kFormatClap : pc::kFormatVst3;
  std::vector<pc::ChainEntry> entries = {
      pc::test::Entry(0, 0, format, ferrowin),
      pc::test::Entry(0, 1, pc::kFormatVst3, KV_ORBESTIN_VST3, false, SlotState(KV_ORBESTIN_VST3, "Input gain", -12.0)),
      pc::test::Entry(0, 2, format, ferrowin, false, SlotState(ferrowin, "Mode", 1.0))};
  std::vector<uint8_t> chunk = pc::test::VersamoChunk(entries, 0);
  // Versamo's own matching off: only the receiver moves the level.
  for (int chain = 0; chain < 4; ++chain) {
    const double off = 0.0;
    std::memcpy(chunk.data() + chunk.size() - 25 * 8 + (6 + chain) * 8, &off, 8);
  }

  // Noise whose loudness steps every half second, so both see the same loudness history.
  constexpr int64_t kFrames = 48000 * 7;
  kvhost::AudioBuffer input = kvhost::MakeSignal(kvhost::ParseSignalSpec("noise:-6"), 2, kFrames, 48000.0);
  for (auto& channel : input.channels)
    for (int64_t i = 0; i < kFrames; ++i) channel[size_t(i)] *= (i / 24000) % 2 ? 0.2f : 1.0f;
  kvhost::SessionSpec spec;
  spec.frames = kFrames;
  spec.realTime = true;
  spec.tracks = {{.name = "Chain", .plugin = GetParam().path, .input = input}};
  kvhost::Session session(spec);
  ASSERT_EQ(session.TrackError(0), "");
  std::vector<std::vector<uint8_t>> parts{pc::test::KitFrame("KVvs", chunk), {}};
  if (session.Plugin(0)->Info().format == kvhost::PluginFormat::Clap) parts = {pc::test::KitFrame("KVcs", chunk)};
  ASSERT_EQ(session.Plugin(0)->LoadStateParts(parts), "");
  session.Render();
  const kvhost::SessionResult result = session.Finish();
  kv::platform::RemoveSharedMemory(linkName);
  ASSERT_TRUE(result.ok()) << result.Errors();
  // Over the last two seconds the chain sounds as loud as it went in, not 12 dB quieter.
  const double gainDb = 20.0 * std::log10(Rms(result.tracks[0].output, kFrames - 96000, kFrames) /
                                          Rms(input, kFrames - 96000, kFrames));
  EXPECT_NEAR(gainDb, 0.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Both, VersamoFormats, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
