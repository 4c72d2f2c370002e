// The audio thread processes while the UI thread loads, swaps, bypasses, clears and prepares, and reads the
// read-outs: under ThreadSanitizer nothing may race, and under any build nothing may crash.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "ChainEngine.h"
#include "FakePlugin.h"

namespace pc {
namespace {

TEST(EngineThreads, SlotChangesWhileTheAudioThreadRuns)
{
  auto fakes = std::make_shared<test::FakeLoader>();
  ChainEngine engine{test::MakeLoader(fakes)};
  engine.Prepare(48000.0, 256, 2);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};

  // Stands in for the host's audio thread; its buffers and settings are its own, so the engine and
  // the two atomics are what both threads touch.
  std::thread audio([&] {
    std::vector<double> l(256, 0.1), r(256, -0.1);
    double* io[2] = {l.data(), r.data()};
    EngineSettings settings;
    settings.match[0] = settings.match[1] = true;
    TransportInfo transport;
    while (!stop.load()) {
      // Flips every 50 blocks: 0 to 49 play, 50 to 99 stand still.
      transport.playing = (blocks.load() / 50) % 2 == 0;
      engine.ProcessBlock(io, io, 2, 256, settings, transport);
      blocks.fetch_add(1);
    }
  });

  float sink = 0.f;
  // Runs on past 200 rounds until 50 blocks are done, so a slowly starting audio thread still
  // overlaps with the changes.
  for (int round = 0; round < 200 || blocks.load() < 50; ++round) {
    const int chain = round % 4, slot = round % 8;
    engine.LoadPlugin(chain, slot, test::Ref(round % 3 ? "gain2" : "lat64"), nullptr, false);
    engine.SetSlotBypass(chain, slot, round % 2 == 0);
    engine.SwapSlots(chain, slot, (chain + 1) % 4, (slot + 3) % 8);
    if (round % 10 == 0) engine.CopyChain(chain, (chain + 2) % 4);
    // Round 25 prepares for 128 samples while the audio thread keeps sending 256, and round 50
    // goes back to 256.
    if (round % 25 == 0) engine.Prepare(48000.0, round % 50 ? 128 : 256, 2);
    if (round % 7 == 0) engine.RequestMeterReset();
    engine.Idle();
    // Summing the read-outs carries any NaN or infinity through to the final check.
    sink += engine.InputLoudness() + engine.ChainLoudness(chain) + engine.MatchGainDb(chain);
    if (round % 5 == 0) engine.ClearSlot((chain + 1) % 4, (slot + 3) % 8);
  }
  stop.store(true);
  // The thread uses the engine by reference, so it must end before the engine is destroyed.
  audio.join();
  engine.ClearAll();
  EXPECT_TRUE(std::isfinite(sink));
  EXPECT_GT(blocks.load(), 0);
}

}  // namespace
}  // namespace pc
