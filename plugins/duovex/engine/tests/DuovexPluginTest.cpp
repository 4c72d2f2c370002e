// The plug-in object: configuration, a restored state in force when the restore returns while its files are still
// being prepared, removal cancelling file work, the rate taken on the idle tick, restores from a host thread
// (applied by the idle tick) while the idle timer runs, and idle ticks on silence.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "AnalysisSignals.h"
#include "Duovex.h"
#include "PresetStore.h"
#include "Settings.h"
#include "StateChunk.h"

namespace {

iplug::IByteChunk ChunkWith(const std::string& text)
{
  iplug::IByteChunk c;
  kelvara::WriteStateChunk(c, text);
  return c;
}

TEST(DuovexPlugin, Configuration)
{
  const iplug::Config c = KVDuovex::MakeConfig();
  EXPECT_EQ(c.nParams, 0);
  EXPECT_EQ(c.vendorVersion, 65794);
  EXPECT_EQ(c.uniqueID, iplug::FourCC("Dvex"));
  EXPECT_EQ(c.mfrID, iplug::FourCC("Kelv"));
  EXPECT_EQ(c.latency, 0);
  EXPECT_TRUE(c.stateChunks);
  EXPECT_EQ(c.pluginName, "KV Duovex");
  KVDuovex plug{iplug::InstanceInfo{}};
  EXPECT_TRUE(plug.LiveInput());
  EXPECT_TRUE(plug.Engine().liveInput);
}

std::string TextOf(const iplug::IByteChunk& chunk)
{
  std::string text;
  EXPECT_GE(kelvara::ReadStateChunk(chunk, 0, text), 0);
  return text;
}

TEST(DuovexPlugin, RestoredStateIsInForceWhenTheRestoreReturns)
{
  KVDuovex plug{iplug::InstanceInfo{}};
  const iplug::IByteChunk chunk = ChunkWith("kelvara-duovex-preset 1\ntrim=-6 0\npreset=/p/x.dvpreset\n");
  ASSERT_EQ(plug.SetStateChunk(chunk), true);
  EXPECT_EQ(plug.Engine().trimA, -6.0);
  EXPECT_EQ(plug.Presets().CurrentPresetName(), "x");
  EXPECT_FALSE(plug.IdleWorkPending());

  iplug::IByteChunk saved;
  ASSERT_TRUE(plug.GetStateChunk(saved));
  const std::string text = TextOf(saved);
  EXPECT_NE(text.find("\ntrim=-6 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\npreset=/p/x.dvpreset\n"), std::string::npos) << text;

  iplug::IByteChunk garbage = ChunkWith("not a preset");
  EXPECT_TRUE(plug.SetStateChunk(garbage));  // a well-formed chunk whose text the store refuses
  plug.RunIdle();
  EXPECT_EQ(plug.Engine().trimA, -6.0);

  iplug::IByteChunk version3;
  const int32_t words[2] = {3, 0};
  version3.PutBytes(words, 8);
  EXPECT_FALSE(plug.SetStateChunk(version3));
  plug.RunIdle();
  EXPECT_EQ(plug.Engine().trimA, -6.0);
}

// Holds every preparation until the test opens it, at most 5 s: a restore that waited for its files would come back
// only after the gate gave up.
class FileGate {
public:
  void Open()
  {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  bool GaveUp() const
  {
    std::lock_guard lock(mutex);
    return gaveUp;
  }
  void Pass(const std::string& name)
  {
    std::unique_lock lock(mutex);
    order.push_back(name);
    if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return open; })) gaveUp = true;
  }
  std::vector<std::string> Order() const
  {
    std::lock_guard lock(mutex);
    return order;
  }

private:
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> order;
  bool open = false;
  bool gaveUp = false;
};

