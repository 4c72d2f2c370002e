// The kit's VST3 and CLAP wrappers driven through kvhost with a test-only plug-in.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "kvhost/HostError.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/StateFile.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"
#include "tests/support/AudioThreadHost.h"

namespace {

using namespace kvhost;

// These numbers serve twice: as positions in the list Params() returns and as the parameter named
// in a change, so their order must stay the plug-in's own.
enum EFixtureParams { kGain, kLatency, kIdleSeen, kTrackNameLength };
// The bit of VST3's restart flags with which a plug-in tells its host that the latency changed.
constexpr int32_t kVst3LatencyChanged = 1 << 3;

const Format kVst3{"VST3", KV_KVHOST_FIXTURE_VST3};
const Format kClap{"CLAP", KV_KVHOST_FIXTURE_CLAP};

// With a constant 1.0 as input, each output sample is the gain that was applied to it, so a test
// can read off where a change landed.
AudioBuffer Ones(int64_t frames, double rate = 48000.0)
{
  AudioBuffer b(2, frames, rate);
  for (auto& channel : b.channels) std::fill(channel.begin(), channel.end(), 1.0f);
  return b;
}

// Decibels to a linear factor: -6 gives about 0.501, 12 about 3.98.
float Gain(double db) { return float(std::pow(10.0, db / 20.0)); }

// Returns the plug-in activated and ready to render. Tests that need it before activation call
// LoadPlugin themselves.
std::unique_ptr<ThrowingPlugin> Load(const Format& format, const ProcessSetup& setup = {})
{
  auto plugin = LoadPlugin(format.path);
  plugin->Activate(setup);
  return plugin;
}

// Looks only for the host's own marker text, so other messages in the record do no harm. Each
// broken rule is reported with its message.
void ExpectHostRulesKept(const HostedPlugin& plugin)
{
  for (const std::string& m : plugin.Record().messages) EXPECT_EQ(m.find("host rule broken"), std::string::npos) << m;
}

class KitIntegration : public ::testing::TestWithParam<Format> {};

TEST_P(KitIntegration, IdentityAndParametersReachTheHost)
{
  auto plugin = LoadPlugin(GetParam().path);
  const PluginInfo& info = plugin->Info();
  EXPECT_EQ(info.name, "KvHostFixture");
  EXPECT_EQ(info.vendor, "Kelvara Audio");
  EXPECT_EQ(info.version, "1.2.3");
  EXPECT_EQ(FormatName(info.format), std::string(GetParam().name));
  EXPECT_EQ(plugin->NumInputChannels(), 2);
  EXPECT_EQ(plugin->NumOutputChannels(), 2);

  const std::vector<ParamInfo> params = plugin->Params();
  // Must stop the test on a mismatch, since the lines below index into the list.
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[kGain].name, "Gain");
  EXPECT_DOUBLE_EQ(params[kGain].minValue, -24.0);
  EXPECT_DOUBLE_EQ(params[kGain].maxValue, 24.0);
  EXPECT_EQ(params[kLatency].name, "Latency");
  EXPECT_EQ(params[kLatency].stepCount, 4096);
  // A stepped parameter is stepped in both formats: VST3's step count, CLAP's stepped flag.
  EXPECT_EQ(params[kGain].stepCount, 48);
  // The lower-case spelling finds "Latency", so the lookup ignores case; a name that no parameter
  // has throws.
  EXPECT_EQ(plugin->FindParam("latency"), kLatency);
  EXPECT_THROW(plugin->FindParam("Volume"), HostError);
}

// Each case: block size and the frame where the gain drops to -6 dB.
struct OffsetCase {
  int blockSize;
  int64_t frame;
};

