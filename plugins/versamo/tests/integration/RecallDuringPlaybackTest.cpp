// A state recalled from the UI thread while the audio thread plays a chain whose plug-ins change their latency on
// restore: each restart they ask for waits for the next idle tick, which runs it while the audio thread is kept out
// of the plug-in; no block meets a plug-in that is not active and processing. Labelled tsan: the recall and the
// restart run beside the audio thread.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "KVVersamo.h"
#include "StateBytes.h"
#include "kit/hosting/PluginLoader.h"

namespace {

// Activations and broken rules the CLAP fixture counted.
const std::atomic<int>* RestartCounts()
{
  void* handle = dlopen(KV_RESTARTING_CLAP, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return nullptr;
  auto* get = reinterpret_cast<const std::atomic<int>* (*)()>(dlsym(handle, "KvRestartCounts"));
  const std::atomic<int>* counts = get ? get() : nullptr;
  dlclose(handle);
  return counts;
}

std::vector<uint8_t> Latency(uint32_t samples)
{
  std::vector<uint8_t> state;
  pc::test::Append(state, &samples, 4);
  return state;
}

// The kit's test plug-in with a latency, in a VST3 slot's layout.
std::vector<uint8_t> FixtureWithLatency(double samples)
{
  auto loaded = kvhost::TryLoadPlugin(KV_KVHOST_FIXTURE_VST3);
  EXPECT_TRUE(loaded.plugin) << loaded.error;
  if (!loaded.plugin) return {};
  EXPECT_EQ(loaded.plugin->ApplyChanges({{0, 1, samples, false}}), "");
  std::vector<uint8_t> state;
  for (const auto& part : loaded.plugin->SaveStateParts().value) {
    const uint32_t n = uint32_t(part.size());
    pc::test::Append(state, &n, 4);
    state.insert(state.end(), part.begin(), part.end());
  }
  return state;
}

std::vector<uint8_t> Chunk(uint32_t clapLatency, double vst3Latency)
{
  return pc::test::VersamoChunk(
      {pc::test::Entry(0, 0, pc::kFormatClap, KV_RESTARTING_CLAP, false, Latency(clapLatency)),
       pc::test::Entry(1, 0, pc::kFormatVst3, KV_KVHOST_FIXTURE_VST3, false, FixtureWithLatency(vst3Latency))});
}

void Restore(KVVersamo& plug, const std::vector<uint8_t>& bytes)
{
  iplug::IByteChunk chunk;
  chunk.PutBytes(bytes.data(), int(bytes.size()));
  EXPECT_GT(plug.UnserializeState(chunk, 0), 0);
}

TEST(RecallDuringPlayback, RestartsWaitForTheIdleTickAndNoBlockMeetsAStoppedPlugin)
{
  KVVersamo plug{iplug::InstanceInfo{}, pc::LoadPlugin};
  plug.SetSampleRateAndBlockSize(48000.0, 256);
  plug.SetChannelConnections(2, 2);
  plug.OnReset();
  const std::vector<uint8_t> before = Chunk(0, 0), after = Chunk(200, 32);
  Restore(plug, before);
  ASSERT_TRUE(plug.Engine().GetSlotInfo(0, 0).loaded) << plug.Engine().GetSlotInfo(0, 0).error;
  ASSERT_TRUE(plug.Engine().GetSlotInfo(1, 0).loaded) << plug.Engine().GetSlotInfo(1, 0).error;
  const std::atomic<int>* counts = RestartCounts();
  ASSERT_NE(counts, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::thread audio([&] {
    std::vector<double> l(256, 0.1), r(256, -0.1);
    double* io[2] = {l.data(), r.data()};
    while (!stop.load()) {
      plug.ProcessBuffers(io, 2, io, 2, 256);
      blocks.fetch_add(1);
    }
  });
  const auto playFor = [&](long n) {
    for (const long until = blocks.load() + n; blocks.load() < until;) std::this_thread::yield();
  };

  playFor(10);
  Restore(plug, after);
  const int activationsAtRecall = counts[0].load();
  // The new instances play with their restart pending: the CLAP one keeps its old latency until it runs.
  playFor(10);
  EXPECT_EQ(counts[0].load(), activationsAtRecall) << "a restart ran outside the idle tick";
  EXPECT_EQ(plug.GetLatency(), 32);
  plug.OnIdle();
  EXPECT_GT(counts[0].load(), activationsAtRecall) << "the idle tick did not restart the plug-in";
  EXPECT_EQ(plug.GetLatency(), 200);
  playFor(10);
  stop.store(true);
  audio.join();
  EXPECT_EQ(counts[1].load(), 0) << "a block met a plug-in that was not active and processing";
}

}  // namespace
