// The program's variant (side A is a reference file) inside the shell's device host on a fake device: a 44.1 kHz
// reference, a folder holding it 1.5 s later and 6 dB quieter beside a text file and a "._" file; the rows, their
// status, offset and loudness, the gains, and what is heard on play, A/B, mono, loop and cues; presets and banks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "DeviceHost.h"
#include "Duovex.h"
#include "FakeDevices.h"

namespace {

namespace fs = std::filesystem;
using iplug::IPlugAPPHost;

// 10 s of noise bursts with irregular gaps, so that alignment has onsets to lock on, peaks well below full scale.
void WriteReference(const fs::path& path)
{
  constexpr int kRate = 44100, kFrames = kRate * 10;
  std::vector<int16_t> pcm(size_t(kFrames) * 2, 0);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::uniform_int_distribution<int> gap(2000, 15000), length(1500, 6000);
  for (int at = 1000; at < kFrames;) {
    const int n = length(random);
    for (int i = 0; i < n && at + i < kFrames; ++i) {
      const double env = std::exp(-4.0 * i / n);
      pcm[size_t(at + i) * 2] = int16_t(9000 * env * noise(random));
      pcm[size_t(at + i) * 2 + 1] = int16_t(9000 * env * noise(random));
    }
    at += n + gap(random);
  }
  std::ofstream out(path, std::ios::binary);
  auto put = [&](const void* p, size_t n) { out.write(static_cast<const char*>(p), std::streamsize(n)); };
  const uint32_t data = uint32_t(pcm.size() * 2), riff = 36 + data, fmt = 16, rate = kRate, bytes = kRate * 4;
  const uint16_t tag = 1, channels = 2, align = 4, bits = 16;
  put("RIFF", 4), put(&riff, 4), put("WAVEfmt ", 8), put(&fmt, 4), put(&tag, 2), put(&channels, 2);
  put(&rate, 4), put(&bytes, 4), put(&align, 2), put(&bits, 2), put("data", 4), put(&data, 4);
  put(pcm.data(), data);
}

class ProgramVariant : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    dir = fs::temp_directory_path() / ("duovex-program-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "versions");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    WriteReference(dir / "reference.wav");
    ASSERT_EQ(std::system(("sox -D \"" + (dir / "reference.wav").string() + "\" -b 24 \"" +
                           (dir / "versions" / "take.wav").string() + "\" pad 1.5 vol 0.5 2>/dev/null")
                              .c_str()),
              0);
    std::ofstream(dir / "versions" / "notes.txt") << "not audio";
    fs::copy_file(dir / "versions" / "take.wav", dir / "versions" / "._take.wav");
  }
  static void TearDownTestSuite()
  {
    IPlugAPPHost::Destroy();
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
  }

  void SetUp() override
  {
    factory.prepareAudio = [](iplug::test::FakeAudioDriver& d, unsigned) {
      d.devices = {iplug::test::Device(0, "hw:Card A", 2, 2, true, {48000})};
    };
    IPlugAPPHost::Setup setup;
    setup.identity = {"KV Duovex", "duovex", iplug::AppVariant::MixComparison};
    setup.makePlug = [] { return std::make_unique<KVDuovex>(iplug::InstanceInfo{}); };
    setup.devices = &factory;
    setup.prompts = &prompts;
    setup.settingsFolder = (dir / "shell").string();
    setup.sleep = [this](int) {
      if (factory.audio) factory.audio->Pump();
    };
    host = IPlugAPPHost::Create(setup);
    ASSERT_NE(host, nullptr);
    host->Init();
    host->TryToChangeAudio();
    ASSERT_TRUE(host->StreamRunning());
    plug = &static_cast<KVDuovex&>(host->GetPlug());
  }
  void TearDown() override { IPlugAPPHost::Destroy(); }

  kelvara::CompareEngine& Engine() { return plug->Engine(); }

  // Idle ticks until the worker has prepared everything and the results are applied (the worker is a real
  // thread; nothing here sleeps, the loop only hands the processor over). Preparing the files under
  // ThreadSanitizer on a loaded machine has taken over two minutes, so the deadline only catches a hang.
  void PrepareAll()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    for (;;) {
      plug->RunIdle();
      bool waiting = Engine().PendingJobCount() > 0 || !Engine().reference;
      for (const auto& row : Engine().rows) waiting = waiting || row.status == 0;
      if (!waiting) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::yield();
    }
  }

  // Device callbacks for at least the given frames; the left and right outputs they produced.
  void Pump(int64_t frames, std::vector<double>& left, std::vector<double>& right)
  {
    left.clear();
    right.clear();
    while (int64_t(left.size()) < frames) {
      const std::vector<double> out = factory.audio->Pump();
      const size_t n = factory.audio->Frames();
      left.insert(left.end(), out.begin(), out.begin() + int64_t(n));
      right.insert(right.end(), out.begin() + int64_t(n), out.begin() + int64_t(2 * n));
    }
    plug->RunIdle();
  }

  static inline fs::path dir;
  iplug::test::FakeDeviceFactory factory;
  iplug::test::RecordingPrompts prompts;
  IPlugAPPHost* host = nullptr;
  KVDuovex* plug = nullptr;
};