struct TempFolder {
  explicit TempFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
  {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

std::vector<double> BlockGains(KVDuovex& plug)
{
  std::vector<double> left(1024, 0.5), right(1024, 0.25), outL(1024), outR(1024);
  double* in[2] = {left.data(), right.data()};
  double* out[2] = {outL.data(), outR.data()};
  plug.ProcessBuffers(in, 2, out, 2, 1024);
  std::vector<double> gains;
  for (size_t i = 720; i < 1024; ++i) {
    gains.push_back(outL[i] / left[i]);
    gains.push_back(outR[i] / right[i]);
  }
  return gains;
}

// A restore on the host's main thread takes the settings at once and never waits for the files: while every
// preparation is held, it returns, another instance saves under the same module-wide lock, the saved state holds the
// whole set-up and the first block is heard at the restored trim. Once the selected version, prepared first though
// listed last, is ready, the next idle tick hands it to the player: both sides come down to keep its full-scale
// peaks below -1 dBTP.
TEST(DuovexPlugin, RestoreTakesTheSettingsAtOnceAndTheVersionJoinsWhenPrepared)
{
  const TempFolder dir("duovex-restore");
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) std::ofstream(dir.path / name) << "x";
  FileGate gate;
  auto prepare = [&](const std::filesystem::path& path, double rate, const kelvara::CancelCheck&) {
    gate.Pass(path.filename().string());
    const auto sine = duovex_test::Sine(96000, 997.0, 48000.0, 1.0);
    return kelvara::PrepareDecoded(path, duovex_test::Stereo(sine, sine, 48000), rate);
  };
  KVDuovex plug{iplug::InstanceInfo{}, prepare};
  KVDuovex other{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(48000.0, 1024);
  plug.OnReset();

  std::mutex moduleLock;  // what the format wrapper takes around every state call of the module's instances
  std::atomic<bool> restoring{false}, otherSaved{false};
  std::thread host([&] {
    while (!restoring) std::this_thread::yield();
    std::lock_guard lock(moduleLock);
    iplug::IByteChunk saved;
    otherSaved = other.GetStateChunk(saved);
  });
  const std::string text = "kelvara-duovex-preset 1\nfolder=" + dir.path.string() + "\nb=c.wav\ntrim=-6 0\n";
  {
    std::lock_guard lock(moduleLock);
    restoring = true;
    ASSERT_TRUE(plug.SetStateChunk(ChunkWith(text)));
  }
  host.join();
  EXPECT_TRUE(otherSaved);
  EXPECT_FALSE(gate.GaveUp()) << "the restore waited for the files";
  EXPECT_EQ(plug.Engine().selected, -1);

  iplug::IByteChunk saved;
  ASSERT_TRUE(plug.GetStateChunk(saved));
  const std::string before = TextOf(saved);
  for (const std::string& line : {"\nfolder=" + dir.path.string() + "\n", std::string("\nb=c.wav\n"),
                                 std::string("\ntrim=-6 0\n")})
    EXPECT_NE(before.find(line), std::string::npos) << line << before;
  FileGate heldAgain;
  {
    // The state round trip holds before anything is prepared.
    auto held = [&](const std::filesystem::path& path, double rate, const kelvara::CancelCheck&) {
      heldAgain.Pass(path.filename().string());
      return kelvara::PrepareDecoded(path, duovex_test::Stereo({}, {}, 48000), rate);
    };
    KVDuovex again{iplug::InstanceInfo{}, held};
    ASSERT_TRUE(again.SetStateChunk(saved));
    iplug::IByteChunk savedAgain;
    ASSERT_TRUE(again.GetStateChunk(savedAgain));
    EXPECT_EQ(TextOf(savedAgain), before);
    heldAgain.Open();
  }

  for (double g : BlockGains(plug)) {
    ASSERT_NEAR(g, std::pow(10.0, -6.0 / 20.0), 1e-6);
  }

  gate.Open();
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       plug.Engine().selected < 0 && std::chrono::steady_clock::now() < until; std::this_thread::yield())
    plug.RunIdle();
  ASSERT_EQ(plug.Engine().selected, 2);
  const std::vector<std::string> order = gate.Order();
  const auto c = std::find(order.begin(), order.end(), "c.wav");
  EXPECT_LE(c - order.begin(), 1) << "c.wav was not moved ahead";  // the worker may have taken the first row already
  const double lowering = plug.Engine().CommonLoweringDb();
  EXPECT_LT(lowering, -0.5);
  iplug::IByteChunk savedLater;
  ASSERT_TRUE(plug.GetStateChunk(savedLater));
  EXPECT_NE(TextOf(savedLater).find("\nb=" + (dir.path / "c.wav").string() + "\n"), std::string::npos)
      << TextOf(savedLater);
  BlockGains(plug);  // the crossfade to the new gains
  for (double g : BlockGains(plug)) {
    ASSERT_NEAR(g, std::pow(10.0, (-6.0 + lowering) / 20.0), 1e-6);
  }
}

// Removing an instance cancels the file being prepared instead of waiting for it: a minute of 44.1 kHz material
// takes the worker seconds to convert and analyse, and the destructor ends the work from within it.
TEST(DuovexPlugin, RemovingAnInstanceCancelsItsFileWork)
{
  const TempFolder dir("duovex-cancel");
  std::ofstream(dir.path / "long.wav") << "x";
  const auto material = duovex_test::Sine(60 * 44100, 440.0, 44100.0, 0.5);
  std::atomic<bool> started{false}, finished{false}, cancelled{false};
  auto plug = std::make_unique<KVDuovex>(
      iplug::InstanceInfo{}, [&](const std::filesystem::path& path, double rate, const kelvara::CancelCheck& cancel) {
        started = true;
        try {
          auto prepared = kelvara::PrepareDecoded(path, duovex_test::Stereo(material, material, 44100), rate, cancel);
          finished = true;
          return prepared;
        } catch (const kelvara::FileWorkCancelled&) {
          cancelled = true;
          throw;
        }
      });
  const std::string file = (dir.path / "long.wav").string();
  ASSERT_TRUE(plug->SetStateChunk(ChunkWith("kelvara-duovex-preset 1\nfile=" + file + "\n")));
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // well into the conversion
  plug.reset();
  EXPECT_TRUE(cancelled);  // the work in progress saw the flag and ended
  EXPECT_FALSE(finished);  // waiting for the file would have let it finish
}

TEST(DuovexPlugin, ResetRateReachesTheEngineOnTheNextTick)
{
  KVDuovex plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(44100.0, 512);
  plug.OnReset();
  EXPECT_EQ(plug.EngineSampleRate(), 48000.0);
  plug.RunIdle();
  EXPECT_EQ(plug.EngineSampleRate(), 44100.0);
}

TEST(DuovexPlugin, HostThreadRestoresWhileTheIdleTimerRuns)
{
  KVDuovex plug{iplug::InstanceInfo{}};
  const iplug::IByteChunk chunk = ChunkWith("kelvara-duovex-preset 1\ntrim=-3 2\n");
  std::thread host([&] {
    for (int i = 0; i < 200; ++i) {
      plug.SetStateChunk(chunk, false);
      iplug::IByteChunk saved;
      plug.GetStateChunk(saved);
    }
  });
  for (int i = 0; i < 200; ++i) plug.RunIdle();
  host.join();
  plug.RunIdle();
  EXPECT_EQ(plug.Engine().trimA, -3.0);
  EXPECT_EQ(plug.Engine().trimB, 2.0);
}

// The program's wrapper is the only bridge that says so; the plug-in then plays files on side A.
struct AppBridge : iplug::IHostBridge {
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override {}
  void EndEdit(int) override {}
  void LatencyChanged() override {}
  bool IsAppWrapper() const override { return true; }
};

class DuovexDefaultPreset : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = std::filesystem::temp_directory_path() / ("duovex-default-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    kelvara::PresetState preset;
    preset.trimA = -4.0;
    const std::filesystem::path file = dir / "mine.dvpreset";
    ASSERT_TRUE(kelvara::WritePresetFile(file, preset));
    kelvara::Settings settings;
    settings.defaultPreset = file;
    ASSERT_TRUE(kelvara::Settings::Save(settings, kelvara::SettingsFilePath()));
  }
  void TearDown() override
  {
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dir);
  }
  static void Ticks(KVDuovex& plug, int n)
  {
    for (int i = 0; i < n; ++i) plug.RunIdle();
  }
  std::filesystem::path dir;
};

