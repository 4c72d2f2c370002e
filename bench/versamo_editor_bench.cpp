// Versamo's editor drawn offscreen on Mesa's software OpenGL while a signal plays: before each frame a tenth of a
// second of noise at a new level goes through the instance and its idle tick refreshes the view, so every read-out
// changes, as it does ten times a second while music plays. `ground:1` is the frame as the editor draws it (the
// page's ground kept as a picture, the rest over it), `ground:0` the same frame drawn whole through NanoVG. CPU time
// of the whole process per frame (Mesa's rasteriser threads included), and what NanoVG hands the renderer (draw
// calls and the pixels their triangles cover, at the window's pixels).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ContainerControl.h"
#include "CpuSeconds.h"
#include "KVVersamo.h"
#include "NanoVGWork.h"
#include "kit/window/OffscreenEditor.h"
#include "bench/OffscreenEditorBench.h"

namespace {

namespace ig = iplug::igraphics;

// The editor's control drawn without its kept ground: the control hidden from the layer and drawn by this one.
class WholeFrame final : public ig::IControl {
public:
  explicit WholeFrame(pc::ContainerControl& control) : IControl(control.GetRECT()), control(control) {}
  void Draw(ig::IGraphics& g) override { control.Draw(g); }

private:
  pc::ContainerControl& control;
};

void BM_EditorFramePlaying(benchmark::State& state)
{
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  double now = 1000.0;
  KVVersamo plug{iplug::InstanceInfo{}};
  plug.SetClock([&now] { return now; });
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.OnReset();
  auto editor = kv_bench::OpenEditorOrSkip(plug, state);
  if (!editor) return;
  ig::IGraphics& g = editor->Graphics();
  g.Resize(1000, 760, float(state.range(1)));
  auto& control = *dynamic_cast<pc::ContainerControl*>(g.GetControl(0));
  if (state.range(0) == 0) {
    control.Hide(true);
    g.AttachControl(new WholeFrame(control));
  }
  std::vector<double> left(480), right(480), outLeft(480), outRight(480);
  double* ins[2] = {left.data(), right.data()};
  double* outs[2] = {outLeft.data(), outRight.data()};
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> noise(-1, 1);
  int frame = 0;
  const auto play = [&] {
    const double gain = std::pow(10.0, (-24.0 + 9.0 * std::sin(0.7 * ++frame)) / 20);
    for (int block = 0; block < 10; ++block) {
      for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = gain * noise(rng);
      plug.ProcessBlock(ins, outs, int(left.size()));
    }
    now += 0.1;
    plug.OnIdle();
  };
  for (int i = 0; i < 5; ++i) {
    play();
    editor->Render();
  }
  kv_bench::NanoVGWork work;
  work.Watch(g.GetDrawContext());
  work.Restart();
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    play();
    state.ResumeTiming();
    const double start = kv_bench::CpuSeconds();
    editor->Render();
    cpu += kv_bench::CpuSeconds() - start;
  }
  work.Report(state);
  state.counters["cpu_ms_per_frame"] = cpu * 1000 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_EditorFramePlaying)
  ->ArgNames({"ground", "scale"})
  ->ArgsProduct({{0, 1}, {1, 2}})
  ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
