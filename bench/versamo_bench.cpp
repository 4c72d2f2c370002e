// KV Versamo's chain engine on stereo blocks of 512 frames at 48 kHz with four empty chains: every chain copied,
// delayed through its ring and measured, the dry ring, nine loudness meters, the match update and the listening mix.
// Counter "x_realtime": seconds of audio processed per second of CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ChainEngine.h"

namespace {

constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

void Render(benchmark::State& state, int mode)
{
  pc::ChainEngine engine{pc::Loader{}};
  engine.Prepare(kRate, kFrames, 2);
  engine.UpdateLatencies();
  // A second of input prepared beforehand, so the loop times only the engine.
  std::vector<double> signal(static_cast<size_t>(kRate));
  for (size_t i = 0; i < signal.size(); ++i)
    signal[i] = 0.3 * std::sin(0.031 * double(i)) + 0.05 * std::sin(0.9 * double(i));
  std::vector<double> l(kFrames), r(kFrames);
  pc::EngineSettings settings;
  settings.mode = mode;
  for (int k = 0; k < 4; ++k) settings.rack[k] = true;
  pc::TransportInfo transport;
  transport.playing = true;
  size_t pos = 0;
  for (auto _ : state) {
    if (pos + kFrames > signal.size()) pos = 0;
    std::copy_n(signal.begin() + int64_t(pos), kFrames, l.begin());
    std::copy_n(signal.begin() + int64_t(pos), kFrames, r.begin());
    pos += kFrames;
    double* io[2] = {l.data(), r.data()};
    engine.ProcessBlock(io, io, 2, kFrames, settings, transport);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
}

void BM_VersamoCompare(benchmark::State& state) { Render(state, 0); }
void BM_VersamoRack(benchmark::State& state) { Render(state, 1); }

}  // namespace

BENCHMARK(BM_VersamoCompare);
BENCHMARK(BM_VersamoRack);
BENCHMARK_MAIN();
