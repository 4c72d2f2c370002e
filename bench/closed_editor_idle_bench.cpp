// Every product plug-in file of the build (KV_IDLE_PLUGIN_FILES), one instance with its editor closed, activated at
// 48 kHz with blocks of 512 frames and fed digital silence at real-time pace with the transport stopped: what the
// process spends beside its audio callback (the product's own threads, its idle ticks) over 2 s, in percent of one
// core; from the start (settled_s:0), and after 6 s of silence (settled_s:6).
// The host offers VST3 plug-ins no run loop, as a host that runs no idle while every editor is closed, so the kit's
// own idle thread ticks them. A CLAP instance's idle runs only on the host's main thread: here the feeding thread
// serves the host's timers between blocks, and that time counts as the instance's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CpuSeconds.h"
#include "kvhost/PluginLoader.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace kvhost;

constexpr ProcessSetup kSetup{48000.0, 512, false};
constexpr auto kMeasured = std::chrono::seconds(2);
// Silence fed before the measured seconds in the second run of each file: meters, loudness windows and histories
// come to rest (Glimra's worker needs 4 s of zeros before it stops analysing them).
constexpr int kSettle = 6;
const auto kBlockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
    std::chrono::duration<double>(kSetup.maxBlockSize / kSetup.sampleRate));

void BM_ClosedEditorIdle(benchmark::State& state, const std::string& path)
{
  LoadResult loaded = TryLoadPlugin(path);
  if (!loaded.plugin) {
    state.SkipWithError(loaded.error.c_str());
    return;
  }
  HostedPlugin& plugin = *loaded.plugin;
  if (const std::string error = plugin.Activate(kSetup); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::vector<float>> in(size_t(plugin.NumInputChannels()), std::vector<float>(kSetup.maxBlockSize));
  std::vector<std::vector<float>> out(size_t(plugin.NumOutputChannels()), std::vector<float>(kSetup.maxBlockSize));
  std::vector<float*> inPtrs, outPtrs;
  for (auto& c : in) inPtrs.push_back(c.data());
  for (auto& c : out) outPtrs.push_back(c.data());
  TransportState stopped;
  stopped.playing = false;
  HostedPlugin::Block block{inPtrs.data(), outPtrs.data(), nullptr, nullptr, kSetup.maxBlockSize, 0, {}, &stopped};

  // Blocks at real-time pace for `length`; gives the feeding thread's CPU time in the host's timers and callbacks.
  bool failed = false;
  const auto feed = [&](std::chrono::steady_clock::duration length) {
    double served = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto due = start; due - start < length; due += kBlockTime, block.position += kSetup.maxBlockSize) {
      failed = !plugin.StreamBlock(block) || failed;
      const double serveBefore = kv_bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      plugin.ServeBetweenBlocks();
      served += kv_bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - serveBefore;
      std::this_thread::sleep_until(due + kBlockTime);
    }
    return served;
  };

  double percent = 0.0;
  for (auto _ : state) {
    if (!plugin.BeginStream()) {
      state.SkipWithError("the plug-in refused to start processing");
      break;
    }
    feed(std::chrono::seconds(state.range(0)));
    const double processBefore = kv_bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadBefore = kv_bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    const double served = feed(kMeasured);
    const double feeding = kv_bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore - served;
    const double others = kv_bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore - feeding;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    percent = others / wall.count() * 100.0;
    plugin.EndStream();
    if (failed) state.SkipWithError("the plug-in reported a failed block");
  }
  plugin.ServeAfterStream();
  plugin.Deactivate();
  state.counters["core_percent"] = percent;
}

std::vector<std::string> PluginFiles()
{
  std::vector<std::string> files;
  const std::string list = KV_IDLE_PLUGIN_FILES;
  for (size_t from = 0; from < list.size();) {
    const size_t bar = std::min(list.find('|', from), list.size());
    if (bar > from) files.push_back(list.substr(from, bar - from));
    from = bar + 1;
  }
  return files;
}

}  // namespace

int main(int argc, char** argv)
{
  // Settings and resources a product looks for are its defaults, not the user's.
  const kelvara::test::TempFolder home("closed-editor-idle");
  setenv("HOME", home.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
  // No editor opens: a display no server answers keeps JUCE's message thread (which falls back to :0 without one)
  // off the X servers that tests start on this machine.
  setenv("DISPLAY", ":65000", 1);
  SetOfferedRunLoop(false);
  for (const std::string& path : PluginFiles()) {
    const std::filesystem::path file(path);
    std::string name = file.stem().string();
    for (char& c : name)
      if (c == ' ') c = '_';
    const std::string format = file.extension() == ".clap" ? "CLAP" : "VST3";
    benchmark::RegisterBenchmark(("BM_ClosedEditorIdle/" + name + "/" + format).c_str(), BM_ClosedEditorIdle, path)
        ->ArgName("settled_s")
        ->Arg(0)
        ->Arg(kSettle)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
