// Orbestin's editor while a stereo signal plays: each iteration processes a sixtieth of a second and draws the
// offscreen frame the moving vectorscope and meters ask for, at the editor's own scale 1 and 2; and the scope's
// squares alone, drawn as a path or painted. CPU time is the whole process's, a software renderer's threads included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NanoVGWork.h"
#include "Orbestin.h"
#include "kit/graphics/CurveRaster.h"
#include "kit/graphics/IGraphics.h"
#include "kit/window/OffscreenEditor.h"
#include "bench/OffscreenEditorBench.h"

namespace {

constexpr double kRate = 48000;
constexpr int kFrameSamples = 800;  // a sixtieth of a second
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// Two sines a fifth apart with some noise on each side: the scope shows a moving figure over its whole area.
class Signal {
public:
  void Next(std::vector<double>& l, std::vector<double>& r)
  {
    for (size_t i = 0; i < l.size(); ++i, ++n) {
      const double t = double(n) / kRate;
      l[i] = 0.4 * std::sin(2 * M_PI * 220 * t) + 0.1 * Noise();
      r[i] = 0.35 * std::sin(2 * M_PI * 330 * t + 0.7) + 0.1 * Noise();
    }
  }

private:
  double Noise()
  {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / 16777216.0 * 2.0 - 1.0;
  }
  uint32_t state = 7;
  int64_t n = 0;
};

void BM_EditorFramePlaying(benchmark::State& state)
{
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  Orbestin plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(kRate, kFrameSamples);
  plug.SetChannelConnections(2, 2);
  plug.OnReset();
  auto editor = kv_bench::OpenEditorOrSkip(plug, state);
  if (!editor) return;
  iplug::igraphics::IGraphics& g = editor->Graphics();
  g.Resize(g.Width(), g.Height(), float(state.range(0)));
  Signal signal;
  std::vector<double> l(kFrameSamples), r(kFrameSamples);
  auto play = [&] {
    signal.Next(l, r);
    double* io[2] = {l.data(), r.data()};
    plug.ProcessBuffers(io, 2, io, 2, kFrameSamples);
  };
  // The scope's gain settles and the renderer has compiled its shaders before the timing starts.
  for (int i = 0; i < 30; ++i) {
    play();
    editor->Render(false);
  }
  kv_bench::NanoVGWork work;
  work.Watch(editor->Graphics().GetDrawContext());
  int64_t drawn = 0;
  for (auto _ : state) {
    play();
    drawn += editor->Render(false) ? 1 : 0;
  }
  work.Report(state);
  state.counters["drawn"] = double(drawn) / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * kFrameBudgetMs * 1e-3,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The editor's 900 x 522 units at its own scale 1 and 2.
BENCHMARK(BM_EditorFramePlaying)->ArgName("scale")->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The scope's squares alone, at the panel's place in the editor's 900 x 522 units at 1.5 and 3 pixels a design unit
// (the editor's own scale 1 and 2): nothing (the frame's clear and read-back), the squares of 512 points filled as one
// path, and the same squares painted by the kit and shown as one image, as the panel draws them.
enum class ScopeWay { Nothing, Path, Painted };

class ScopeSquares : public iplug::igraphics::IControl {
public:
  ScopeSquares(const iplug::igraphics::IRECT& bounds, ScopeWay way) : IControl(bounds), way(way) {}
  void Next()
  {
    std::vector<double> l(kFrameSamples), r(kFrameSamples);
    signal.Next(l, r);
    float peak = 0;
    for (size_t i = 0; i < 512; ++i) {
      points[2 * i] = float(l[l.size() - 512 + i]);
      points[2 * i + 1] = float(r[r.size() - 512 + i]);
      peak = std::max({peak, std::fabs(points[2 * i]), std::fabs(points[2 * i + 1])});
    }
    px = 150.f * 0.5f * 0.62f / peak;  // the display gain settled
  }
  void Draw(iplug::igraphics::IGraphics& g) override
  {
    NVGcontext* vg = g.GetDrawContext();
    if (way == ScopeWay::Nothing) return;
    nvgSave(vg);
    nvgScale(vg, 1.5f, 1.5f);  // the panel's 600 units over the editor's 900
    nvgTranslate(vg, 0, 76);
    float t[6];
    nvgCurrentTransform(vg, t);
    nvgScissor(vg, 14, 46, 146, 146);
    nvgBeginPath(vg);
    size_t n = 0;
    for (size_t i = 0; i < 512; ++i) {
      const float x = 87 + (points[2 * i + 1] - points[2 * i]) * px - 0.75f;
      const float y = 119 - (points[2 * i + 1] + points[2 * i]) * px - 0.75f;
      if (way == ScopeWay::Path) nvgRect(vg, x, y, 1.5f, 1.5f);
      else squares[n++] = {x * t[0] + t[4], y * t[3] + t[5], (x + 1.5f) * t[0] + t[4], (y + 1.5f) * t[3] + t[5]};
    }
    const NVGcolor colour = nvgRGBA(62, 232, 242, 130);
    nvgFillColor(vg, colour);
    if (way == ScopeWay::Path) nvgFill(vg);
    nvgRestore(vg);
    if (way != ScopeWay::Painted) return;
    // Over the squares' bounds within the window, as the panel paints them.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (size_t i = 0; i < n; ++i) {
      left = std::min(left, squares[i].x0);
      top = std::min(top, squares[i].y0);
      right = std::max(right, squares[i].x1);
      bottom = std::max(bottom, squares[i].y1);
    }
    const float cx0 = 14 * t[0] + t[4], cy0 = 46 * t[3] + t[5], cx1 = 160 * t[0] + t[4], cy1 = 192 * t[3] + t[5];
    const int x0 = int(std::floor(std::max(left - 0.5f, cx0))), y0 = int(std::floor(std::max(top - 0.5f, cy0)));
    const int x1 = int(std::ceil(std::min(right + 0.5f, cx1))), y1 = int(std::ceil(std::min(bottom + 0.5f, cy1)));
    layer.raster.Begin(x0, y0, x1 - x0, y1 - y0);
    layer.raster.Clip(cx0, cy0, cx1, cy1);
    layer.raster.FillRects(squares.data(), n, iplug::igraphics::RasterPaint::Of(colour));
    iplug::igraphics::DrawCurveLayer(vg, layer);
  }

private:
  ScopeWay way;
  Signal signal;
  std::array<float, 1024> points{};
  float px = 1;
  std::array<iplug::igraphics::CurveRaster::Rect, 512> squares{};
  iplug::igraphics::CurveLayer layer;
};

void BM_ScopeSquares(benchmark::State& state)
{
  const auto way = ScopeWay(state.range(0));
  ScopeSquares* scope = nullptr;
  auto graphics = std::make_unique<iplug::igraphics::IGraphics>(nullptr, 900, 522, 60, float(state.range(1)));
  graphics->SetLayoutFunc([&](iplug::igraphics::IGraphics* g) {
    g->AttachControl(scope = new ScopeSquares(g->GetBounds(), way));
  });
  std::string error;
  auto editor = iplug::window::OffscreenEditor::Open(std::move(graphics), error);
  if (!editor) {
    state.SkipWithError(("no offscreen GL: " + error).c_str());
    return;
  }
  for (int i = 0; i < 10; ++i) {
    scope->Next();
    editor->Render();
  }
  for (auto _ : state) {
    scope->Next();
    editor->Render();
  }
}
BENCHMARK(BM_ScopeSquares)
    ->ArgNames({"way", "scale"})
    ->ArgsProduct({{int(ScopeWay::Nothing), int(ScopeWay::Path), int(ScopeWay::Painted)}, {1, 2}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
