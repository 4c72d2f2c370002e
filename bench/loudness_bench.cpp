// Our BS.1770 meter against libebur128 on the same 60 s of stereo 48 kHz audio, both measuring momentary,
// short-term and integrated loudness.
#include "shared/LoudnessMeter.h"

#include "loudness_program.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>

namespace {

using loudness_program::Audio;
using loudness_program::kFrames;
using loudness_program::kRate;
using loudness_program::Program;

constexpr int kHostBlock = 512;
constexpr int kReadoutFrames = kRate / 10; // a meter display reads ten times a second

// Host blocks cut further at the meter's 10 ms block boundaries, as its callers do.
void FeedKelvara(kelvara::LoudnessMeter& meter, const float* const* channels, int offset, int count)
{
  for (int done = 0; done < count;)
  {
    const int n = std::min(meter.blockLength - meter.samplesInBlock, count - done);
    meter.ProcessFloat(channels, 2, offset + done, n);
    done += n;
  }
}

void Kelvara(benchmark::State& state)
{
  const bool live = state.range(0) != 0;
  const Program& audio = Audio();
  const float* channels[2] = {audio.left.data(), audio.right.data()};
  kelvara::LoudnessMeter meter;
  for (auto _ : state)
  {
    meter.SetSampleRate(kRate);
    for (int pos = 0; pos < kFrames; pos += kHostBlock)
    {
      FeedKelvara(meter, channels, pos, std::min(kHostBlock, kFrames - pos));
      if (live && (pos / kHostBlock) % (kReadoutFrames / kHostBlock) == 0)
      {
        benchmark::DoNotOptimize(meter.MomentaryLufs());
        benchmark::DoNotOptimize(meter.ShortTermLufs());
        benchmark::DoNotOptimize(meter.IntegratedLufs());
      }
    }
    benchmark::DoNotOptimize(meter.MomentaryLufs());
    benchmark::DoNotOptimize(meter.ShortTermLufs());
    benchmark::DoNotOptimize(meter.IntegratedLufs());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void Libebur128(benchmark::State& state)
{
  const bool live = state.range(0) != 0;
  const Program& audio = Audio();
  for (auto _ : state)
  {
    ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I);
    double value = 0.0;
    for (int pos = 0; pos < kFrames; pos += kHostBlock)
    {
      ebur128_add_frames_float(st, audio.interleaved.data() + 2 * pos, std::min(kHostBlock, kFrames - pos));
      if (live && (pos / kHostBlock) % (kReadoutFrames / kHostBlock) == 0)
      {
        ebur128_loudness_momentary(st, &value);
        ebur128_loudness_shortterm(st, &value);
        ebur128_loudness_global(st, &value);
        benchmark::DoNotOptimize(value);
      }
    }
    ebur128_loudness_momentary(st, &value);
    ebur128_loudness_shortterm(st, &value);
    ebur128_loudness_global(st, &value);
    benchmark::DoNotOptimize(value);
    ebur128_destroy(&st);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

// Argument 0: results read once at the end; 1: read ten times a second as a live display does.
BENCHMARK(Kelvara)->Name("LoudnessMeter")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Libebur128)->Name("libebur128")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
