// Glimra's editor on the user-interface thread with all ten modules at 1100 x 640 and the analysis at FFT 32768:
// the view's own work of a frame (pulling the plug-in's state, the snapshot copy, the display states, the layout, a
// hit test) and a whole offscreen frame, as shares of the 16.7 ms frame at 60 frames per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AnalyzerView.h"
#include "SpectrumAnalyzer.h"
#include "kit/window/OffscreenEditor.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

struct TenModules {
  TenModules()
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    plug = std::make_unique<SpectrumAnalyzer>(iplug::InstanceInfo{});
    plug->SetSampleRateAndBlockSize(48000.0, 512);
    plug->SetChannelConnections(2, 2);
    plug->OnReset();
    plug->GetParam(kFftSize)->Set(3);
    plug->OnParamChange(kFftSize);
    ModuleLayout layout = ModuleLayout::Empty();
    ModuleLayout::Parse("T:V(H(0@0.4,1@0.3,2@0.3)@0.4,H(3@0.1,4@0.2,5@0.2,6@0.25,7@0.25)@0.3,"
                        "H(8@0.5,9@0.5)@0.3);max=-1",
                        layout);
    plug->SetLayout(layout);
    // Noise until the worker has published an analysis at the requested size.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::vector<double> l(512), r(512), outL(512), outR(512);
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {outL.data(), outR.data()};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (plug->Analysis().CopySnapshot().fftSize != 32768 && std::chrono::steady_clock::now() < deadline) {
      for (int i = 0; i < 512; ++i) l[size_t(i)] = noise(rng), r[size_t(i)] = noise(rng);
      plug->ProcessBlock(in, out, 512);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  std::unique_ptr<SpectrumAnalyzer> plug;
};

TenModules& Fixture()
{
  static TenModules fixture;
  return fixture;
}

void SetBudgetShare(benchmark::State& state)
{
  state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * kFrameBudgetMs * 1e-3,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ViewWorkPerFrame(benchmark::State& state)
{
  SpectrumAnalyzer& plug = *Fixture().plug;
  AnalyzerView view({0, 0, 1100, 640}, plug);
  size_t bins = 0, modules = 0;
  float x = 0;
  for (auto _ : state) {
    view.SyncFromPlugin();
    const spectrum::Snapshot snapshot = plug.Analysis().CopySnapshot();
    view.UpdateDisplayStates(snapshot, 1.0 / 60.0);
    const ViewLayout layout = BuildLayout(view.State());
    x = std::fmod(x + 37.0f, 1100.0f);
    benchmark::DoNotOptimize(HitTest(view.State(), layout, x, 300));
    bins = snapshot.spectra[0].size();
    modules = layout.modules.size();
  }
  state.counters["bins"] = double(bins);
  state.counters["modules"] = double(modules);
  SetBudgetShare(state);
}
BENCHMARK(BM_ViewWorkPerFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeOffscreenFrame(benchmark::State& state)
{
  SpectrumAnalyzer& plug = *Fixture().plug;
  std::string error;
  auto editor = iplug::window::OffscreenEditor::Open(plug, error);
  if (!editor) {
    state.SkipWithError(("no offscreen GL: " + error).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(editor->Render());
  SetBudgetShare(state);
}
BENCHMARK(BM_WholeOffscreenFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
