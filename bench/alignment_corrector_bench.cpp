// AlignmentCorrector per sample: stereo, fractional delay and four all-pass bands, steady and while crossfading.
#include "shared/AlignmentCorrector.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Times a stereo corrector on 512-frame blocks of fixed-seed noise, either under one set of
// settings or switching between two that differ only in delay. Setup and noise generation stay
// outside the timed loop; the switches are timed with the processing.
constexpr int kBlock = 512;

kelvara::CorrectionSettings FourBands(float delay)
{
  kelvara::CorrectionSettings s;
  s.enabled = true;
  s.delaySamples = delay;
  s.spectralEnabled = true;
  s.bandCount = 4;
  s.bands[0] = {90.0f, 0.7f, 0.0f};
  s.bands[1] = {450.0f, 1.2f, 0.0f};
  s.bands[2] = {2200.0f, 2.0f, 0.0f};
  s.bands[3] = {8000.0f, 0.9f, 0.0f};
  return s;
}

void Corrector(benchmark::State& state)
{
  const bool fading = state.range(0) != 0;
  auto corrector = std::make_unique<kelvara::AlignmentCorrector>();
  corrector->settings = FourBands(37.4f);
  corrector->Reset(48000.0);

  std::vector<float> left(kBlock), right(kBlock);
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  for (int i = 0; i < kBlock; ++i)
  {
    left[i] = u(rng);
    right[i] = u(rng);
  }
  float* channels[2] = {left.data(), right.data()};
  float delay = 37.4f;
  for (auto _ : state)
  {
    // With fewer than 512 fade samples left, the fade would end inside the next block, so a new
    // switch comes first.
    if (fading && corrector->fadeRemaining < kBlock)
    {
      // 37.4 is not above 40, so the first switch goes to 41.7 and the next back to 37.4.
      delay = delay > 40.0f ? 37.4f : 41.7f;
      corrector->SwitchTo(FourBands(delay));
    }
    corrector->Process(channels, 2, kBlock);
    benchmark::ClobberMemory();
  }
  // One iteration counts 512 x 2 = 1024 items.
  state.SetItemsProcessed(state.iterations() * kBlock * 2);
  state.SetLabel("items = samples (frames x 2 channels)");
}

} // namespace

// Argument 0: one coefficient set in force; 1: crossfading between two sets all the time.
BENCHMARK(Corrector)->Name("AlignmentCorrector")->Arg(0)->Arg(1);
BENCHMARK_MAIN();
