// Levora: one stereo instance with eight dynamic bands keyed by another instance, band analysis and phase correction
// on; the learning meter against libebur128's integrated mode; a Master's idle over 127 measured tracks.
#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Levora.h"
#include "Meters.h"
#include "PinkMix.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Rate, block size and channel connections are set before OnReset, so the reset runs with the
// final configuration; keep that order.
std::unique_ptr<Levora> MakeInstance()
{
  auto p = std::make_unique<Levora>(iplug::InstanceInfo{});
  p->SetSampleRateAndBlockSize(kRate, kBlock);
  p->SetChannelConnections(2, 2);
  p->OnReset();
  return p;
}

// A fixed seed gives the same samples on every run. Calls with different seeds give independent
// channels, while the two meter benchmarks reuse seeds 3 and 4 and so measure identical audio.
std::vector<float> Noise(size_t n, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::normal_distribution<float> dist(0.0f, 0.1f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(rng);
  return v;
}

// The keyed track alone; the source's band levels count as freshly published every block. Items are frames, so
// x_realtime is audio seconds per CPU second.
void BM_KeyedInstance(benchmark::State& state)
{
  auto source = MakeInstance();
  auto track = MakeInstance();
  levora::eq::State eq;
  // Band centres lie an octave apart, 80 Hz for b = 0, 160 Hz for b = 1 and so on, and each band
  // takes its key from the source instance's slot.
  for (int b = 0; b < levora::eq::kBandCount; ++b)
    eq.bands[b] = {.used = true, .frequencyHz = 80.0f * std::pow(2.0f, float(b)), .gainDb = 1.0f, .dynamic = true,
                   .sourceSlot = source->Engine().Slot()};
  track->Engine().SetEqState(eq);
  levora::PhaseSetup phase;
  phase.enabled = true;
  phase.spectralEnabled = true;
  // Half a sample past a whole number, so shifting by whole samples alone cannot produce this
  // delay.
  phase.delaySamples = 12.5f;
  phase.bandCount = 4;
  track->Engine().SetPhaseSetup(phase);
  track->Engine().OnIdle();  // its dynamic bands switch the track's own band analysis on
  levora::InstanceSlot& src = source->Engine().Reg().slots[source->Engine().Slot()];
  for (int k = 0; k < levora::kNumBands; ++k) src.liveBandsDb[k] = -30.0f;
  const std::vector<float> l = Noise(kBlock, 1), r = Noise(kBlock, 2);
  std::vector<float> outL(kBlock), outR(kBlock);
  // The cast only satisfies the non-const pointer type. l and r are const objects, so writing
  // through these pointers would be undefined behaviour; output has its own buffers.
  float* ins[2] = {const_cast<float*>(l.data()), const_cast<float*>(r.data())};
  float* outs[2] = {outL.data(), outR.data()};
  iplug::ITimeInfo t;
  t.mTransportIsRunning = true;
  for (auto _ : state) {
    t.mSamplePos += kBlock;
    // The levels stay at -30; only the version moves, which marks them as new for the coming
    // block.
    src.liveBandsVersion.fetch_add(1);
    track->SetTimeInfo(t);
    track->ProcessBuffers(ins, 2, outs, 2, kBlock);
    benchmark::DoNotOptimize(outL.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  // One iteration is 512 / 48000 s, about 10.67 ms of audio; at 0.1 ms of CPU time per block the
  // counter reads about 107.
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeyedInstance)->Unit(benchmark::kMicrosecond);

constexpr int kMeterFrames = 48000 * 10;

void BM_LearningMeter(benchmark::State& state)
{
  const std::vector<float> l = Noise(kMeterFrames, 3), r = Noise(kMeterFrames, 4);
  const float* ch[2] = {l.data(), r.data()};
  levora::LoudnessMeter meter;
  for (auto _ : state) {
    // Init is inside the timed loop, so each iteration measures the ten seconds from the start,
    // setup included, like the init and destroy in the libebur128 run.
    meter.Init(kRate, 2);
    for (int pos = 0; pos < kMeterFrames; pos += kBlock) {
      const float* at[2] = {ch[0] + pos, ch[1] + pos};
      // 480000 frames make 937 full blocks and a last one of 256, which the min keeps inside the
      // buffers.
      meter.Process(at, 2, std::min(kBlock, kMeterFrames - pos));
    }
    benchmark::DoNotOptimize(meter.IntegratedLufs());
  }
  state.SetItemsProcessed(state.iterations() * kMeterFrames);
}
BENCHMARK(BM_LearningMeter)->Unit(benchmark::kMillisecond);

void BM_Libebur128Integrated(benchmark::State& state)
{
  const std::vector<float> l = Noise(kMeterFrames, 3), r = Noise(kMeterFrames, 4);
  // libebur128 takes interleaved frames; the conversion is done before timing starts, so it
  // doesn't count against the library.
  std::vector<float> interleaved(2 * size_t(kMeterFrames));
  for (size_t i = 0; i < size_t(kMeterFrames); ++i) {
    interleaved[2 * i] = l[i];
    interleaved[2 * i + 1] = r[i];
  }
  for (auto _ : state) {
    ebur128_state* st = ebur128_init(2, unsigned(kRate), EBUR128_MODE_I);
    for (int pos = 0; pos < kMeterFrames; pos += kBlock)
      ebur128_add_frames_float(st, interleaved.data() + 2 * pos, size_t(std::min(kBlock, kMeterFrames - pos)));
    double lufs = 0.0;
    ebur128_loudness_global(st, &lufs);
    benchmark::DoNotOptimize(lufs);
    ebur128_destroy(&st);
  }
  state.SetItemsProcessed(state.iterations() * kMeterFrames);
}
BENCHMARK(BM_Libebur128Integrated)->Unit(benchmark::kMillisecond);

// The Master's idle tick (pink solve, trims, both loudness matches) over 127 measured tracks; budget 2 ms.
void BM_MasterIdle127Tracks(benchmark::State& state)
{
  std::vector<std::unique_ptr<Levora>> tracks;
  auto master = MakeInstance();
  master->Engine().StoreParam(levora::kMasterMode, 1.0f);
  master->Engine().StoreParam(levora::kPinkTrimOn, 1.0f);
  master->Engine().PublishParams();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> level(-40.0f, -15.0f);
  const levora::PinkReferenceLevels& ref = levora::PinkReference();
  for (int i = 0; i < 127; ++i) {
    tracks.push_back(MakeInstance());
    levora::InstanceSlot& s = tracks.back()->Engine().Reg().slots[tracks.back()->Engine().Slot()];
    const float lufs = level(rng);
    s.source = 10;
    s.measuredLufs = lufs;
    s.hasAppliedGain = 1;
    // Brings each track to -25: a track measured at -30 gets +5 dB, and the drawn range of -40 to
    // -15 gives gains from +15 down to -10 dB.
    s.appliedGainDb = -25.0f - lufs;
    // The reference shape moved to this track's loudness, plus a random offset per band of -5 to
    // about -1.9 dB (-40 / 8 to -15 / 8), so tracks differ in balance as well as level.
    for (int k = 0; k < levora::kNumBands; ++k) s.bandsDb[k] = ref.bandsDb[size_t(k)] + lufs - ref.integratedLufs + level(rng) / 8.0f;
  }
  for (auto _ : state) master->Engine().ApplyMailbox();
}
BENCHMARK(BM_MasterIdle127Tracks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
