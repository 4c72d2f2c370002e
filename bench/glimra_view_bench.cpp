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
#include "NanoVGWork.h"
#include "plugins/glimra/view/tests/TenModuleLayout.h"
#include "kit/window/OffscreenEditor.h"
#include "bench/OffscreenEditorBench.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

ModuleLayout TenModuleLayout()
{
  ModuleLayout layout = ModuleLayout::Empty();
  ModuleLayout::Parse(kTenModuleLayout, layout);
  return layout;
}

struct TenModules {
  // A sixtieth of a second of noise, the worker caught up with it.
  void Play()
  {
    for (int i = 0; i < 800; ++i) l[size_t(i)] = noise(rng), r[size_t(i)] = noise(rng);
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {outL.data(), outR.data()};
    played += 800;
    plug->ProcessBlock(in, out, 800);
    const double wanted = double(played) / 48000 - 0.05;
    while (plug->Analysis().Pending() > 0 || plug->Analysis().CopySnapshot().measuredSeconds < wanted)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  TenModules()
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    plug = std::make_unique<SpectrumAnalyzer>(iplug::InstanceInfo{});
    plug->SetSampleRateAndBlockSize(48000.0, 512);
    plug->SetChannelConnections(2, 2);
    plug->OnReset();
    plug->GetParam(kFftSize)->Set(3);
    plug->OnParamChange(kFftSize);
    plug->SetLayout(TenModuleLayout());
    // Noise until the worker has published an analysis at the requested size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (plug->Analysis().CopySnapshot().fftSize != 32768 && std::chrono::steady_clock::now() < deadline) Play();
  }
  std::unique_ptr<SpectrumAnalyzer> plug;
  std::mt19937 rng{7};
  std::uniform_real_distribution<double> noise{-0.5, 0.5};
  std::vector<double> l = std::vector<double>(800), r = l, outL = l, outR = l;
  int64_t played = 0;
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

// A whole frame while audio plays, drawn offscreen and read back: each frame follows a sixtieth of a second of noise
// (fed and analysed outside the timing), so the meters, curves and pictures move as in a playing host. CPU time on
// every thread of the process: Mesa's software renderer works on threads of its own. Layout 0 is the editor's
// default (the spectrum alone), 1 all ten modules.
void BM_WholeOffscreenFrame(benchmark::State& state)
{
  TenModules& fixture = Fixture();
  SpectrumAnalyzer& plug = *fixture.plug;
  plug.SetLayout(state.range(0) == 0 ? ModuleLayout() : TenModuleLayout());
  auto editor = kv_bench::OpenEditorOrSkip(plug, state);
  if (!editor) return;
  kv_bench::NanoVGWork work;
  work.Watch(editor->Graphics().GetDrawContext());
  editor->Render();
  work.Restart();
  for (auto _ : state) {
    state.PauseTiming();
    fixture.Play();
    state.ResumeTiming();
    benchmark::DoNotOptimize(editor->Render());
  }
  work.Report(state);
  SetBudgetShare(state);
  plug.SetLayout(TenModuleLayout());
}
BENCHMARK(BM_WholeOffscreenFrame)->ArgName("layout")->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
