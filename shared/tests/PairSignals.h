#pragma once
// Test signals for the pair analyses: broadband noise and a copy of it shifted by whole samples.
#include <cstdint>
#include <random>
#include <vector>

#include "shared/BlockAnalysis.h"
#include "shared/PairAnalysis.h"

namespace kelvara::testing {

struct NoisePair {
  std::vector<float> a;
  std::vector<float> b;  // a delayed by `delay` samples (B lags A when positive), optionally inverted
};

inline NoisePair MakeDelayedNoise(int length, int delay, bool invert, uint32_t seed = 1) {
  const int margin = delay < 0 ? -delay : delay;
  std::mt19937 rng(seed);
  std::normal_distribution<float> dist(0.0f, 0.25f);
  std::vector<float> base(static_cast<size_t>(length + 2 * margin));
  for (auto& v : base) v = dist(rng);
  NoisePair pair;
  pair.a.resize(static_cast<size_t>(length));
  pair.b.resize(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    pair.a[static_cast<size_t>(i)] = base[static_cast<size_t>(i + margin)];
    pair.b[static_cast<size_t>(i)] = (invert ? -1.0f : 1.0f) * base[static_cast<size_t>(i + margin - delay)];
  }
  return pair;
}

// Feeds every full window (hop 4096) of the pair; returns the number of accepted windows.
inline int AccumulateWindows(PairAnalysis& pair, const NoisePair& signals) {
  BlockAnalyzer analyzer;
  SpectrumFrame fa, fb;
  int accepted = 0;
  for (size_t start = 0; start + kAnalysisBlockSize <= signals.a.size(); start += kAnalysisHop) {
    analyzer.Analyze(signals.a.data() + start, fa);
    analyzer.Analyze(signals.b.data() + start, fb);
    accepted += pair.Accumulate(fa, fb) ? 1 : 0;
  }
  return accepted;
}

inline int WindowsLength(int windows) { return kAnalysisBlockSize + (windows - 1) * kAnalysisHop; }

}  // namespace kelvara::testing
