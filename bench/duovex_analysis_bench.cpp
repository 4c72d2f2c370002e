// KV Duovex analysis: aligning a 3-minute version with a 3-minute reference on the user-interface thread (coarse
// onset correlation and the refinement on transients), one idle tick of live analysis of both sides, and the
// plug-in's whole UI tick on settled digital silence.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "Alignment.h"
#include "AnalysisPreparedFile.h"
#include "Duovex.h"
#include "LiveAnalysis.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr uint32_t kRate = 48000;

// Decaying noise bursts at irregular times, so that the alignment has onsets to find.
std::vector<float> Material(size_t n, uint32_t seed)
{
  std::vector<float> x(n, 0.0f);
  uint32_t state = seed;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / 16777216.0;
  };
  for (size_t at = kRate / 20; at < n; at += size_t((0.12 + 0.5 * next()) * kRate)) {
    const double amplitude = 0.2 + 0.6 * next(), decay = 0.01 + 0.08 * next();
    for (size_t i = at; i < n && i < at + kRate / 2; ++i)
      x[i] += float(amplitude * std::exp(-double(i - at) / kRate / decay) * (2.0 * next() - 1.0));
  }
  return x;
}

std::shared_ptr<const kelvara::PreparedFile> Prepare(size_t delay, size_t frames)
{
  const std::vector<float> l = Material(frames, 11), r = Material(frames, 12);
  kelvara::DecodedAudio d;
  d.sampleRate = kRate;
  d.channels = 2;
  d.left.assign(delay, 0.0f);
  d.right.assign(delay, 0.0f);
  d.left.insert(d.left.end(), l.begin(), l.end() - std::ptrdiff_t(delay));
  d.right.insert(d.right.end(), r.begin(), r.end() - std::ptrdiff_t(delay));
  return kelvara::PrepareDecoded("bench.wav", std::move(d), kRate);
}

void BM_AlignThreeMinuteFiles(benchmark::State& state)
{
  const size_t frames = size_t(180) * kRate;
  const auto reference = Prepare(0, frames);
  const auto version = Prepare(kRate * 3 / 2, frames);
  for (auto _ : state) {
    kelvara::AlignmentResult a = kelvara::AlignOnsets({reference->onsetStepSeconds, &reference->onsetEnvelopes},
                                                      {version->onsetStepSeconds, &version->onsetEnvelopes}, 30.0);
    a.offset = kelvara::RefineOffset(reference->source->left, reference->source->right, version->source->left,
                                     version->source->right, kRate, a.offset, 0.012);
    benchmark::DoNotOptimize(a);
    if (a.status != 2 || a.offset * kRate != 72000.0) state.SkipWithError("alignment not found");
  }
}
BENCHMARK(BM_AlignThreeMinuteFiles)->Unit(benchmark::kMillisecond);

// One editor frame (33 ms) of frames for both sides, as the idle tick feeds them.
void BM_LiveAnalysisIdleTick(benchmark::State& state)
{
  kelvara::CorrelationAnalyser analyser;
  analyser.SetRate(kRate);
  const size_t perTick = kRate * 33 / 1000;
  const std::vector<float> l = Material(kRate * 4, 21), r = Material(kRate * 4, 22);
  std::vector<kelvara::HistoryFrame> frames(perTick);
  std::vector<double> seconds(perTick);
  size_t at = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < perTick; ++i, at = (at + 1) % l.size()) {
      frames[i] = {l[at], r[at], r[at] * 0.5f, l[at] * 0.5f};
      seconds[i] = double(at) / kRate;
    }
    analyser.ProcessStereo(frames, seconds, true);
  }
}
BENCHMARK(BM_LiveAnalysisIdleTick)->Unit(benchmark::kMicrosecond);

// What the live views need of an editor (they are fed only while one exists).
struct AnyEditor : iplug::IEditorLink {
  void SendParameterValueFromDelegate(int, double) override {}
};

// The plug-in's UI tick with its editor open in a host that feeds digital silence with the transport stopped, once
// the live analysis has settled (7 s): three blocks of 512 frames per tick, processed untimed.
void BM_UiTickSettledSilence(benchmark::State& state)
{
  // Settings of its own, so no default preset of the user's plays a file.
  const std::filesystem::path config = kelvara::test::ProcessTempFolder() / "duovex-analysis-bench";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  KVDuovex plug(iplug::InstanceInfo{});
  AnyEditor editor;
  plug.AttachEditor(&editor);
  plug.SetSampleRateAndBlockSize(kRate, 512);
  plug.OnReset();
  std::vector<double> zeros(512, 0.0), left(512), right(512);
  double* inputs[2] = {zeros.data(), zeros.data()};
  double* outputs[2] = {left.data(), right.data()};
  const auto blocks = [&] {
    for (int b = 0; b < 3; ++b) plug.ProcessBlock(inputs, outputs, 512);
  };
  for (int tick = 0; tick < 7 * 30; ++tick) {
    blocks();
    plug.UiTick();
  }
  for (auto _ : state) {
    state.PauseTiming();
    blocks();
    state.ResumeTiming();
    plug.UiTick();
  }
  plug.DetachEditor();
}
BENCHMARK(BM_UiTickSettledSilence)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
