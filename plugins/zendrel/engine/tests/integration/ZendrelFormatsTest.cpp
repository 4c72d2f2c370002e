// Zendrel.vst3 and Zendrel.clap loaded through kvhost: identity, parameters, the state chunk inside each format's
// frame, a learned correction applied to an impulse, and the hub shared by the instances of one file only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/hosting/Session.h"
#include "kvhost/HostError.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/KitChunk.h"
#include "kvhost/StateFile.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;

const Format kVst3{"VST3", KV_ZENDREL_VST3};
const Format kClap{"CLAP", KV_ZENDREL_CLAP};

std::vector<uint8_t> Chunk(const std::vector<double>& params, const std::string& text, const std::string& ui)
{
  std::vector<uint8_t> c;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    c.insert(c.end(), b, b + n);
  };
  for (double p : params) put(&p, 8);
  for (const std::string& s : {text, ui}) {
    const int32_t n = int32_t(s.size());
    put(&n, 4);
    put(s.data(), s.size());
  }
  return c;
}

const std::vector<uint8_t> kDefaultChunk =
    Chunk({1, 1, 0, 0}, "zd 1\nlearned 0 0 0 0 0\ninfo 0 -1 0 0 0 0 0 0 0 0 0\nrate 0\n", "ui 1.300 0");

std::string EditorLine(const std::vector<uint8_t>& chunk)
{
  int32_t t = 0;
  std::memcpy(&t, chunk.data() + 32, 4);
  int32_t u = 0;
  std::memcpy(&u, chunk.data() + 36 + t, 4);
  return std::string(chunk.begin() + 40 + t, chunk.begin() + 40 + t + u);
}

const std::vector<uint8_t> kLearned24Inverted = Chunk({1, 1, 0, 0}, "zd 1\nlearned 1 0 1 24 0\nrate 48000\n", "ui 1.300 0");

class ZendrelFormats : public ::testing::TestWithParam<Format> {};

TEST_P(ZendrelFormats, IdentityParametersAndDefaultChunk)
{
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Info().name, "KV Zendrel");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "1.0.3");
  EXPECT_EQ(plugin->NumInputChannels(), 2);
  EXPECT_EQ(plugin->NumOutputChannels(), 2);
  const std::vector<ParamInfo> params = plugin->Params();
  ASSERT_EQ(params.size(), 4u);
  const char* names[] = {"Align", "Spectral", "Polarity Flip", "Delay Trim"};
  const double defaults[] = {1, 1, 0, 0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(params[i].name, names[i]);
    EXPECT_DOUBLE_EQ(params[i].value, defaults[i]);
  }
  EXPECT_EQ(params[0].stepCount, 1);
  EXPECT_DOUBLE_EQ(params[3].minValue, 0.0);
  EXPECT_DOUBLE_EQ(params[3].maxValue, 5.0);
  plugin->Activate({48000.0, 512, false});
  EXPECT_EQ(plugin->Latency(), 0);
  EXPECT_EQ(KitChunkOf(plugin->SaveState()), kDefaultChunk);
}

