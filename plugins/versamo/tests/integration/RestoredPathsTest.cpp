// A state naming plug-in files outside the plug-in folders loads none of them: a shared object whose constructor
// would create a file, reached directly, through a link outside the folders and by "..", stays a missing slot that
// names its path and saves back as it came, in the plug-in class and in both deliverables; this build's plug-ins in
// the scanned folders restore as before, and the user's own pick or a scanned entry still loads from anywhere. A
// plug-in the user linked into a scanned folder restores and plays before the browser was ever opened, and a state
// naming a path through a link that another user flips never runs that user's object: what loads is the file that
// was checked.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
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
    fs::create_symlink(Outside("x") + "/Evil.clap", Outside("x") + "/Linked.clap");
    fs::create_directories(Home() + "/.clap");
    fs::create_symlink(Outside("listed") + "/Evil.clap", Home() + "/.clap/Listed.clap");
    // A plug-in kept outside and linked into ~/.clap, as users install them.
    fs::create_directories(Outside("kept"));
    fs::copy_file(KV_ORBESTIN_CLAP, Outside("kept") + "/Orbestin.clap");
    fs::create_symlink(Outside("kept") + "/Orbestin.clap", Home() + "/.clap/OrbLinked.clap");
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
                                           pc::test::Entry(2, 1, pc::kFormatClap, Outside("x") + "/Linked.clap", true,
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
  EXPECT_EQ(plug.Engine().GetSlotInfo(3, 1).error, "Not in a plug-in folder: " + Outside("x") + "/Linked.clap");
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

TEST_P(RestoredPathsInFormats, TheDeliverableLoadsNothingFromOutsideButWhatIsLinkedIn)
{
  auto plugin = kvhost::LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  const bool clap = plugin->Info().format == kvhost::PluginFormat::Clap;
  std::vector<pc::ChainEntry> entries = Chain();
  entries.push_back(pc::test::Entry(2, 2, pc::kFormatClap, Home() + "/.clap/OrbLinked.clap"));
  const std::vector<uint8_t> chunk = pc::test::VersamoChunk(entries);
  std::vector<std::vector<uint8_t>> parts = {pc::test::KitFrame(clap ? "KVcs" : "KVvs", chunk)};
  if (!clap) parts.push_back({});
  ASSERT_EQ(plugin->Instance().LoadStateParts(parts), "");
  EXPECT_FALSE(Exists(outside.Path() + "/loaded-restore")) << "a state ran a shared object it names";
  EXPECT_EQ(plugin->Latency(), 480);
  const auto saved = plugin->Instance().SaveStateParts();
  ASSERT_TRUE(saved.ok()) << saved.error;
  const std::vector<uint8_t>& frame = saved.value.at(0);
  ASSERT_GT(frame.size(), 16u);
  const std::vector<uint8_t> savedChunk(frame.begin() + 16, frame.end());
  EXPECT_EQ(RefusedBytesIn(savedChunk), pc::WriteChainBlob(Refused()));
  // The linked plug-in ran: its entry carries the name it reported, under the path it came with.
  int32_t length = 0;
  std::memcpy(&length, savedChunk.data() + 4, 4);
  std::vector<pc::ChainEntry> back;
  ASSERT_TRUE(pc::ReadChainBlob(savedChunk.data() + 8, size_t(length), back));
  const auto linked =
      std::find_if(back.begin(), back.end(), [](const pc::ChainEntry& e) { return e.chain == 2 && e.slot == 2; });
  ASSERT_NE(linked, back.end());
  EXPECT_EQ(linked->ref.path, Home() + "/.clap/OrbLinked.clap");
  EXPECT_EQ(linked->ref.name, "KV Orbestin");
}

INSTANTIATE_TEST_SUITE_P(Both, RestoredPathsInFormats,
                         ::testing::Values(kvhost::Format{"VST3", KV_VERSAMO_VST3},
                                           kvhost::Format{"CLAP", KV_VERSAMO_CLAP}),
                         [](const auto& info) { return std::string(info.param.name); });

// Plug-ins kept outside the scanned folders, and what the user put into them: copies, and links to the ones kept
// elsewhere (a usual way to install on Linux). Another user owns a folder with objects of the same names.
class RestoredLinks : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (const std::string& folder : {Kept(), Vst3(), Home() + "/.clap", Vst3() + "/linked", Foreign()})
      fs::create_directories(folder);
    fs::copy(KV_SPLIT_GAIN_VST3, Kept() + "/SplitGain.vst3", fs::copy_options::recursive);
    fs::copy_file(KV_FD_GAIN_CLAP, Kept() + "/FdGain.clap");
    fs::create_directory_symlink(Kept() + "/SplitGain.vst3", Vst3() + "/linked/SplitGain.vst3");
    fs::create_symlink(Kept() + "/FdGain.clap", Home() + "/.clap/FdLinked.clap");
    fs::copy(KV_SPLIT_GAIN_VST3, Vst3() + "/SplitGain.vst3", fs::copy_options::recursive);
    fs::copy_file(KV_FD_GAIN_CLAP, Home() + "/.clap/FdGain.clap");
    // The other user's objects leave a mark when anything loads them.
    fs::create_directories(Foreign() + "/SplitGain.vst3/Contents/x86_64-linux");
    fs::copy_file(KV_MARKER_OBJECT, Foreign() + "/SplitGain.vst3/Contents/x86_64-linux/SplitGain.so");
    fs::copy_file(KV_MARKER_OBJECT, Foreign() + "/FdGain.clap");
    setenv("KV_MARKER_FILE", Mark().c_str(), 1);
  }

  std::string Home() const { return folders.Home(); }
  std::string Vst3() const { return store.Path() + "/vst3"; }  // what ~/.vst3 links to
  std::string Kept() const { return store.Path() + "/kept"; }
  std::string Foreign() const { return other.Path() + "/theirs"; }
  std::string Mark() const { return other.Path() + "/loaded"; }

  static std::unique_ptr<KVVersamo> Plug()
  {
    auto plug = std::make_unique<KVVersamo>(iplug::InstanceInfo{});
    plug->SetSampleRateAndBlockSize(48000.0, 512);
    plug->SetChannelConnections(2, 2);
    plug->OnReset();
    return plug;
  }

  kelvara::test::TempFolder store{"versamo-store"};
  kelvara::test::TempFolder other{"versamo-other-user"};
  kelvara::test::PluginFolders folders{store.Path() + "/vst3", store.Path() + "/clap-path"};
};

