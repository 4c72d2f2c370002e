// KVDuovex.vst3 and KVDuovex.clap through kvhost: identity, the fresh chunk in each format's frame, a restored
// state saved back after the idle timer ran, damaged states refused, the host's mix heard through the player, a
// restored state heard from the first block and its version once prepared, a version folder's selection kept, and
// a restore that holds neither the host's thread nor the module-wide lock while its files are prepared.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kvhost/HostError.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/KitChunk.h"
#include "kvhost/StateFile.h"
#include "kvhost/TestFormat.h"
#include "kvhost/WavFile.h"

namespace {

using namespace kvhost;

const Format kVst3{"VST3", KV_DUOVEX_VST3};
const Format kClap{"CLAP", KV_DUOVEX_CLAP};

const std::string kFreshText =
    "kelvara-duovex-preset 1\na=\nfolder=\nb=\nbank=Bank A\nbank=Bank B\nbank=Bank C\nbank=Bank D\n"
    "activebank=-1\ncues=-1 -1 -1 -1\ntrim=0 0\nmatching=1\nbasis=integrated\nmode=revisions\n"
    "filter=0 -1 24 1000 60 200 500 2000 6000\npreset=\n";

std::vector<uint8_t> Chunk(const std::string& text)
{
  std::vector<uint8_t> c(8 + text.size());
  const int32_t head[2] = {2, int32_t(text.size())};
  std::memcpy(c.data(), head, 8);
  std::copy(text.begin(), text.end(), c.begin() + 8);
  return c;
}

class DuovexFormats : public ::testing::TestWithParam<Format> {
protected:
  void SetUp() override
  {
    dir = std::filesystem::temp_directory_path() /
          ("duovex-formats-" + std::to_string(::getpid()) + "-" + GetParam().name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_P(DuovexFormats, IdentityAndFreshChunk)
{
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Info().name, "KV Duovex");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "1.1.2");
  EXPECT_EQ(plugin->NumInputChannels(), 2);
  EXPECT_EQ(plugin->NumOutputChannels(), 2);
  EXPECT_TRUE(plugin->Params().empty());
  plugin->Activate({48000.0, 512, false});
  EXPECT_EQ(plugin->Latency(), 0);
  EXPECT_EQ(KitChunkOf(plugin->SaveState()), Chunk(kFreshText));
}

TEST_P(DuovexFormats, RestoredStateIsSavedBackAfterTheIdleTimer)
{
  auto plugin = LoadPlugin(GetParam().path);
  const std::string text = "kelvara-duovex-preset 1\ntrim=-6 0\nmatching=0\n";
  plugin->LoadState(WithKitChunk(plugin->SaveState(), Chunk(text)));
  plugin->FireAllTimers();
  const std::vector<uint8_t> chunk = KitChunkOf(plugin->SaveState());
  const std::string saved(chunk.begin() + 8, chunk.end());
  EXPECT_NE(saved.find("\ntrim=-6 0\nmatching=0\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nbank=Bank A\n"), std::string::npos) << saved;  // no activebank line: default banks
}

TEST_P(DuovexFormats, DamagedStatesAreRefused)
{
  auto plugin = LoadPlugin(GetParam().path);
  const std::vector<uint8_t> fresh = plugin->SaveState();
  std::vector<uint8_t> longText = Chunk("kelvara-duovex-preset 1\n");
  longText[4] = 200;  // length past the end
  std::vector<uint8_t> version3 = Chunk("");
  version3[0] = 3;
  for (const std::vector<uint8_t>& bad : {longText, version3, std::vector<uint8_t>{1, 2}}) {
    EXPECT_THROW(plugin->LoadState(WithKitChunk(fresh, bad)), HostError);
    plugin->FireAllTimers();
    EXPECT_EQ(KitChunkOf(plugin->SaveState()), Chunk(kFreshText));
  }
}

// A sox-made signal is the host's mix on side A: heard from the first frame, unchanged, or at -6 dB (0.501187 times)
// with "trim=-6 0" in the state.
TEST_P(DuovexFormats, HostSignalPassesFromTheFirstFrameAndTakesTheTrim)
{
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 24 \"" + (dir / "mix.wav").string() +
                         "\" synth 0.2 pinknoise sine 997 vol 0.5 2>/dev/null").c_str()),
            0);
  const AudioBuffer in = ReadWav((dir / "mix.wav").string());
  for (double gain : {1.0, 0.501187}) {
    auto plugin = LoadPlugin(GetParam().path);
    if (gain != 1.0) {
      plugin->LoadState(WithKitChunk(plugin->SaveState(), Chunk("kelvara-duovex-preset 1\ntrim=-6 0\n")));
      plugin->FireAllTimers();
    }
    plugin->Activate({48000.0, 512, false});
    const AudioBuffer out = plugin->Render(in, {});
    ASSERT_EQ(out.NumFrames(), in.NumFrames());
    for (int c = 0; c < 2; ++c)
      for (size_t i = 0; i < size_t(in.NumFrames()); ++i) {
        ASSERT_NEAR(out.channels[size_t(c)][i], gain * in.channels[size_t(c)][i], 1e-6) << gain << " " << i;
      }
  }
}

