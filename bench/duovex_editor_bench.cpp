// KV Duovex editor: the band statistics of the loudness view as every frame rebuilds them, for twenty prepared
// 3-minute files in the style with curves and bars, one whole offscreen frame of that page in the program, and whole
// frames of the pages that move while the program plays.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisPreparedFile.h"
#include "BandStatistics.h"
#include "Duovex.h"
#include "MainView.h"
#include "PaintedLayer.h"
#include "kit/window/OffscreenEditor.h"
#include "tests/support/TempFolder.h"
#include "bench/OffscreenEditorBench.h"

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

// Settings of the bench's own, so no default preset of the user's replaces its files; gone with the bench, also
// when it is skipped.
struct OwnSettings {
  explicit OwnSettings(const char* name) : folder(kelvara::test::ProcessTempFolder() / name)
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~OwnSettings()
  {
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
};

// The reference and `count` versions from the files (versions from files[firstVersion] on), one selected.
void PutFiles(kelvara::CompareEngine& engine, const std::vector<std::shared_ptr<kelvara::PreparedFile>>& files,
              int count, int firstVersion, int selected)
{
  engine.referencePath = "/bench/reference.wav";
  engine.reference = files[0];
  for (int f = 0; f < count; ++f) {
    kelvara::SourceRow row;
    row.path = "/bench/version " + std::to_string(f + 1) + ".wav";
    row.status = 2;
    engine.rows.push_back(row);
    engine.slots.push_back(files[size_t(f + firstVersion)]);
    engine.rowErrors.emplace_back();
  }
  engine.selected = selected;
  engine.selectedPath = engine.rows[size_t(selected)].path;
}

void BM_WholeFrameBandStatisticsPage(benchmark::State& state)
{
  const OwnSettings settings("duovex-editor-bench");
  const auto files = TwentyFiles();
  ProgramBridge bridge;
  KVDuovex plug(iplug::InstanceInfo{});
  plug.SetHostBridge(&bridge);
  plug.OnReset();
  auto editor = kv_bench::OpenEditorOrSkip(plug, state);
  if (!editor) return;
  plug.UiTick();  // takes the rate and the variant of the reset before the files are put in

  kelvara::CompareEngine& engine = plug.Engine();
  PutFiles(engine, files, kFiles, 0, 1);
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
}
BENCHMARK(BM_WholeFrameBandStatisticsPage)->Unit(benchmark::kMillisecond);

// A whole frame while the program plays, on the page given (the Stereo Image page shows its scopes): the audio of a sixtieth of a second is played and the UI
// tick run outside the timing before each frame, so the meters, the playhead, the loudness history's window and the
// live analysis move as in a window. CPU time on every thread of the process: Mesa's software renderer works on
// threads of its own.
void BM_WholeFramePlaying(benchmark::State& state)
{
  const OwnSettings settings("duovex-editor-bench-playing");
  const auto files = TwentyFiles();
  ProgramBridge bridge;
  KVDuovex plug(iplug::InstanceInfo{});
  plug.SetHostBridge(&bridge);
  plug.SetSampleRateAndBlockSize(kRate, 800);
  plug.OnReset();
  auto editor = kv_bench::OpenEditorOrSkip(plug, state);
  if (!editor) return;
  plug.UiTick();

  kelvara::CompareEngine& engine = plug.Engine();
  PutFiles(engine, files, 2, 1, 0);
  auto& view = *dynamic_cast<kelvara::ui::MainView*>(editor->Graphics().GetControl(0));
  view.page = int32_t(state.range(0));
  view.stereoMode = 2;  // the Stereo Image page as its scopes

  std::vector<double> in[2], out[2];
  iplug::sample* ins[2];
  iplug::sample* outs[2];
  for (int c = 0; c < 2; ++c) {
    in[c].assign(800, 0.0);
    out[c].assign(800, 0.0);
    ins[c] = in[c].data();
    outs[c] = out[c].data();
  }
  auto play = [&] {
    plug.ProcessBlock(ins, outs, 800);
    editor->Graphics().IsDirty();
  };
  // Into the file, past the loudness history's first 45 s, so its window follows the position.
  engine.PostSeek(60.0);
  engine.SetPlaying(true);
  for (int i = 0; i < 120; ++i) {
    play();
    editor->Render(true);
  }
  if (!plug.GetPlayer().PublishedPlaying()) {
    state.SkipWithError("the player did not start");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    play();
    state.ResumeTiming();
    if (!editor->Render(true)) {
      state.SkipWithError("no frame drawn");
      break;
    }
  }
}
BENCHMARK(BM_WholeFramePlaying)
    ->ArgName("page")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Arg(5)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// What moves while the player plays, one part alone over a plot of the 1584 x 992 window, drawn as the editor drew
// it before (NanoVG paths and rectangles) or painted (PaintedLayer), minus the same frame with the plot alone: what
// the part itself costs the renderer in a frame. Parts: 0 two loudness histories of 90 s (900 points each), 1 two
// spectra of 240 bands, the one that plays filled below, 2 two waveforms of 860 columns, 3 a scope of 2048 points, 4
// the four bars of the level meters (NanoVG's rounded rectangles either way).
class PartControl : public iplug::igraphics::IControl {
public:
  PartControl(const iplug::igraphics::IRECT& r, std::function<void(iplug::igraphics::IGraphics&)> draw)
      : IControl(r), mDraw(std::move(draw))
  {
  }
  void Draw(iplug::igraphics::IGraphics& g) override { mDraw(g); }

private:
  std::function<void(iplug::igraphics::IGraphics&)> mDraw;
};

void BM_MovingPart(benchmark::State& state)
{
  namespace ig = iplug::igraphics;
  using kelvara::ui::Colour;
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  const int part = int(state.range(0));
  const bool painted = state.range(1) != 0;
  const auto file = TwentyFiles()[0];
  const ig::IRECT plot(100, 272, 924, 488);
  const ig::IColor a = kelvara::ui::FromHex(0x21C8F0), b = kelvara::ui::FromHex(0xFF8A1A);
  bool drawPart = true;
  int frame = 0;
  kelvara::ui::PaintedLayer layers[2];
  // The part's polylines, moved a little every frame as the live parts move.
  auto curve = [&](int which, int n, float amplitude) {
    kelvara::ui::ViewPoints points;
    for (int i = 0; i < n; ++i) {
      const float t = float(i) / float(n - 1);
      const float y = plot.MH() + amplitude * std::sin(t * 23.f + 0.05f * float(frame) + float(which)) +
                      0.3f * amplitude * std::sin(t * 211.f + float(frame));
      points.push_back({plot.L + plot.W() * t, std::clamp(y, plot.T, plot.B)});
    }
    return points;
  };
  auto draw = [&](ig::IGraphics& g) {
    g.FillRect(Colour(15, 24, 32), ig::IRECT(0, 0, 1584, 992));
    g.FillRect(Colour(15, 25, 34), plot);
    if (!drawPart) return;
    ++frame;
    if (part == 0 || part == 1) {
      for (int side = 0; side < 2; ++side) {
        const auto points = curve(side, part == 0 ? 900 : 240, part == 0 ? 40.f : 70.f);
        const ig::IColor colour = side == 0 ? a : b;
        const bool fill = part == 1 && side == 1;
        const float width = part == 0 ? 2.4f : side == 1 ? 2.6f : 1.8f;
        if (painted) {
          if (side == 0) layers[0].Begin(g, plot, 3.f);
          if (fill) layers[0].FillBelow(points, plot.B, Colour(30, 50, 50));
          layers[0].Stroke(points, width, colour);
          if (side == 1) layers[0].Show(g);
          continue;
        }
        if (fill) {
          g.PathMoveTo(points.front().x, plot.B);
          for (const auto& p : points) g.PathLineTo(p.x, p.y);
          g.PathLineTo(points.back().x, plot.B);
          g.PathClose();
          g.PathFill(Colour(30, 50, 50));
        }
        g.PathMoveTo(points.front().x, points.front().y);
        for (const auto& p : points) g.PathLineTo(p.x, p.y);
        g.PathStroke(colour, width);
      }
    } else if (part == 2) {
      // Kept while the file and the place stay: only the playhead over them moves.
      for (int side = 0; side < 2; ++side) {
        const ig::IRECT r(44, side == 0 ? 288.f : 490.f, 904, side == 0 ? 436.f : 638.f);
        const ig::IColor colour = kelvara::ui::WithAlpha(side == 0 ? a : b, 225);
        const bool paint = !painted || layers[side].Begin(g, r, 1.f, size_t(side + 1));
        for (int i = 0; paint && i < 860; ++i) {
          const size_t e = size_t(i) * file->overviewMax.size() / 860;
          const ig::IRECT column(r.L + float(i), r.MH() - file->overviewMax[e] * r.H() / 2.f, r.L + float(i) + 1.35f,
                                 r.MH() - file->overviewMin[e] * r.H() / 2.f + 1.f);
          if (painted)
            layers[side].FillRect(column, colour);
          else
            g.FillRect(colour, column);
        }
        if (painted) layers[side].Show(g);
      }
      const float x = 44.f + float(frame % 860);
      g.DrawLine(Colour(232, 238, 243), x, 218, x, 640, 2.f);
    } else if (part == 4) {
      // Meters stay NanoVG's: the four bars of both columns, their tops moving.
      for (int i = 0; i < 4; ++i) {
        const float x = 954.f + 26.f * float(i % 2) + 140.f * float(i / 2);
        const float top = 264.f + 128.f * (0.5f + 0.5f * std::sin(0.1f * float(frame) + float(i)));
        g.FillRoundRect(i < 2 ? a : b, ig::IRECT(x, top, x + 16.f, 520.f), 8.f);
      }
    } else {
      if (painted) layers[0].Begin(g, plot, 1.f);
      for (int i = 0; i < 2048; ++i) {
        const float angle = float(i) * 0.37f + 0.01f * float(frame), radius = 90.f * std::sin(float(i) * 0.013f);
        const ig::IRECT dot(plot.MW() + radius * std::cos(angle) - 0.8f, plot.MH() + radius * std::sin(angle) - 0.8f,
                            plot.MW() + radius * std::cos(angle) + 0.8f, plot.MH() + radius * std::sin(angle) + 0.8f);
        if (painted)
          layers[0].FillRect(dot, b);
        else
          g.FillRect(b, dot);
      }
      if (painted) layers[0].Show(g);
    }
  };
  auto graphics = std::make_unique<ig::IGraphics>(nullptr, 1584, 992, 30, 1.f);
  graphics->SetLayoutFunc([&](ig::IGraphics* g) { g->AttachControl(new PartControl(ig::IRECT(0, 0, 1584, 992), draw)); });
  std::string error;
  auto editor = iplug::window::OffscreenEditor::Open(std::move(graphics), error);
  if (!editor) {
    state.SkipWithError(("no offscreen GL: " + error).c_str());
    return;
  }
  // The plot alone first, outside the timing, then the part: the part's cost is the difference.
  const auto cpu = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
  };
  double alone = 0.0, withPart = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    drawPart = false;
    const double t0 = cpu();
    editor->Render(true);
    alone += cpu() - t0;
    drawPart = true;
    state.ResumeTiming();
    const double t1 = cpu();
    editor->Render(true);
    withPart += cpu() - t1;
  }
  state.counters["part_ms"] = benchmark::Counter(1e3 * (withPart - alone) / double(state.iterations()));
}
BENCHMARK(BM_MovingPart)
    ->ArgNames({"part", "painted"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Args({4, 0})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
