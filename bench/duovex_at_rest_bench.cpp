// KV Duovex at rest, as a host runs an instance with its editor closed: nothing loaded, or a version playing on side
// B without a listening filter. One iteration is one second of 48 kHz stereo noise with the transport running, in
// blocks of 256 frames on the audio side and an idle tick every 33 ms (the kit's idle clock) on the user-interface
// side, so the counter "core_percent" is the instance's share of one core, both threads together.
// bench/duovex_vs_meter.sh sets it against a loudness meter's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Duovex.h"
#include "PreparedSource.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kTicksPerSecond = 30;

std::vector<double> Noise(size_t n, uint32_t seed)
{
  std::vector<double> x(n);
  for (double& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = double(int32_t(seed)) / 2147483648.0 * 0.25;
  }
  return x;
}

class Instance {
public:
  explicit Instance(bool versionPlaying)
  {
    // Settings of its own, so no default preset of the user's plays a file.
    const auto config = kelvara::test::ProcessTempFolder() / "duovex-at-rest-bench";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("HOME", config.c_str(), 1);
    plug = std::make_unique<KVDuovex>(iplug::InstanceInfo{});
    plug->SetSampleRateAndBlockSize(kRate, kBlock);
    plug->OnReset();
    if (versionPlaying) {
      auto source = std::make_shared<kelvara::PreparedSource>();
      source->left = std::vector<float>(size_t(kRate) * 60, 0.1f);
      source->right = source->left;
      plug->Engine().commands.PostSource(1, source);
      plug->Engine().SelectSide(1);
    }
    for (int s = 0; s < 3; ++s) Second();  // the first tick takes the rate; the live meter fills its windows
  }

  void Second()
  {
    int64_t done = 0;
    for (int tick = 0; tick < kTicksPerSecond; ++tick) {
      const int64_t until = int64_t(kRate) * (tick + 1) / kTicksPerSecond;
      for (; done + kBlock <= until; done += kBlock) Block();
      plug->UiTick();
    }
  }

  void Block()
  {
    const size_t at = size_t(position % int64_t(left.size() - kBlock));
    double* in[2] = {left.data() + at, right.data() + at};
    double* out[2] = {outL.data(), outR.data()};
    time.mTransportIsRunning = true;
    time.mSamplePos = double(position);
    plug->SetTimeInfo(time);
    plug->ProcessBuffers(in, 2, out, 2, kBlock);
    position += kBlock;
  }

private:
  std::unique_ptr<KVDuovex> plug;
  std::vector<double> left = Noise(size_t(kRate) * 4, 1), right = Noise(size_t(kRate) * 4, 2);
  std::vector<double> outL = std::vector<double>(kBlock), outR = std::vector<double>(kBlock);
  iplug::ITimeInfo time;
  int64_t position = 0;
};

// Argument 0: nothing loaded; 1: a version playing on side B.
void BM_DuovexSecondAtRest(benchmark::State& state)
{
  Instance instance(state.range(0) == 1);
  for (auto _ : state) instance.Second();
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DuovexSecondAtRest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The audio side alone: one block of 256 frames.
void BM_DuovexBlock256(benchmark::State& state)
{
  Instance instance(state.range(0) == 1);
  for (auto _ : state) instance.Block();
}
BENCHMARK(BM_DuovexBlock256)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