// With nothing loaded the output is the input, bit for bit, at any rate and block size: also across the idle tick
// that takes the host's rate (which prepares everything anew) and a later one.
TEST_P(DuovexFormats, NothingLoadedPassesTheMixBitForBit)
{
  for (double rate : {44100.0, 96000.0, 8000.0})
    for (int block : {64, 511, 2048}) {
      const int64_t frames = int64_t(rate) / 4;
      AudioBuffer in(2, frames, rate);
      uint32_t seed = 7;
      for (auto& channel : in.channels)
        for (float& v : channel) {
          seed = seed * 1664525u + 1013904223u;
          v = float(int32_t(seed) / 2147483648.0 * 0.9);
        }
      auto plugin = LoadPlugin(GetParam().path);
      plugin->Activate({rate, block, false});
      AudioBuffer out(2, 0, rate);
      for (int64_t at = 0, piece = block; at < frames; at += piece, piece = frames / 3) {
        AudioBuffer part(2, std::min(piece, frames - at), rate);
        for (int c = 0; c < 2; ++c)
          std::copy_n(in.channels[size_t(c)].begin() + at, part.NumFrames(), part.channels[size_t(c)].begin());
        const AudioBuffer rendered = plugin->Render(part, {});
        for (int c = 0; c < 2; ++c)
          out.channels[size_t(c)].insert(out.channels[size_t(c)].end(), rendered.channels[size_t(c)].begin(),
                                         rendered.channels[size_t(c)].end());
        plugin->FireAllTimers();
      }
      ASSERT_EQ(out.NumFrames(), frames);
      for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(std::memcmp(out.channels[size_t(c)].data(), in.channels[size_t(c)].data(), size_t(frames) * 4), 0)
            << rate << " Hz, blocks of " << block << ", largest difference at "
            << LargestDifference(in, out).frame;
      }
    }
}

// The one gain that maps the input to the output over frames from .. to - 1, each frame checked against it.
double GainAgainst(const AudioBuffer& in, const AudioBuffer& out, size_t from, size_t to)
{
  double num = 0.0, den = 0.0;
  for (int c = 0; c < 2; ++c)
    for (size_t i = from; i < to; ++i) {
      num += out.channels[size_t(c)][i] * in.channels[size_t(c)][i];
      den += in.channels[size_t(c)][i] * in.channels[size_t(c)][i];
    }
  const double gain = num / den;
  for (int c = 0; c < 2; ++c)
    for (size_t i = from; i < to; ++i) {
      EXPECT_NEAR(out.channels[size_t(c)][i], gain * in.channels[size_t(c)][i], 1e-6) << c << " " << i;
    }
  return gain;
}

std::string SavedText(ThrowingPlugin& plugin)
{
  const std::vector<uint8_t> chunk = KitChunkOf(plugin.SaveState());
  return std::string(chunk.begin() + 8, chunk.end());
}