// Over 2000 frames the cases reach inside a block (700 is offset 188 of the second 512), a block's
// first sample (64 of 64), the very first frame, the very last (1999 of blocks of 100) and blocks
// of a single sample.
TEST_P(KitIntegration, ParameterChangeLandsAtItsSample)
{
  for (const OffsetCase c : {OffsetCase{512, 700}, OffsetCase{64, 64}, OffsetCase{512, 0}, OffsetCase{100, 1999},
                             OffsetCase{1, 5}}) {
    SCOPED_TRACE("block " + std::to_string(c.blockSize) + ", frame " + std::to_string(c.frame));
    auto plugin = Load(GetParam(), {48000.0, c.blockSize, false});
    const AudioBuffer out = plugin->Render(Ones(2000), {{c.frame, kGain, -6.0, false}});
    for (const auto& channel : out.channels) {
      // A change at frame 0 has no sample before it to compare.
      if (c.frame > 0) {
        EXPECT_FLOAT_EQ(channel[size_t(c.frame - 1)], 1.0f);
      }
      // The full new gain is due on this very sample: a change rounded to the block, or a smoothed
      // one, would fail here.
      EXPECT_FLOAT_EQ(channel[size_t(c.frame)], Gain(-6.0));
      EXPECT_FLOAT_EQ(channel.back(), Gain(-6.0));
    }
    ExpectHostRulesKept(*plugin);
  }
}

// Over -24 to 24 dB, 0.75 becomes -24 + 0.75 * 48 = 12 dB and 0.25 becomes -12 dB. The value read
// back is in decibels again, not normalised.
TEST_P(KitIntegration, NormalisedChangesMapOntoTheRange)
{
  auto plugin = Load(GetParam());
  const AudioBuffer out = plugin->Render(Ones(600), {{10, kGain, 0.75, true}, {300, kGain, 0.25, true}});
  EXPECT_FLOAT_EQ(out.channels[0][9], 1.0f);
  EXPECT_FLOAT_EQ(out.channels[0][10], Gain(12.0));
  EXPECT_FLOAT_EQ(out.channels[1][300], Gain(-12.0));
  EXPECT_DOUBLE_EQ(plugin->Params()[kGain].value, -12.0);
}

TEST_P(KitIntegration, StateSurvivesRestoreIntoAFreshInstance)
{
  auto first = Load(GetParam());
  first->Render(Ones(1000), {{0, kGain, 5.0, false}, {0, kLatency, 32.0, false}});
  const std::vector<uint8_t> saved = first->SaveState();

  auto fresh = LoadPlugin(GetParam().path);
  // Loaded before activation, so the latency checked below comes from the state alone and the
  // first sample rendered must already have the restored gain.
  fresh->LoadState(saved);
  const std::vector<ParamInfo> a = first->Params(), b = fresh->Params();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_DOUBLE_EQ(a[i].value, b[i].value) << a[i].name;
  EXPECT_EQ(fresh->SaveState(), saved);  // the sample count in the product's chunk came along too
  EXPECT_EQ(fresh->Latency(), 32);
  fresh->Activate({});
  EXPECT_FLOAT_EQ(fresh->Render(Ones(10), {}).channels[0][0], Gain(5.0));
  ExpectHostRulesKept(*fresh);
}

TEST_P(KitIntegration, LatencyChangeReachesTheHost)
{
  auto plugin = Load(GetParam());
  EXPECT_EQ(plugin->Latency(), 0);
  plugin->Render(Ones(1000), {{300, kLatency, 256.0, false}});
  EXPECT_EQ(plugin->Latency(), 256);
  // Restart flags belong to VST3; for CLAP the new latency itself is the evidence.
  if (plugin->Info().format == PluginFormat::Vst3) {
    EXPECT_TRUE(plugin->Record().restartFlags & kVst3LatencyChanged);
  }
  // Still processing after the restart the change asked for.
  EXPECT_TRUE(plugin->IsActive());
  EXPECT_EQ(plugin->Render(Ones(10), {}).NumFrames(), 10);
  ExpectHostRulesKept(*plugin);
}

