// Both KV Versamo deliverables in kvhost: identity, a chain holding Stiltor aligned in every chain, a bypassed slot,
// and Orbestin's two formats side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "StateBytes.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"

namespace {

using kvhost::Format;

const Format kVst3{"VST3", KV_VERSAMO_VST3};
const Format kClap{"CLAP", KV_VERSAMO_CLAP};

class VersamoFormats : public ::testing::TestWithParam<Format> {
protected:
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

INSTANTIATE_TEST_SUITE_P(Both, VersamoFormats, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
