// Pondrel's measurement of a whole file. PondrelMeter: the loudness meter alone on 60 s of stereo 48 kHz, fed
// and read as the analysis does, against libebur128 with the same measurements on. PondrelFile: analyze_file on
// the file named by PONDREL_BENCH_FILE (bench/pondrel_vs_ffmpeg.sh makes an hour of audio and times it against
// ffmpeg's meter).
#include "analyze_file.h"
#include "loudness_meter.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 60 * kRate;
constexpr int kDecodedBlock = 4096;   // about what the WAV demuxer hands out per packet
constexpr int kPointFrames = kRate / 10;  // the curve asks momentary and short-term loudness every 100 ms

// Tones, a bass line, noise and quiet passages, interleaved stereo.
const std::vector<float>& Program()
{
  static const std::vector<float> samples = [] {
    std::vector<float> out(2 * static_cast<std::size_t>(kFrames));
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int i = 0; i < kFrames; ++i)
    {
      const double t = static_cast<double>(i) / kRate;
      const double level = std::fmod(t, 10.0) < 8.0 ? 1.0 : 0.05;
      const double tone =
          0.3 * std::sin(2 * std::numbers::pi * 440.0 * t) + 0.3 * std::sin(2 * std::numbers::pi * 55.0 * t);
      out[2 * static_cast<std::size_t>(i)] = static_cast<float>(level * tone) + noise(rng);
      out[2 * static_cast<std::size_t>(i) + 1] = static_cast<float>(level * 0.8 * tone) + noise(rng);
    }
    return out;
  }();
  return samples;
}

void PondrelMeter(benchmark::State& state)
{
  const auto& audio = Program();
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
  const auto& audio = Program();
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
