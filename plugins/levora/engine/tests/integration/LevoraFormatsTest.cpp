// Levora.vst3 and Levora.clap through kvhost: identity, sessions of several instances of one file sharing one
// registry with the Master on the session's bus, the host's bypass switch, the latency of a linear-phase state and
// states that round-trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/hosting/Session.h"
#include "kvhost/HostError.h"
#include "kvhost/KitChunk.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestHostTexts.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;

const Format kVst3{"VST3", KV_LEVORA_VST3};
const Format kClap{"CLAP", KV_LEVORA_CLAP};

const AudioBuffer kTone = MakeSignal(ParseSignalSpec("sine:1000:-20"), 1, 48000 * 4, 48000.0);
const double kToneDb = RmsDbfs(kTone);  // a -20 dBFS peak: -23 dBFS RMS

// Parameter i of a saved state's chunk.
double ParamOf(const std::vector<uint8_t>& state, int i)
{
  const std::vector<uint8_t> chunk = KitChunkOf(state);
  double v = 0.0;
  std::memcpy(&v, chunk.data() + 8 * i, 8);
  return v;
}

std::string TextOf(const std::vector<uint8_t>& state)
{
  const std::vector<uint8_t> chunk = KitChunkOf(state);
  int32_t n = 0;
  std::memcpy(&n, chunk.data() + 160, 4);
  return std::string(chunk.begin() + 164, chunk.begin() + 164 + n);
}

std::vector<uint8_t> ChunkWithText(const std::string& text)
{
  std::vector<uint8_t> c;
  for (int i = 0; i < 20; ++i) {
    const double defaults[20] = {0, -30, 0, -1, 0, 0, 0, 0, 0, 25, 0, 0, 100, 0, -20, 0, 1, 50, 0, 1};
    const auto* b = reinterpret_cast<const uint8_t*>(&defaults[i]);
    c.insert(c.end(), b, b + 8);
  }
  const int32_t n = int32_t(text.size());
  const auto* b = reinterpret_cast<const uint8_t*>(&n);
  c.insert(c.end(), b, b + 4);
  c.insert(c.end(), text.begin(), text.end());
  return c;
}

// RMS in dBFS of the last half second.
double TailDb(const AudioBuffer& b)
{
  AudioBuffer tail(1, 24000, b.sampleRate);
  std::copy(b.channels[0].end() - 24000, b.channels[0].end(), tail.channels[0].begin());
  return RmsDbfs(tail);
}

class LevoraFormats : public ::testing::TestWithParam<Format> {};

TEST_P(LevoraFormats, IdentityAndParameters)
{
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Info().name, "KV Levora");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "1.0.4");
  const std::vector<ParamInfo> params = plugin->Params();
  const bool vst3 = std::string(GetParam().name) == "VST3";
  // VST3 hosts see the format's bypass switch beside the product's twenty.
  ASSERT_EQ(params.size(), vst3 ? 21u : 20u);
  EXPECT_EQ(params[0].name, "Source");
  EXPECT_EQ(params[0].display, "Select Source...");
  EXPECT_EQ(params[19].name, "LUFS Match Original");
  if (vst3) {
    EXPECT_EQ(params[20].id, 20u);
  }
  plugin->Activate({48000.0, 512, false});
  EXPECT_EQ(plugin->Latency(), 0);
}

