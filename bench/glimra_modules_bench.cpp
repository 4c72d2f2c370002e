// Glimra's module drawers: all ten modules of a 1100 x 640 view drawn whole offscreen through the module
// dispatcher in the modern and in the vintage look, with meters fed from a noise analysis, each frame read back;
// CPU time on every thread (Mesa's software renderer shades on threads of its own), as shares of the 16.7 ms frame
// at 60 frames per second, with the NanoVG draw calls and pixels of a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BandCorrelationDisplay.h"
#include "GlimraParams.h"
#include "ModuleDrawers.h"
#include "Snapshot.h"
#include "SpectrumCurveState.h"
#include "kit/graphics/NanoVGBackend.h"
#include "kit/window/OffscreenContext.h"
#include "NanoVGWork.h"
#include "plugins/glimra/view/tests/TenModuleLayout.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kWidth = 1100, kHeight = 640;

struct Canvas {
  Canvas()
  {
    std::string error;
    context = iplug::window::OffscreenContext::Create(error);
    if (!context || !context->MakeCurrent() || !framebuffer.Resize(kWidth, kHeight)) return;
    vg = iplug::igraphics::CreateNanoVGContext();
    if (!vg) return;
    work.Watch(vg);
    const std::string dir = KV_FONTS_DIR;
    nvgCreateFont(vg, "Saira", (dir + "/Saira-Medium.ttf").c_str());
    nvgCreateFont(vg, "Rajdhani", (dir + "/Rajdhani-SemiBold.ttf").c_str());
    nvgCreateFont(vg, "Michroma", (dir + "/Michroma-Regular.ttf").c_str());
    nvgCreateFont(vg, "PermanentMarker", (dir + "/PermanentMarker-Regular.ttf").c_str());
    state.width = kWidth;
    state.height = kHeight;
    ModuleLayout layout = ModuleLayout::Empty();
    ModuleLayout::Parse(kTenModuleLayout, layout);
    state.layout = layout;
    const auto& table = GlimraParamTable();
    for (int i = 0; i < kGlimraNumParams; ++i) state.params[i] = table[size_t(i)].defaultValue;
    state.vuLevel[0] = state.vuLevel[1] = -20;
    state.vuPeak[0] = state.vuPeak[1] = -6;
    spectrum::Snapshot snap;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (size_t i = 0; i < snap.scopeL.size(); ++i) snap.scopeL[i] = noise(rng), snap.scopeR[i] = noise(rng);
    snap.peakL = snap.peakR = -6;
    snap.rmsL = snap.rmsR = -15;
    snap.samplePeakL = snap.samplePeakR = -3;
    snap.truePeakL = snap.truePeakR = -2.5;
    snap.momentary = snap.shortTerm = snap.integrated = -14;
    snap.loudnessRange = 6;
    for (int frame = 0; frame < 10; ++frame) {
      snap.measuredSeconds += 1.0 / 60;
      meters.level.Update(snap, 2, 1.0 / 60);
      meters.goniometer.Update(snap, 1, 2, 1.0 / 60);
    }
    meters.loudness.Update(snap, nullptr, 60, 0);
    meters.scope.Update(snap, 1.0 / 60);
    // The curves, the pictures and the band correlation as the view keeps them: spectra of noise at FFT 32768.
    snap.fftSize = 32768;
    std::normal_distribution<float> level(-60.0f, 12.0f);
    for (auto& spectrum : snap.spectra) {
      spectrum.resize(snap.fftSize / 2 + 1);
      for (float& v : spectrum) v = level(rng);
    }
    for (int b = 0; b < kCorrelationBands; ++b) {
      snap.bands.powerL[b] = snap.bands.powerR[b] = 1e-4f;
      snap.bands.cross[b] = float(b % 7 - 3) * 2e-5f;
    }
    snap.bands.valid = true;
    SpectrumCurveSettings curve;
    curve.lowFrequency = 20;
    curve.highFrequency = 20000;
    for (int frame = 0; frame < 30; ++frame) {
      snap.measuredSeconds += 1.0 / 60;
      spectrumCurve.Update(snap, curve, 240, 1.0 / 60);
      meters.spectrogram.Update(state, spectrogramCurve, snap, 1.0 / 60, 1.0f);
      meters.stereoSpectrum.Update(state, stereoSpectrumCurve, snap, 1.0 / 60);
      bandCorrelation.Update(snap.bands, 1.0 / 60, BandCorrelationSettings{});
    }
    state.spectrumCurve = &spectrumCurve;
    state.spectrogramCurve = &spectrogramCurve;
    state.stereoSpectrumCurve = &stereoSpectrumCurve;
    state.bandCorrelation = &bandCorrelation;
    // One frame in each look first: the font atlas and the shaders are made once per context.
    const ViewLayout l = BuildLayout(state);
    for (int look = 0; look < 2; ++look) {
      ColourSettings colours;
      colours.skin = look;
      nvgBeginFrame(vg, kWidth, kHeight, 1);
      for (const ModuleRect& m : l.modules) glimra_modules::DrawModuleContent(vg, state, l, m.kind, colours, &meters);
      nvgEndFrame(vg);
    }
  }
  ~Canvas()
  {
    if (vg) iplug::igraphics::DeleteNanoVGContext(vg);
  }
  std::unique_ptr<iplug::window::OffscreenContext> context;
  iplug::window::Framebuffer framebuffer;
  NVGcontext* vg = nullptr;
  ViewState state;
  glimra_modules::ModuleMeters meters;
  SpectrumCurveState spectrumCurve, spectrogramCurve, stereoSpectrumCurve;
  BandCorrelationDisplay bandCorrelation;
  kv_bench::NanoVGWork work;
};

