// Zendrel: one stereo instance capturing and correcting with four bands, one analysis hop of a 16-track session,
// and the final solve of that session.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "AlignmentSolver.h"
#include "SessionAnalysis.h"
#include "Zendrel.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kTracks = 16;

iplug::IByteChunk LearnedFourBands()
{
  iplug::IByteChunk c;
  for (double p : {1.0, 1.0, 0.0, 0.0}) c.Put(&p);
  const std::string text = "zd 1\nlearned 1 1 1 37.4 4 120 0.7 450 1.2 1800 0.9 6000 2\n";
  const std::string ui = "ui 1.300 0";
  for (const std::string& s : {text, ui}) {
    int32_t n = int32_t(s.size());
    c.Put(&n);
    c.PutBytes(s.data(), n);
  }
  return c;
}

// Items are frames; real time for a block is 512 / 48000 s.
void BM_StereoInstanceCapturing(benchmark::State& state)
{
  Zendrel z{iplug::InstanceInfo{}};
  z.SetSampleRateAndBlockSize(kRate, kBlock);
  z.SetChannelConnections(2, 2);
  z.OnReset();
  z.SetStateChunk(LearnedFourBands());
  z.Client().hub->activeSessions.fetch_add(1);  // a learning session runs: every block is captured
  std::mt19937 rng(1);
  std::normal_distribution<float> dist(0.0f, 0.2f);
  std::vector<float> l(kBlock), r(kBlock);
  for (int i = 0; i < kBlock; ++i) {
    l[size_t(i)] = dist(rng);
    r[size_t(i)] = dist(rng);
  }
  std::vector<float> outL(kBlock), outR(kBlock);
  float* ins[2] = {l.data(), r.data()};
  float* outs[2] = {outL.data(), outR.data()};
  iplug::ITimeInfo t;
  t.mTransportIsRunning = true;
  for (auto _ : state) {
    z.SetTimeInfo(t);
    z.ProcessBuffers(ins, 2, outs, 2, kBlock);
    benchmark::DoNotOptimize(outL.data());
    t.mSamplePos += kBlock;
  }
  z.Client().hub->activeSessions.fetch_sub(1);
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / kRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StereoInstanceCapturing);

// 16 microphones of one kit: a decaying hit every 125 ms heard by every track with its own delay and level, over
// a little noise of its own.
std::vector<std::vector<float>> KitTracks(int length)
{
  std::mt19937 rng(7);
  std::normal_distribution<float> dist(0.0f, 1.0f);
  std::vector<float> hits(size_t(length), 0.0f);
  for (int hit = 1000; hit + 4000 < length; hit += 6000)
    for (int k = 0; k < 3000; ++k) hits[size_t(hit + k)] += dist(rng) * std::exp(-k / 500.0f);
  std::vector<std::vector<float>> tracks(kTracks, std::vector<float>(size_t(length), 0.0f));
  for (int j = 0; j < kTracks; ++j) {
    const int delay = 3 * j;
    const float gain = 1.0f - 0.04f * float(j);
    for (int i = 0; i < length; ++i) {
      const int src = i - delay;
      tracks[size_t(j)][size_t(i)] = (src >= 0 ? gain * hits[size_t(src)] : 0.0f) + 0.02f * dist(rng);
    }
  }
  return tracks;
}

void AnalyseHop(zendrel::SessionAnalysis& a, const std::vector<std::vector<float>>& tracks, int64_t p,
                std::vector<const float*>& windows)
{
  for (int j = 0; j < kTracks; ++j) windows[size_t(j)] = tracks[size_t(j)].data() + p;
  a.transients.Update(windows, p);
  for (int j = 0; j < kTracks; ++j) a.analyzer.Analyze(windows[size_t(j)], a.frames[size_t(j)]);
  int pair = 0;
  for (int l = 0; l < kTracks; ++l)
    for (int m = l + 1; m < kTracks; ++m) a.pairs[size_t(pair++)]->Accumulate(a.frames[size_t(l)], a.frames[size_t(m)]);
}

// One hop of the analysis pass: 16 spectra, 120 pair accumulations and the transient matcher. Real time for a hop
// is 4096 / 48000 s.
void BM_AnalysisHop16Tracks(benchmark::State& state)
{
  const int length = int(kRate * 20);
  const auto tracks = KitTracks(length);
  zendrel::SessionAnalysis a;
  a.Init(kTracks, kRate);
  std::vector<const float*> windows(kTracks);
  int64_t p = 0;
  for (auto _ : state) {
    if (p + 8192 > length) {
      state.PauseTiming();
      a.Init(kTracks, kRate);
      p = 0;
      state.ResumeTiming();
    }
    AnalyseHop(a, tracks, p, windows);
    p += 4096;
  }
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * 4096 / kRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisHop16Tracks)->Unit(benchmark::kMillisecond);

// The final solve (band fitting on) of 16 tracks after 12 s heard together.
void BM_FinalSolve16Tracks(benchmark::State& state)
{
  const int length = int(kRate * 12);
  const auto tracks = KitTracks(length);
  zendrel::SessionAnalysis a;
  a.Init(kTracks, kRate);
  std::vector<const float*> windows(kTracks);
  for (int64_t p = 0; p + 8192 <= length; p += 4096) AnalyseHop(a, tracks, p, windows);
  zendrel::SolverTrackInfo info;
  for (int j = 0; j < kTracks; ++j) {
    info.micRole.push_back(j < 10 ? 1 : j < 14 ? 2 : 3);
    info.drumPart.push_back(j < 10 ? 1 + j % 3 : 0);
    info.pairOfTrack.push_back(j >= 10 && j < 14 ? 1 + (j - 10) / 2 : 0);
  }
  int placed = 0;
  for (auto _ : state) {
    const auto r = zendrel::SolveAlignment(a, zendrel::SolverSettings::Final(), info);
    placed = 0;
    for (const auto& t : r) placed += t.groupIndex >= 0;
    benchmark::DoNotOptimize(placed);
  }
  state.counters["placed"] = placed;
}
BENCHMARK(BM_FinalSolve16Tracks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
