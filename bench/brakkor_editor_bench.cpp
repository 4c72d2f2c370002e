// Brakkor's editor on the user-interface thread: the view model's refresh of a 10-minute group with a hit every
// 100 ms in a 6-second view at 1280 × 760 (what every drag step costs), and one offscreen frame while the host plays:
// bound to the clip, or as an insert whose live lane scrolls with the signal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Brakkor.h"
#include "DocumentModel.h"
#include "EditorLayout.h"
#include "ViewModel.h"
#include "kit/ara/testing/DocumentHost.h"
#include "kit/window/OffscreenEditor.h"
#include "bench/OffscreenEditorBench.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int64_t kRate = 48000;
constexpr int64_t kLength = 600 * kRate;

// A snare track of ten minutes with a decaying hit every 100 ms, analysed, with an editor-only instance bound to it.
struct TenMinutes {
  TenMinutes()
  {
    std::vector<float> x(size_t(kLength), 0.0f);
    for (int64_t p = 2400, i = 0; p + 4800 < kLength; p += 4800, ++i)
      for (int64_t k = 0; k < 2400; ++k)
        x[size_t(p + k)] = (i % 3 ? 0.3f : 0.9f) * std::exp(-double(k) / 480.0) * std::sin(0.13 * double(k));
    std::vector<kvara::testhost::HostTrack> tracks = {{"Snare Top", "", "snare", double(kRate), {std::move(x)}}};
    host.AddTracks(tracks);
    Doc().WaitForAnalyses();
    plug.SetSampleRateAndBlockSize(double(kRate), 512);
    plug.OnReset();
    plug.BindToAraDocument(&host.Controller(), kvara::kEditorViewRole, kvara::kEditorViewRole);
    plug.ResolveEditorTarget();
    plug.GetViewModel().manualTarget = static_cast<brakkor::BrakkorAudioSource*>(host.Track(0).source);
    plug.ResolveEditorTarget();
  }
  brakkor::BrakkorDocumentController& Doc() { return static_cast<brakkor::BrakkorDocumentController&>(host.Controller()); }
  kvara::testhost::DocumentHost host{brakkor::BrakkorFactory()};
  Brakkor plug{iplug::InstanceInfo{}};
};

TenMinutes& Kit()
{
  static TenMinutes kit;
  return kit;
}

void SetBudgetShare(benchmark::State& state)
{
  state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * kFrameBudgetMs * 1e-3,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ViewModelRefreshTenMinutes(benchmark::State& state)
{
  brakkor::ui::ComputeEditorLayout(1280, 760);
  brakkor::ViewModel& vm = Kit().plug.GetViewModel();
  vm.viewStart = 300.0;
  vm.viewSpan = 6.0;
  vm.Refresh();
  size_t points = 0;
  for (auto _ : state) {
    vm.Refresh();
    points = vm.snapshot.points.size();
    benchmark::DoNotOptimize(vm.snapshot);
  }
  state.counters["hits"] = double(vm.snapshot.hitCount);
  state.counters["visible"] = double(points);
  SetBudgetShare(state);
}
BENCHMARK(BM_ViewModelRefreshTenMinutes)->Unit(benchmark::kMicrosecond);

void BM_EditorFramePlaying(benchmark::State& state)
{
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  TenMinutes& kit = Kit();
  auto editor = kv_bench::OpenEditorOrSkip(kit.plug, state);
  if (!editor) return;
  kit.Doc().transportPlaying.store(true);
  double t = 300.0;
  for (auto _ : state) {
    t += 1.0 / 60.0;
    kit.Doc().playheadSeconds.store(t);
    kit.plug.OnIdle();
    editor->Render();
  }
  kit.Doc().transportPlaying.store(false);
  SetBudgetShare(state);
}
BENCHMARK(BM_EditorFramePlaying)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// An insert fed a 60th of a second of snare hits (one every 100 ms) before each frame, its idle step between.
void BM_InsertEditorFramePlaying(benchmark::State& state)
{
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  Brakkor plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(double(kRate), 800);
  plug.OnReset();
  auto editor = kv_bench::OpenEditorOrSkip(plug, state);
  if (!editor) return;
  const int channels = std::max(plug.MaxNInputChannels(), plug.MaxNOutputChannels());
  std::vector<std::vector<float>> in(size_t(channels), std::vector<float>(800)), out = in;
  std::vector<float*> inPtrs, outPtrs;
  for (int c = 0; c < channels; ++c) {
    inPtrs.push_back(in[size_t(c)].data());
    outPtrs.push_back(out[size_t(c)].data());
  }
  int64_t pos = 0;
  const auto block = [&] {
    for (int64_t k = 0; k < 800; ++k, ++pos) {
      const int64_t i = pos / 4800, t = pos % 4800;
      const float x = (i % 3 ? 0.3f : 0.9f) * float(std::exp(-double(t) / 480.0) * std::sin(0.13 * double(t)));
      for (auto& c : in) c[size_t(k)] = x;
    }
    plug.ProcessBuffers(inPtrs.data(), plug.MaxNInputChannels(), outPtrs.data(), plug.MaxNOutputChannels(), 800);
  };
  for (int i = 0; i < 240; ++i) block();  // the 4-second live view filled
  for (auto _ : state) {
    block();
    plug.OnIdle();
    editor->Render();
  }
  SetBudgetShare(state);
}
BENCHMARK(BM_InsertEditorFramePlaying)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
