// KVBrakkor.vst3 and KVBrakkor.clap loaded as inserts: identity, latency, the same samples from both formats and
// the state round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../TestSignals.h"
#include "kit/hosting/HostError.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/StateFile.h"
#include "kvhost/TestFormat.h"

namespace {

using namespace kvhost;

enum { kSensitivity = 0, kTarget = 2, kLevelling = 3, kHold = 9, kFocus = 12, kBypass = 14 };

const Format kVst3{"VST3", KV_BRAKKOR_VST3};
const Format kClap{"CLAP", KV_BRAKKOR_CLAP};

// Stereo drum-like input: a hit every 100 ms, alternating loud and soft.
AudioBuffer Drums(int64_t frames)
{
  std::vector<brakkor::test::Burst> bursts;
  for (int64_t p = 2400, i = 0; p < frames; p += 4800, ++i) bursts.push_back({p, i % 2 ? 0.2f : 0.9f});
  const std::vector<float> mono = brakkor::test::Bursts(frames, bursts);
  AudioBuffer buffer(2, frames, 48000.0);
  for (int c = 0; c < 2; ++c)
    for (int64_t i = 0; i < frames; ++i) buffer.channels[size_t(c)][size_t(i)] = mono[size_t(i)];
  return buffer;
}

class BrakkorFormats : public ::testing::TestWithParam<Format> {};

TEST_P(BrakkorFormats, IdentityParametersAndLatency)
{
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Info().name, "KV Brakkor");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "1.0.2");
  EXPECT_EQ(plugin->NumOutputChannels(), 2);
  const std::vector<ParamInfo> params = plugin->Params();
  ASSERT_EQ(params.size(), 16u);
  EXPECT_EQ(params[kLevelling].name, "Levelling");
  EXPECT_DOUBLE_EQ(params[kLevelling].value, 50.0);
  EXPECT_EQ(params[kFocus].stepCount, 4);
  EXPECT_EQ(params[15].name, "Ceiling Range");

  for (const auto& [rate, latency] : {std::pair{48000.0, 1248}, std::pair{44100.0, 1146}}) {
    plugin->Activate({rate, 512, false});
    EXPECT_EQ(plugin->Latency(), latency);
    plugin->Deactivate();
  }
}

TEST_P(BrakkorFormats, BypassGivesTheInputDelayedByTheLatency)
{
  auto plugin = LoadPlugin(GetParam().path);
  plugin->ApplyChanges({{0, kBypass, 1, false}});
  plugin->Activate({48000.0, 512, false});
  const AudioBuffer in = Drums(24000);
  const AudioBuffer out = plugin->Render(in, {});
  for (int c = 0; c < 2; ++c)
    for (int64_t i = 1248; i < 24000; ++i) {
      ASSERT_NEAR(out.channels[size_t(c)][size_t(i)], in.channels[size_t(c)][size_t(i - 1248)], 1e-7) << c << " " << i;
    }
}

TEST_P(BrakkorFormats, StateIsTheParameterBlock)
{
  auto first = LoadPlugin(GetParam().path);
  first->ApplyChanges({{0, kTarget, -20, false}, {0, kLevelling, -40, false}, {0, kFocus, 1, false}});
  const std::vector<uint8_t> saved = first->SaveState();
  const std::vector<uint8_t> blob = DecodeStateFile(saved).parts[0];
  ASSERT_EQ(blob.size(), 16u + 16u * 8u);

  auto fresh = LoadPlugin(GetParam().path);
  fresh->LoadState(saved);
  const std::vector<ParamInfo> a = first->Params(), b = fresh->Params();
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_DOUBLE_EQ(a[i].value, b[i].value) << a[i].name;
  }

  StateFile bad = DecodeStateFile(saved);
  bad.parts[0].resize(40);
  EXPECT_THROW(fresh->LoadState(EncodeStateFile(bad)), HostError);
  EXPECT_DOUBLE_EQ(fresh->Params()[kTarget].value, -20.0);
}

// A host's value between two steps reads back as the parameter's information says: a continuous one as sent, a
// stepped one on a whole step (VST3 normalised values by the SDK's rule, step k of N from k / N up to (k + 1) / N).
TEST_P(BrakkorFormats, ValuesBetweenStepsReadBackAsTheInfoSays)
{
  struct Case {
    int index;
    double value;
    bool normalized;
    double readBack;
  };
  const Case cases[] = {
      {kSensitivity, 9.1601, false, 9.1601},
      {kSensitivity, 2.05, false, 2.05},
      {kFocus, 2.4, false, 2.0},
      {kFocus, 2.5, false, 3.0},
      {kBypass, 0.4, false, 0.0},
      {kBypass, 0.6, false, 1.0},
      // What a VST3 host sends.
      {kSensitivity, 0.71601, true, 9.1601},
      {kFocus, 0.19, true, 0.0},
      {kFocus, 0.2, true, 1.0},
      {kFocus, 0.79, true, 3.0},
      {kFocus, 0.8, true, 4.0},
      {kBypass, 0.49, true, 0.0},
      {kBypass, 0.5, true, 1.0},
  };
  const bool vst3 = std::string(GetParam().name) == "VST3";
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Params()[kSensitivity].stepCount, 0);
  for (const Case& c : cases) {
    if (c.normalized && !vst3) continue;
    plugin->ApplyChanges({{0, c.index, c.value, c.normalized}});
    EXPECT_NEAR(plugin->Params()[size_t(c.index)].value, c.readBack, 1e-9)
        << plugin->Params()[size_t(c.index)].name << " " << c.value << (c.normalized ? " normalised" : "");
  }
}

