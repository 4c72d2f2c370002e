// A state naming plug-in files outside the plug-in folders loads none of them: a shared object whose constructor
// would create a file, reached directly, through a link in a scanned folder and by "..", stays a missing slot that
// names its path and saves back as it came, in the plug-in class and in both deliverables; this build's plug-ins in
// the scanned folders restore as before, and the user's own pick or a scanned entry still loads from anywhere.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChainBlob.h"
#include "KVVersamo.h"
#include "PageTexts.h"
#include "StateBytes.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "tests/support/PluginFolders.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) { return fs::exists(path); }

class RestoredPaths : public ::testing::Test {
protected:
  void SetUp() override
  {
    // One copy of the object per case, so each load that happens runs its constructor anew.
    for (const char* copy : {"x", "listed", "picked"}) {
      fs::create_directories(Outside(copy));
      fs::copy_file(KV_MARKER_OBJECT, Outside(copy) + "/Evil.clap");
    }
    const std::string lib = Outside("x") + "/Evil.vst3/Contents/x86_64-linux";
    fs::create_directories(lib);
    fs::copy_file(KV_MARKER_OBJECT, lib + "/Evil.so");
    fs::create_directories(Home() + "/.clap");
    fs::create_symlink(Outside("x") + "/Evil.clap", Home() + "/.clap/Linked.clap");
    fs::create_symlink(Outside("listed") + "/Evil.clap", Home() + "/.clap/Listed.clap");
    Mark("restore");
  }

  std::string Home() const { return folders.Home(); }
  std::string Outside(const std::string& copy) const { return outside.Path() + "/" + copy; }
  // The file the object creates when it is loaded from now on.
  std::string Mark(const std::string& name)
  {
    const std::string path = outside.Path() + "/loaded-" + name;
    setenv("KV_MARKER_FILE", path.c_str(), 1);
    return path;
  }

  // Refused slots, each with what it must keep: a name, vendor and id, a bypass and state bytes.
  std::vector<pc::ChainEntry> Refused() const
  {
    const std::string traversal = Home() + "/.clap/../../" + fs::path(outside.Path()).filename().string() + "/x/Evil.clap";
    std::vector<pc::ChainEntry> entries = {pc::test::Entry(0, 1, pc::kFormatClap, Outside("x") + "/Evil.clap"),
                                           pc::test::Entry(1, 1, pc::kFormatVst3, Outside("x") + "/Evil.vst3"),
                                           pc::test::Entry(2, 1, pc::kFormatClap, Home() + "/.clap/Linked.clap", true,
                                                           {1, 2, 3}),
                                           pc::test::Entry(3, 1, pc::kFormatClap, traversal)};
    entries[2].ref.name = "Evil";
    entries[2].ref.vendor = "Nobody";
    entries[2].ref.id = "com.nobody.evil";
    return entries;
  }
  // This build's plug-ins in the scanned folders, then the refused slots.
  std::vector<pc::ChainEntry> Chain() const
  {
    std::vector<pc::ChainEntry> entries = {pc::test::Entry(0, 0, pc::kFormatVst3, KV_STILTOR_VST3),
                                           pc::test::Entry(1, 0, pc::kFormatClap, KV_ORBESTIN_CLAP)};
    for (const pc::ChainEntry& e : Refused()) entries.push_back(e);
    return entries;
  }
  // The entries of a saved chunk in the refused slots, in the blob's bytes.
  std::vector<uint8_t> RefusedBytesIn(const std::vector<uint8_t>& chunk) const
  {
    int32_t length = 0;
    std::memcpy(&length, chunk.data() + 4, 4);
    std::vector<pc::ChainEntry> saved, refused;
    EXPECT_TRUE(pc::ReadChainBlob(chunk.data() + 8, size_t(length), saved));
    for (const pc::ChainEntry& e : saved)
      if (e.slot == 1) refused.push_back(e);
    return pc::WriteChainBlob(refused);
  }

  kelvara::test::PluginFolders folders{fs::path(KV_STILTOR_VST3).parent_path().string(),
                                       fs::path(KV_ORBESTIN_CLAP).parent_path().string()};
  kelvara::test::TempFolder outside{"versamo-outside"};
};