TEST_F(DuovexDefaultPreset, LoadedOnceOnTheSecondTickInTheProgramAndThe41stInAHost)
{
  AppBridge app;
  KVDuovex program{iplug::InstanceInfo{}};
  program.SetHostBridge(&app);
  program.OnReset();
  EXPECT_FALSE(program.LiveInput());
  Ticks(program, 1);
  EXPECT_EQ(program.Engine().trimA, 0.0);
  Ticks(program, 1);
  EXPECT_EQ(program.Engine().trimA, -4.0);
  EXPECT_EQ(program.Presets().CurrentPresetName(), "mine");
  program.Engine().SetTrim(false, 1.0);
  Ticks(program, 50);
  EXPECT_EQ(program.Engine().trimA, 1.0);  // only once

  KVDuovex hosted{iplug::InstanceInfo{}};
  hosted.OnReset();
  EXPECT_TRUE(hosted.LiveInput());
  Ticks(hosted, 40);
  EXPECT_EQ(hosted.Engine().trimA, 0.0);
  Ticks(hosted, 1);
  EXPECT_EQ(hosted.Engine().trimA, -4.0);

  KVDuovex restored{iplug::InstanceInfo{}};  // a project's state wins over the default
  Ticks(restored, 39);
  ASSERT_TRUE(restored.SetStateChunk(ChunkWith("kelvara-duovex-preset 1\ntrim=2 0\n")));
  Ticks(restored, 10);
  EXPECT_EQ(restored.Engine().trimA, 2.0);
}

