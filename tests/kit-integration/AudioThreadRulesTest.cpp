// Every product's built plug-in in each format (one case each), streamed on a host's audio thread while its main
// thread serves it: steady blocks, a storm of parameter changes at several frames of every block, transport jumps,
// stops and tempo changes, and states restored while the audio goes on. Inside the plug-in's processing the audio
// thread must not allocate, free or take a lock the blocking way, except where the product's own rules allow it
// (kAllowed below). Duovex plays with two files loaded, one of them the selected version, Versamo with a chain of
// this build's plug-ins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "StateBytes.h"
#include "kvhost/KitChunk.h"
#include "kvhost/TestSignal.h"
#include "kvhost/WavFile.h"
#include "kit/hosting/PluginLoader.h"
#include "platform/SharedMemory.h"
#include "tests/support/AudioThreadHost.h"
#include "tests/support/PluginFolders.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Module {
  const char* product;
  const char* format;
  const char* path;
};

const Module kModules[] = {
#include "AudioThreadModules.inc"
};

void PrintTo(const Module& m, std::ostream* os) { *os << m.product << " " << m.format; }

enum Phase { kSteady, kStorm, kTransport, kStates, kNumPhases };
const char* const kPhaseNames[kNumPhases] = {"steady blocks", "a parameter storm", "transport jumps",
                                             "states restored while playing"};
constexpr int kBlocksPerPhase = 96;
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

// What a product's audio thread may do in a phase (every phase: kNumPhases; a format or both: nullptr), and why: a
// kind of call any number of times (kAny, waits included), or at most so many times in each block and for each
// parameter the block changes (never waiting for a lock).
constexpr int kAny = -1;
struct Allowance {
  const char* product;
  const char* format;
  Phase phase;
  int allocationsPerBlock, locksPerBlock, locksPerChangedParameter;
  const char* why;
};
const Allowance kAllowed[] = {
    {"Zendrel", nullptr, kStorm, 0, kAny, 0,
     "its rules let host automation reach the correction through ApplySettings, which takes the hand-over lock"},
    // Not the product's rules but its dependency's code, which the suite does not change. In each process call with
    // audio, JUCE 7.0.5's VST3 wrapper copies the input bus's channel mapping, a vector (one allocation and one
    // free: ClientBufferMapperData::setUpInputChannels), and takes the processor's callback lock around
    // processBlock; each parameter change it passes on takes the parameter's listener lock
    // (AudioProcessorParameter::sendValueChangedMessageToListeners).
    {"Quillmark", "VST3", kNumPhases, 1, 1, 1,
     "JUCE's own VST3 wrapper copies a channel mapping and locks around processBlock and each parameter change"},
};

bool Allowed(const Module& m, int phase, const Allowance& a)
{
  return std::string(m.product) == a.product && (!a.format || std::string(m.format) == a.format) &&
         (a.phase == kNumPhases || a.phase == phase);
}

// What is left of a phase's counts beyond the allowances of its product: blocks and parameter changes (a parameter
// changed at several frames of a block counts once) are the phase's.
kvtest::AudioThreadCounts BeyondAllowed(const Module& m, int phase, kvtest::AudioThreadCounts counts, int64_t blocks,
                                        int64_t changedParameters)
{
  const auto take = [](int64_t& count, int64_t allowed) { count = std::max<int64_t>(0, count - allowed); };
  for (const Allowance& a : kAllowed) {
    if (!Allowed(m, phase, a)) continue;
    if (a.allocationsPerBlock == kAny) {
      counts.allocations = counts.frees = 0;
    } else {
      take(counts.allocations, a.allocationsPerBlock * blocks);
      take(counts.frees, a.allocationsPerBlock * blocks);
    }
    if (a.locksPerBlock == kAny)
      counts.locks = counts.waits = 0;
    else
      take(counts.locks, a.locksPerBlock * blocks + a.locksPerChangedParameter * changedParameters);
  }
  return counts;
}

// Parameters left out of the storm and of the restored states, and why.
struct Untouched {
  const char* product;
  std::vector<std::string> params;
  const char* why;
};
const Untouched kUntouched[] = {
    {"Brakkor", {"Sensitivity", "Bleed Detection", "Retrigger", "Focus"},
     "a detection change rebuilds the hit detector on the audio thread, which allocates"},
};

bool Untouchable(const std::string& product, const std::string& param)
{
  for (const Untouched& u : kUntouched)
    if (product == u.product)
      for (const std::string& p : u.params)
        if (p == param) return true;
  return false;
}

