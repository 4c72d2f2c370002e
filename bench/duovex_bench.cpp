// KV Duovex: reading a 3-minute 44.1 kHz stereo WAV and converting it to 48 kHz, the whole preparation of that
// file, and the player's blocks. The counter "x_realtime" is seconds of audio handled per second of work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisPreparedFile.h"
#include "AudioFileReaders.h"
#include "CommandQueue.h"
#include "FilterDesign.h"
#include "Player.h"
#include "Resampler.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr uint32_t kFileRate = 44100;
constexpr double kSeconds = 180.0;

std::filesystem::path MakeWav()
{
  const auto path = kelvara::test::ProcessTempFolder() / "duovex-bench.wav";
  const uint32_t frames = uint32_t(kSeconds * kFileRate);
  std::vector<int16_t> samples(size_t(frames) * 2);
  for (size_t i = 0; i < frames; ++i) {
    samples[2 * i] = int16_t(12000 * std::sin(0.0627 * double(i)));
    samples[2 * i + 1] = int16_t(9000 * std::sin(0.0411 * double(i)));
  }
  std::ofstream out(path, std::ios::binary);
  auto put = [&](const void* p, size_t n) { out.write(static_cast<const char*>(p), std::streamsize(n)); };
  const uint32_t dataBytes = frames * 4, riff = 36 + dataBytes, fmtSize = 16, rate = kFileRate, byteRate = kFileRate * 4;
  const uint16_t tag = 1, channels = 2, align = 4, bits = 16;
  put("RIFF", 4), put(&riff, 4), put("WAVEfmt ", 8), put(&fmtSize, 4), put(&tag, 2), put(&channels, 2);
  put(&rate, 4), put(&byteRate, 4), put(&align, 2), put(&bits, 2), put("data", 4), put(&dataBytes, 4);
  put(samples.data(), dataBytes);
  return path;
}

void BM_ReadAndResample3Minutes(benchmark::State& state)
{
  const auto path = MakeWav();
  for (auto _ : state) {
    const kelvara::DecodedAudio audio = kelvara::ReadWav(path);
    const kelvara::Resampler resampler(audio.sampleRate, 48000, 32);
    auto left = resampler.Process(audio.left);
    auto right = resampler.Process(audio.right);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadAndResample3Minutes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole preparation the worker runs per file: decoding, conversion to 48 kHz and every analysis.
void BM_PrepareFile3Minutes(benchmark::State& state)
{
  const auto path = MakeWav();
  for (auto _ : state) {
    auto prepared = kelvara::PrepareFile(path, 48000.0);
    benchmark::DoNotOptimize(prepared.get());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}
BENCHMARK(BM_PrepareFile3Minutes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stereo blocks of 512 frames at 48 kHz in the program's mode, both sides playing files, the side switched every
// block so that a crossfade between two voices always runs; with the listening filter (a Solo band, 8192 taps in
// 16 partitions) when the argument is 1.
void BM_PlayerBlocksWithCrossfade(benchmark::State& state)
{
  const bool filtered = state.range(0) == 1;
  constexpr int kBlock = 512;
  auto source = [](double f) {
    auto s = std::make_shared<kelvara::PreparedSource>();
    s->left.resize(size_t(48000 * 30));
    s->right.resize(s->left.size());
    for (size_t i = 0; i < s->left.size(); ++i) s->left[i] = s->right[i] = float(0.3 * std::sin(f * double(i)));
    return s;
  };
  auto player = std::make_unique<kelvara::Player>();
  kelvara::InputHistory history;
  player->SetHistory(&history);
  player->Init(48000.0, false);
  kelvara::CommandQueue queue(*player);
  queue.PostSource(0, source(0.05));
  queue.PostSource(1, source(0.07));
  kelvara::AudioCommand play;
  play.kind = uint8_t(kelvara::CommandKind::SetPlaying);
  play.value = 1.0;
  queue.Post(play);
  kelvara::ListeningFilterSettings solo;
  solo.mode = 1;
  solo.band = 2;
  const std::shared_ptr<kelvara::FirKernel> kernel = filtered ? kelvara::MakeFirKernel(solo, 48000.0) : nullptr;
  if (kernel) {
    kelvara::AudioCommand set;
    set.kind = uint8_t(kelvara::CommandKind::SetKernel);
    set.kernel = kernel.get();
    queue.Post(set);
  }
  std::vector<double> outL(kBlock), outR(kBlock);
  double* out[2] = {outL.data(), outR.data()};
  std::vector<kelvara::HistoryFrame> frames;
  std::vector<int64_t> positions;
  uint8_t side = 0;
  for (auto _ : state) {
    kelvara::AudioCommand select;
    select.kind = uint8_t(kelvara::CommandKind::SelectSide);
    select.side = side ^= 1;
    queue.Post(select);
    player->Process(nullptr, 0, out, kBlock, false, 0.0);
    benchmark::DoNotOptimize(outL.data());
    if (history.WriteCount() % 65536 < kBlock) {  // the idle tick's reader, untimed
      state.PauseTiming();
      history.Snapshot(frames, positions);
      state.ResumeTiming();
    }
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(kBlock) / 48000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayerBlocksWithCrossfade)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