// Live measurement of the host's mix: loudness only while the transport runs, maxima after their windows, a
// reset request, and a block of NaN that leaves nothing stuck.
TEST(DuovexPlugin, LiveLoudnessWhileTheTransportRuns)
{
  KVDuovex plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.OnReset();
  std::vector<double> left(512), right(512), outL(512), outR(512);
  double phase = 0.0;
  iplug::ITimeInfo time;
  auto block = [&](bool running, double value = std::numeric_limits<double>::infinity()) {
    for (int i = 0; i < 512; ++i, phase += 2 * std::numbers::pi * 1000.0 / 48000.0)
      left[size_t(i)] = right[size_t(i)] = std::isinf(value) ? 0.1 * std::sin(phase) : value;
    time.mTransportIsRunning = running;
    plug.SetTimeInfo(time);
    double* in[2] = {left.data(), right.data()};
    double* out[2] = {outL.data(), outR.data()};
    plug.ProcessBuffers(in, 2, out, 2, 512);
    if (running) time.mSamplePos += 512;
  };
  for (int i = 0; i < 100; ++i) block(false);
  EXPECT_TRUE(std::isinf(plug.LiveIntegratedLufs()));
  EXPECT_EQ(plug.LiveSeconds(), 0.0);
  EXPECT_NEAR(plug.InputPeak(0), 0.1, 1e-3);
  EXPECT_NEAR(outL.back(), left.back(), 1e-6);  // side A passes while the transport stands

  for (int i = 0; i < 250; ++i) block(true);  // 2.67 s
  EXPECT_NEAR(plug.LiveSeconds(), 250 * 512 / 48000.0, 1e-9);
  EXPECT_TRUE(std::isinf(plug.LiveMaxShortTermLufs()));
  EXPECT_TRUE(std::isfinite(plug.LiveMaxMomentaryLufs()));
  for (int i = 0; i < 50; ++i) block(true);
  const double integrated = plug.LiveIntegratedLufs();
  EXPECT_NEAR(integrated, -20.0, 0.3);  // 0.1 peak in both channels: -23 dB each, +3 for two, +0.7 weighting at 1 kHz
  EXPECT_NEAR(plug.LiveMaxShortTermLufs(), integrated, 0.3);

  block(true, std::numeric_limits<double>::quiet_NaN());
  for (int i = 0; i < 100; ++i) block(true);
  EXPECT_NEAR(plug.LiveIntegratedLufs(), integrated, 0.3);
  EXPECT_TRUE(std::isfinite(plug.OutputPeak(0)));

  plug.RequestLiveReset();
  block(false);
  EXPECT_TRUE(std::isinf(plug.LiveMaxShortTermLufs()));
  EXPECT_NEAR(plug.LiveIntegratedLufs(), integrated, 0.3);  // kept until the transport runs again
  block(true);
  EXPECT_NEAR(plug.LiveSeconds(), 512 / 48000.0, 1e-9);
}

