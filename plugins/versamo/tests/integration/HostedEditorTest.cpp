// This tree's Orbestin in both formats loaded into a slot through the real loader, its own editor shown in a hosted
// editor window on a private X server: titled after its place, as large as the editor inside, drawn from the
// idle tick, following the editor's corner grip, hidden by the close box, reopened, and unloaded while open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "KVVersamo.h"
#include "PageTexts.h"
#include "Params.h"
#include "StateBytes.h"
#include "kit/hosting/PluginLoader.h"
#include "X11TestDisplay.h"

// Last: Xlib's macros clash with the kit's names.
#include <X11/Xlib.h>

namespace {

struct Format {
  const char* name;
  pc::PluginRef ref;
};

class HostedEditor : public ::testing::TestWithParam<Format> {};

TEST_P(HostedEditor, OrbestinsEditorOpensClosesAndReopensInItsWindow)
{
  KV_NEED_X_SERVER(server);
  KVVersamo plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.SetChannelConnections(2, 2);
  plug.OnReset();

  plug.LoadIntoSlot(0, 0, GetParam().ref);
  ASSERT_STREQ(plug.StatusText(), pc::status::kPluginLoaded) << plug.Engine().GetSlotInfo(0, 0).error;
  ASSERT_TRUE(plug.IsPluginEditorOpen(0, 0));
  const std::string title = "KV Orbestin  (Chain A, Slot 1)";
  std::vector<unsigned long> windows = server->TopLevelWindowsTitled(title);
  ASSERT_EQ(windows.size(), 1u);
  const unsigned long window = windows[0];
  const unsigned long editor = server->OnlyChild(window);
  ASSERT_NE(editor, 0u) << "the editor is not embedded in the window";
  const std::array<int, 2> size = server->Size(window);
  EXPECT_EQ(server->Size(editor), size);
  EXPECT_GE(size[0], 100);
  EXPECT_GE(size[1], 50);

  // The editor draws from the timers the idle tick serves.
  EXPECT_TRUE(kvtest::X11TestDisplay::Until(
      [&] {
        const auto p = server->Pixel(window, size[0] / 2, size[1] / 2);
        return p[0] + p[1] + p[2] > 0;
      },
      [&] { plug.OnIdle(); }))
      << "nothing drawn";

  // A drag of the editor's corner grip makes it smaller; the window follows it at the idle tick.
  server->Drag(editor, {size[0] - 4, size[1] - 4}, {size[0] * 3 / 4, size[1] * 3 / 4});
  EXPECT_TRUE(kvtest::X11TestDisplay::Until(
      [&] {
        const std::array<int, 2> now = server->Size(window);
        return now[0] < size[0] && now[1] < size[1] && now == server->Size(editor);
      },
      [&] { plug.OnIdle(); }))
      << "the window did not follow the editor";
  const std::array<int, 2> smaller = server->Size(window);

  server->RequestClose(window);
  ASSERT_TRUE(kvtest::X11TestDisplay::Until([&] { return !plug.IsPluginEditorOpen(0, 0); }, [&] { plug.OnIdle(); }));
  EXPECT_TRUE(server->TopLevelWindowsTitled(title).empty());

  plug.OpenPluginEditor(0, 0);
  ASSERT_TRUE(plug.IsPluginEditorOpen(0, 0));
  windows = server->TopLevelWindowsTitled(title);
  ASSERT_EQ(windows.size(), 1u);
  // The editor opens again at the size it was left at.
  EXPECT_EQ(server->Size(windows[0]), smaller);
  for (int i = 0; i < 3; ++i) plug.OnIdle();

  // Unloading while the editor is open closes it first.
  plug.Engine().ClearSlot(0, 0);
  EXPECT_FALSE(plug.IsPluginEditorOpen(0, 0));
  EXPECT_TRUE(server->TopLevelWindowsTitled(title).empty());
  plug.OnIdle();
}

// Orbestin's own state with a width of 180 %, in the slot's layout for its format.
std::vector<uint8_t> WideOrbestin(const pc::PluginRef& ref)
{
  auto setter = kvhost::TryLoadPlugin(ref.path);
  EXPECT_TRUE(setter.plugin) << setter.error;
  if (!setter.plugin) return {};
  EXPECT_EQ(setter.plugin->ApplyChanges({{0, 3, 180.0, false}}), "");
  const auto parts = setter.plugin->SaveStateParts();
  if (ref.format == pc::kFormatClap) return parts.value.at(0);
  std::vector<uint8_t> state;
  for (const auto& part : parts.value) {
    const uint32_t n = uint32_t(part.size());
    pc::test::Append(state, &n, 4);
    state.insert(state.end(), part.begin(), part.end());
  }
  return state;
}

TEST_P(HostedEditor, AClickInTheHostedEditorReachesThePluginsProcessing)
{
  KV_NEED_X_SERVER(server);
  // A slot loaded with a state from this build's folder, which no scan covers: loaded wherever it lies.
  KVVersamo plug{iplug::InstanceInfo{}, pc::LoadPlugin};
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.SetChannelConnections(2, 2);
  plug.OnReset();
  // Unmatched, so the chain's output is the plug-in's.
  plug.SetParameterFromHost(pc::kParamMatch, 0.0);
  const std::vector<uint8_t> state = WideOrbestin(GetParam().ref);
  ASSERT_EQ(plug.Engine().LoadPlugin(0, 0, GetParam().ref, &state, false), "");
  plug.OpenPluginEditor(0, 0);
  const std::vector<unsigned long> windows = server->TopLevelWindowsTitled("KV Orbestin  (Chain A, Slot 1)");
  ASSERT_EQ(windows.size(), 1u);
  const unsigned long editor = server->OnlyChild(windows[0]);
  ASSERT_NE(editor, 0u);

  std::mt19937 rng(5);
  std::uniform_real_distribution<double> noise(-0.3, 0.3);
  std::vector<double> left(512), right(512), outL(512), outR(512);
  // True when the last block came out as it went in.
  auto blockPassesUnchanged = [&] {
    for (size_t i = 0; i < 512; ++i) {
      left[i] = noise(rng);
      right[i] = noise(rng);
    }
    double* in[2] = {left.data(), right.data()};
    double* out[2] = {outL.data(), outR.data()};
    plug.ProcessBuffers(in, 2, out, 2, 512);
    plug.OnIdle();
    for (size_t i = 0; i < 512; ++i)
      if (std::fabs(outL[i] - left[i]) > 1e-6 || std::fabs(outR[i] - right[i]) > 1e-6) return false;
    return true;
  };
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(blockPassesUnchanged()) << "the width does not show";

  server->Click(editor, 335, 109);  // Orbestin's bypass button
  EXPECT_TRUE(kvtest::X11TestDisplay::Until(blockPassesUnchanged, [] {})) << "the bypass never reached the audio";
}

// The gain one block of a steady signal came out with, or NaN when it is not one gain.
double ProcessedGain(KVVersamo& plug)
{
  std::vector<double> left(512), right(512), outL(512), outR(512);
  for (size_t i = 0; i < 512; ++i) left[i] = right[i] = 0.25 + 0.5 * double(i % 7) / 7.0;
  double* in[2] = {left.data(), right.data()};
  double* out[2] = {outL.data(), outR.data()};
  plug.ProcessBuffers(in, 2, out, 2, 512);
  const double gain = outL[0] / left[0];
  for (size_t i = 0; i < 512; ++i)
    if (std::fabs(outL[i] - gain * left[i]) > 1e-6 || std::fabs(outR[i] - gain * right[i]) > 1e-6)
      return std::nan("");
  return gain;
}

// A prepared instance without loudness matching, so a chain's output is its plug-ins'.
void PrepareUnmatched(KVVersamo& plug)
{
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.SetChannelConnections(2, 2);
  plug.OnReset();
  plug.SetParameterFromHost(pc::kParamMatch, 0.0);
}

TEST(ClapEditor, ItsDescriptorsAreServedFromTheIdleTick)
{
  KV_NEED_X_SERVER(server);
  KVVersamo plug{iplug::InstanceInfo{}};
  PrepareUnmatched(plug);
  plug.LoadIntoSlot(0, 0, {pc::kFormatClap, KV_FD_GAIN_CLAP, "", "", "", ""});
  ASSERT_TRUE(plug.IsPluginEditorOpen(0, 0)) << plug.Engine().GetSlotInfo(0, 0).error;
  ASSERT_EQ(server->TopLevelWindowsTitled("Fd Gain  (Chain A, Slot 1)").size(), 1u);
  EXPECT_NEAR(ProcessedGain(plug), 1.0, 1e-6);
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return std::fabs(ProcessedGain(plug) - 0.5) < 1e-6; },
                                            [&] { plug.OnIdle(); }))
      << "the descriptor was never served";
}

