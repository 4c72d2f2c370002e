// KVDuovex.vst3 and KVDuovex.clap through kvhost: identity, the fresh chunk in each format's frame, a restored
// state saved back after the idle timer ran, and damaged states refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvhost/HostError.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/KitChunk.h"
#include "kvhost/StateFile.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;

struct Format {
  const char* name;
  const char* path;
};
const Format kVst3{"VST3", KV_DUOVEX_VST3};
const Format kClap{"CLAP", KV_DUOVEX_CLAP};

const std::string kFreshText =
    "kelvara-duovex-preset 1\na=\nfolder=\nb=\nbank=Bank A\nbank=Bank B\nbank=Bank C\nbank=Bank D\n"
    "activebank=-1\ncues=-1 -1 -1 -1\ntrim=0 0\nmatching=1\nbasis=integrated\nmode=revisions\n"
    "filter=0 -1 24 1000 60 200 500 2000 6000\npreset=\n";

std::vector<uint8_t> Chunk(const std::string& text)
{
  std::vector<uint8_t> c(8);
  const int32_t head[2] = {2, int32_t(text.size())};
  std::memcpy(c.data(), head, 8);
  c.insert(c.end(), text.begin(), text.end());
  return c;
}

class DuovexFormats : public ::testing::TestWithParam<Format> {};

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

TEST_P(DuovexFormats, SignalPassesUnchanged)
{
  auto plugin = LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  const AudioBuffer in = MakeSignal(ParseSignalSpec("noise:-6"), 2, 9600, 48000.0);
  EXPECT_EQ(LargestDifference(plugin->Render(in, {}), in).largest, 0.0);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, DuovexFormats, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
