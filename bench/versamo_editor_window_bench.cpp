// Versamo's editor in an X11 window of its own on $DISPLAY (an Xvfb gives software GL), at scale 1 and 2, while a
// session paced by the wall clock plays a signal through the VST3 as a host would: noise whose level moves as music
// does, so every read-out (the chains' and the input's loudness, the match gains) changes at each refresh. The CPU of
// the whole process (every thread, the software renderer's included) for 5 s with the editor closed, then for 10 s
// with it open; the editor's cost is the difference, per frame the window showed (counted through the X server's
// Damage extension, as a host's compositor sees them).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "CpuSeconds.h"
#include "DrawnFrames.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRate = 48000.0;
constexpr int kChunk = 1024;  // audio between two looks at the window

// Noise under a level that rises and falls by 18 dB a few times a second.
kvhost::AudioBuffer MovingNoise(int64_t frames)
{
  kvhost::AudioBuffer input(2, frames, kRate);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> noise(-1.f, 1.f);
  for (int64_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const float gain = float(std::pow(10.0, (-21.0 + 9.0 * std::sin(2 * M_PI * 1.3 * t) * std::sin(2 * M_PI * 0.21 * t)) / 20));
    for (auto& channel : input.channels) channel[size_t(i)] = gain * noise(rng);
  }
  return input;
}

void BM_EditorWindowPlaying(benchmark::State& state)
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
  spec.tracks = {{.name = "Versamo", .plugin = KV_VERSAMO_VST3, .input = MovingNoise(total)}};
  kvhost::Session session(spec);
  if (!session.TrackError(0).empty()) {
    state.SkipWithError(session.TrackError(0).c_str());
    XCloseDisplay(display);
    return;
  }
  const double scale = double(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<kvhost::EditorWindow> window;
    std::unique_ptr<kvtest::DrawnFrames> frames;
    int drawn = 0;
    // Span of wall clock rendered and served; returns the CPU seconds it took and counts the frames drawn.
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
    std::string error;
    window = kvhost::EditorWindow::Open(*session.Plugin(0), error, scale);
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
    state.counters["width"] = window->Width();
    state.counters["height"] = window->Height();
    frames.reset();
    window.reset();
  }
  XCloseDisplay(display);
}
BENCHMARK(BM_EditorWindowPlaying)->ArgName("scale")->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