// A state restored while a host's audio thread streams the plug-in asks for a restart (its latency changes): the
// restart waits until the stream has ended, so no block meets a deactivated plug-in, and then it is carried out.
TEST_P(KitIntegration, ARestartAStateAsksForWhileStreamingWaitsForTheStreamsEnd)
{
  // A latency of 64 differs from the 0 a new instance reports, which is what makes restoring this
  // state ask for a restart.
  auto source = Load(GetParam());
  source->ApplyChanges({{0, kLatency, 64.0, false}, {0, kGain, 6.0, false}});
  const std::vector<uint8_t> later = source->SaveState();
  auto plugin = Load(GetParam());
  HostedPlugin& p = plugin->Instance();
  bool pendingWhileStreaming = false;
  const auto restore = [&] {
    // LoadState on the instance returns its error as text, empty on success, where the wrapper
    // around it throws.
    EXPECT_EQ(p.LoadState(later), "");
    // Asked for at once, or at the plug-in's next idle tick when the restore met a block in progress.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !p.RestartPending() && std::chrono::steady_clock::now() < until;)
      p.ServeAlongsideStream();
    // Read once the wait is over: if no restart was asked for within 10 s this stays false and the
    // test fails instead of hanging.
    pendingWhileStreaming = p.RestartPending();
  };
  const kvtest::StreamResult result = kvtest::StreamOnAudioThread(p, Ones(512), std::vector<kvtest::PlannedBlock>(40),
                                                                  {{10, restore}});
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.blocks, 40);
  EXPECT_EQ(result.refused, 0) << "blocks met a plug-in the restore had deactivated";
  EXPECT_TRUE(pendingWhileStreaming) << "the restart ran while the audio thread streamed";
  // After the stream the restart must have been carried out, so nothing is pending and the new
  // latency shows.
  EXPECT_FALSE(p.RestartPending());
  EXPECT_EQ(plugin->Latency(), 64);
  EXPECT_FLOAT_EQ(plugin->Render(Ones(10), {}).channels[0][9], Gain(6.0));
  ExpectHostRulesKept(p);
}

// A damaged blob inside an intact state file: the plug-in must refuse it and keep what it had.
TEST_P(KitIntegration, CorruptStateIsRefusedAndTheOldStateKept)
{
  auto source = LoadPlugin(GetParam().path);
  const StateFile good = DecodeStateFile(source->SaveState());
  // Refers into good, which must stay unchanged; each damaged file below is built on a copy.
  const std::vector<uint8_t>& blob = good.parts[0];

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Damage> damages = {
      {"empty", {}},
      {"cut short", std::vector<uint8_t>(blob.begin(), blob.end() - 5)},
      {"garbage", std::vector<uint8_t>(blob.size(), 0xA5)},
      {"damaged header", blob},
  };
  // Overwrites the first four bytes of the last entry and leaves the rest intact, so "damaged
  // header" must remain last in the list.
  for (int i = 0; i < 4 && i < int(damages.back().bytes.size()); ++i) damages.back().bytes[size_t(i)] = 0x7F;

  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // A new instance for each damage, so that one refusal cannot affect the next. Its -4 dB
    // differs from the source's gain, which shows up a state that was partly taken over.
    auto plugin = Load(GetParam());
    plugin->ApplyChanges({{0, kGain, -4.0, false}});
    const std::vector<uint8_t> before = plugin->SaveState();
    StateFile bad = good;
    bad.parts[0] = d.bytes;
    EXPECT_THROW(plugin->LoadState(EncodeStateFile(bad)), HostError);
    EXPECT_EQ(plugin->SaveState(), before);
    EXPECT_DOUBLE_EQ(plugin->Params()[kGain].value, -4.0);
    EXPECT_FLOAT_EQ(plugin->Render(Ones(4), {}).channels[0][3], Gain(-4.0));
  }
}

