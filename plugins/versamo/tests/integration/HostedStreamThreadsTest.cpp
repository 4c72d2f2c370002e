// This tree's plug-ins streamed on an audio thread inside the chains while the UI thread serves them from the idle
// tick (their timers, descriptors and callbacks), saves their state and swaps them: under ThreadSanitizer nothing
// may race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ChainEngine.h"

namespace pc {
namespace {

TEST(HostedStreamThreads, IdleServingAlongsideTheAudioThread)
{
  ChainEngine engine{LoadPlugin};
  engine.Prepare(48000.0, 256, 2);
  ASSERT_EQ(engine.LoadPlugin(0, 0, {kFormatVst3, KV_ORBESTIN_VST3, "", "", "", ""}, nullptr, false), "");
  ASSERT_EQ(engine.LoadPlugin(1, 0, {kFormatClap, KV_ORBESTIN_CLAP, "", "", "", ""}, nullptr, false), "");
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};

  std::thread audio([&] {
    std::vector<double> l(256, 0.1), r(256, -0.1);
    double* io[2] = {l.data(), r.data()};
    EngineSettings settings;
    TransportInfo transport;
    transport.playing = true;
    while (!stop.load()) {
      settings.chain = int32_t(blocks.load() / 20 % 2);
      engine.ProcessBlock(io, io, 2, 256, settings, transport);
      transport.samplePosition += 256;
      blocks.fetch_add(1);
    }
  });

  std::vector<ChainEntry> saved;
  for (int round = 0; round < 300 || blocks.load() < 200; ++round) {
    engine.Idle();
    if (round % 50 == 0) saved = engine.CollectEntries();
    if (round % 100 == 99) engine.SwapSlots(0, 0, 1, 0);
    std::this_thread::yield();
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_TRUE(engine.GetSlotInfo(0, 0).loaded);
  EXPECT_TRUE(engine.GetSlotInfo(1, 0).loaded);
}

}  // namespace
}  // namespace pc
