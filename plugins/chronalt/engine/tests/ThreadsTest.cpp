// The audio thread stamping activity, the idle thread counting and syncing, and a host saving and restoring the
// state from a third thread, all at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Rig.h"

namespace {

std::atomic<double> gNow{1000.0};

using ChronaltThreads = chronalt::test::Rig;

TEST_F(ChronaltThreads, AudioIdleAndStateCallsAtOnce)
{
  // Read on the audio thread while the idle thread moves it.
  chronalt::SetSteadyClockSource([] { return gNow.load(); });
  {
    auto plug = Make();
    plug->GetParam(chronalt::kCountOnTransport)->Set(0);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
      while (!stop.load()) Feed(*plug, 0.5, true);
    });
    std::thread state([&] {
      for (int i = 0; i < 200; ++i) {
        iplug::IByteChunk chunk;
        ASSERT_TRUE(plug->SerializeState(chunk));
        ASSERT_EQ(plug->UnserializeState(chunk, 0), chunk.Size());
      }
    });
    for (int i = 0; i < 2000; ++i) {
      gNow.store(gNow.load() + 0.125);
      plug->OnIdle();
      if (i % 100 == 0) plug->AddEntry();
    }
    state.join();
    stop.store(true);
    audio.join();
    EXPECT_GT(plug->CopyWorkLog().entries.size(), 0u);
  }
}

}  // namespace