// Peak of each 10 ms window of channel 0 from `from` on.
std::vector<float> WindowPeaks(const AudioBuffer& b, int64_t from)
{
  std::vector<float> peaks;
  const std::vector<float>& x = b.channels[0];
  for (int64_t start = from; start + 480 <= int64_t(x.size()); start += 480) {
    float peak = 0.0f;
    for (int64_t i = start; i < start + 480; ++i) peak = std::max(peak, std::fabs(x[size_t(i)]));
    peaks.push_back(peak);
  }
  return peaks;
}

// One 512-frame block of NaN, infinity or an absurd value in drums levelled at 100 %: 100 ms after the block has
// left the look-ahead the output is the clean run's again, to the end.
TEST_P(BrakkorFormats, ABadBlockLeavesTheLevellingWithinAHundredMilliseconds)
{
  constexpr int64_t kFrames = 5 * 48000, kBlock = 48000, kLatency = 1248;
  std::vector<brakkor::test::Burst> bursts;
  for (int64_t p = 2400, i = 0; p < kFrames; p += 14400, ++i) bursts.push_back({p, i % 2 ? 0.2f : 0.9f});
  AudioBuffer clean(2, kFrames, 48000.0);
  for (auto& channel : clean.channels) channel = brakkor::test::Bursts(kFrames, bursts);
  const std::vector<ParamChange> levelAll = {{0, kLevelling, 100, false}};
  auto Run = [&](const AudioBuffer& in) {
    auto plugin = LoadPlugin(GetParam().path);
    plugin->Activate({48000.0, 512, false});
    return plugin->Render(in, levelAll);
  };
  const int64_t from = kBlock + 512 + kLatency + 4800;
  const std::vector<float> reference = WindowPeaks(Run(clean), from);

  for (const auto& c : brakkor::test::kBadSamples) {
    SCOPED_TRACE(c.what);
    AudioBuffer poisoned = clean;
    for (auto& channel : poisoned.channels) std::fill(channel.begin() + kBlock, channel.begin() + kBlock + 512, c.value);
    const std::vector<float> peaks = WindowPeaks(Run(poisoned), from);
    ASSERT_EQ(peaks.size(), reference.size());
    for (size_t w = 0; w < peaks.size(); ++w) {
      if (reference[w] < 1e-3f) continue;  // below -60 dB the level says nothing about the gain
      ASSERT_NEAR(20.0f * std::log10(peaks[w] / reference[w]), 0.0f, 0.5f)
          << "window " << w << ", " << double(from + int64_t(w) * 480) / 48000.0 << " s";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, BrakkorFormats, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

// One source, two formats: the same input and changes give the same samples, and the hits are levelled.
TEST(BrakkorFormatsCompared, SampleIdenticalOutput)
{
  const AudioBuffer in = Drums(96000);
  const std::vector<ParamChange> changes = {{0, kLevelling, 100, false}, {30000, kHold, 80, false},
                                            {60000, kFocus, 0, false}};
  auto vst3 = LoadPlugin(kVst3.path);
  auto clap = LoadPlugin(kClap.path);
  vst3->Activate({48000.0, 512, false});
  clap->Activate({48000.0, 512, false});
  const AudioBuffer a = vst3->Render(in, changes);
  const AudioBuffer b = clap->Render(in, changes);
  const BufferDifference d = LargestDifference(a, b);
  EXPECT_EQ(d.largest, 0.0) << "channel " << d.channel << " frame " << d.frame;
  // Levelling 100 %: every hit moves to the -12 dB target, the loud ones down, the soft ones up.
  float loudIn = 0, loudOut = 0, softIn = 0, softOut = 0;
  for (int64_t i = 0; i < 2400; ++i) {
    loudIn = std::max(loudIn, std::fabs(in.channels[size_t(0)][size_t(12000 + i)]));
    loudOut = std::max(loudOut, std::fabs(a.channels[size_t(0)][size_t(12000 + 1248 + i)]));
    softIn = std::max(softIn, std::fabs(in.channels[size_t(0)][size_t(16800 + i)]));
    softOut = std::max(softOut, std::fabs(a.channels[size_t(0)][size_t(16800 + 1248 + i)]));
  }
  EXPECT_LT(loudOut, loudIn * 0.5f);
  EXPECT_GT(softOut, softIn * 1.15f);  // -14 dB raised by 2 dB
}

}  // namespace