// Restored after activation with no timer fired yet: the render right after the restore is at the restored trim
// from its first blocks (the version may join at any block boundary of it, where a CLAP host serves the plug-in's
// callbacks), and the state saved meanwhile holds the whole set-up. Once timers have run while the selected version was
// prepared, it is in force too: both sides come down to keep its full-scale sine below -1 dBTP.
TEST_P(DuovexFormats, RestoredSettingsAreHeardAtOnceAndTheVersionWhenPrepared)
{
  const std::filesystem::path folder = dir / "versions";
  std::filesystem::create_directories(folder);
  for (const auto& [name, volume] : {std::pair{"take 1.wav", "0.1"}, {"take 2.wav", "0.999"}}) {
    ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 24 \"" + (folder / name).string() + "\" synth 1 sine 997 vol " +
                           volume + " 2>/dev/null").c_str()),
              0);
  }
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 24 \"" + (dir / "mix.wav").string() +
                         "\" synth 0.5 pinknoise vol 0.5 2>/dev/null").c_str()),
            0);
  const AudioBuffer in = ReadWav((dir / "mix.wav").string());

  auto plugin = LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  plugin->LoadState(WithKitChunk(plugin->SaveState(), Chunk("kelvara-duovex-preset 1\nfolder=" + folder.string() +
                                                            "\nb=take 2.wav\ntrim=-6 0\n")));
  const std::string early = SavedText(*plugin);
  EXPECT_NE(early.find("\nfolder=" + folder.string() + "\n"), std::string::npos) << early;
  EXPECT_NE(early.find("\ntrim=-6 0\n"), std::string::npos) << early;
  EXPECT_TRUE(early.find("\nb=take 2.wav\n") != std::string::npos ||
              early.find("\nb=" + (folder / "take 2.wav").string() + "\n") != std::string::npos)
      << early;
  AudioBuffer out = plugin->Render(in, {});
  ASSERT_EQ(out.NumFrames(), in.NumFrames());
  const double first = GainAgainst(in, out, 720, 1024);
  EXPECT_TRUE(std::fabs(20.0 * std::log10(first) + 6.0) < 0.1 || std::fabs(20.0 * std::log10(first) + 7.0) < 0.1)
      << 20.0 * std::log10(first);

  const std::string wanted = "\nb=" + (folder / "take 2.wav").string() + "\n";
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       SavedText(*plugin).find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(5)))
    plugin->FireAllTimers();
  ASSERT_NE(SavedText(*plugin).find(wanted), std::string::npos) << SavedText(*plugin);
  plugin->Render(in, {});  // the crossfade to the new gains
  out = plugin->Render(in, {});
  EXPECT_NEAR(20.0 * std::log10(GainAgainst(in, out, 720, size_t(in.NumFrames()))), -7.0, 0.1);
}

