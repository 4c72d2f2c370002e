// Brakkor's editor on the user-interface thread: the view model's refresh of a 10-minute group with a hit every
// 100 ms in a 6-second view at 1280 × 760 (what every drag step costs), one offscreen frame while the host plays:
// bound to the clip, or as an insert whose live lane scrolls with the signal, and that lane's painting alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Brakkor.h"
#include "ColumnEnvelope.h"
#include "DocumentModel.h"
#include "EditorDrawing.h"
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

// An insert fed a 60th of a second at a time, its 4-second live view filled first: snare hits (one every 100 ms), or
// noise whose level swings between -32 and -6 dBFS twice a second (as the hosts' sessions play).
struct InsertFeed {
  explicit InsertFeed(Brakkor& p, bool swingingNoise = false) : plug(p), noise(swingingNoise)
  {
    plug.SetSampleRateAndBlockSize(double(kRate), 800);
    plug.OnReset();
    const int channels = std::max(plug.MaxNInputChannels(), plug.MaxNOutputChannels());
    in.assign(size_t(channels), std::vector<float>(800));
    out = in;
    for (int c = 0; c < channels; ++c) {
      inPtrs.push_back(in[size_t(c)].data());
      outPtrs.push_back(out[size_t(c)].data());
    }
  }
  void Fill()
  {
    for (int i = 0; i < 240; ++i) Block();
  }
  void Block()
  {
    for (int64_t k = 0; k < 800; ++k, ++pos) {
      const int64_t i = pos / 4800, t = pos % 4800;
      float x = (i % 3 ? 0.3f : 0.9f) * float(std::exp(-double(t) / 480.0) * std::sin(0.13 * double(t)));
      if (noise) {
        const double db = -19.0 + 13.0 * std::sin(2.0 * M_PI * 2.0 * double(pos) / double(kRate));
        x = float(std::pow(10.0, db / 20.0)) * std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
      }
      for (auto& c : in) c[size_t(k)] = x;
    }
    plug.ProcessBuffers(inPtrs.data(), plug.MaxNInputChannels(), outPtrs.data(), plug.MaxNOutputChannels(), 800);
  }
  Brakkor& plug;
  std::vector<std::vector<float>> in, out;
  std::vector<float*> inPtrs, outPtrs;
  int64_t pos = 0;
  bool noise;
  std::mt19937 random{7};
};

void BM_InsertEditorFramePlaying(benchmark::State& state)
{
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  Brakkor plug{iplug::InstanceInfo{}};
  InsertFeed feed(plug);
  auto editor = kv_bench::OpenEditorOrSkip(plug, state);
  if (!editor) return;
  feed.Fill();
  for (auto _ : state) {
    feed.Block();
    plug.OnIdle();
    editor->Render();
  }
  SetBudgetShare(state);
}
BENCHMARK(BM_InsertEditorFramePlaying)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The insert's live plot painted in software over the editor's still pixels at 1280 x 760, as each frame paints it
// while the lane scrolls: the grid, the envelope's two halves, its edges and the level lines (no GL); with the feed's
// block and the view model's refresh before it. Argument 0: snare hits, 1: swinging noise.
void BM_InsertLanePainting(benchmark::State& state)
{
  Brakkor plug{iplug::InstanceInfo{}};
  InsertFeed feed(plug, state.range(0) == 1);
  feed.Fill();
  brakkor::ui::ComputeEditorLayout(1280, 760);
  brakkor::ViewModel& vm = plug.GetViewModel();
  const std::vector<uint8_t> still(size_t(1280) * 760 * 4, 40);
  brakkor::ui::EnvelopeLayer layer;
  size_t columns = 0;
  for (auto _ : state) {
    feed.Block();
    vm.Refresh();
    const brakkor::ui::EnvelopeShape shape = brakkor::ui::LaneEnvelopeShape(vm.snapshot, 0, false);
    columns = shape.upper.size();
    benchmark::DoNotOptimize(layer.PaintOver(shape, 1.0f, still.data(), 1280, 760, false));
  }
  state.counters["columns"] = double(columns);
  SetBudgetShare(state);
}
BENCHMARK(BM_InsertLanePainting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
