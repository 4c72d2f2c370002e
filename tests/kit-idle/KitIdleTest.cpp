// The kit's idle tick with no editor open, in both formats, as kvhost's `process` and `session` drive plug-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/hosting/PluginLoader.h"
#include "kit/hosting/Session.h"
#include "kit/vst3/tests/Vst3TestHost.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstcomponent.h"

namespace {

using namespace kvhost;

struct Format {
  const char* name;
  const char* path;
};
const Format kVst3{"VST3", KV_KIT_IDLE_PROBE_VST3};
const Format kClap{"CLAP", KV_KIT_IDLE_PROBE_CLAP};

double IdleTicks(HostedPlugin& plugin)
{
  const std::vector<ParamInfo> params = plugin.Params();
  return params.empty() ? -1.0 : params[0].value;
}

class KitIdle : public ::testing::TestWithParam<Format> {};

TEST_P(KitIdle, ProcessingARenderRunsIdleWithoutAnEditor)
{
  LoadResult loaded = TryLoadPlugin(GetParam().path);
  ASSERT_TRUE(loaded.plugin) << loaded.error;
  ASSERT_EQ(loaded.plugin->Activate({}), "");
  const Result<AudioBuffer> out = loaded.plugin->Render(AudioBuffer(2, 48000, 48000.0), {});
  ASSERT_TRUE(out.ok()) << out.error;
  EXPECT_GE(IdleTicks(*loaded.plugin), 1.0);
}

TEST_P(KitIdle, ASessionTicksEveryInstanceByTheAudioItRenders)
{
  SessionSpec spec;
  spec.frames = 96000;  // 2 s: about 60 ticks of 33 ms
  spec.tracks.push_back({.name = "Kick In", .plugin = GetParam().path});
  spec.tracks.push_back({.name = "Snare Top", .plugin = GetParam().path});
  Session session(spec);
  ASSERT_EQ(session.Error(), "");
  session.Render();
  for (int t = 0; t < session.NumTracks(); ++t) {
    ASSERT_NE(session.Plugin(t), nullptr) << session.TrackError(t);
    const double ticks = IdleTicks(*session.Plugin(t));
    EXPECT_GE(ticks, 50.0) << spec.tracks[size_t(t)].name;
    EXPECT_LE(ticks, 70.0) << spec.tracks[size_t(t)].name;
  }
}

// Each round loads the file anew (its last instance went with the round before), runs idle and unloads it: an idle
// timer or thread left behind would run code that is no longer mapped.
TEST_P(KitIdle, LoadAndUnloadCyclesLeaveNothingRunning)
{
  for (int cycle = 0; cycle < 8; ++cycle) {
    LoadResult loaded = TryLoadPlugin(GetParam().path);
    ASSERT_TRUE(loaded.plugin) << loaded.error;
    ASSERT_EQ(loaded.plugin->Activate({}), "");
    ASSERT_TRUE(loaded.plugin->Render(AudioBuffer(2, 4800, 48000.0), {}).ok());
    EXPECT_GE(IdleTicks(*loaded.plugin), 1.0);
    loaded.plugin.reset();
  }
}

// A VST3 host that offers no run loop, as Ardour with every editor closed: the kit's own thread ticks the instances
// of one file one after the other, as a host's main thread would.
TEST(KitIdleWithoutRunLoop, InstancesOfOneFileTickInTurn)
{
  using namespace Steinberg;
  using namespace Steinberg::Vst;
  kvtest::Module module(std::string(KV_KIT_IDLE_PROBE_VST3) + "/Contents/x86_64-linux/KitIdleProbe.so");
  ASSERT_NE(module.Factory(), nullptr) << module.Error();
  kvtest::HostContext host(false);
  PClassInfo info{};
  ASSERT_EQ(module.Factory()->getClassInfo(0, &info), kResultOk);
  std::vector<IPtr<IEditController>> instances;
  for (int i = 0; i < 4; ++i) {
    FUnknown* raw = nullptr;
    ASSERT_EQ(module.Factory()->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&raw)), kResultOk);
    IPtr<IComponent> component = owned(static_cast<IComponent*>(raw));
    ASSERT_EQ(component->initialize(static_cast<IHostApplication*>(&host)), kResultOk);
    instances.push_back(FUnknownPtr<IEditController>(component));
  }
  const auto plain = [](IEditController& c, ParamID id) {
    return c.normalizedParamToPlain(id, c.getParamNormalized(id));
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto allTicked = [&] {
    for (auto& c : instances)
      if (plain(*c, 0) < 10.0) return false;
    return true;
  };
  while (!allTicked() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(allTicked());
  for (auto& c : instances) {
    EXPECT_EQ(plain(*c, 1), 0.0) << "no tick began while another instance was inside its own";
    FUnknownPtr<IComponent>(c)->terminate();
  }
}

// kvhost posing as such a host: the instance registers no timer with it and ticks on the kit's own thread, with no
// host call serving it.
TEST(KitIdleWithoutRunLoop, AHostThatOffersNoRunLoopLeavesIdleToTheOwnThread)
{
  SetOfferedRunLoop(false);
  LoadResult loaded = TryLoadPlugin(KV_KIT_IDLE_PROBE_VST3);
  SetOfferedRunLoop(true);
  ASSERT_TRUE(loaded.plugin) << loaded.error;
  EXPECT_EQ(loaded.plugin->NumTimers(), 0u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (IdleTicks(*loaded.plugin) < 10.0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(IdleTicks(*loaded.plugin), 10.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, KitIdle, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