// A state naming a folder of sox-made files with one of them as side B is saved back with that file selected.
TEST_P(DuovexFormats, SelectedVersionOfAFolderSurvivesTheRoundTrip)
{
  const std::filesystem::path folder = dir / "versions";
  std::filesystem::create_directories(folder);
  for (const char* name : {"take 1.wav", "take 2.flac", "take 10.aiff"}) {
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 \"" + (folder / name).string() +
                           "\" synth 0.5 sine 440 2>/dev/null").c_str()),
              0);
  }
  auto plugin = LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  plugin->LoadState(WithKitChunk(plugin->SaveState(), Chunk("kelvara-duovex-preset 1\nfolder=" + folder.string() +
                                                            "\nb=take 2.flac\n")));
  // Idle ticks while the worker prepares the files (a thread of its own: the loop only hands the processor over).
  const std::string wanted = "\nb=" + (folder / "take 2.flac").string() + "\n";
  std::string saved;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       std::chrono::steady_clock::now() < until; std::this_thread::yield()) {
    plugin->FireAllTimers();
    const std::vector<uint8_t> chunk = KitChunkOf(plugin->SaveState());
    saved.assign(chunk.begin() + 8, chunk.end());
    if (saved.find(wanted) != std::string::npos) break;
  }
  EXPECT_NE(saved.find("\nfolder=" + folder.string() + "\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find(wanted), std::string::npos) << saved;
}

// A project's state names files and folders that are no audio files of the user's: pipes, links to devices, a
// document. They are only ever read, and only what passes the checks of the product's own dialogs (a regular file of
// a listed format, a folder for the version folder): nothing blocks, nothing is created or written, and the
// instance goes at once.
TEST_P(DuovexFormats, AStatesPathsAreOnlyRead)
{
  const std::filesystem::path versions = dir / "versions";
  std::filesystem::create_directories(versions);
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 16 \"" + (versions / "take 1.wav").string() +
                         "\" synth 0.5 sine 440 2>/dev/null").c_str()),
            0);
  const std::filesystem::path thesis = dir / "thesis.docx";
  { std::ofstream(thesis) << "my thesis"; }
  ASSERT_EQ(::mkfifo((versions / "take 2.wav").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", versions / "take 3.flac");
  std::filesystem::create_symlink(thesis, versions / "take 4.mp3");
  std::filesystem::create_symlink("/dev/urandom", dir / "random.aiff");
  auto listing = [&] {
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      entries.push_back(e.path().string() + " " + std::to_string(int(e.symlink_status().type())));
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  const std::vector<std::string> before = listing();

  auto plugin = LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  const std::string text = "kelvara-duovex-preset 1\na=" + (dir / "pipe.wav").string() + "\nfolder=" +
                           versions.string() + "\nfile=" + (dir / "pipe.wav").string() + "\nfile=" +
                           (dir / "random.aiff").string() + "\nfile=" + thesis.string() + "\nfile=" +
                           (versions / "take 3.flac").string() + "\nb=take 1.wav\npreset=" + thesis.string() + "\n";
  plugin->LoadState(WithKitChunk(plugin->SaveState(), Chunk(text)));
  const std::string wanted = "\nb=" + (versions / "take 1.wav").string() + "\n";
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       SavedText(*plugin).find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(5)))
    plugin->FireAllTimers();
  const std::string saved = SavedText(*plugin);
  EXPECT_NE(saved.find(wanted), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nfolder=" + versions.string() + "\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\npreset=" + thesis.string() + "\n"), std::string::npos) << saved;
  plugin->Render(AudioBuffer(2, 4096, 48000.0), {});
  plugin.reset();  // a worker held by a pipe could not be told to stop: this would not return

  EXPECT_EQ(listing(), before);
  std::ifstream in(thesis);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "my thesis");
}

// Two instances of the VST3 file share its module-wide lock. While one restores a state naming a folder of files
// that take seconds to prepare, the other saves from a worker thread; the restore is kept, and the instance goes
// with its files still being prepared. A lock held over the files' work would show as a hang here.
TEST(DuovexModule, AnotherInstanceSavesWhileOneRestores)
{
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("duovex-module-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const char* name : {"take 1.wav", "take 2.wav", "take 3.wav"}) {
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 \"" + (folder / name).string() +
                           "\" synth 20 pinknoise vol 0.3 2>/dev/null").c_str()),
              0);
  }
  auto restoring = LoadPlugin(kVst3.path);
  auto saving = LoadPlugin(kVst3.path);
  restoring->Activate({48000.0, 512, false});
  const std::vector<uint8_t> state = WithKitChunk(
      restoring->SaveState(), Chunk("kelvara-duovex-preset 1\nfolder=" + folder.string() + "\nb=take 3.wav\n"));

  std::atomic<bool> go{false};
  int saves = 0;
  std::thread worker([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 5; ++i) {
      if (!saving->SaveState().empty()) ++saves;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  go = true;
  restoring->LoadState(state);
  worker.join();
  EXPECT_EQ(saves, 5);
  EXPECT_NE(SavedText(*restoring).find("\nb=take 3.wav\n"), std::string::npos) << SavedText(*restoring);

  restoring.reset();
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, DuovexFormats, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
