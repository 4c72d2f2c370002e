// Levora editor: the view model rebuilt from a full registry (the Master and 127 measured tracks), as the editor's
// tick does at most 30 times a second; budget: a tenth of the 1/30 s tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "Editor.h"
#include "PinkMix.h"

namespace {

struct FullSession {
  std::unique_ptr<levora::Registry> reg = std::make_unique<levora::Registry>();
  std::unique_ptr<levora::Engine> master;
  levora::ViewModel vm;
  int firstTrack = -1;

  FullSession()
  {
    using namespace levora;
    master = std::make_unique<Engine>(*reg);
    master->StoreParam(kMasterMode, 1.0f);
    master->StoreParam(kPinkTrimOn, 1.0f);
    master->PublishParams();
    master->OnIdle();
    reg->SetInstanceName(master->Slot(), "Mix Bus");
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> level(-40.0f, -15.0f);
    const PinkReferenceLevels& ref = PinkReference();
    const int sources[] = {10, 12, 17, 37, 39, 40, 21, 13};
    for (int i = 0; i < 127; ++i) {
      const int slot = reg->Register();
      if (firstTrack < 0) firstTrack = slot;
      InstanceSlot& s = reg->slots[slot];
      const int source = sources[i % 8];
      for (int k = 0; k < kNumParams; ++k) s.params[k] = kParamTable[k].defaultValue;
      s.params[kSource] = float(source);
      s.params[kPeakMode] = float(i % 2);
      s.source = source;
      s.peakMode = i % 2 == 1;
      const float lufs = level(rng);
      s.measuredLufs = lufs;
      s.hasAppliedGain = 1;
      s.appliedGainDb = -25.0f - lufs;
      s.outputPeakDb = lufs + 12.0f;
      for (int k = 0; k < kNumBands; ++k) {
        s.bandsDb[k] = ref.bandsDb[size_t(k)] + lufs - ref.integratedLufs + level(rng) / 8.0f;
        s.liveBandsDb[k] = s.bandsDb[k].load();
      }
      reg->SetInstanceName(slot, "Track " + std::to_string(i + 1) + (i % 3 ? " Gtr" : " Vox"));
    }
    master->OnIdle();  // the pink solve and the overlap verdicts over the measured tracks
  }
};

// The Master's own page: mixer strips, pink comparison, overlap rows, session list; arg 1 with the meters of the
// slow tick.
void BM_RefreshMasterView127(benchmark::State& state)
{
  FullSession session;
  const bool meters = state.range(0) != 0;
  for (auto _ : state) {
    levora::Editor::RefreshViewModel(session.vm, *session.master, meters, -1, -1);
    benchmark::DoNotOptimize(session.vm.strips.data());
  }
  state.counters["tick_share_pct"] = benchmark::Counter(
      double(state.iterations()) / (100.0 * 30.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefreshMasterView127)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Another track shown from the Master's editor: its texts, group note and UNMASK partners among 127 tracks.
void BM_RefreshTrackView127(benchmark::State& state)
{
  FullSession session;
  for (auto _ : state) {
    levora::Editor::RefreshViewModel(session.vm, *session.master, true, session.firstTrack, -1);
    benchmark::DoNotOptimize(session.vm.sessionRows.data());
  }
  state.counters["tick_share_pct"] = benchmark::Counter(
      double(state.iterations()) / (100.0 * 30.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefreshTrackView127)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
