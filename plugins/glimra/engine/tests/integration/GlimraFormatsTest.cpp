// Glimra.vst3 and Glimra.clap loaded through kvhost: identity, pass-through in every channel layout, and the state
// chunk's round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvhost/HostError.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/StateFile.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestHostTexts.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;

// The name is more than a label: it becomes the suffix of each test's name, and
// HostTextsNameTheValueInUse compares it with "VST3".
const Format kVst3{"VST3", KV_GLIMRA_VST3};
const Format kClap{"CLAP", KV_GLIMRA_CLAP};

// Looks through the messages the host has recorded so far, so the tests call it last; an EXPECT
// per message lets one run report every broken rule.
void ExpectHostRulesKept(const HostedPlugin& plugin)
{
  for (const std::string& m : plugin.Record().messages) {
    EXPECT_EQ(m.find("host rule broken"), std::string::npos) << m;
  }
}

class GlimraFormats : public ::testing::TestWithParam<Format> {};

TEST_P(GlimraFormats, Identity)
{
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Info().name, "KV Glimra");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "1.0.11");
  const std::vector<ParamInfo> params = plugin->Params();
  // An ASSERT, because the lines below index up to 47 and would read past a shorter list.
  ASSERT_EQ(params.size(), 62u);
  EXPECT_EQ(params[0].name, "Spectrum Tilt");
  EXPECT_EQ(params[47].name, "Spectrum Fill");
  EXPECT_DOUBLE_EQ(params[47].value, 40.0);
  EXPECT_EQ(params[4].stepCount, 3);
  plugin->Activate({48000.0, 512, false});
  // The pass-through tests compare input and output sample by sample with no shift, which holds
  // only at zero latency.
  EXPECT_EQ(plugin->Latency(), 0);
  ExpectHostRulesKept(*plugin);
}

TEST_P(GlimraFormats, PassesTheSignalThrough)
{
  auto plugin = LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  // Noise shows up a delay or swapped channels that a level check would miss. 9600 frames are 18
  // blocks of 512 and 384 more, so the length is no whole number of blocks.
  const AudioBuffer in = MakeSignal(ParseSignalSpec("noise:-6"), plugin->NumInputChannels(), 9600, 48000.0);
  const AudioBuffer out = plugin->Render(in, {});
  EXPECT_LT(LargestDifference(in, out).largest, 1e-6);
  ExpectHostRulesKept(*plugin);
}

// Hosts route a track into the default buses, so those are stereo; a stereo track once met 12 outputs and went
// silent. The surround layouts wait for a host that asks for them.
TEST_P(GlimraFormats, StereoByDefaultAndSurroundWhenTheHostAsks)
{
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->NumInputChannels(), 2);
  EXPECT_EQ(plugin->NumOutputChannels(), 2);
  plugin->Activate({48000.0, 512, false});
  const AudioBuffer stereo = MakeSignal(ParseSignalSpec("sine:1000:-6"), 2, 9600, 48000.0);
  const AudioBuffer out = plugin->Render(stereo, {});
  ASSERT_EQ(out.NumChannels(), 2);
  EXPECT_NEAR(RmsDbfs(out), RmsDbfs(stereo), 0.01);
  // The layout is changed only while the plug-in is inactive, hence the Deactivate here and at the
  // end of each round.
  plugin->Deactivate();

  for (const int channels : {6, 8, 12}) {
    // SelectChannels answers with an empty string when the layout is taken and with some text when
    // it is refused.
    ASSERT_EQ(plugin->Instance().SelectChannels(channels, channels), "") << channels;
    EXPECT_EQ(plugin->NumInputChannels(), channels);
    EXPECT_EQ(plugin->NumOutputChannels(), channels);
    plugin->Activate({48000.0, 512, false});
    const AudioBuffer in = MakeSignal(ParseSignalSpec("noise:-6"), channels, 4800, 48000.0);
    const AudioBuffer wide = plugin->Render(in, {});
    ASSERT_EQ(wide.NumChannels(), channels);
    EXPECT_LT(LargestDifference(in, wide).largest, 1e-6) << channels;
    plugin->Deactivate();
  }
  EXPECT_NE(plugin->Instance().SelectChannels(1, 1), "") << "mono is not offered";
  // The refused mono request must leave the last accepted layout, 12 channels, in place.
  EXPECT_EQ(plugin->NumOutputChannels(), 12);
  ExpectHostRulesKept(*plugin);
}

TEST_P(GlimraFormats, StateRoundTrip)
{
  auto first = LoadPlugin(GetParam().path);
  const std::vector<uint8_t> fresh = DecodeStateFile(first->SaveState()).parts[0];
  // Inside the wrapper's 16-byte frame: version 17, 1100 x 640 at scale 1, the default layout text, 62 values.
  ASSERT_EQ(fresh.size(), 16u + 526u);
  // Little-endian fields: 0x11 is 17, 0x044C is 1100, 0x0280 is 640, 0x3F800000 is 1.0f, and 0x0A
  // is the length of the text that follows. These 20 bytes, 10 of text and 62 values of 8 bytes
  // make the 526.
  const uint8_t head[] = {0x11, 0, 0, 0, 0x4C, 0x04, 0, 0, 0x80, 0x02, 0, 0, 0, 0, 0x80, 0x3F, 0x0A, 0, 0, 0};
  EXPECT_EQ(std::memcmp(fresh.data() + 16, head, sizeof head), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fresh.data()) + 36, 10), "T:0;max=-1");

  // The second number is the parameter's index and the third its plain value: 47 goes from its
  // default 40 to 75, which the end of this test relies on.
  first->ApplyChanges({{0, 0, -3.0, false}, {0, 4, 3, false}, {0, 47, 75, false}, {0, 61, 0, false}});
  const std::vector<uint8_t> saved = first->SaveState();
  auto second = LoadPlugin(GetParam().path);
  second->LoadState(saved);
  const std::vector<ParamInfo> a = first->Params(), b = second->Params();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_DOUBLE_EQ(a[i].value, b[i].value) << a[i].name;
  }
  // Byte equality also covers what Params() does not show, such as the window size and the layout
  // text.
  EXPECT_EQ(second->SaveState(), saved);

  StateFile bad = DecodeStateFile(saved);
  // Offset 16 is the low byte of the version, just past the frame; the other three stay 0, so the
  // field reads 99.
  std::memset(bad.parts[0].data() + 16, 99, 1);  // version 99
  EXPECT_THROW(second->LoadState(EncodeStateFile(bad)), HostError);
  // Still 75, not the default 40: a refused state must leave the earlier values alone.
  EXPECT_DOUBLE_EQ(second->Params()[47].value, 75.0);
  ExpectHostRulesKept(*second);
}

// The settings page shows and draws a host's value between two steps as sent; so does the host's text.
TEST_P(GlimraFormats, HostTextsNameTheValueInUse)
{
  auto plugin = LoadPlugin(GetParam().path);
  // Each row gives parameter index, value, expected number text and unit. Parameter 13 shows -14
  // as "-14.0" yet keeps both decimals of -14.25.
  ExpectHostTexts(*plugin, std::string(GetParam().name) == "VST3",
                  {{6, 100, "100", "dB"},
                   {6, 50, "50", "dB"},
                   {6, 102, "102", "dB"},
                   {13, -14.25, "-14.25", "LUFS"},
                   {13, -14, "-14.0", "LUFS"},
                   {14, 0.5, "0.5", "LU"}});
}

INSTANTIATE_TEST_SUITE_P(BothFormats, GlimraFormats, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
