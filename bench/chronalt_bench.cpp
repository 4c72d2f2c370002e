// KV Chronalt: the audio path (stereo blocks through the kit's buffers), a counting tick of a project with a
// 20,000-entry work log, and the two halves of a sync that finds the team file unchanged: the worker's and the
// tick's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Chronalt.h"
#include "Clock.h"
#include "Files.h"
#include "TeamFile.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kEntries = 20000;

double gSteady = 1000.0;

std::unique_ptr<Chronalt> MakeInstance()
{
  setenv("XDG_CONFIG_HOME", "/nonexistent-kv-settings", 1);
  auto p = std::make_unique<Chronalt>(iplug::InstanceInfo{});
  p->SetSampleRateAndBlockSize(kRate, kBlock);
  p->SetChannelConnections(2, 2);
  p->OnReset();
  return p;
}

// 20,000 entries of four people, an hour each, one every 1.5 hours over about three years, already in order.
chronalt::WorkLog BigLog()
{
  chronalt::WorkLog log;
  const char* people[] = {"ann", "bob", "cleo", "dev"};
  log.entries.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    const double start = 1.6e9 + i * 5400.0;
    log.entries.push_back({"bench000-" + std::to_string(int64_t(start)) + "-" + std::to_string(i + 1), people[i % 4],
                           start, start + 3600.0, i % 7 ? "" : "mix notes", false, 1.7e9});
  }
  return log;
}

// Loads the instance's own state with the big log and the team file link put in (fields 5 and 7).
void LoadBigState(Chronalt& plug, const std::string& teamPath)
{
  iplug::IByteChunk own;
  plug.SerializeState(own);
  int32_t version = 0, earnings = 0, custom = 0;
  double carried = 0.0;
  std::string name, log, user, team, logo;
  int pos = own.Get(&version, 0);
  pos = own.Get(&carried, pos);
  pos = own.GetStr(name, pos);
  pos = own.Get(&earnings, pos);
  pos = own.GetStr(log, pos);
  pos = own.GetStr(user, pos);
  pos = own.GetStr(team, pos);
  pos = own.GetStr(logo, pos);
  pos = own.Get(&custom, pos);
  iplug::IByteChunk chunk;
  chunk.Put(&version);
  chunk.Put(&carried);
  chunk.PutStr("Album Song");
  chunk.Put(&earnings);
  chunk.PutStr(BigLog().Serialize());
  chunk.PutStr(user);
  chunk.PutStr(teamPath);
  chunk.PutStr(logo);
  chunk.Put(&custom);
  chunk.PutBytes(own.GetData() + pos, own.Size() - pos);  // editor record, parameters, album link
  if (plug.UnserializeState(chunk, 0) < 0) std::abort();
}

// Argument 0: noise (the first sample already counts as audio); 1: noise kept under the audio threshold, so the
// whole block is scanned. x_realtime is audio seconds per CPU second.
void BM_AudioPath(benchmark::State& state)
{
  auto plug = MakeInstance();
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const float level = state.range(0) == 0 ? 0.3f : 0.00025f;
  std::vector<float> l(kBlock), r(kBlock), outL(kBlock), outR(kBlock);
  for (int i = 0; i < kBlock; ++i) l[size_t(i)] = level * noise(rng), r[size_t(i)] = level * noise(rng);
  float* ins[2] = {l.data(), r.data()};
  float* outs[2] = {outL.data(), outR.data()};
  for (auto _ : state) {
    plug->ProcessBuffers(ins, 2, outs, 2, kBlock);
    benchmark::DoNotOptimize(outL.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AudioPath)->Arg(0)->Arg(1);

// Idle calls 0.125 s apart on the replaced steady clock. The project-name poll (an X server round trip every
// 2 s) is switched off so that only the tick itself is measured.
void RunTicks(benchmark::State& state, Chronalt& plug, double step, double period)
{
  plug.OnIdle();  // the first tick after loading opens the entry
  for (auto _ : state) {
    gSteady += step;
    plug.OnIdle();
  }
  // The share of its period that one tick costs: 0.01 is 1 %.
  state.counters["share_of_period"] =
      benchmark::Counter(double(state.iterations()) * period, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Counting with both sources off: every tick adds its 0.125 s to the open entry of the big log and refreshes the
// display record (project total and today's time over every entry).
void BM_CountingTick(benchmark::State& state)
{
  chronalt::SetSteadyClockSource([] { return gSteady; });
  auto plug = MakeInstance();
  plug->GetParam(chronalt::kCountOnAudio)->Set(0);
  plug->GetParam(chronalt::kCountOnTransport)->Set(0);
  plug->GetParam(chronalt::kNameFromDaw)->Set(0);
  LoadBigState(*plug, "");
  RunTicks(state, *plug, 0.125, 0.1);
  chronalt::SetSteadyClockSource(nullptr);
}
BENCHMARK(BM_CountingTick)->Unit(benchmark::kMicrosecond);

// A team file that already holds the big log, as a sync finds it 5 s after the last. The sync runs on the
// instance's worker thread: it reads the file, parses it, merges both ways and writes nothing.
void BM_UnchangedTeamSync(benchmark::State& state)
{
  const std::string path = (kelvara::test::ProcessTempFolder() / "bench.chronalt").string();
  const chronalt::WorkLog log = BigLog();
  if (!chronalt::WriteFileAtomic(path, chronalt::BuildTeamFileText(log, "Album Song"))) std::abort();
  for (auto _ : state) {
    chronalt::WorkLog copy = log, fromFile;
    chronalt::TeamMergeOptions options;
    options.fileEntries = &fromFile;
    if (chronalt::MergeTeamFile(path, copy, "Album Song", options) != chronalt::TeamFileMerge::Unchanged)
      state.SkipWithError("the team file was written again");
    benchmark::DoNotOptimize(fromFile.entries.data());
  }
  std::remove(path.c_str());
  std::remove((path + ".lock").c_str());
}
BENCHMARK(BM_UnchangedTeamSync)->Unit(benchmark::kMillisecond);

// The same sync once the instance knows the file held its log: neither the log nor the name changed since, so the
// worker only stamps the file (no read, no parse, no copy of the log) and finds it as it was.
void BM_StampedTeamSync(benchmark::State& state)
{
  const std::string path = (kelvara::test::ProcessTempFolder() / "stamped.chronalt").string();
  chronalt::FileStamp stamp;
  const auto folder = kv::platform::OpenedFolder::Open(kelvara::test::ProcessTempFolder().string());
  if (!chronalt::ReplaceFileAtomic(folder, "stamped.chronalt", chronalt::BuildTeamFileText(BigLog(), "Album Song"),
                                   &stamp))
    std::abort();
  for (auto _ : state)
    if (!chronalt::TeamFileUnchanged(path, stamp)) state.SkipWithError("the stamp moved");
  std::remove(path.c_str());
}
BENCHMARK(BM_StampedTeamSync)->Unit(benchmark::kMicrosecond);

// What a sync costs the idle tick itself: the log copied for the worker, and the file's entries merged back into
// the log when the worker is done (nothing new in them).
void BM_TeamSyncOnTheTick(benchmark::State& state)
{
  chronalt::WorkLog live = BigLog();
  const chronalt::WorkLog fromFile = BigLog();
  for (auto _ : state) {
    chronalt::WorkLog handedOver = live;
    benchmark::DoNotOptimize(handedOver.entries.data());
    if (live.MergeFrom(fromFile)) state.SkipWithError("the merge changed the log");
  }
  state.counters["share_of_period"] =
      benchmark::Counter(double(state.iterations()) * 5.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TeamSyncOnTheTick)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
