// Zendrel's editor on the host's user-interface thread with 64 instances in the process: the snapshot a frame
// paints from (hub words, the track list of 64 tracks and the parameters) and a whole offscreen frame at scale 1.3.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EditorControl.h"
#include "Zendrel.h"
#include "kit/window/OffscreenEditor.h"
#include "bench/OffscreenEditorBench.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 30.0;

// 64 tracks named as 16 instruments of four microphones each, every one linked with a delay.
struct SixtyFourTracks {
  SixtyFourTracks()
  {
    const char* instruments[] = {"Kick", "Snare", "Hi Hat", "Tom", "Overhead", "Room", "Bass", "Guitar",
                                 "Vocal", "Piano", "Organ", "Synth", "Strings", "Brass", "Choir", "Percussion"};
    const char* mics[] = {" In", " Out", " Top", " Bottom"};
    // Integer division picks the instrument and the remainder the microphone: i = 5 gives 5 / 4 =
    // 1 and 5 % 4 = 1, so "Snare Out" in group 1.
    for (int i = 0; i < 64; ++i) {
      auto p = std::make_unique<Zendrel>(iplug::InstanceInfo{});
      p->SetSampleRateAndBlockSize(48000.0, 512);
      p->OnReset();
      iplug::TrackInfo track;
      track.name = std::string(instruments[i / 4]) + mics[i % 4];
      p->SetTrackInfo(track);
      p->OnIdle();
      zendrel::TrackClient& c = p->Client();
      c.status.state = 1;
      c.status.group = i / 4;
      // The first microphone of each four is the reference with a delay of 0; the other three get
      // 12.5, 25 and 37.5.
      c.status.isReference = i % 4 == 0;
      c.status.relativeDelay = float(i % 4) * 12.5f;
      c.status.delaySamples = float(i % 4) * 12.5f;
      c.status.bandCount = 4;
      c.hub->PublishStatus(c.slot, c.status);
      plugs.push_back(std::move(p));
    }
  }
  // Owns the instances through pointers, so their addresses hold while the vector grows.
  std::vector<std::unique_ptr<Zendrel>> plugs;
};

SixtyFourTracks& Tracks()
{
  // Built on the first call and then shared by both benchmarks, which call this before their
  // timing loops so that the setup isn't measured.
  static SixtyFourTracks tracks;
  return tracks;
}

void SetBudgetShare(benchmark::State& state)
{
  // The rate divides the budgeted seconds by the measured time and the inversion turns that into
  // time over budget: 100 iterations in 0.5 s give 3.33 / 0.5 = 6.67, inverted 0.15 of a frame's
  // budget each.
  state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * kFrameBudgetMs * 1e-3,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EditorSnapshot64Tracks(benchmark::State& state)
{
  Zendrel& plug = *Tracks().plugs.front();
  zendrel::EditorControl control({0, 0, 720, 580}, plug);
  size_t groups = 0;
  for (auto _ : state) {
    zendrel::EditorSnapshot s = control.MakeSnapshot();
    groups = s.groups.size();
    benchmark::DoNotOptimize(s);
  }
  state.counters["groups"] = double(groups);
  SetBudgetShare(state);
}
BENCHMARK(BM_EditorSnapshot64Tracks)->Unit(benchmark::kMicrosecond);

void BM_EditorFrame64Tracks(benchmark::State& state)
{
  // The final 0 keeps a value already set in the environment.
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  Zendrel& plug = *Tracks().plugs.front();
  auto editor = kv_bench::OpenEditorOrSkip(plug, state);
  // Without an editor there is nothing to render, so this leaves before the timing loop.
  if (!editor) return;
  for (auto _ : state) benchmark::DoNotOptimize(editor->Render());
  SetBudgetShare(state);
}
BENCHMARK(BM_EditorFrame64Tracks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