TEST_F(ProgramVariant, RowsGainsAndWhatIsHeard)
{
  EXPECT_FALSE(plug->LiveInput());
  plug->RunIdle();
  const double rate = Engine().sampleRate;
  EXPECT_EQ(rate, host->SampleRate());

  Engine().SetReference(dir / "reference.wav");
  ASSERT_TRUE(Engine().SetVersionFolder(dir / "versions"));
  PrepareAll();
  ASSERT_EQ(Engine().rows.size(), 1u);  // neither the text nor the "._" file
  const kelvara::SourceRow& row = Engine().rows[0];
  EXPECT_EQ(row.path.filename(), "take.wav");
  EXPECT_EQ(row.status, 2);
  EXPECT_EQ(row.alignStatus, 2);
  EXPECT_NEAR(row.autoOffset, 1.5, 0.5 / rate);
  ASSERT_TRUE(row.loudness.has_value());
  EXPECT_NEAR(*row.loudness, Engine().reference->integratedLufs - 6.02, 0.05);

  ASSERT_TRUE(Engine().SelectSource(0, true));
  EXPECT_NEAR(Engine().ReferenceGainDb(), 0.0, 1e-9);
  EXPECT_NEAR(Engine().SourceGainDb(), 6.02, 0.05);

  // Play: side A is the reference's own samples at the timeline.
  const std::vector<float>& a = Engine().reference->source->left;
  std::vector<double> left, right;
  Engine().SetPlaying(true);
  Pump(int64_t(rate), left, right);
  int64_t t = plug->GetPlayer().PublishedTimeline();
  ASSERT_GT(t, int64_t(rate * 0.9));
  Pump(4096, left, right);
  for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], a[size_t(t) + i]) << i;

  // B: the version, shifted by its offset and matched, sounds like the reference.
  Engine().SelectSide(1);
  Pump(2048, left, right);
  t = plug->GetPlayer().PublishedTimeline();
  Pump(4096, left, right);
  double worst = 0.0;
  for (size_t i = 0; i < left.size(); ++i) worst = std::max(worst, std::fabs(left[i] - a[size_t(t) + i]));
  EXPECT_LT(worst, 0.01);

  Engine().SetMono(true);
  Pump(2048, left, right);
  EXPECT_EQ(left, right);
  Engine().SetMono(false);

  // Loop between two cue points: the timeline stays in the range.
  Engine().SetCueRange(true, 2.0, 2.5);
  Engine().PostSeek(2.4);
  for (int i = 0; i < 8; ++i) {
    Pump(int64_t(rate * 0.1), left, right);
    const int64_t now = plug->GetPlayer().PublishedTimeline();
    EXPECT_GE(now, int64_t(rate * 2.0));
    EXPECT_LT(now, int64_t(rate * 2.5));
  }
  Engine().SetPlaying(false);
  Pump(2048, left, right);
  EXPECT_EQ(left.back(), 0.0);
  EXPECT_FALSE(plug->GetPlayer().PublishedPlaying());

  // A new rate: neither side keeps samples of the old one, and the selection returns once prepared again.
  plug->SetSampleRateAndBlockSize(44100.0, 512);
  plug->OnReset();
  plug->RunIdle();
  Pump(64, left, right);
  EXPECT_EQ(plug->GetPlayer().Source(0), nullptr);
  EXPECT_EQ(plug->GetPlayer().Source(1), nullptr);
  PrepareAll();
  plug->RunIdle();
  EXPECT_EQ(Engine().selected, 0);
  Pump(64, left, right);
  ASSERT_NE(plug->GetPlayer().Source(1), nullptr);
  EXPECT_EQ(plug->GetPlayer().Source(1)->left.size(), Engine().slots[0]->source->left.size());
}

TEST_F(ProgramVariant, PresetsBanksAndTheDefaultPreset)
{
  plug->RunIdle();
  Engine().SetReference(dir / "reference.wav");
  ASSERT_TRUE(Engine().SetVersionFolder(dir / "versions"));
  Engine().SetTrim(true, -2.5);
  PrepareAll();
  const fs::path preset = dir / "mine.dvpreset";
  ASSERT_TRUE(plug->Presets().SavePresetAs(preset));
  plug->Presets().SetDefaultPreset(preset);

  // A fresh program start: the default preset comes back on the second idle tick, with its files prepared.
  IPlugAPPHost::Destroy();
  SetUp();
  plug->RunIdle();
  EXPECT_EQ(Engine().trimB, 0.0);
  plug->RunIdle();
  EXPECT_EQ(Engine().trimB, -2.5);
  EXPECT_EQ(plug->Presets().CurrentPresetName(), "mine");
  PrepareAll();
  ASSERT_EQ(Engine().rows.size(), 1u);
  EXPECT_EQ(Engine().rows[0].status, 2);

  // A bank lists files one by one; switching back to no bank returns to the folder.
  const int bank = plug->Presets().AddBank("Mixes");
  ASSERT_GE(bank, 0);
  plug->Presets().SelectBank(bank);
  EXPECT_TRUE(Engine().AddFile(dir / "versions" / "take.wav"));
  plug->Presets().SelectBank(-1);
  EXPECT_EQ(Engine().versionFolder, dir / "versions");
}

}  // namespace