// As `kvhost process` runs it: activate, restore, render with the changes at frame 0. Nothing may wait for an idle
// tick: the first block already plays the switches and the restored correction.
TEST_P(ZendrelFormats, HostParametersAndRestoredStateHoldFromTheFirstBlock)
{
  AudioBuffer impulse(2, 4800, 48000.0);
  for (auto& c : impulse.channels) c[100] = 1.0f;
  const ParamChange flip{0, 2, 1.0}, trimOneMs{0, 3, 1.0};
  struct Case {
    const char* what;
    bool restore;
    std::vector<ParamChange> changes;
    size_t at;
    float value;
  };
  const Case cases[] = {
      {"Polarity Flip", false, {flip}, 100, -1.0f},
      {"Delay Trim 1 ms", false, {trimOneMs}, 148, 1.0f},
      {"restored 24 samples inverted", true, {}, 124, -1.0f},
      {"restored, flipped back by the host", true, {flip}, 124, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugin = LoadPlugin(GetParam().path);
    plugin->Activate({48000.0, 512, false});
    if (c.restore) plugin->LoadState(WithKitChunk(plugin->SaveState(), kLearned24Inverted));
    const AudioBuffer out = plugin->Render(impulse, c.changes);
    for (const auto& ch : out.channels)
      for (size_t i = 0; i < ch.size(); ++i) ASSERT_NEAR(ch[i], i == c.at ? c.value : 0.0f, 1e-6f) << i;
  }
}

// Both formats as two tracks of one session, each restored to a learned 24-sample delay with inverted polarity.
TEST(ZendrelSession, LearnedDelayMovesAndInvertsAnImpulseAlikeInBothFormats)
{
  AudioBuffer impulse(2, 24000, 48000.0);
  const int64_t at = 12000;  // well after the 50 ms crossfade
  for (auto& c : impulse.channels) c[size_t(at)] = 1.0f;
  SessionSpec spec;
  spec.frames = 24000;
  for (const Format& f : {kVst3, kClap})
    spec.tracks.push_back({.name = std::string("Kick ") + f.name, .plugin = f.path, .input = impulse,
                           .state = WithKitChunk(LoadPlugin(f.path)->SaveState(), kLearned24Inverted)});
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();
  for (const TrackResult& t : result.tracks)
    for (const auto& c : t.output.channels)
      for (int64_t i = 4800; i < 24000; ++i) ASSERT_NEAR(c[size_t(i)], i == at + 24 ? -1.0f : 0.0f, 1e-6f) << t.name;
  EXPECT_EQ(LargestDifference(result.tracks[0].output, result.tracks[1].output).largest, 0.0);
}

// The hub belongs to the plug-in file: the instances of one file share its display unit, the other format's do not.
TEST(ZendrelSession, OneHubPerFile)
{
  std::vector<uint8_t> unitInSamples = kDefaultChunk;
  unitInSamples.back() = '1';  // "ui 1.300 1"
  SessionSpec spec;
  spec.frames = 4800;
  spec.tracks = {{.name = "A", .plugin = KV_ZENDREL_VST3,
                  .state = WithKitChunk(LoadPlugin(KV_ZENDREL_VST3)->SaveState(), unitInSamples)},
                 {.name = "B", .plugin = KV_ZENDREL_VST3},
                 {.name = "C", .plugin = KV_ZENDREL_CLAP,
                  .state = WithKitChunk(LoadPlugin(KV_ZENDREL_CLAP)->SaveState(), kDefaultChunk)}};
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();
  EXPECT_EQ(EditorLine(KitChunkOf(result.tracks[1].state)), "ui 1.300 1");
  EXPECT_EQ(EditorLine(KitChunkOf(result.tracks[2].state)), "ui 1.300 0");
}

// 65 instances of one file: the last finds no hub slot and passes its audio untouched under a learned state.
TEST_P(ZendrelFormats, SixtyFifthInstancePassesAudioUnchanged)
{
  const AudioBuffer noise = MakeSignal(ParseSignalSpec("noise:-12"), 2, 24000, 48000.0);
  const std::vector<uint8_t> learned = WithKitChunk(LoadPlugin(GetParam().path)->SaveState(), kLearned24Inverted);
  SessionSpec spec;
  spec.frames = 24000;
  for (int i = 0; i < 65; ++i)
    spec.tracks.push_back({.name = "Mic " + std::to_string(i + 1), .plugin = GetParam().path, .input = noise,
                           .state = i == 0 || i == 64 ? learned : std::vector<uint8_t>{}});
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();
  EXPECT_EQ(LargestDifference(result.tracks[64].output, noise).largest, 0.0);
  EXPECT_EQ(LargestDifference(result.tracks[1].output, noise).largest, 0.0);
  EXPECT_GT(LargestDifference(result.tracks[0].output, noise).largest, 0.01);  // one with a slot applies it
}

INSTANTIATE_TEST_SUITE_P(Both, ZendrelFormats, ::testing::Values(kVst3, kClap));

}  // namespace