TEST_P(KitIntegration, IdleCodeRunsOnTheHostTimersAndItsEditsReachTheHost)
{
  auto plugin = Load(GetParam());
  EXPECT_GT(plugin->NumTimers(), 0u);
  plugin->Render(Ones(100), {});  // timers run during and after a render
  EXPECT_DOUBLE_EQ(plugin->Params()[kIdleSeen].value, 1.0);

  const HostRecord record = plugin->Record();
  // Edits are recorded under the parameter's id, so it is looked up instead of using the list
  // position.
  const uint32_t id = plugin->Params()[kIdleSeen].id;
  std::vector<HostRecord::Edit::Kind> kinds;
  for (const HostRecord::Edit& e : record.edits)
    if (e.paramId == id) kinds.push_back(e.kind);
  using K = HostRecord::Edit::Kind;
  // Exactly one complete gesture in this order; a repeated edit fails too.
  EXPECT_EQ(kinds, (std::vector<K>{K::Begin, K::Perform, K::End}));
  ExpectHostRulesKept(*plugin);
}

// The setup's last field selects double precision. The samples are compared for exact equality,
// with no tolerance.
TEST_P(KitIntegration, DoublePrecisionGivesTheSameOutput)
{
  const AudioBuffer input = MakeSignal(ParseSignalSpec("sine:997:-3"), 2, 3000, 48000.0);
  const std::vector<ParamChange> changes = {{1500, kGain, -7.0, false}};
  const AudioBuffer single = Load(GetParam(), {48000.0, 300, false})->Render(input, changes);
  const AudioBuffer wide = Load(GetParam(), {48000.0, 300, true})->Render(input, changes);
  EXPECT_EQ(single.channels, wide.channels);
}

TEST_P(KitIntegration, TrackNameReachesThePlugin)
{
  auto plugin = Load(GetParam());
  plugin->SetTrackName("Lead Vocal");
  // The plug-in publishes the name's length from its timers, so they must fire before the value is
  // read. "Lead Vocal" counts 10 with its space.
  plugin->FireAllTimers();
  EXPECT_DOUBLE_EQ(plugin->Params()[kTrackNameLength].value, 10.0);
  plugin->SetTrackName("Kick");
  plugin->FireAllTimers();
  EXPECT_DOUBLE_EQ(plugin->Params()[kTrackNameLength].value, 4.0);
  ExpectHostRulesKept(*plugin);
}

TEST_P(KitIntegration, StateOfAnotherPluginOrFormatIsRefused)
{
  auto plugin = LoadPlugin(GetParam().path);
  StateFile foreign = DecodeStateFile(plugin->SaveState());
  // Only the format label is swapped; the blob inside stays valid, so the refusal must come from
  // the label.
  foreign.format = foreign.format == PluginFormat::Vst3 ? PluginFormat::Clap : PluginFormat::Vst3;
  EXPECT_THROW(plugin->LoadState(EncodeStateFile(foreign)), HostError);
  EXPECT_THROW(plugin->LoadState({'n', 'o', 'p', 'e'}), HostError);
}

INSTANTIATE_TEST_SUITE_P(Formats, KitIntegration, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

// The changes fall in the first block, in the middle and on the last frame, where the normalised
// 0.5 means 0 dB. The 9000 frames leave 40 over after 35 blocks of 256.
TEST(KitIntegrationAcrossFormats, BothFormatsGiveIdenticalOutput)
{
  const ProcessSetup setup{44100.0, 256, false};
  const AudioBuffer input = MakeSignal(ParseSignalSpec("noise:-6"), 2, 9000, setup.sampleRate);
  const std::vector<ParamChange> changes = {{123, kGain, -3.0, false}, {4000, kGain, 7.0, false}, {8999, kGain, 0.5, true}};
  const AudioBuffer vst3 = Load(kVst3, setup)->Render(input, changes);
  const AudioBuffer clap = Load(kClap, setup)->Render(input, changes);
  ASSERT_EQ(vst3.NumChannels(), clap.NumChannels());
  EXPECT_EQ(vst3.channels, clap.channels);
  // Guards against two wrappers that agree only because both pass the input through unchanged.
  EXPECT_NE(vst3.channels, input.channels);
}

}  // namespace
