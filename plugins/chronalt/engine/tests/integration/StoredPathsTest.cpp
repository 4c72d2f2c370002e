// Project states crafted as a collaborator could send them, restored by Chronalt.vst3 and Chronalt.clap through
// kvhost and played: an album table or team file they name is written only when it is Chronalt's own, and the
// user's files stay byte for byte as they were, with nothing new beside them. States that name our own files sync as
// before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AlbumState.h"
#include "CText.h"
#include "Chronalt.h"
#include "StoredState.h"
#include "TeamFile.h"
#include "kvhost/KitChunk.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace kvhost;
using chronalt::test::FolderContents;
using chronalt::test::StoredState;
using chronalt::test::StoredTexts;

const Format kVst3{"VST3", KV_CHRONALT_VST3};
const Format kClap{"CLAP", KV_CHRONALT_CLAP};

class StoredPaths : public ::testing::TestWithParam<Format> {
protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1); }

  std::unique_ptr<ThrowingPlugin> Restored(const StoredTexts& texts)
  {
    auto plugin = LoadPlugin(GetParam().path);
    plugin->LoadState(WithKitChunk(plugin->SaveState(), StoredState(texts).Bytes()));
    return plugin;
  }
  // The instance's saved state, read back into an object of this process.
  static std::unique_ptr<Chronalt> Saved(ThrowingPlugin& plugin)
  {
    const std::vector<uint8_t> bytes = KitChunkOf(plugin.SaveState());
    iplug::IByteChunk chunk;
    chunk.PutBytes(bytes.data(), int(bytes.size()));
    auto saved = std::make_unique<Chronalt>(iplug::InstanceInfo{});
    EXPECT_EQ(saved->UnserializeState(chunk, 0), chunk.Size());
    return saved;
  }
  // Fires the instances' timers, as a host's idle does, until the condition holds; a minute at most.
  static bool PlayUntil(const std::vector<ThrowingPlugin*>& plugins, const std::function<bool()>& done)
  {
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1); std::chrono::steady_clock::now() < end;) {
      for (ThrowingPlugin* p : plugins) p->Instance().FireAllTimers();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static bool HasEntry(const Chronalt& saved, const std::string& id)
  {
    const chronalt::WorkLog log = saved.CopyWorkLog();
    return std::any_of(log.entries.begin(), log.entries.end(), [&](const chronalt::LogEntry& e) { return e.id == id; });
  }
  std::string Make(const std::string& name)
  {
    const std::string path = folder.Path() + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
    return path;
  }

  kelvara::test::TempFolder folder{"chronalt-stored-paths"};
};