// Noise with a drum-like click every quarter second and a silent stretch every two seconds.
kvhost::AudioBuffer Program()
{
  kvhost::AudioBuffer signal = kvhost::MakeSignal(kvhost::ParseSignalSpec("noise:-12"), 2, int64_t(kRate) * 4, kRate);
  for (auto& channel : signal.channels)
    for (size_t i = 0; i < channel.size(); ++i) {
      if (i % 12000 < 48) channel[i] = (i % 12000) % 2 ? 0.9f : -0.9f;
      if (i % 96000 > 86400) channel[i] = 0.f;
    }
  return signal;
}

std::string SavedText(kvhost::HostedPlugin& p)
{
  const std::vector<uint8_t> chunk = kvhost::KitChunkOf(p.SaveState().value);
  return chunk.size() < 8 ? std::string() : std::string(chunk.begin() + 8, chunk.end());
}

std::vector<uint8_t> DuovexState(kvhost::HostedPlugin& p, const std::string& text)
{
  std::vector<uint8_t> chunk(8 + text.size());
  const int32_t head[2] = {2, int32_t(text.size())};
  std::memcpy(chunk.data(), head, 8);
  std::copy(text.begin(), text.end(), chunk.begin() + 8);
  return kvhost::WithKitChunk(p.SaveState().value, chunk);
}

class AudioThreadRules : public ::testing::TestWithParam<Module> {
protected:
  void SetUp() override
  {
    // Ferrowin's instances meet in named shared memory: a name of this case's own, removed at the end.
    linkName = "KVFerrowin.test.rules." + std::to_string(getpid());
    setenv("KV_FERROWIN_LINK_NAME", linkName.c_str(), 1);
  }
  void TearDown() override { kv::platform::RemoveSharedMemory(linkName); }

  // The product loaded as its case asks: Duovex with two files, Versamo with a chain. Empty with a failure.
  std::unique_ptr<kvhost::HostedPlugin> Prepare()
  {
    kvhost::LoadResult loaded = kvhost::TryLoadPlugin(GetParam().path);
    EXPECT_TRUE(loaded.plugin) << loaded.error;
    if (!loaded.plugin) return nullptr;
    kvhost::HostedPlugin& p = *loaded.plugin;
    EXPECT_EQ(p.Activate({kRate, kBlock, false}), "");
    const std::string product = GetParam().product;
    if (product == "Duovex") LoadFiles(p);
    if (product == "Versamo") LoadChain(p);
    return std::move(loaded.plugin);
  }

