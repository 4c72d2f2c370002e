// One block pair through the phase analysis: two block analyses and one accumulation, and the final estimate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "shared/BlockAnalysis.h"
#include "shared/PairAnalysis.h"
#include "shared/PhaseResult.h"

namespace {

// The same seed gives the same block on every run, and different seeds give unrelated blocks; the
// length is the one block the analyzer is handed.
std::vector<float> Noise(unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> dist(0.0f, 0.25f);
  std::vector<float> x(kelvara::kAnalysisBlockSize);
  for (auto& v : x) v = dist(rng);
  return x;
}

// The pair is never reset, so its accumulation runs on across all timed iterations.
void BM_PairAnalysisBlockPair(benchmark::State& state) {
  kelvara::BlockAnalyzer analyzer;
  kelvara::PairAnalysis pair;
  kelvara::SpectrumFrame fa, fb;
  const auto a = Noise(1);
  auto b = a;
  // Rotating right by 10 puts a[0] at b[10], so b is a delayed by 10 samples, with its last 10
  // wrapped to the front.
  std::rotate(b.begin(), b.end() - 10, b.end());
  for (auto _ : state) {
    analyzer.Analyze(a.data(), fa);
    analyzer.Analyze(b.data(), fb);
    benchmark::DoNotOptimize(pair.Accumulate(fa, fb));
  }
}
BENCHMARK(BM_PairAnalysisBlockPair);

void BM_PairAnalysisAccumulateOnly(benchmark::State& state) {
  kelvara::BlockAnalyzer analyzer;
  kelvara::PairAnalysis pair;
  kelvara::SpectrumFrame fa, fb;
  // The temporary vector lives until the end of the statement, so its pointer stays valid
  // throughout the call.
  analyzer.Analyze(Noise(1).data(), fa);
  analyzer.Analyze(Noise(2).data(), fb);
  for (auto _ : state) benchmark::DoNotOptimize(pair.Accumulate(fa, fb));
}
BENCHMARK(BM_PairAnalysisAccumulateOnly);

void BM_PairAnalysisEvaluate(benchmark::State& state) {
  kelvara::BlockAnalyzer analyzer;
  kelvara::PairAnalysis pair;
  kelvara::SpectrumFrame fa, fb;
  const auto a = Noise(1);
  analyzer.Analyze(a.data(), fa);
  analyzer.Analyze(a.data(), fb);
  // Eight accumulations of identical blocks come before the timing; the timed loop adds none.
  for (int i = 0; i < 8; ++i) pair.Accumulate(fa, fb);
  kelvara::PhaseResult result;
  for (auto _ : state) {
    pair.Evaluate(result, 10.0);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_PairAnalysisEvaluate);

}  // namespace

BENCHMARK_MAIN();