// With the host's mix as reference, B plays at its trims until ten seconds of the mix were measured; the next switch
// to B then applies the matching.
TEST(DuovexPlugin, LiveMatchingAfterTenSecondsOfTheMix)
{
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("duovex-live-match-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string version = (dir / "take.wav").string();
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 24 \"" + version + "\" synth 4 sine 1000 vol 0.05 2>/dev/null").c_str()),
            0);

  KVDuovex plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.OnReset();
  ASSERT_TRUE(plug.SetStateChunk(ChunkWith("kelvara-duovex-preset 1\nfile=" + version + "\nb=take.wav\n")));
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       plug.Engine().selected < 0 && std::chrono::steady_clock::now() < until; std::this_thread::yield())
    plug.RunIdle();
  ASSERT_EQ(plug.Engine().selected, 0);
  const double versionLufs = plug.Engine().slots[0]->integratedLufs;

  std::vector<double> left(512), right(512), outL(512), outR(512);
  iplug::ITimeInfo time;
  time.mTransportIsRunning = true;
  double phase = 0.0;
  auto block = [&] {
    for (size_t i = 0; i < 512; ++i, phase += 2 * std::numbers::pi * 1000.0 / 48000.0)
      left[i] = right[i] = 0.2 * std::sin(phase);
    plug.SetTimeInfo(time);
    double* in[2] = {left.data(), right.data()};
    double* out[2] = {outL.data(), outR.data()};
    plug.ProcessBuffers(in, 2, out, 2, 512);
    time.mSamplePos += 512;
  };
  for (int i = 0; i < 900; ++i) block();  // 9.6 s
  plug.RunIdle();
  plug.Engine().SelectSide(1);
  block();
  EXPECT_FLOAT_EQ(plug.GetPlayer().Gain(1), 1.0f);

  for (int i = 0; i < 60; ++i) block();
  plug.RunIdle();
  ASSERT_GE(plug.LiveSeconds(), 10.0);
  plug.Engine().SelectSide(0);
  plug.Engine().SelectSide(1);
  block();
  const double expectedDb = plug.LiveIntegratedLufs() - versionLufs;
  EXPECT_NEAR(expectedDb, 20 * std::log10(0.2 / 0.05), 0.1);
  EXPECT_NEAR(plug.Engine().SourceGainDb(), expectedDb, 0.05);
  EXPECT_NEAR(plug.GetPlayer().Gain(1), std::pow(10.0, expectedDb / 20.0), 1e-3);
  std::filesystem::remove_all(dir);
}

// What the editor's link needs; the live views are fed while one is shown.
struct AnyEditor : iplug::IEditorLink {
  void SendParameterValueFromDelegate(int, double) override {}
  bool MayBeSeen() const override { return seen; }
  bool seen = true;
};

