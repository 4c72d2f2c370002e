// Chronalt.vst3 and Chronalt.clap through kvhost: identity and parameters, audio passed through bit for bit, a
// state made in-process restored and saved back unchanged, and the project name taken from the host's window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Chronalt.h"
#include "TitleWindows.h"
#include "kit/hosting/HostedPlugin.h"
#include "kvhost/KitChunk.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestHostTexts.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;

const Format kVst3{"VST3", KV_CHRONALT_VST3};
const Format kClap{"CLAP", KV_CHRONALT_CLAP};

// The project name: the third field of the chunk.
std::string ProjectNameOf(const std::vector<uint8_t>& state)
{
  const std::vector<uint8_t> chunk = KitChunkOf(state);
  int32_t n = 0;
  std::memcpy(&n, chunk.data() + 12, 4);
  return std::string(chunk.begin() + 16, chunk.begin() + 16 + n);
}

class ChronaltFormats : public ::testing::TestWithParam<Format> {};

TEST_P(ChronaltFormats, IdentityAndParameters)
{
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Info().name, "KV Chronalt");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "1.3.0");
  const std::vector<ParamInfo> params = plugin->Params();
  ASSERT_EQ(params.size(), 12u);
  const char* names[] = {"Timer running",  "Count on transport", "Count on audio", "Hourly rate",
                         "Currency",       "Idle pause",         "Project name from DAW", "Time budget",
                         "Date format",    "Countdown mode",     "Budget unit",    "Money budget"};
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(params[i].name, names[i]);
  }
  EXPECT_EQ(params[0].display, "Running");
  EXPECT_EQ(params[4].display, "EUR");
  if (std::string(GetParam().name) == "VST3") {
    EXPECT_EQ(params[5].unit, "min");  // CLAP has no units
  }
  EXPECT_DOUBLE_EQ(params[11].maxValue, 1000000.0);
  plugin->Activate({48000.0, 512, false});
  EXPECT_EQ(plugin->Latency(), 0);
}

TEST_P(ChronaltFormats, AudioPassesBitIdentical)
{
  auto plugin = LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  const AudioBuffer input = MakeSignal(ParseSignalSpec("noise:-6"), plugin->NumInputChannels(), 48000, 48000.0);
  const AudioBuffer output = plugin->Render(input, {});
  ASSERT_EQ(output.channels.size(), input.channels.size());
  for (size_t c = 0; c < input.channels.size(); ++c) {
    EXPECT_EQ(output.channels[c], input.channels[c]) << c;
  }
}

TEST_P(ChronaltFormats, AnInProcessStateIsRestoredAndSavedBackUnchanged)
{
  setenv("XDG_CONFIG_HOME", "/nonexistent-kv-settings", 1);
  Chronalt local{iplug::InstanceInfo{}};
  local.SetCustomProjectName("Night Drive");
  local.SetUserName("Ann");
  local.AddEntry();
  local.GetParam(chronalt::kHourlyRate)->Set(75);
  local.GetParam(chronalt::kDateFormat)->Set(1);
  iplug::IByteChunk chunk;
  ASSERT_TRUE(local.SerializeState(chunk));
  const std::vector<uint8_t> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());

  auto plugin = LoadPlugin(GetParam().path);
  plugin->LoadState(WithKitChunk(plugin->SaveState(), bytes));
  EXPECT_EQ(KitChunkOf(plugin->SaveState()), bytes);

  // A damaged chunk is refused and leaves the state as it was.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 30);
  EXPECT_THROW(plugin->LoadState(WithKitChunk(plugin->SaveState(), cut)), std::exception);
  EXPECT_EQ(KitChunkOf(plugin->SaveState()), bytes);
}

TEST_P(ChronaltFormats, ProjectNameFromTheHostsWindow)
{
  KV_NEED_X_SERVER(x);
  const unsigned long window =
      chronalt::test::MakeTitledWindow(*x, 640, 480, "Night Drive [/songs/Night Drive.RPP] - REAPER v7.1");
  SetPosedHostName("REAPER");
  auto plugin = LoadPlugin(GetParam().path);
  SetPosedHostName("");
  ASSERT_GT(plugin->Instance().NumTimers(), 0u);
  plugin->Instance().FireAllTimers();
  EXPECT_EQ(ProjectNameOf(plugin->SaveState()), "Night Drive");

  // Posing as no known host, the whole text after the last " - " is the name.
  auto other = LoadPlugin(GetParam().path);
  other->Instance().FireAllTimers();
  EXPECT_EQ(ProjectNameOf(other->SaveState()), "REAPER v7.1");
  x->DestroyWindow(window);
}

// The budgets count with the value the host set; their texts have the digits of their steps (a minute is 1/60 h)
// and more only for a value between two steps.
TEST_P(ChronaltFormats, HostTextsNameTheValueInUse)
{
  auto plugin = LoadPlugin(GetParam().path);
  ExpectHostTexts(*plugin, std::string(GetParam().name) == "VST3",
                  {{11, 1234.5, "1234.5", ""},
                   {11, 1234, "1234", ""},
                   {7, 1.5, "1.50", "h"},
                   {7, 0.1, "0.10", "h"},
                   {7, 2, "2.00", "h"},
                   {3, 49.95, "49.95", ""}});
}

INSTANTIATE_TEST_SUITE_P(Both, ChronaltFormats, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
