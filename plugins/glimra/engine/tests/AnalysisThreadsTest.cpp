// The plug-in with its worker thread: the audio thread captures, the worker measures, readers copy snapshots and
// history at the same time. Meant for ThreadSanitizer; waits spin on the publication count, never sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "SpectrumAnalyzer.h"

namespace {

TEST(AnalysisThreads, CaptureMeasureAndCopyTogether)
{
  std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
  plug->SetSampleRateAndBlockSize(48000.0, 512);
  plug->SetChannelConnections(2, 2);
  plug->OnReset();

  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      const spectrum::Snapshot s = plug->Analysis().CopySnapshot();
      (void)plug->Analysis().CopyHistory();
      ASSERT_TRUE(s.ok);
    }
  });
  std::thread ui([&] {
    for (int i = 0; i < 50 && !done.load(); ++i) {
      plug->GetParam(kFftSize)->Set(i % 4);
      plug->OnParamChange(kFftSize);
      if (i % 10 == 0) plug->OnReset();
    }
  });

  std::vector<double> left(512), right(512), outL(512), outR(512);
  double* in[2] = {left.data(), right.data()};
  double* out[2] = {outL.data(), outR.data()};
  uint64_t frame = 0;
  for (int block = 0; block < 400; ++block) {
    for (int i = 0; i < 512; ++i, ++frame) left[size_t(i)] = right[size_t(i)] = 0.5 * std::sin(0.05 * double(frame));
    plug->ProcessBlock(in, out, 512);
    ASSERT_EQ(outL, left);  // pass-through
  }
  ui.join();
  // Wait for the worker to catch up with everything captured.
  while (plug->Analysis().PublishCount() == 0) std::this_thread::yield();
  done.store(true);
  reader.join();
  EXPECT_EQ(plug->FrameCount(), 400u * 512u);
  EXPECT_TRUE(plug->Analysis().CopySnapshot().ok);
}

TEST(AnalysisThreads, DestructionStopsAnIdleWorker)
{
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
    EXPECT_EQ(plug->Analysis().PublishCount(), 0u);
  }
}

}  // namespace
