// The per-channel delay's engine on stereo 512-frame blocks at 48 kHz: the steady fast paths (left/right and
// mid/side), a block that starts with a delay crossfade, and crossfades through every frame.
#include "DelayEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;
constexpr int kLatency = 480;

enum Path { kSteady, kSteadyMidSide, kFading, kFadingThroughout };

void Engine(benchmark::State& state)
{
  const auto path = Path(state.range(0));
  auto engine = std::make_unique<kelvara::DelayEngine>();
  engine->Reset();

  std::vector<double> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  for (int i = 0; i < kBlock; ++i) {
    left[size_t(i)] = u(rng);
    right[size_t(i)] = u(rng);
  }
  const double* in[2] = {left.data(), right.data()};
  double* out[2] = {outLeft.data(), outRight.data()};
  const bool midSide = path == kSteadyMidSide;
  int32_t delay = kLatency + 1234;
  const auto nextDelay = [&] { delay = delay == kLatency + 1234 ? kLatency + 2345 : kLatency + 1234; };
  for (auto _ : state) {
    if (path == kFadingThroughout) {
      // A new delay every 128 frames, as each fade ends: every frame of the block is a crossfade of two taps.
      for (int part = 0; part < kBlock; part += 128) {
        nextDelay();
        const double* partIn[2] = {left.data() + part, right.data() + part};
        double* partOut[2] = {outLeft.data() + part, outRight.data() + part};
        engine->Process(partIn, partOut, 2, 128, delay, delay + 77, false, true, false, kLatency, midSide);
      }
    } else {
      // A new delay every block: each block starts with a 128-frame crossfade.
      if (path == kFading) nextDelay();
      engine->Process(in, out, 2, kBlock, delay, delay + 77, false, true, false, kLatency, midSide);
    }
    benchmark::ClobberMemory();
  }
  const double audioSeconds = double(state.iterations()) * kBlock / kRate;
  // Seconds of stereo audio per second of CPU time: the real-time factor on one core.
  state.counters["realtime_x"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.SetLabel(path == kFadingThroughout ? "crossfading throughout"
                 : path == kFading        ? "fading"
                 : midSide                ? "steady mid/side"
                                          : "steady left/right");
}

}  // namespace

BENCHMARK(Engine)->Arg(kSteady)->Arg(kSteadyMidSide)->Arg(kFading)->Arg(kFadingThroughout);

BENCHMARK_MAIN();
