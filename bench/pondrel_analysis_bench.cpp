// Pondrel's measurement of a whole file. PondrelMeter: the loudness meter alone on the 60 s of loudness_program.h,
// fed and read as the analysis does, against libebur128 with the same measurements on. PondrelFile: analyze_file on
// the file named by PONDREL_BENCH_FILE (bench/pondrel_vs_ffmpeg.sh makes an hour of audio and times it against
// ffmpeg's meter).
#include "analyze_file.h"
#include "loudness_meter.h"
#include "loudness_program.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using loudness_program::kFrames;
using loudness_program::kRate;

constexpr int kDecodedBlock = 4096;   // about what the WAV demuxer hands out per packet
constexpr int kPointFrames = kRate / 10;  // the curve asks momentary and short-term loudness every 100 ms

void PondrelMeter(benchmark::State& state)
{
  const auto& audio = loudness_program::Audio().interleaved;
  for (auto _ : state)
  {
    std::string error;
    auto meter = pondrel::LoudnessMeter::create(2, kRate, error);
    int sincePoint = 0;
    for (int pos = 0; pos < kFrames; pos += kDecodedBlock)
    {
      const int frames = std::min(kDecodedBlock, kFrames - pos);
      meter->addFrames(audio.data() + 2 * pos, static_cast<std::size_t>(frames));
      if ((sincePoint += frames) >= kPointFrames)
      {
        benchmark::DoNotOptimize(meter->momentary());
        benchmark::DoNotOptimize(meter->shortTerm());
        sincePoint = 0;
      }
    }
    benchmark::DoNotOptimize(meter->integrated());
    benchmark::DoNotOptimize(meter->loudnessRange());
    benchmark::DoNotOptimize(meter->truePeak(0));
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void Libebur128(benchmark::State& state)
{
  const auto& audio = loudness_program::Audio().interleaved;
  const int mode = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA |
                   EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK;
  for (auto _ : state)
  {
    ebur128_state* st = ebur128_init(2, kRate, mode);
    double value = 0.0;
    int sincePoint = 0;
    for (int pos = 0; pos < kFrames; pos += kDecodedBlock)
    {
      const int frames = std::min(kDecodedBlock, kFrames - pos);
      ebur128_add_frames_float(st, audio.data() + 2 * pos, static_cast<std::size_t>(frames));
      if ((sincePoint += frames) >= kPointFrames)
      {
        ebur128_loudness_momentary(st, &value);
        ebur128_loudness_shortterm(st, &value);
        benchmark::DoNotOptimize(value);
        sincePoint = 0;
      }
    }
    ebur128_loudness_global(st, &value);
    ebur128_loudness_range(st, &value);
    ebur128_true_peak(st, 0, &value);
    benchmark::DoNotOptimize(value);
    ebur128_destroy(&st);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void PondrelFile(benchmark::State& state)
{
  const char* path = std::getenv("PONDREL_BENCH_FILE");
  if (path == nullptr || *path == '\0')
  {
    state.SkipWithError("PONDREL_BENCH_FILE names no file");
    return;
  }
  for (auto _ : state)
  {
    const auto outcome = pondrel::analyze_file(path);
    if (!outcome.report)
    {
      state.SkipWithError(outcome.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(outcome.report->integrated);
  }
}

} // namespace

BENCHMARK(PondrelMeter)->Unit(benchmark::kMillisecond);
BENCHMARK(Libebur128)->Name("libebur128")->Unit(benchmark::kMillisecond);
BENCHMARK(PondrelFile)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
