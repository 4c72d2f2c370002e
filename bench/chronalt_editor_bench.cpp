// KV Chronalt's editor: one whole offscreen frame of the main page, drawn and read back, as a counting clock draws
// once a second when its digits change.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Chronalt.h"
#include "ChronaltEditor.h"
#include "kit/window/OffscreenEditor.h"
#include "bench/OffscreenEditorBench.h"

namespace {

void BM_EditorFrame(benchmark::State& state)
{
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  setenv("XDG_CONFIG_HOME", "/nonexistent-kv-settings", 1);
  Chronalt plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.OnReset();
  chronalt::InstallEditor(plug);
  auto editor = kv_bench::OpenEditorOrSkip(plug, state);
  if (!editor) return;
  editor->Render();  // the first frame builds the shaders and the glyph atlas
  for (auto _ : state) {
    plug.RunIdle();
    editor->Render();
  }
}
BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
