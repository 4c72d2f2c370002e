#pragma once
// The worker's own state and passes: reads the ring, follows format and FFT-size changes, feeds the stereo engine
// and the surround meter in blocks of up to 256 frames and publishes results and loudness history.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "AnalysisEngine.h"
#include "AnalysisState.h"
#include "SurroundMeter.h"

class AnalysisWorker {
public:
  static constexpr size_t kBlock = 256;
  // Without a watcher, one analysis in this many is complete (about one a second at 48 kHz).
  static constexpr int kUnwatchedRefresh = 47;

  explicit AnalysisWorker(AnalysisState& state);
  // One pass: a frame taken from the ring (true) or, with the ring empty, the pending block flushed (false).
  // Throws on the failures that end the worker.
  bool Pass();
  // The passes until the ring is empty, the last one included: the frames taken. The same results as Pass in a loop,
  // without a round of the ring's indexes per frame.
  uint64_t Drain();
  // How long an empty ring waits: short while someone watches, else up to a quarter of the ring's span at the
  // rate (every wake-up costs the machine more than the frames it finds).
  std::chrono::nanoseconds RestAfterDrain() const;
  void FlushBlock();
  // Marks the published snapshot as failed.
  void Fail();

private:
  void Take(CaptureFrame& frame);
  void ResetLoudnessHistory();
  void TickHistory();
  bool CompleteAnalysisWanted();
  void PublishAnalysis();

  AnalysisState& state;
  AnalysisEngine engine{48000.0};
  std::unique_ptr<SurroundMeter> surround;
  std::vector<float> pairs = std::vector<float>(2 * kBlock);
  std::vector<float> frames = std::vector<float>(12 * kBlock);
  spectrum::Snapshot spare;  // the next analysis goes here, then trades places with the published one
  size_t pairCount = 0;
  uint64_t framesSinceFull = 0, framesSinceLight = 0;
  uint64_t nextTick = 0;
  int unwatchedAnalyses = 0;        // analyses since the last complete one while nobody watched
  bool completeAnalysisDue = true;  // the published spectra are of another FFT size, rate or format
  uint32_t lastGeneration = 0;
  double lastSampleRate = 48000.0;
  uint32_t lastChannelCount = 2;
};
