// Our 8192-point forward FFT against FFTW's in-place FFTW_ESTIMATE plan of the same size (reference only).
// Both refill their buffer from the same input each iteration, so the copy costs the same on both sides.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "shared/Fft.h"

namespace {

constexpr int kSize = 8192;

std::vector<std::complex<float>> Noise() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<std::complex<float>> x(kSize);
  for (auto& v : x) v = {dist(rng), dist(rng)};
  return x;
}

void BM_KelvaraFftForward8192(benchmark::State& state) {
  kelvara::Fft fft(kSize);
  const auto input = Noise();
  std::vector<std::complex<float>> buffer(kSize);
  for (auto _ : state) {
    std::memcpy(buffer.data(), input.data(), sizeof(float) * 2 * kSize);
    fft.Transform(buffer.data(), false);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_KelvaraFftForward8192);

void BM_FftwEstimateForward8192(benchmark::State& state) {
  auto* buffer = fftwf_alloc_complex(kSize);
  const fftwf_plan plan = fftwf_plan_dft_1d(kSize, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
  const auto input = Noise();
  for (auto _ : state) {
    std::memcpy(buffer, input.data(), sizeof(float) * 2 * kSize);
    fftwf_execute(plan);
    benchmark::DoNotOptimize(buffer);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(buffer);
}
BENCHMARK(BM_FftwEstimateForward8192);

}  // namespace

BENCHMARK_MAIN();