// Gtr and Drum Bus tracks under a Master on the bus: the Master's DCA lowers the guitar, not the bus track.
// As `kvhost process` runs it: activate, restore, render with the changes at frame 0. The first block already plays
// the restored gain and the host's Level Plane; nothing waits for an idle tick or ramps from unity.
TEST_P(LevoraFormats, HostParametersAndRestoredStateHoldFromTheFirstBlock)
{
  const AudioBuffer tone = MakeSignal(ParseSignalSpec("sine:1000:-20"), 2, 4800, 48000.0);
  const ParamChange levelPlane{0, 2, 3.0};
  const std::vector<uint8_t> restored = ChunkWithText("lvr 1\nappliedGainDb -4\nhasAppliedGain 1\n");
  struct Case {
    const char* what;
    bool restore;
    std::vector<ParamChange> changes;
    double gainDb;
  };
  const Case cases[] = {
      {"Level Plane from the host", false, {levelPlane}, 3.0},
      {"restored applied gain", true, {}, -4.0},
      {"restored gain and Level Plane", true, {levelPlane}, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugin = LoadPlugin(GetParam().path);
    ASSERT_EQ(plugin->FindParam("Level Plane"), levelPlane.index);
    plugin->Activate({48000.0, 512, false});
    if (c.restore) plugin->LoadState(WithKitChunk(plugin->SaveState(), restored));
    const AudioBuffer out = plugin->Render(tone, c.changes);
    const float gain = float(std::pow(10.0, c.gainDb / 20.0));
    for (size_t ch = 0; ch < 2; ++ch)
      for (size_t i = 0; i < 4800; ++i) {
        ASSERT_NEAR(out.channels[ch][i], tone.channels[ch][i] * gain, 1e-5f) << ch << " " << i;
      }
  }
}

TEST_P(LevoraFormats, MasterBusDcaLowersTracksButNotBuses)
{
  SessionSpec spec;
  spec.frames = kTone.NumFrames();
  spec.tracks = {{.name = "Gtr", .plugin = GetParam().path, .input = kTone},
                 {.name = "Drum Bus", .plugin = GetParam().path, .input = kTone}};
  spec.bus = TrackSpec{.name = "Master Bus", .plugin = GetParam().path, .changes = {{"DCA (all tracks)", -6.0, 0}}};
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();
  EXPECT_EQ(ParamOf(result.bus->state, 7), 1.0);  // the "Master Bus" track took the role
  EXPECT_EQ(ParamOf(result.tracks[0].state, 0), 10.0);
  EXPECT_EQ(ParamOf(result.tracks[1].state, 0), 21.0);
  EXPECT_NEAR(TailDb(result.tracks[0].output), kToneDb - 6.0, 0.05);
  EXPECT_NEAR(TailDb(result.tracks[1].output), kToneDb, 0.05);
}

TEST_P(LevoraFormats, SoloSilencesOthersButNotReturns)
{
  SessionSpec spec;
  spec.frames = kTone.NumFrames();
  spec.tracks = {{.name = "Vocals", .plugin = GetParam().path, .input = kTone, .changes = {{"Solo", 1.0, 0}}},
                 {.name = "Gtr", .plugin = GetParam().path, .input = kTone},
                 {.name = "Reverb / Delay Return", .plugin = GetParam().path, .input = kTone}};
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();
  EXPECT_NEAR(TailDb(result.tracks[0].output), kToneDb, 0.05);
  EXPECT_LT(TailDb(result.tracks[1].output), -120.0);
  EXPECT_NEAR(TailDb(result.tracks[2].output), kToneDb, 0.05);
}

TEST_P(LevoraFormats, SecondMasterModeTurnsItselfOff)
{
  // The engine's idle work runs every 0.1 s of the steady clock: this render keeps to the wall clock.
  SessionSpec spec;
  spec.frames = 19200;
  spec.realTime = true;
  spec.tracks = {{.name = "A", .plugin = GetParam().path, .changes = {{"Master Mode", 1.0, 0}}},
                 {.name = "B", .plugin = GetParam().path, .changes = {{"Master Mode", 1.0, 4800}}}};
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();
  EXPECT_EQ(ParamOf(result.tracks[0].state, 7), 1.0);
  EXPECT_EQ(ParamOf(result.tracks[1].state, 7), 0.0);
}

TEST_P(LevoraFormats, LinearPhaseStateShowsTheHostItsLatencyAndStatesRoundTrip)
{
  const std::vector<uint8_t> blank = LoadPlugin(GetParam().path)->SaveState();
  SessionSpec spec;
  spec.frames = 14400;
  spec.realTime = true;  // the latency is reported from the engine's idle, every 0.1 s of the steady clock
  spec.tracks = {{.name = "Keys", .plugin = GetParam().path, .input = kTone,
                  .state = WithKitChunk(blank, ChunkWithText("lvr 1\neqMode 2\nmeasuredLufs -23.5\n"))}};
  Session session(spec);
  session.Render();
  ASSERT_NE(session.Plugin(0), nullptr) << session.TrackError(0);
  // CLAP hosts take a new latency at the restart the plug-in asks for; VST3 reads it at once.
  if (std::string(GetParam().name) == "VST3") {
    EXPECT_EQ(session.Plugin(0)->Latency().value, 3072);
  }
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
  EXPECT_GE(result.tracks[0].record.latencyChanges, 1);
  const std::string text = TextOf(result.tracks[0].state);
  EXPECT_NE(text.find("\neqMode 2\n"), std::string::npos);
  EXPECT_NE(text.find("\nmeasuredLufs -23.5\n"), std::string::npos);

  auto again = LoadPlugin(GetParam().path);
  again->LoadState(result.tracks[0].state);
  EXPECT_EQ(KitChunkOf(again->SaveState()), KitChunkOf(result.tracks[0].state));
  // Damaged states are refused or read as far as they go, never a crash.
  std::vector<uint8_t> cut = KitChunkOf(result.tracks[0].state);
  cut.resize(cut.size() / 2);
  for (const std::vector<uint8_t>& bad : {cut, std::vector<uint8_t>(400, 0xFF), std::vector<uint8_t>(3, 0)}) {
    try {
      again->LoadState(WithKitChunk(blank, bad));
    } catch (const HostError&) {
    }
  }
  EXPECT_FALSE(again->SaveState().empty());
}

// The host's bypass switch and "Bypass Gain Staging" move together (VST3 only: CLAP has no such switch).
TEST(LevoraVst3, HostBypassSetsBypassGainStaging)
{
  SessionSpec spec;
  spec.frames = 48000;
  spec.tracks = {{.name = "Gtr", .plugin = KV_LEVORA_VST3, .input = kTone, .changes = {{"Bypass", 1.0, 0, true}}}};
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();
  EXPECT_EQ(ParamOf(result.tracks[0].state, 15), 1.0);

  // And the other way: the parameter switched on sends one bypass edit to the host.
  spec.tracks[0].changes = {{"Bypass Gain Staging", 1.0, 0}};
  const SessionResult back = RunSession(spec);
  ASSERT_TRUE(back.ok()) << back.Errors();
  int edits = 0;
  for (const HostRecord::Edit& e : back.tracks[0].record.edits)
    if (e.paramId == 20 && e.kind == HostRecord::Edit::Kind::Perform) {
      ++edits;
      EXPECT_EQ(e.value, 1.0);
    }
  EXPECT_EQ(edits, 1);
}

// One registry per plug-in file: a VST3 Master does not rule the CLAP instances.
TEST(LevoraSession, OneRegistryPerFile)
{
  SessionSpec spec;
  spec.frames = kTone.NumFrames();
  spec.tracks = {{.name = "Gtr", .plugin = KV_LEVORA_CLAP, .input = kTone},
                 {.name = "Master Bus", .plugin = KV_LEVORA_VST3, .changes = {{"DCA (all tracks)", -6.0, 0}}}};
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();
  EXPECT_EQ(ParamOf(result.tracks[1].state, 7), 1.0);
  EXPECT_NEAR(TailDb(result.tracks[0].output), kToneDb, 0.05);
}

// The ceiling a host sets between two steps is the one the gain stage holds to; its text names it.
TEST_P(LevoraFormats, HostTextsNameTheValueInUse)
{
  auto plugin = LoadPlugin(GetParam().path);
  ExpectHostTexts(*plugin, std::string(GetParam().name) == "VST3",
                  {{3, -0.25, "-0.25", "dB"}, {3, -1, "-1.0", "dB"}, {3, -12.5, "-12.5", "dB"}});
}

INSTANTIATE_TEST_SUITE_P(Both, LevoraFormats, ::testing::Values(kVst3, kClap));

}  // namespace
