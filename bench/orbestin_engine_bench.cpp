// Orbestin's matrix engine on stereo blocks of 512 frames at 48 kHz, as the plug-in drives it: a settings snapshot
// handed over per block, the block processed with the scope ring attached, the meters derived afterwards.
// Counter "x_realtime": seconds of audio processed per second of CPU time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "MatrixEngine.h"
#include "Meter.h"

namespace {

constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

struct Bench {
  vrenn::MatrixEngine engine;
  vrenn::ScopeRing ring;
  std::vector<double> l = std::vector<double>(kFrames), r = std::vector<double>(kFrames);
  std::vector<double> outL = std::vector<double>(kFrames), outR = std::vector<double>(kFrames);

  Bench()
  {
    engine.Reset(kRate);
    engine.SetRing(&ring);
    for (int i = 0; i < kFrames; ++i) {
      l[size_t(i)] = 0.5 * std::sin(0.031 * i) + 0.1 * std::sin(0.0037 * i);
      r[size_t(i)] = 0.4 * std::sin(0.029 * i + 0.3);
    }
  }

  vrenn::Meter Block(const vrenn::MatrixSettings& s)
  {
    engine.SetParams(s);
    const double* in[2] = {l.data(), r.data()};
    double* out[2] = {outL.data(), outR.data()};
    engine.Process(in, out, kFrames);
    return vrenn::MeterFromEnergies(engine.EnergyLeft(), engine.EnergyRight(), engine.CrossEnergy(), engine.Peak());
  }
};

vrenn::MatrixSettings Busy(bool alternate)
{
  vrenn::MatrixSettings s;
  s.routing = alternate ? 3 : 1;
  s.mid_gain = alternate ? -3 : 2;
  s.side_gain = alternate ? 4 : -1;
  s.width = alternate ? 60 : 140;
  s.mono_bass = alternate ? 200 : 90;
  s.output = alternate ? -2 : 1;
  s.mid_pan = alternate ? 30 : -20;
  s.side_pan = alternate ? -40 : 10;
  s.rotation = alternate ? 15 : -10;
  s.input_gain = alternate ? 1.5 : -0.5;
  s.balance = alternate ? 25 : -15;
  s.swap = s.mono = s.flip = s.input_swap = alternate;
  s.invert_left = s.mute_right = alternate;
  s.solo_left = s.solo_mid = !alternate;
  s.solo_in_place = alternate;
  return s;
}

void SetRealtime(benchmark::State& state)
{
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
}

// Every coefficient settled: the common case.
void BM_OrbestinSteady(benchmark::State& state)
{
  Bench b;
  const vrenn::MatrixSettings s = Busy(false);
  b.Block(s);
  for (auto _ : state) benchmark::DoNotOptimize(b.Block(s));
  SetRealtime(state);
}
BENCHMARK(BM_OrbestinSteady);

// Nearly every coefficient gets a new target each block, so the block runs its 10 ms ramps throughout.
void BM_OrbestinRamping(benchmark::State& state)
{
  Bench b;
  const vrenn::MatrixSettings a = Busy(false), c = Busy(true);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    benchmark::DoNotOptimize(b.Block(flip ? c : a));
  }
  SetRealtime(state);
}
BENCHMARK(BM_OrbestinRamping);

}  // namespace

BENCHMARK_MAIN();
