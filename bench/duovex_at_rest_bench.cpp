// KV Duovex at rest, as a host runs an instance with its editor closed: nothing loaded, or a version playing on side
// B without a listening filter. One iteration is one second of 48 kHz stereo noise with the transport running, in
// blocks of 256 frames on the audio side and an idle tick every 33 ms (the kit's idle clock) on the user-interface
// side, so the counter "x_realtime" is seconds of audio per second of work, both threads together. Then the player's
// pass-through alone, block by block or sample by sample. bench/duovex_vs_meter.sh sets a whole instance in a host
// against a loudness meter's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Duovex.h"
#include "InputHistory.h"
#include "Player.h"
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

// The player with nothing loaded passing 256 frames of the host's mix while the transport runs. Argument 0: the
// block paths (1: sample by sample, as they must play); argument 1: an editor reads the history (1) or none does.
void BM_PlayerPassThrough256(benchmark::State& state)
{
  kelvara::Player player;
  kelvara::InputHistory history;
  player.Init(kRate, true);
  player.SetHistory(&history);
  player.SetBlockPaths(state.range(0) == 0);
  history.SetWanted(state.range(1) == 1);
  const std::vector<double> left = Noise(kBlock, 1), right = Noise(kBlock, 2);
  std::vector<double> outL(kBlock), outR(kBlock);
  const double* in[2] = {left.data(), right.data()};
  double* out[2] = {outL.data(), outR.data()};
  int64_t position = 0;
  for (auto _ : state) {
    player.Process(in, 2, out, kBlock, true, double(position));
    position += kBlock;
    benchmark::DoNotOptimize(outL.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayerPassThrough256)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