std::vector<uint8_t> Save(KVVersamo& plug)
{
  iplug::IByteChunk chunk;
  EXPECT_TRUE(plug.SerializeState(chunk));
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

void Restore(KVVersamo& plug, const std::vector<uint8_t>& bytes)
{
  iplug::IByteChunk chunk;
  chunk.PutBytes(bytes.data(), int(bytes.size()));
  EXPECT_GT(plug.UnserializeState(chunk, 0), 0);
}

TEST_F(RestoredPaths, FilesOutsideThePluginFoldersStayMissingAndSaveBackAsTheyCame)
{
  KVVersamo plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.SetChannelConnections(2, 2);
  plug.OnReset();
  Restore(plug, pc::test::VersamoChunk(Chain()));

  EXPECT_FALSE(Exists(outside.Path() + "/loaded-restore")) << "a state ran a shared object it names";
  for (const pc::ChainEntry& e : Refused()) {
    SCOPED_TRACE(e.ref.path);
    const pc::SlotInfo slot = plug.Engine().GetSlotInfo(e.chain, e.slot);
    EXPECT_FALSE(slot.loaded);
    EXPECT_EQ(slot.error, "Not in a plug-in folder: " + e.ref.path);
    EXPECT_EQ(slot.bypass, e.bypass);
  }
  // This build's plug-ins lie in the scanned folders: they run, Stiltor's latency is the chain's.
  EXPECT_TRUE(plug.Engine().GetSlotInfo(0, 0).loaded) << plug.Engine().GetSlotInfo(0, 0).error;
  EXPECT_TRUE(plug.Engine().GetSlotInfo(1, 0).loaded) << plug.Engine().GetSlotInfo(1, 0).error;
  EXPECT_EQ(plug.GetLatency(), 480);
  EXPECT_EQ(RefusedBytesIn(Save(plug)), pc::WriteChainBlob(Refused()));

  // Copying a chain or trying again loads nothing from outside either.
  plug.Engine().CopyChain(2, 3);
  EXPECT_EQ(plug.Engine().GetSlotInfo(3, 1).error, "Not in a plug-in folder: " + Home() + "/.clap/Linked.clap");
  EXPECT_FALSE(Exists(outside.Path() + "/loaded-restore"));
}

TEST_F(RestoredPaths, TheUsersPickAndTheScannedListLoadFromAnywhere)
{
  KVVersamo plug{iplug::InstanceInfo{}};
  plug.SetScanner([&] {
    return std::vector<pc::PluginRef>{{pc::kFormatClap, Home() + "/.clap/Listed.clap", "", "Listed", "", ""}};
  });
  plug.RescanPlugins();
  const std::string listed = Mark("listed");
  Restore(plug, pc::test::VersamoChunk({pc::test::Entry(0, 0, pc::kFormatClap, Home() + "/.clap/Listed.clap")}));
  EXPECT_TRUE(Exists(listed)) << "a scanned entry was not opened";

  const std::string picked = Mark("picked");
  plug.LoadIntoSlot(1, 0, {pc::kFormatClap, Outside("picked") + "/Evil.clap", "", "", "", ""});
  EXPECT_TRUE(Exists(picked)) << "the user's pick was not opened";
  EXPECT_STREQ(plug.StatusText(), pc::status::kPluginNotLoaded);  // it is no plug-in
  EXPECT_EQ(plug.Engine().GetSlotInfo(1, 0).error, "Not a CLAP file");
}

class RestoredPathsInFormats : public RestoredPaths, public ::testing::WithParamInterface<kvhost::Format> {};

TEST_P(RestoredPathsInFormats, TheDeliverableLoadsNothingFromOutside)
{
  auto plugin = kvhost::LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  const bool clap = plugin->Info().format == kvhost::PluginFormat::Clap;
  const std::vector<uint8_t> chunk = pc::test::VersamoChunk(Chain());
  std::vector<std::vector<uint8_t>> parts = {pc::test::KitFrame(clap ? "KVcs" : "KVvs", chunk)};
  if (!clap) parts.push_back({});
  ASSERT_EQ(plugin->Instance().LoadStateParts(parts), "");
  EXPECT_FALSE(Exists(outside.Path() + "/loaded-restore")) << "a state ran a shared object it names";
  EXPECT_EQ(plugin->Latency(), 480);
  const auto saved = plugin->Instance().SaveStateParts();
  ASSERT_TRUE(saved.ok()) << saved.error;
  const std::vector<uint8_t>& frame = saved.value.at(0);
  ASSERT_GT(frame.size(), 16u);
  EXPECT_EQ(RefusedBytesIn(std::vector<uint8_t>(frame.begin() + 16, frame.end())), pc::WriteChainBlob(Refused()));
}

INSTANTIATE_TEST_SUITE_P(Both, RestoredPathsInFormats,
                         ::testing::Values(kvhost::Format{"VST3", KV_VERSAMO_VST3},
                                           kvhost::Format{"CLAP", KV_VERSAMO_CLAP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