TEST(SeparateController, EditsMadeInItsEditorReachItsProcessor)
{
  KV_NEED_X_SERVER(server);
  KVVersamo plug{iplug::InstanceInfo{}};
  PrepareUnmatched(plug);
  plug.LoadIntoSlot(0, 0, {pc::kFormatVst3, KV_SPLIT_GAIN_VST3, "", "", "", ""});
  ASSERT_TRUE(plug.IsPluginEditorOpen(0, 0)) << plug.Engine().GetSlotInfo(0, 0).error;
  ASSERT_EQ(server->TopLevelWindowsTitled("Split Gain  (Chain A, Slot 1)").size(), 1u);

  auto processedGain = [&] { return ProcessedGain(plug); };
  // It met Versamo as its host: its component state (after the slot block's length) is the gain, then that name.
  const std::vector<pc::ChainEntry> entries = plug.Engine().CollectEntries();
  ASSERT_EQ(entries.size(), 1u);
  const std::vector<uint8_t>& state = entries[0].state;
  ASSERT_GE(state.size(), 12u);
  uint32_t componentBytes = 0;
  std::memcpy(&componentBytes, state.data(), 4);
  ASSERT_GE(componentBytes, 8u);
  ASSERT_LE(componentBytes, state.size() - 4);
  EXPECT_EQ(std::string(state.begin() + 12, state.begin() + 4 + componentBytes), "KV Versamo");

  EXPECT_NEAR(processedGain(), 1.0, 1e-6);
  // The editor edits the gain through the host when the idle tick serves its descriptor.
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return std::fabs(processedGain() - 0.5) < 1e-6; },
                                            [&] { plug.OnIdle(); }))
      << "the edit never reached the processor";
}

INSTANTIATE_TEST_SUITE_P(Both, HostedEditor,
                         ::testing::Values(Format{"Vst3", {pc::kFormatVst3, KV_ORBESTIN_VST3, "", "", "", ""}},
                                           Format{"Clap", {pc::kFormatClap, KV_ORBESTIN_CLAP, "", "", "", ""}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
