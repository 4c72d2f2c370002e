// Brakkor's engines against real time, all at 48 kHz. Counter "x_realtime": seconds of audio handled per second of
// CPU time. Live engine: stereo blocks of 512 frames with a drum hit every 100 ms. Renderer: eight stereo regions of
// one document, blocks of 512 frames. Group analysis: one worker over a group of eight mono channels. Phase
// measurement: the phase worker's solve and corrected copies over eight mono tracks. Silent tail: the live engine
// on a hit and a second of silence, with and without the kit's flush-to-zero.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "DocumentModel.h"
#include "LiveEngine.h"
#include "PhaseSolver.h"
#include "PlaybackRenderer.h"
#include "kit/core/DenormalMode.h"
#include "kit/ara/testing/DocumentHost.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// A decaying 1 kHz hit every 100 ms, alternating loud and soft.
std::vector<float> Drums(int64_t frames)
{
  std::vector<float> x(size_t(frames), 0.0f);
  for (int64_t p = 0, i = 0; p < frames; p += 4800, ++i)
    for (int64_t k = 0; k < 2400 && p + k < frames; ++k)
      x[size_t(p + k)] = float((i % 2 ? 0.3 : 0.9) * std::exp(-double(k) / 480.0) *
                               std::cos(2.0 * std::numbers::pi * 1000.0 * double(k) / kRate));
  return x;
}

void LiveEngine(benchmark::State& state)
{
  const std::vector<float> source = Drums(int64_t(kRate) * 2);
  brakkor::LiveEngine engine;
  engine.Reset(kRate, 2);
  engine.level.hold = 100.0f;
  std::vector<float> left(kBlock), right(kBlock);
  float* buffers[] = {left.data(), right.data()};
  size_t pos = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) left[size_t(i)] = right[size_t(i)] = source[(pos + size_t(i)) % source.size()];
    engine.Process(buffers, 2, kBlock);
    pos += kBlock;
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / kRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(LiveEngine);

// One loud hit and then a second of digital silence, over and over, as the kit's process entry runs it (denormals
// flushed, argument 1) and as the host's own mode would (argument 0): the detector's filters and envelopes decay
// into denormals on the silence.
void SilentTail(benchmark::State& state)
{
  std::vector<float> source = Drums(int64_t(kRate) + kBlock);
  std::fill(source.begin() + 4800, source.end(), 0.0f);
  brakkor::LiveEngine engine;
  engine.Reset(kRate, 2);
  std::vector<float> left(kBlock), right(kBlock);
  float* buffers[] = {left.data(), right.data()};
  const bool flush = state.range(0) != 0;
  size_t pos = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) left[size_t(i)] = right[size_t(i)] = source[(pos + size_t(i)) % source.size()];
    if (flush) {
      const iplug::ScopedFlushDenormals flushDenormals;
      engine.Process(buffers, 2, kBlock);
    } else {
      engine.Process(buffers, 2, kBlock);
    }
    pos += kBlock;
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / kRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(SilentTail)->ArgName("flush")->Arg(0)->Arg(1);

std::vector<kvara::testhost::HostTrack> EightTracks(int channels, int64_t frames)
{
  const std::vector<float> drums = Drums(frames);
  const char* names[] = {"Kick In", "Kick Out", "Snare Top", "Snare Bottom", "Tom 1", "Tom 2", "OH L", "OH R"};
  std::vector<kvara::testhost::HostTrack> tracks;
  for (int t = 0; t < 8; ++t)
    tracks.push_back({names[t], "", names[t], kRate, std::vector<std::vector<float>>(size_t(channels), drums)});
  return tracks;
}

void Renderer(benchmark::State& state)
{
  kvara::testhost::DocumentHost host{brakkor::BrakkorFactory()};
  auto tracks = EightTracks(2, int64_t(kRate) * 10);
  host.AddTracks(tracks);
  auto& doc = static_cast<brakkor::BrakkorDocumentController&>(host.Controller());
  doc.WaitForAnalyses();
  auto* renderer = static_cast<brakkor::BrakkorPlaybackRenderer*>(doc.CreatePlaybackRenderer());
  for (size_t t = 0; t < 8; ++t) doc.AddPlaybackRegionToRenderer(renderer, host.Track(t).region);
  renderer->Prepare(kRate, kBlock);
  std::vector<float> left(kBlock), right(kBlock);
  float* outs[] = {left.data(), right.data()};
  int64_t pos = 0;
  for (auto _ : state) {
    renderer->Render(outs, 2, pos, kBlock, true);
    pos = (pos + kBlock) % (int64_t(kRate) * 10 - kBlock);
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / kRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(Renderer);

void GroupAnalysis(benchmark::State& state)
{
  const int64_t frames = int64_t(kRate) * 10;
  const std::vector<float> drums = Drums(frames);
  brakkor::DrumGroup group;
  for (auto _ : state) {
    brakkor::AnalysisJob job;
    job.group = &group;
    job.sampleRate = kRate;
    for (int c = 0; c < 8; ++c) job.inputs.push_back({{drums.data()}, frames, 0});
    brakkor::RunAnalysisJob(std::move(job));
    benchmark::DoNotOptimize(group.workerHits.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * double(frames) / kRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(GroupAnalysis)->Unit(benchmark::kMillisecond);

// Eight mono mics of one kit, 30 s: the pairs within a drum group and the others, each later mic a few samples late
// and every other one inverted, so that most tracks get a corrected copy.
void PhaseMeasurement(benchmark::State& state)
{
  const int64_t frames = int64_t(kRate) * 30;
  std::vector<float> hits(static_cast<size_t>(frames), 0.0f);
  uint32_t seed = 1;
  for (int64_t p = 2400; p < frames; p += 7000)
    for (int64_t k = 0; k < 3840 && p + k < frames; ++k) {
      seed = seed * 1664525u + 1013904223u;
      hits[size_t(p + k)] = float((double(seed >> 8) / double(1u << 24) - 0.5) * std::exp(-double(k) / 960.0));
    }
  const int32_t groups[] = {1, 1, 2, 2, 3, 4, 8, 8};
  std::vector<std::vector<float>> tracks;
  std::vector<brakkor::PhaseJob> jobs;
  for (int t = 0; t < 8; ++t) {
    std::vector<float>& x = tracks.emplace_back(size_t(frames), 0.0f);
    for (int64_t i = 3 * t; i < frames; ++i) x[size_t(i)] = (t % 2 ? -0.8f : 0.8f) * hits[size_t(i - 3 * t)];
  }
  for (int t = 0; t < 8; ++t) jobs.push_back({{tracks[size_t(t)].data()}, frames, 0, false, groups[t]});
  std::vector<float> corrected(static_cast<size_t>(frames));
  for (auto _ : state) {
    std::atomic<bool> cancel{false};
    std::atomic<float> progress{0.0f};
    const std::vector<brakkor::TrackPhaseSettings> results = brakkor::SolvePhase(jobs, kRate, cancel, progress);
    for (size_t t = 0; t < results.size(); ++t)
      if (results[t].CallsForCorrection())
        brakkor::ApplyTrackCorrection(tracks[t].data(), corrected.data(), frames, results[t], kRate);
    benchmark::DoNotOptimize(corrected.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * double(frames) / kRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(PhaseMeasurement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