  void LoadFiles(kvhost::HostedPlugin& p)
  {
    const std::string reference = files.Path() + "/reference.wav", version = files.Path() + "/version.wav";
    kvhost::WriteWavFloat(reference, kvhost::MakeSignal(kvhost::ParseSignalSpec("sine:440:-6"), 2, 96000, kRate));
    kvhost::WriteWavFloat(version, kvhost::MakeSignal(kvhost::ParseSignalSpec("noise:-9"), 2, 96000, kRate));
    // In a plug-in the host's input is side A: the reference file plays as a version beside the selected one.
    duovexText = "kelvara-duovex-preset 1\nfile=" + reference + "\nfile=" + version + "\nb=version.wav\n";
    ASSERT_EQ(p.LoadState(DuovexState(p, duovexText)), "");
    // The version chosen by its name is selected by its path once it is prepared.
    const std::string selected = "\nb=" + version + "\n";
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         SavedText(p).find(selected) == std::string::npos && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(5)))
      p.FireAllTimers();
    ASSERT_NE(SavedText(p).find(selected), std::string::npos) << SavedText(p);
  }

  void LoadChain(kvhost::HostedPlugin& p)
  {
    const std::vector<pc::ChainEntry> chain = {pc::test::Entry(0, 0, pc::kFormatVst3, KV_STILTOR_VST3),
                                               pc::test::Entry(1, 0, pc::kFormatClap, KV_ORBESTIN_CLAP),
                                               pc::test::Entry(2, 0, pc::kFormatVst3, KV_ORBESTIN_VST3)};
    ASSERT_EQ(p.LoadState(kvhost::WithKitChunk(p.SaveState().value, pc::test::VersamoChunk(chain))), "");
    ASSERT_EQ(p.Latency().value, 480) << "Stiltor is not in chain A";
  }

  // The state as it is now, and one with every parameter it may change moved (Duovex: other settings of its text).
  std::vector<std::vector<uint8_t>> States(kvhost::HostedPlugin& p)
  {
    const std::vector<uint8_t> first = p.SaveState().value;
    if (GetParam().product == std::string("Duovex")) {
      const std::string other = duovexText + "trim=-6 -3\nmatching=0\nmode=referencing\n"
                                             "filter=1 2 24 1000 60 200 500 2000 6000\n";
      return {first, DuovexState(p, other)};
    }
    std::vector<kvhost::ParamChange> changes;
    for (const kvhost::ParamInfo& param : p.Params())
      if (!Untouchable(GetParam().product, param.name)) changes.push_back({0, param.index, 0.77, true});
    EXPECT_EQ(p.ApplyChanges(changes), "");
    const std::vector<uint8_t> second = p.SaveState().value;
    EXPECT_EQ(p.LoadState(first), "");
    return {first, second};
  }

  // Each phase's blocks: the storm moves every parameter at three frames of each block, the transport jumps,
  // stops, starts and changes tempo and metre.
  std::vector<kvtest::PlannedBlock> Plan(kvhost::HostedPlugin& p)
  {
    std::vector<kvhost::ParamInfo> stormed;
    for (const kvhost::ParamInfo& param : p.Params())
      if (!Untouchable(GetParam().product, param.name)) stormed.push_back(param);
    std::vector<kvtest::PlannedBlock> blocks;
    int64_t position = 0;
    for (int phase = 0; phase < kNumPhases; ++phase)
      for (int b = 0; b < kBlocksPerPhase; ++b) {
        kvtest::PlannedBlock block;
        block.phase = phase;
        block.transport.position = position;
        if (phase == kStorm) {
          std::vector<kvhost::ParamChange> changes;
          for (const kvhost::ParamInfo& param : stormed)
            for (int k = 0; k < 3; ++k) {
              const double v = 0.37 * (param.index + 1) + 0.23 * b + 0.41 * k;
              changes.push_back({k * 171, param.index, v - std::floor(v), true});
            }
          const auto native = p.PrepareChanges(std::move(changes));
          EXPECT_TRUE(native.ok()) << native.error;
          block.changes = native.value;
        }
        if (phase == kTransport) {
          if (b % 4 == 3) position = int64_t(b) * 7919 * kBlock % 10000000;
          block.transport.position = position;
          block.transport.playing = b % 6 < 4;
          block.transport.tempo = 60.0 + double(b * 37 % 140);
          block.transport.numerator = b % 10 < 5 ? 4 : 7;
          block.transport.denominator = b % 10 < 5 ? 4 : 8;
        }
        if (block.transport.playing) position += kBlock;
        blocks.push_back(std::move(block));
      }
    return blocks;
  }

  std::string linkName;
  kelvara::test::PluginFolders folders{fs::path(KV_STILTOR_VST3).parent_path().string(),
                                       fs::path(KV_ORBESTIN_CLAP).parent_path().string()};
  kelvara::test::TempFolder files{"kv-audio-rules"};
  std::string duovexText;
};

TEST_P(AudioThreadRules, ProcessingNeverAllocatesFreesOrWaits)
{
  const std::unique_ptr<kvhost::HostedPlugin> plugin = Prepare();
  if (HasFatalFailure() || !plugin) return;
  kvhost::HostedPlugin& p = *plugin;
  const std::vector<std::vector<uint8_t>> states = States(p);
  const std::vector<kvtest::PlannedBlock> blocks = Plan(p);
  std::vector<kvtest::MainThreadAction> restores;
  for (int k = 0; k < 12; ++k)
    restores.push_back({size_t(kStates * kBlocksPerPhase + 4 + 8 * k),
                        [&p, &states, k] { EXPECT_EQ(p.LoadState(states[size_t(k + 1) % 2]), ""); }});

  const kvtest::StreamResult result = kvtest::StreamOnAudioThread(p, Program(), blocks, restores);
  ASSERT_TRUE(result.started) << "the plug-in refused to start processing";
  EXPECT_EQ(result.refused, 0) << "blocks the plug-in reported as failed";
  int64_t blocksIn[kNumPhases] = {}, changedIn[kNumPhases] = {};
  for (const kvtest::PlannedBlock& b : blocks) {
    std::set<int> changed;
    for (const kvhost::HostedPlugin::NativeChange& c : b.changes) changed.insert(c.index);
    ++blocksIn[b.phase];
    changedIn[b.phase] += int64_t(changed.size());
  }
  for (int phase = 0; phase < kNumPhases; ++phase) {
    const kvtest::AudioThreadCounts beyond =
        BeyondAllowed(GetParam(), phase, result.phases[size_t(phase)], blocksIn[phase], changedIn[phase]);
    EXPECT_TRUE(beyond.None()) << "during " << kPhaseNames[phase] << ": " << kvtest::Describe(beyond)
                               << " beyond what it may do (" << kvtest::Describe(result.phases[size_t(phase)])
                               << " in all)";
  }
}

INSTANTIATE_TEST_SUITE_P(Built, AudioThreadRules, ::testing::ValuesIn(kModules), [](const auto& info) {
  return std::string(info.param.product) + "_" + info.param.format;
});

}  // namespace