// Split Gain's state block with this gain: the component's eight bytes, no controller state.
std::vector<uint8_t> SplitGainState(double gain)
{
  std::vector<uint8_t> state;
  const uint32_t componentBytes = 8, controllerBytes = 0;
  pc::test::Append(state, &componentBytes, 4);
  pc::test::Append(state, &gain, 8);
  pc::test::Append(state, &controllerBytes, 4);
  return state;
}

TEST_F(RestoredLinks, APlugInLinkedIntoAScannedFolderRestoresAndPlaysAsACopyDoes)
{
  const std::vector<pc::ChainEntry> entries = {
      pc::test::Entry(0, 0, pc::kFormatVst3, Home() + "/.vst3/linked/SplitGain.vst3", false, SplitGainState(0.25)),
      pc::test::Entry(0, 1, pc::kFormatClap, Home() + "/.clap/FdLinked.clap"),
      pc::test::Entry(1, 0, pc::kFormatVst3, Home() + "/.vst3/SplitGain.vst3", false, SplitGainState(0.25)),
      pc::test::Entry(1, 1, pc::kFormatClap, Home() + "/.clap/FdGain.clap"),
      // What the links point to, named directly, lies outside: missing slots that keep their state.
      pc::test::Entry(2, 0, pc::kFormatVst3, Kept() + "/SplitGain.vst3", false, SplitGainState(0.5)),
      pc::test::Entry(2, 1, pc::kFormatClap, Kept() + "/FdGain.clap", true, {7, 8, 9}),
  };
  auto plug = Plug();
  Restore(*plug, pc::test::VersamoChunk(entries));
  EXPECT_FALSE(plug->PluginsScanned()) << "the browser scans and reports on its own first opening";

  for (int chain = 0; chain < 2; ++chain) {
    SCOPED_TRACE(chain == 0 ? "linked" : "copied");
    const pc::SlotInfo vst3 = plug->Engine().GetSlotInfo(chain, 0);
    const pc::SlotInfo clap = plug->Engine().GetSlotInfo(chain, 1);
    ASSERT_TRUE(vst3.loaded) << vst3.error;
    ASSERT_TRUE(clap.loaded) << clap.error;
    EXPECT_EQ(vst3.ref.name, "Split Gain");
    EXPECT_EQ(clap.ref.name, "Fd Gain");
    // Its restored gain plays.
    std::vector<float> left(64, 0.5f), right(64, -0.5f);
    float* channels[] = {left.data(), right.data()};
    plug->Engine().GetSlotPlugin(chain, 0)->Process(channels, 2, 64, pc::TransportInfo{120.0, 0.0, 0, 4, 4, false});
    EXPECT_FLOAT_EQ(left[10], 0.125f);
    EXPECT_FLOAT_EQ(right[10], -0.125f);
  }
  for (int slot = 0; slot < 2; ++slot) {
    const pc::SlotInfo outside = plug->Engine().GetSlotInfo(2, slot);
    EXPECT_FALSE(outside.loaded);
    EXPECT_EQ(outside.error, "Not in a plug-in folder: " + entries[size_t(4 + slot)].ref.path);
  }

  // Saved back, every slot names the path it came with; the missing ones keep their bytes.
  const std::vector<uint8_t> saved = Save(*plug);
  int32_t length = 0;
  std::memcpy(&length, saved.data() + 4, 4);
  std::vector<pc::ChainEntry> back;
  ASSERT_TRUE(pc::ReadChainBlob(saved.data() + 8, size_t(length), back));
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].ref.path);
    EXPECT_EQ(back[i].ref.path, entries[i].ref.path);
    EXPECT_EQ(back[i].ref.format, entries[i].ref.format);
  }
  EXPECT_EQ(back[4].state, entries[4].state);
  EXPECT_EQ(back[5].state, entries[5].state);
  EXPECT_TRUE(back[5].bypass);
}

