// Orbestin.vst3 and Orbestin.clap loaded through kvhost: identity, the same samples from both formats, tail and
// latency, and the state round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kvhost/HostError.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/StateFile.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;

// The same numbers index the list from Params() and name the parameter in a ParamChange, so list
// position and change id must stay equal.
enum { kRouting = 0, kMidGain = 1, kWidth = 3, kMonoBass = 4, kMuteLeft = 20, kBalance = 23, kSoloInPlace = 26 };

const Format kVst3{"VST3", KV_ORBESTIN_VST3};
const Format kClap{"CLAP", KV_ORBESTIN_CLAP};

void ExpectHostRulesKept(const HostedPlugin& plugin)
{
  // The phrase may stand anywhere in a recorded message. EXPECT_EQ does not end the loop, so each
  // broken rule is reported with its text.
  for (const std::string& m : plugin.Record().messages) EXPECT_EQ(m.find("host rule broken"), std::string::npos) << m;
}

// A test that activates the plug-in at another rate passes that rate here too, so the signal is
// made for the rate it is played at.
AudioBuffer Noise(int64_t frames, double rate = 48000.0)
{
  return MakeSignal(ParseSignalSpec("noise:-6"), 2, frames, rate);
}

class OrbestinFormats : public ::testing::TestWithParam<Format> {};

TEST_P(OrbestinFormats, IdentityParametersLatencyAndTail)
{
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Info().name, "KV Orbestin");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "0.4.1");
  EXPECT_EQ(plugin->NumInputChannels(), 2);
  EXPECT_EQ(plugin->NumOutputChannels(), 2);
  const std::vector<ParamInfo> params = plugin->Params();
  // ASSERT rather than EXPECT, because the lines below index up to 28 and would read past a
  // shorter list.
  ASSERT_EQ(params.size(), 29u);
  EXPECT_EQ(params[kRouting].name, "Routing");
  EXPECT_EQ(params[kRouting].stepCount, 3);
  EXPECT_EQ(params[28].name, "Invert right");
  EXPECT_DOUBLE_EQ(params[kSoloInPlace].value, 1.0);

  // The tail is a quarter of a second at the two usual rates (44100 / 4 = 11025, 48000 / 4 =
  // 12000). At 4000 Hz 2000 frames are expected, not 1000, so the tail is no plain fraction of the
  // rate.
  for (const auto& [rate, tail] : {std::pair{44100.0, 11025u}, std::pair{4000.0, 2000u}, std::pair{48000.0, 12000u}}) {
    SCOPED_TRACE(rate);
    plugin->Activate({rate, 512, false});
    EXPECT_EQ(plugin->Latency(), 0);
    plugin->Render(Noise(1024, rate), {});  // a CLAP host hears of a new tail from process()
    EXPECT_EQ(plugin->Tail(), tail);
    plugin->Deactivate();
  }
  ExpectHostRulesKept(*plugin);
}

TEST_P(OrbestinFormats, DefaultsPassTheSignalThrough)
{
  auto plugin = LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  const AudioBuffer in = Noise(4800);
  const AudioBuffer out = plugin->Render(in, {});
  EXPECT_LT(LargestDifference(in, out).largest, 1e-6);
}

TEST_P(OrbestinFormats, StateIsTheParameterBlockAndSurvivesARoundTrip)
{
  auto first = LoadPlugin(GetParam().path);
  // The changes go to an instance that was never activated, so saving must not depend on audio
  // having run.
  first->ApplyChanges({{0, kRouting, 3, false}, {0, kWidth, 150, false}, {0, kBalance, -20, false},
                       {0, kSoloInPlace, 0, false}, {0, kMonoBass, 120, false}});
  const std::vector<uint8_t> saved = first->SaveState();
  // Inside the wrapper's 16-byte frame: one little-endian double per parameter, nothing else.
  const std::vector<uint8_t> blob = DecodeStateFile(saved).parts[0];
  // With 29 parameters this is 16 + 232 = 248 bytes.
  ASSERT_EQ(blob.size(), 16u + 29u * 8u);
  const std::vector<ParamInfo> values = first->Params();
  for (size_t i = 0; i < 29; ++i) {
    double v = 0.0;
    std::memcpy(&v, blob.data() + 16 + 8 * i, 8);
    // Exact comparison on purpose: the stored double must be the value itself, with no rounding on
    // the way. Parameter 23, for example, is read at offset 16 + 184 = 200.
    EXPECT_EQ(v, values[i].value) << values[i].name;
  }

  auto fresh = LoadPlugin(GetParam().path);
  fresh->LoadState(saved);
  const std::vector<ParamInfo> a = first->Params(), b = fresh->Params();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_DOUBLE_EQ(a[i].value, b[i].value) << a[i].name;
  EXPECT_EQ(fresh->SaveState(), saved);

  // A damaged block is refused and the instance keeps what it had.
  StateFile bad = DecodeStateFile(saved);
  // 100 bytes hold the frame and 84 bytes of values, which ends in the middle of the eleventh
  // double.
  bad.parts[0].resize(100);
  EXPECT_THROW(fresh->LoadState(EncodeStateFile(bad)), HostError);
  EXPECT_DOUBLE_EQ(fresh->Params()[kWidth].value, 150.0);
  ExpectHostRulesKept(*fresh);
}

// The format's name becomes the test's suffix. GoogleTest takes only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(BothFormats, OrbestinFormats, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

// Both builds come from one source: the same parameters and input give the same samples, changes included.
TEST(OrbestinFormatsCompared, SampleIdenticalOutput)
{
  const AudioBuffer in = Noise(48000);
  // The later changes fall inside 512-frame blocks, not on their edges: frame 7000 is 13 * 512 +
  // 344. Two changes share frame 20000.
  const std::vector<ParamChange> changes = {
      {0, kRouting, 1, false},     {0, kMidGain, -3.5, false},  {0, kMonoBass, 150, false},
      {7000, kWidth, 40, false},   {20000, kRouting, 0, false}, {20000, kMuteLeft, 1, false},
      {33333, kBalance, 35, false}, {40000, kMuteLeft, 0, false},
  };
  for (const bool doublePrecision : {false, true}) {
    SCOPED_TRACE(doublePrecision ? "64-bit" : "32-bit");
    // New instances for each precision, so that nothing left over from the 32-bit run can reach
    // the 64-bit one.
    auto vst3 = LoadPlugin(kVst3.path);
    auto clap = LoadPlugin(kClap.path);
    vst3->Activate({48000.0, 512, doublePrecision});
    clap->Activate({48000.0, 512, doublePrecision});
    const AudioBuffer a = vst3->Render(in, changes);
    const AudioBuffer b = clap->Render(in, changes);
    ASSERT_EQ(a.NumFrames(), b.NumFrames());
    const BufferDifference d = LargestDifference(a, b);
    EXPECT_EQ(d.largest, 0.0) << "channel " << d.channel << " frame " << d.frame;
    // Two silent outputs would also be identical, so the comparison above counts only together
    // with this check.
    EXPECT_GT(RmsDbfs(a), -40.0);  // not silence
  }
}

}  // namespace
