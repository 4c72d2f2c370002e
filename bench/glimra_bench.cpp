// Glimra's analyser: the audio thread's capture (ProcessBlock) and the analysis worker's passes, both as multiples
// of real time at 48 kHz, the remote display's full frame, and the memory an instance leaves in its process.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "SpectrumAnalyzer.h"

namespace {

constexpr double kRate = 48000.0;

double ThreadSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void SetRealTime(benchmark::State& state, int64_t frames)
{
  state.SetItemsProcessed(frames);
  state.counters["x_realtime"] = benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
}

// 512 frames through ProcessBlock; the worker drains the ring between timed blocks so no frame is dropped.
void BM_ProcessBlock(benchmark::State& state)
{
  const int channels = int(state.range(0));
  std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
  plug->SetSampleRateAndBlockSize(kRate, 512);
  plug->SetChannelConnections(channels, channels);
  plug->OnReset();
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  std::vector<std::vector<double>> in(size_t(channels), std::vector<double>(512)), out = in;
  std::vector<double*> inPtrs, outPtrs;
  for (int c = 0; c < channels; ++c) {
    for (double& v : in[size_t(c)]) v = noise(rng);
    inPtrs.push_back(in[size_t(c)].data());
    outPtrs.push_back(out[size_t(c)].data());
  }
  int64_t frames = 0;
  for (auto _ : state) {
    plug->ProcessBlock(inPtrs.data(), outPtrs.data(), 512);
    frames += 512;
    if (plug->Analysis().Pending() > 32768) {
      state.PauseTiming();
      while (plug->Analysis().Pending() > 0) std::this_thread::yield();
      state.ResumeTiming();
    }
  }
  SetRealTime(state, frames);
  if (plug->Analysis().DroppedSamples() != 0) state.SkipWithError("frames were dropped");
}
// A fixed count: each drain waits for the worker, which runs only a few times faster than real time.
BENCHMARK(BM_ProcessBlock)->Arg(2)->Arg(12)->Iterations(4000);

// The worker's passes at the default FFT size (16384): over noise in stereo and 7.1.4, and over digital silence in
// stereo, what an instance costs while the host runs with nothing playing; watched:1 has a reader copy the snapshot
// as an open editor does (its copies are not timed), watched:0 is an instance with no editor and no remote display.
// core_percent is the worker's CPU time per second of audio as a share of one core.
void BM_WorkerPasses(benchmark::State& state)
{
  const int channels = int(state.range(0));
  const bool silent = state.range(1) != 0;
  const bool watched = state.range(2) != 0;
  AnalysisState analysis(false);
  analysis.SetRequestedFftSize(FftSizeFromParam(GlimraParamTable()[kFftSize].defaultValue));
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  constexpr int kChunk = 32768;
  std::vector<CaptureFrame> frames(kChunk);
  for (CaptureFrame& f : frames) {
    f.channelCount = uint8_t(channels);
    f.sampleRate = float(kRate);
    for (int c = 0; c < channels; ++c) f.samples[c] = silent ? 0.0f : noise(rng);
  }
  spectrum::Snapshot copy;
  int64_t total = 0;
  double workerSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    for (CaptureFrame& f : frames) analysis.Push(f);
    if (watched) analysis.CopySnapshot(copy);
    state.ResumeTiming();
    const double before = ThreadSeconds();
    analysis.RunPasses();
    workerSeconds += ThreadSeconds() - before;
    total += kChunk;
  }
  SetRealTime(state, total);
  state.counters["core_percent"] = 100.0 * workerSeconds / (double(total) / kRate);
  if (!analysis.CopySnapshot().ok) state.SkipWithError("the worker failed");
}
BENCHMARK(BM_WorkerPasses)
    ->ArgNames({"channels", "silent", "watched"})
    ->Args({2, 0, 0})
    ->Args({2, 0, 1})
    ->Args({12, 0, 1})
    ->Args({2, 1, 1})
    ->Unit(benchmark::kMillisecond);

// The remote display's full frame at FFT 32768 (snapshot copy, history decimation, thinned spectra, JSON) after
// a minute of noise, so the history and the spectra are full. Reported as frames built per 20 ms tick.
void BM_RemoteFullFrame(benchmark::State& state)
{
  std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
  plug->SetSampleRateAndBlockSize(kRate, 512);
  plug->SetChannelConnections(2, 2);
  plug->GetParam(kFftSize)->Set(3);
  plug->OnParamChange(kFftSize);
  plug->OnReset();
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  std::vector<std::vector<double>> in(2, std::vector<double>(512)), out = in;
  for (auto& channel : in)
    for (double& v : channel) v = noise(rng);
  double* inPtrs[2] = {in[0].data(), in[1].data()};
  double* outPtrs[2] = {out[0].data(), out[1].data()};
  for (int block = 0; block < int(60 * kRate / 512); ++block) {
    plug->ProcessBlock(inPtrs, outPtrs, 512);
    while (plug->Analysis().Pending() > 32768) std::this_thread::yield();
  }
  while (plug->Analysis().Pending() > 0 || plug->Analysis().CopySnapshot().fftSize != 32768)
    std::this_thread::yield();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string frame = plug->BuildRemoteFrame();
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["frames_per_20ms"] =
      benchmark::Counter(0.02 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RemoteFullFrame)->Unit(benchmark::kMicrosecond);

// Resident memory in MB, from /proc.
double ResidentMb()
{
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A session reopened in one host process: each iteration opens a session of four instances side by side, plays
// them two seconds of noise, reads their analyses as editors would, and closes it; then the host starts threads of
// its own for the next session (a host's disk and graph threads), which take up the allocator's heaps the closed
// instances' threads left. mb_per_reopen is what the process kept of each session after the first few (the
// allocator's and libraries' one-time costs).
void BM_SessionReopen(benchmark::State& state)
{
  constexpr int kInstances = 4;
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  std::vector<std::vector<double>> in(2, std::vector<double>(512)), out = in;
  double* inPtrs[2] = {in[0].data(), in[1].data()};
  double* outPtrs[2] = {out[0].data(), out[1].data()};
  spectrum::Snapshot copy;
  std::vector<std::thread> hostThreads;
  std::atomic<bool> closing{false};
  int opened = 0;
  double settled = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<SpectrumAnalyzer>> session;
    for (int i = 0; i < kInstances; ++i) {
      session.emplace_back(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
      session.back()->SetSampleRateAndBlockSize(kRate, 512);
      session.back()->SetChannelConnections(2, 2);
      session.back()->OnReset();
    }
    for (int b = 0; b < int(2 * kRate / 512); ++b) {
      for (auto& channel : in)
        for (double& v : channel) v = noise(rng);
      for (auto& plug : session) plug->ProcessBlock(inPtrs, outPtrs, 512);
      if (b % 16 == 15)
        for (auto& plug : session) {
          while (plug->Analysis().Pending() > 0) std::this_thread::yield();
          plug->Analysis().CopySnapshot(copy);
        }
    }
    session.clear();
    for (int i = 0; i < kInstances; ++i)
      hostThreads.emplace_back([&closing] {
        const std::unique_ptr<char[]> own(new char[64]);
        benchmark::DoNotOptimize(own.get());
        while (!closing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      });
    if (++opened == 3) settled = ResidentMb();
  }
  if (opened > 3) state.counters["mb_per_reopen"] = (ResidentMb() - settled) / double(opened - 3);
  closing = true;
  for (std::thread& t : hostThreads) t.join();
}
BENCHMARK(BM_SessionReopen)->Iterations(23)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