// The state names plug-ins by a path through a link of the other user's, which flips between the user's folders and
// theirs all the time. Whenever the check finds the user's file, that file is what runs; their objects never do.
TEST_F(RestoredLinks, APathThroughAFlippingLinkNeverRunsTheOtherUsersObject)
{
  const std::string clapLink = other.Path() + "/clap", vst3Link = other.Path() + "/vst3";
  const std::pair<std::string, std::array<std::string, 2>> links[] = {{clapLink, {Home() + "/.clap", Foreign()}},
                                                                      {vst3Link, {Vst3(), Foreign()}}};
  // Each flip replaces the link at once (rename), so the path always leads somewhere.
  auto flip = [&](int side) {
    for (const auto& [link, targets] : links) {
      const std::string next = link + ".next";
      ::unlink(next.c_str());
      ASSERT_EQ(::symlink(targets[size_t(side)].c_str(), next.c_str()), 0);
      ASSERT_EQ(::rename(next.c_str(), link.c_str()), 0);
    }
  };
  flip(0);
  std::atomic<bool> stop{false};
  std::atomic<int> flips{0};
  std::thread flipper([&] {
    for (int side = 1; !stop.load(); side ^= 1) {
      flip(side);
      ++flips;
    }
  });
  const std::vector<pc::ChainEntry> entries = {pc::test::Entry(0, 0, pc::kFormatClap, clapLink + "/FdGain.clap"),
                                               pc::test::Entry(0, 1, pc::kFormatVst3, vst3Link + "/SplitGain.vst3")};
  const std::vector<uint8_t> chunk = pc::test::VersamoChunk(entries);
  while (flips.load() < 10) std::this_thread::yield();

  auto plug = Plug();
  int loaded = 0, refused = 0;
  for (int restore = 0; restore < 300 && !fs::exists(Mark()); ++restore) {
    Restore(*plug, chunk);
    for (int slot = 0; slot < 2; ++slot) {
      const pc::SlotInfo info = plug->Engine().GetSlotInfo(0, slot);
      if (info.loaded) {
        ++loaded;
        EXPECT_EQ(info.ref.name, slot == 0 ? "Fd Gain" : "Split Gain");
      } else {
        ++refused;
        EXPECT_EQ(info.error, "Not in a plug-in folder: " + entries[size_t(slot)].ref.path) << "restore " << restore;
      }
    }
  }
  stop = true;
  flipper.join();
  EXPECT_FALSE(fs::exists(Mark())) << "the other user's object ran; " << loaded << " loaded, " << refused
                                   << " refused, " << flips.load() << " flips";
}

}  // namespace
