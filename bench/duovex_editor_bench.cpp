// KV Duovex editor: the band statistics of the loudness view as every frame rebuilds them, for twenty prepared
// 3-minute files in the style with curves and bars.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "AnalysisPreparedFile.h"
#include "BandStatistics.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int kFiles = 20;

// Noise bursts with a slowly moving level, so the band levels spread like music.
kelvara::DecodedAudio Material(size_t frames)
{
  kelvara::DecodedAudio d;
  d.sampleRate = kRate;
  d.channels = 2;
  d.left.resize(frames);
  d.right.resize(frames);
  uint32_t state = 5;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / 16777216.0 * 2.0 - 1.0;
  };
  for (size_t i = 0; i < frames; ++i) {
    const double level = 0.05 + 0.3 * (0.5 + 0.5 * std::sin(double(i) / kRate * 0.7));
    d.left[i] = float(level * next());
    d.right[i] = float(level * next());
  }
  return d;
}

// One real preparation, then nineteen copies at other levels: the statistics only read the series.
std::vector<std::shared_ptr<kelvara::PreparedFile>> TwentyFiles()
{
  const auto prepared = kelvara::PrepareDecoded("bench.wav", Material(size_t(180) * kRate), kRate);
  std::vector<std::shared_ptr<kelvara::PreparedFile>> files;
  for (int f = 0; f < kFiles; ++f) {
    auto copy = std::make_shared<kelvara::PreparedFile>(*prepared);
    const float shift = -0.7f * float(f);
    for (auto& s : copy->bandSeries)
      for (float& v : s)
        if (v > -199.0f) v += shift;
    for (auto& s : copy->thirdOctaveSeries)
      for (float& v : s)
        if (v > -199.0f) v += shift;
    copy->integratedLufs += double(shift);
    files.push_back(copy);
  }
  return files;
}

void BM_BandStatisticsTwentyFiles(benchmark::State& state)
{
  const auto files = TwentyFiles();
  kelvara::ui::BandStatsInput in;
  in.a = files[0].get();
  in.b = files[1].get();
  in.matched = true;
  in.style = kelvara::ui::kBandBoth;
  for (const auto& f : files) in.list.push_back(f.get());
  kelvara::ui::BandStatsRecords records;
  for (auto _ : state) {
    kelvara::ui::BuildBandStatistics(in, records);
    benchmark::DoNotOptimize(records);
  }
  state.counters["series values"] = double(files[0]->bandSeries[0].size());
}
BENCHMARK(BM_BandStatisticsTwentyFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
