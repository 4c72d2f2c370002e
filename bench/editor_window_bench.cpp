// Each product's editor in an X11 window of its own on $DISPLAY (an Xvfb gives software GL), Glimra's in its default
// layout (the spectrum alone) and with all ten modules in three rows ("Glimra ten modules"), while a
// session paced by the wall clock plays noise of a moving level through the VST3 as a host would: the CPU of the whole process
// (every thread, the software renderer's included) first for 5 s with the editor closed, then for 10 s with it open.
// The editor's cost is the difference; per frame the window showed (counted through the X server's Damage
// extension, as a host's compositor sees them), frames per second, and what the open editor adds to the process's
// memory. Unlike the offscreen frame of
// glimra_view_bench, this includes what a window costs the renderer: its clears, the copy into it, the swap.
// `editor_window_bench --benchmark_filter=Brakkor` measures one; KV_VST3_DIR names another build's bundles.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CpuSeconds.h"
#include "DrawnFrames.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "kvhost/KitChunk.h"
#include "plugins/glimra/view/tests/TenModuleLayout.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRate = 48000.0;
constexpr int kChunk = 1024;  // audio between two looks at the window

// The process's resident set or its anonymous part (heap and the renderer's buffers, without mapped libraries), MB.
double ResidentMb(const char* field)
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024;
  return 0;
}

// Noise under a level that rises and falls by 18 dB a few times a second, as music moves a meter.
kvhost::AudioBuffer MovingNoise(int64_t frames)
{
  kvhost::AudioBuffer input(2, frames, kRate);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> noise(-1.f, 1.f);
  for (int64_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const float gain =
      float(std::pow(10.0, (-21.0 + 9.0 * std::sin(2 * M_PI * 1.3 * t) * std::sin(2 * M_PI * 0.21 * t)) / 20));
    for (auto& channel : input.channels) channel[size_t(i)] = gain * noise(rng);
  }
  return input;
}

// The plug-in's chunk with its layout text replaced: the plug-in stores the layout as its length (32 bits, little
// endian) and text. Empty when no layout is found.
std::vector<uint8_t> WithLayout(std::vector<uint8_t> state, std::string_view layout)
{
  for (size_t p = 4; p + 2 <= state.size(); ++p) {
    if (state[p] != 'T' || state[p + 1] != ':') continue;
    int32_t length = 0;
    std::memcpy(&length, &state[p - 4], 4);
    if (length < 2 || size_t(length) > state.size() - p) continue;
    const std::string_view old(reinterpret_cast<const char*>(&state[p]), size_t(length));
    if (old.find(";max=") == std::string_view::npos) continue;
    const int32_t newLength = int32_t(layout.size());
    std::memcpy(&state[p - 4], &newLength, 4);
    state.erase(state.begin() + std::ptrdiff_t(p), state.begin() + std::ptrdiff_t(p) + length);
    state.insert(state.begin() + std::ptrdiff_t(p), layout.begin(), layout.end());
    return state;
  }
  return {};
}

struct Product {
  const char* name;
  const char* bundle;
  bool tenModules = false;
  double hostScale = 0.0;  // 0: the desktop's
};
const Product kProducts[] = {
    {"Glimra", "Glimra.vst3"},         {"Glimra ten modules", "Glimra.vst3", true},
    {"Brakkor", "KVBrakkor.vst3"},     {"Chronalt", "Chronalt.vst3"},
    {"Duovex", "KVDuovex.vst3"},       {"Ferrowin", "KV Ferrowin.vst3"},
    {"Levora", "Levora.vst3"},         {"Orbestin", "Orbestin.vst3"},
    {"Quillmark", "KV Quillmark.vst3"}, {"Stiltor", "Stiltor.vst3"},
    {"Versamo", "KVVersamo.vst3"},     {"Versamo at 2x", "KVVersamo.vst3", false, 2.0},
    {"Zendrel", "Zendrel.vst3"},
};

std::string BundleFolder()
{
  const char* folder = std::getenv("KV_VST3_DIR");
  return folder && *folder ? folder : KV_VST3_DIR;
}

void BM_EditorWindow(benchmark::State& state, const Product& product)
{
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no X server: run under Xvfb");
    return;
  }
  constexpr int kClosedSeconds = 5, kSettleSeconds = 3, kOpenSeconds = 10;
  const int64_t total = int64_t(kRate) * (kClosedSeconds + kSettleSeconds + kOpenSeconds + 5);
  kvhost::SessionSpec spec;
  spec.realTime = true;
  spec.blockSize = 1024;
  spec.frames = total;
  spec.tracks = {{.name = product.name, .plugin = BundleFolder() + "/" + product.bundle, .input = MovingNoise(total)}};
  kvhost::Session session(spec);
  if (!session.TrackError(0).empty()) {
    state.SkipWithError(session.TrackError(0).c_str());
    XCloseDisplay(display);
    return;
  }
  if (product.tenModules) {
    const auto saved = session.Plugin(0)->SaveState();
    std::string error = saved.error;
    if (error.empty()) {
      const std::vector<uint8_t> chunk = WithLayout(kvhost::KitChunkOf(saved.value), kTenModuleLayout);
      error = chunk.empty() ? "no layout in the state" : session.Plugin(0)->LoadState(kvhost::WithKitChunk(saved.value, chunk));
    }
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      XCloseDisplay(display);
      return;
    }
  }
  for (auto _ : state) {
    // Span of wall clock rendered and served; returns the CPU seconds it took and counts the frames drawn.
    std::unique_ptr<kvhost::EditorWindow> window;
    std::unique_ptr<kvtest::DrawnFrames> frames;
    int drawn = 0;
    const auto run = [&](int seconds) {
      const double cpu = kv_bench::CpuSeconds();
      for (const auto until = Clock::now() + std::chrono::seconds(seconds); Clock::now() < until;) {
        session.Render(kChunk);
        if (window) window->Serve(false);
        if (frames && frames->TakeDrawn()) ++drawn;
      }
      return kv_bench::CpuSeconds() - cpu;
    };
    const double closed = run(kClosedSeconds) / kClosedSeconds;
    const double closedRss = ResidentMb("VmRSS:"), closedAnon = ResidentMb("RssAnon:");
    std::string error;
    window = kvhost::EditorWindow::Open(*session.Plugin(0), error, product.hostScale);
    if (!window) {
      state.SkipWithError(error.c_str());
      break;
    }
    frames = std::make_unique<kvtest::DrawnFrames>(display, window->Window());
    run(kSettleSeconds);
    drawn = 0;
    const double open = run(kOpenSeconds) / kOpenSeconds;
    state.counters["closed_cores"] = closed;
    state.counters["open_cores"] = open;
    state.counters["frames_per_s"] = double(drawn) / kOpenSeconds;
    state.counters["editor_ms_per_frame"] = drawn > 0 ? (open - closed) * 1000.0 * kOpenSeconds / drawn : 0.0;
    state.counters["editor_rss_mb"] = ResidentMb("VmRSS:") - closedRss;
    state.counters["editor_anon_mb"] = ResidentMb("RssAnon:") - closedAnon;
    state.counters["width"] = window->Width();
    state.counters["height"] = window->Height();
    frames.reset();
    window.reset();
  }
  XCloseDisplay(display);
}
}  // namespace

int main(int argc, char** argv)
{
  for (const Product& product : kProducts)
    benchmark::RegisterBenchmark((std::string("BM_EditorWindow/") + product.name).c_str(), BM_EditorWindow, product)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

