// Levora editor: the view model rebuilt from a full registry (the Master and 127 measured tracks), as the editor's
// tick does at most 30 times a second, and the large EQ view's drawing data, worked out for every frame drawn at
// 30 frames a second; budget for each: a tenth of the 1/30 s.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "Editor.h"
#include "EqGraphPicture.h"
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

// The large EQ view's graph with the most it can show: 260 points of the own curves with eight dynamic bands, 16
// bands keyed on other tracks with their shapes (one of them selected, so its whole EQ is drawn too), and 20 other
// spectra weighed for masking against the own one.
void BM_EqGraphPicture(benchmark::State& state)
{
  using namespace levora;
  ViewModel vm;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> level(-70.0f, -20.0f);
  auto spectrum = [&] {
    std::array<float, kNumBands> bands{};
    for (float& v : bands) v = level(rng);
    return bands;
  };
  for (int b = 0; b < eq::kBandCount; ++b) {
    eq::Band& band = vm.eqState.bands[b];
    band.used = true;
    band.dynamic = true;
    band.type = b == 0 ? eq::kLowShelf : b == 7 ? eq::kHighShelf : eq::kBell;
    band.frequencyHz = 40.0f * std::pow(2.0f, 1.1f * float(b));
    band.gainDb = -2.0f;
    band.rangeDb = -6.0f;
    band.q = 1.2f;
    vm.bandLiveA[size_t(b)] = -3.0f;
  }
  vm.ownSpectrum = spectrum();
  vm.ownSpectrumActive = true;
  for (int i = 0; i < 20; ++i) {
    SpectrumEntry entry;
    entry.slot = i + 1;
    entry.bands = spectrum();
    entry.active = true;
    vm.spectra.push_back(entry);
  }
  for (int n = 0; n < 16; ++n) {
    KeyedBand keyed;
    keyed.slot = n + 1;
    keyed.band = n % eq::kBandCount;
    keyed.state = vm.eqState;
    keyed.liveA = -2.0f;
    keyed.allLiveA.fill(-2.0f);
    vm.keyedBands.push_back(keyed);
  }
  for (int i = 0; i < 7; ++i) {
    ui::UnmaskItem item;
    item.slot = i + 1;
    item.isSelf = i == 0;
    item.lowHz = 100.0f * float(i + 1);
    item.highHz = 180.0f * float(i + 1);
    item.keyedIndex = i;
    vm.unmaskPartners.push_back(item);
  }
  for (auto _ : state) {
    ui::EqGraphPicture picture = ui::BuildEqGraphPicture(vm, ui::kEqGraphRect, true, eq::kBandCount, -1);
    benchmark::DoNotOptimize(picture.shapes.data());
  }
  state.counters["frame_share_pct"] = benchmark::Counter(
      double(state.iterations()) / (100.0 * 30.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EqGraphPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
