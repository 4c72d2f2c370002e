// A song linked to an album, saved in-process, restored and saved again by Chronalt.vst3 and Chronalt.clap
// through kvhost: the album link, its key, song name and rows travel with the project unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Chronalt.h"
#include "kvhost/KitChunk.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace kvhost;

const Format kVst3{"VST3", KV_CHRONALT_VST3};
const Format kClap{"CLAP", KV_CHRONALT_CLAP};

class AlbumHost : public ::testing::TestWithParam<Format> {};

TEST_P(AlbumHost, ALinkedStateSurvivesSaveAndRestore)
{
  kelvara::test::TempFolder folder("chronalt-album-host");
  setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
  Chronalt local{iplug::InstanceInfo{}};
  local.SetCustomProjectName("Night Drive");
  local.AddEntry();
  ASSERT_EQ(local.JoinAlbum(folder.Path() + "/Album.xlsx", true), chronalt::AlbumState::kJoined);
  local.Album().JoinWorker();
  local.SetAlbumSongName("Intro");
  iplug::IByteChunk chunk;
  ASSERT_TRUE(local.SerializeState(chunk));
  const std::vector<uint8_t> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());
  const std::string link = chronalt::AlbumLink::Serialize(local.Album());
  ASSERT_EQ(link.compare(0, 12, "ALBUMLINK 1\n"), 0);

  auto plugin = LoadPlugin(GetParam().path);
  plugin->LoadState(WithKitChunk(plugin->SaveState(), bytes));
  const std::vector<uint8_t> saved = KitChunkOf(plugin->SaveState());
  EXPECT_EQ(saved, bytes);

  // And back into a plug-in object: the same link.
  Chronalt restored{iplug::InstanceInfo{}};
  iplug::IByteChunk back;
  back.PutBytes(saved.data(), int(saved.size()));
  ASSERT_EQ(restored.UnserializeState(back, 0), back.Size());
  EXPECT_TRUE(restored.Album().IsLinked());
  EXPECT_EQ(chronalt::AlbumLink::Serialize(restored.Album()), link);
}

INSTANTIATE_TEST_SUITE_P(Both, AlbumHost, ::testing::Values(kVst3, kClap),
                         [](const ::testing::TestParamInfo<Format>& info) { return info.param.name; });

}  // namespace