Canvas& Fixture()
{
  static Canvas canvas;
  return canvas;
}

void BM_AllModulesFrame(benchmark::State& state)
{
  Canvas& c = Fixture();
  if (!c.vg) {
    state.SkipWithError("no GL context");
    return;
  }
  ColourSettings colours;
  colours.skin = int(state.range(0));
  const ViewLayout layout = BuildLayout(c.state);
  double now = 100;
  std::vector<uint8_t> pixels;
  c.work.Restart();
  for (auto _ : state) {
    c.state.nowSeconds = now += 1.0 / 60;
    iplug::igraphics::ClearFramebuffer(kWidth, kHeight, iplug::igraphics::IColor(255, 0, 0, 0));
    nvgBeginFrame(c.vg, kWidth, kHeight, 1);
    for (const ModuleRect& m : layout.modules) {
      if (state.range(1) >= 0 && m.kind != state.range(1)) continue;
      nvgSave(c.vg);
      glimra_modules::DrawModuleContent(c.vg, c.state, layout, m.kind, colours, &c.meters);
      nvgRestore(c.vg);
    }
    nvgEndFrame(c.vg);
    c.framebuffer.ReadRGBA(pixels);
  }
  c.work.Report(state);
  state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * kFrameBudgetMs * 1e-3,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// kind -1 draws all ten modules; 0..9 one kind alone.
BENCHMARK(BM_AllModulesFrame)
    ->ArgsProduct({{0, 1}, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}})
    ->ArgNames({"vintage", "kind"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The parts a window's frame paints in software over its backdrop, alone (no GL): the spectrum's curves (kind 0)
// in the ten-module layout and, with -1, over the whole view as the editor's default layout shows them; the scope's
// traces (5); the phase correlation's curve (9).
void BM_PaintedLayer(benchmark::State& state)
{
  Canvas& c = Fixture();
  ViewState s = c.state;
  const int kind = int(state.range(0));
  if (kind < 0) s.layout = ModuleLayout();
  const ViewLayout layout = BuildLayout(s);
  const ColourSettings colours;
  const std::vector<uint8_t> backdrop(size_t(kWidth) * kHeight * 4, 40);
  size_t pixels = 0;
  for (auto _ : state) {
    // Over the same backdrop, as the view's frames paint while it stays.
    c.meters.painted[size_t(std::max(kind, 0))].raster.KeepBase(true);
    benchmark::DoNotOptimize(glimra_modules::PaintModuleLayer(std::max(kind, 0), s, layout, colours, c.meters, 1.0f,
                                                              backdrop.data(), size_t(kWidth) * 4));
    pixels = c.meters.painted[size_t(std::max(kind, 0))].raster.Pixels().size() / 4;
  }
  state.counters["kpx"] = double(pixels) / 1000;
}
BENCHMARK(BM_PaintedLayer)->ArgName("kind")->Arg(-1)->Arg(0)->Arg(5)->Arg(9)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
