// The meters and the vectorscope ring shared between the audio thread and the editor, without locks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Orbestin.h"
#include "ParamTable.h"

namespace {

using namespace vrenn;

TEST(OrbestinMeterThreads, EditorReadsWhileTheAudioThreadWrites)
{
  Orbestin plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(48000, 256);
  plug.SetChannelConnections(2, 2);
  plug.OnReset();

  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<double> l(256), r(256);
    for (int block = 0; block < 400; ++block) {
      for (int i = 0; i < 256; ++i) {
        l[size_t(i)] = 0.5 * std::sin(0.01 * (block * 256 + i));
        r[size_t(i)] = 0.25 * l[size_t(i)];
      }
      double* in[2] = {l.data(), r.data()};
      plug.ProcessBuffers(in, 2, in, 2, 256);
    }
    done = true;
  });

  // The user-interface side: meters, scope copies and edits from the panel.
  std::vector<float> scope(2 * 512);
  uint32_t lastCount = 0;
  int reads = 0;
  while (!done) {
    const Meter m = plug.GetMeter();
    EXPECT_GE(m.correlation, -1.0);
    EXPECT_LE(m.correlation, 1.0);
    const uint32_t n = plug.GetScopeRing().CopyNewest(scope.data(), 512);
    EXPECT_LE(n, 512u);
    for (uint32_t i = 0; i < 2 * n; ++i) ASSERT_LE(std::fabs(scope[i]), 1.0f);
    lastCount = plug.GetScopeRing().writeCount.load(std::memory_order_relaxed);
    plug.SetParameterValue(kSoloInPlace, (reads % 2) ? 0.0 : 1.0);  // no audible effect without a solo
    ++reads;
  }
  audio.join();
  EXPECT_EQ(plug.GetScopeRing().writeCount.load(), 400u * 256u);
  EXPECT_LE(lastCount, 400u * 256u);
  EXPECT_TRUE(plug.GetMeter().hasSignal);
  EXPECT_NEAR(plug.GetMeter().balance, 20 * std::log10(0.25), 0.5);
}

}  // namespace