// Blocks of a constant, three per UI tick.
struct Ticker {
  explicit Ticker(KVDuovex& plug) : plug(plug) {}
  void operator()(int count, double value)
  {
    std::fill(input.begin(), input.end(), value);
    double* in[2] = {input.data(), input.data()};
    double* out[2] = {outL.data(), outR.data()};
    for (int t = 0; t < count; ++t) {
      for (int b = 0; b < 3; ++b) plug.ProcessBuffers(in, 2, out, 2, 512);
      plug.UiTick();
    }
  }
  KVDuovex& plug;
  std::vector<double> input = std::vector<double>(512), outL = std::vector<double>(512), outR = outL;
};

// With the transport stopped a host feeds digital silence at every block: the idle tick takes it without copying
// its frames and the live analysis, settled from the start, moves only its history; a block of sound is analysed
// at the next tick.
TEST(DuovexPlugin, IdleTicksOnSilenceSkipTheLiveAnalysis)
{
  KVDuovex plug{iplug::InstanceInfo{}};
  AnyEditor editor;
  plug.AttachEditor(&editor);
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.OnReset();
  Ticker ticks(plug);
  ticks(10, 0.0);
  const kelvara::MixAnalysis& a = plug.Analysis().sideA;
  EXPECT_EQ(a.FullSamples(), 0u);
  EXPECT_EQ(a.History().size(), 3u);  // 15,360 frames, a point every 4,800
  EXPECT_TRUE(plug.SnapshotFrames().empty());
  EXPECT_EQ(plug.SnapshotSeconds().size(), 1536u);
  ticks(1, 0.25);
  EXPECT_EQ(a.FullSamples(), 1536u);
  EXPECT_EQ(plug.SnapshotFrames().size(), 1536u);
  plug.DetachEditor();
}

// Without an editor, or with one its host hides, nothing reads the live views: the audio side writes no history and
// the views are not fed. An editor that comes or shows again finds them started afresh, with only what was played
// from its second tick on (its first drops what the history held from before).
TEST(DuovexPlugin, LiveViewsAreFedOnlyWhileAnEditorIsShown)
{
  KVDuovex plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.OnReset();
  Ticker ticks(plug);
  const kelvara::MixAnalysis& a = plug.Analysis().sideA;
  const kelvara::InputHistory& history = plug.History();
  ticks(20, 0.25);
  EXPECT_EQ(a.FullSamples(), 0u);
  EXPECT_TRUE(a.History().empty());
  EXPECT_TRUE(plug.SnapshotFrames().empty());
  EXPECT_EQ(history.WriteCount(), 1536u) << "written until the first tick found no editor";

  AnyEditor editor;
  plug.AttachEditor(&editor);
  ticks(20, 0.25);
  EXPECT_EQ(a.FullSamples(), 19u * 1536u);
  EXPECT_EQ(a.History().size(), 6u);

  for (bool detach : {false, true}) {
    SCOPED_TRACE(detach ? "closed" : "hidden");
    const uint64_t fed = a.FullSamples();
    editor.seen = false;
    if (detach) plug.DetachEditor();
    ticks(2, 0.25);  // the first tick tells the audio side; nothing is written from the next block on
    const uint64_t written = history.WriteCount();
    ticks(20, 0.25);
    EXPECT_EQ(history.WriteCount(), written);
    EXPECT_EQ(a.FullSamples(), fed);  // kept as it was, not fed

    editor.seen = true;
    if (detach) plug.AttachEditor(&editor);
    ticks(2, 0.25);
    EXPECT_EQ(a.FullSamples(), fed + 1536u);
    EXPECT_TRUE(a.History().empty());  // its minute starts again: no point within the first 4,800 frames
    ticks(20, 0.25);
    EXPECT_EQ(a.FullSamples(), fed + 21u * 1536u);
    EXPECT_EQ(a.History().size(), 6u);
  }
  plug.DetachEditor();
}

}  // namespace
