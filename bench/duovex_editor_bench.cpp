// KV Duovex editor: the band statistics of the loudness view as every frame rebuilds them, for twenty prepared
// 3-minute files in the style with curves and bars, and one whole offscreen frame of that page in the program.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisPreparedFile.h"
#include "BandStatistics.h"
#include "Duovex.h"
#include "MainView.h"
#include "kit/window/OffscreenEditor.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int kFiles = 20;

// Noise bursts with a slowly moving level, so the band levels spread like music.
kelvara::DecodedAudio Material(size_t frames)
{
  kelvara::DecodedAudio d;
  d.sampleRate = kRate;
  d.channels = 2;
  d.left.resize(frames);
  d.right.resize(frames);
  uint32_t state = 5;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / 16777216.0 * 2.0 - 1.0;
  };
  for (size_t i = 0; i < frames; ++i) {
    const double level = 0.05 + 0.3 * (0.5 + 0.5 * std::sin(double(i) / kRate * 0.7));
    d.left[i] = float(level * next());
    d.right[i] = float(level * next());
  }
  return d;
}

// One real preparation, then nineteen copies at other levels: the statistics only read the series.
std::vector<std::shared_ptr<kelvara::PreparedFile>> TwentyFiles()
{
  const auto prepared = kelvara::PrepareDecoded("bench.wav", Material(size_t(180) * kRate), kRate);
  std::vector<std::shared_ptr<kelvara::PreparedFile>> files;
  for (int f = 0; f < kFiles; ++f) {
    auto copy = std::make_shared<kelvara::PreparedFile>(*prepared);
    const float shift = -0.7f * float(f);
    for (auto& s : copy->bandSeries)
      for (float& v : s)
        if (v > -199.0f) v += shift;
    for (auto& s : copy->thirdOctaveSeries)
      for (float& v : s)
        if (v > -199.0f) v += shift;
    copy->integratedLufs += double(shift);
    files.push_back(copy);
  }
  return files;
}

void BM_BandStatisticsTwentyFiles(benchmark::State& state)
{
  const auto files = TwentyFiles();
  kelvara::ui::BandStatsInput in;
  in.a = files[0].get();
  in.b = files[1].get();
  in.matched = true;
  in.style = kelvara::ui::kBandBoth;
  for (const auto& f : files) in.list.push_back(f.get());
  kelvara::ui::BandStatsRecords records;
  for (auto _ : state) {
    kelvara::ui::BuildBandStatistics(in, records);
    benchmark::DoNotOptimize(records);
  }
  state.counters["series values"] = double(files[0]->bandSeries[0].size());
}
BENCHMARK(BM_BandStatisticsTwentyFiles)->Unit(benchmark::kMillisecond);

// The program's wrapper: side A is the reference file, so its bars and curves are drawn too.
struct ProgramBridge : iplug::IHostBridge {
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override {}
  void EndEdit(int) override {}
  void LatencyChanged() override {}
  bool IsAppWrapper() const override { return true; }
};

void BM_WholeFrameBandStatisticsPage(benchmark::State& state)
{
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  // Settings of its own, so no default preset of the user's replaces the files below.
  const std::filesystem::path config = kelvara::test::ProcessTempFolder() / "duovex-editor-bench";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const auto files = TwentyFiles();
  ProgramBridge bridge;
  KVDuovex plug(iplug::InstanceInfo{});
  plug.SetHostBridge(&bridge);
  plug.OnReset();
  std::string error;
  auto editor = iplug::window::OffscreenEditor::Open(plug, error);
  if (!editor) {
    state.SkipWithError(("no offscreen GL: " + error).c_str());
    return;
  }
  plug.UiTick();  // takes the rate and the variant of the reset before the files are put in

  kelvara::CompareEngine& engine = plug.Engine();
  engine.referencePath = "/bench/reference.wav";
  engine.reference = files[0];
  for (int f = 0; f < kFiles; ++f) {
    kelvara::SourceRow row;
    row.path = "/bench/version " + std::to_string(f + 1) + ".wav";
    row.status = 2;
    engine.rows.push_back(row);
    engine.slots.push_back(files[size_t(f)]);
    engine.rowErrors.emplace_back();
  }
  engine.selected = 1;
  engine.selectedPath = engine.rows[1].path;
  auto& view = *dynamic_cast<kelvara::ui::MainView*>(editor->Graphics().GetControl(0));
  view.page = 5;
  view.loudnessShowBands = 1;
  view.loudnessShowMatched = 1;
  view.bandStyle = kelvara::ui::kBandBoth;

  // As the frame timer runs it: the dirty check (the UI tick), then a whole frame drawn and read back. The check alone
  // would draw nothing here, since nothing the page shows changes between frames.
  for (auto _ : state) {
    benchmark::DoNotOptimize(editor->Graphics().IsDirty());
    if (!editor->Render(true)) {
      state.SkipWithError("no frame drawn");
      break;
    }
  }
  state.counters["list files"] = double(engine.slots.size());
  unsetenv("XDG_CONFIG_HOME");
  std::error_code ec;
  std::filesystem::remove_all(config, ec);
}
BENCHMARK(BM_WholeFrameBandStatisticsPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