// An album state's table is written some seconds after the restore; the song's own row joins the album rows the
// state saves once that write has been made or refused.
TEST_P(StoredPaths, AnAlbumTableIsWrittenOnlyWhenItIsOurs)
{
  const std::string user = Make("user"), album = Make("album");
  ASSERT_TRUE(chronalt::WriteFileAtomic(user + "/thesis.docx", "my thesis\n"));
  ASSERT_TRUE(chronalt::WriteFileAtomic(user + "/other.xlsx", "PK someone else's workbook"));
  ASSERT_TRUE(chronalt::WriteFileAtomic(user + "/Album.docx", "my notes on the album\n"));
  for (const std::string& table : {user + "/Album.xlsx", album + "/Album.xlsx"}) {  // two albums of ours
    bool retry = true;
    chronalt::WriteAlbumFiles(table, chronalt::CheckAlbumFiles(table, true), chronalt::AlbumTable(), 0, retry);
    ASSERT_FALSE(retry);
  }
  ASSERT_EQ(::symlink("thesis.docx", (user + "/Planted.xlsx").c_str()), 0);
  ASSERT_TRUE(chronalt::WriteFileAtomic(user + "/.Planted.chronalt-album", "CHRONALT-ALBUM 1\n"));
  const auto before = FolderContents(user);

  const std::vector<std::string> refused = {user + "/thesis.docx", user + "/other.xlsx", user + "/new.xlsx",
                                            user + "/Album.docx", user + "/Planted.xlsx"};
  std::vector<std::unique_ptr<ThrowingPlugin>> plugins;
  std::vector<std::string> keys;
  for (size_t i = 0; i <= refused.size(); ++i) {
    StoredTexts texts;
    keys.push_back(chronalt::FormatC("%016zx", i + 1));
    texts.albumLink = chronalt::test::AlbumLinkText(i < refused.size() ? refused[i] : album + "/Album.xlsx", keys.back());
    plugins.push_back(Restored(texts));
  }
  std::vector<ThrowingPlugin*> all;
  for (auto& p : plugins) all.push_back(p.get());
  const auto ownRowSaved = [&](size_t i) {
    const auto saved = Saved(*plugins[i]);
    std::lock_guard lock(saved->Album().albumLock);
    const auto& rows = saved->Album().rows.rows;
    return std::any_of(rows.begin(), rows.end(), [&](const chronalt::AlbumRow& r) { return r.key == keys[i]; });
  };
  ASSERT_TRUE(PlayUntil(all, [&] {
    for (size_t i = 0; i < plugins.size(); ++i)
      if (!ownRowSaved(i)) return false;
    return true;
  }));
  for (size_t i = 0; i < refused.size(); ++i) {
    const auto saved = Saved(*plugins[i]);
    std::lock_guard lock(saved->Album().albumLock);
    EXPECT_EQ(saved->Album().tablePath, refused[i]);  // the link is kept
  }
  plugins.clear();
  EXPECT_EQ(FolderContents(user), before);

  chronalt::AlbumTable rows;
  ASSERT_TRUE(chronalt::ReadAlbumSidecar(album + "/Album.xlsx", rows));
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].key, keys.back());
  std::string workbook;
  ASSERT_TRUE(chronalt::ReadFileToString(album + "/Album.xlsx", workbook));
  EXPECT_NE(workbook.find(">Night Drive<"), std::string::npos);
}

// A team state syncs at the first tick after the restore; once time has been counted after it, that sync has
// started, and removing the instance waits for it to end.
TEST_P(StoredPaths, ATeamFileIsWrittenOnlyOverATeamFile)
{
  const std::string user = Make("user"), team = Make("team");
  ASSERT_TRUE(chronalt::WriteFileAtomic(user + "/thesis.docx", "my thesis\n"));
  ASSERT_TRUE(chronalt::WriteFileAtomic(user + "/empty.chronalt", ""));
  ASSERT_EQ(::symlink("thesis.docx", (user + "/linked.chronalt").c_str()), 0);
  const std::string band = team + "/band.chronalt";
  ASSERT_TRUE(chronalt::WriteFileAtomic(
      band, "CHRONALT-TEAM\t1\nP\tNight Drive\nCHRONALT-LOG\t1\nE\tt-1\tbob\t100.000\t200.000\t0\t200.000\t\n"));
  const auto before = FolderContents(user);

  StoredTexts texts;
  texts.projectName = "Demo $(id>/tmp/pwned)";
  for (const char* name : {".bash_login", "empty.chronalt", "thesis.docx", "linked.chronalt"}) {
    SCOPED_TRACE(name);
    texts.teamFile = user + "/" + name;
    auto plugin = Restored(texts);
    ASSERT_TRUE(PlayUntil({plugin.get()}, [&] { return !Saved(*plugin)->CopyWorkLog().entries.empty(); }));
    EXPECT_EQ(Saved(*plugin)->TeamFilePath(), texts.teamFile);
  }
  EXPECT_EQ(FolderContents(user), before);

  texts.teamFile = band;
  texts.logText = "CHRONALT-LOG\t1\nE\ts-1\tann\t300.000\t400.000\t0\t400.000\t\n";
  auto plugin = Restored(texts);
  std::string text;
  ASSERT_TRUE(PlayUntil({plugin.get()}, [&] {
    return HasEntry(*Saved(*plugin), "t-1") && chronalt::ReadFileToString(band, text) && text.find("\nE\ts-1\t") != std::string::npos;
  }));
  EXPECT_EQ(text.rfind("CHRONALT-TEAM\t1\nP\tDemo $(id>/tmp/pwned)\nCHRONALT-LOG\t1\n", 0), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(Both, StoredPaths, ::testing::Values(kVst3, kClap),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
