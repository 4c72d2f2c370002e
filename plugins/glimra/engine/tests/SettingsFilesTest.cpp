// The settings folder's files: remote.cfg by its rules, replace-by-rename writing, size bounds, and the program's
// session file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "SettingsFiles.h"
#include "SpectrumAnalyzer.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A roaming folder of its own for each test.
class SettingsFolder : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The last argument of 1 replaces a value already in the environment, so the settings paths
    // built during a test fall under this test's own folder.
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  // The build flag is static and outlives the fixture. Without this reset, a later test in the
  // same process, such as PluginBuildsKeepNoSession, would still run as the standalone program.
  void TearDown() override { SpectrumAnalyzer::SetStandaloneBuild(false); }
  static void Write(const std::string& path, const std::string& bytes)
  {
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next read sees the whole file. Binary mode and the string's own length keep zero bytes
    // intact.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  kelvara::test::TempFolder folder{"glimra-settings"};
  // Members are initialised in declaration order, so this must stay below folder, whose path it
  // copies.
  const std::string root = folder.Path();
};

TEST(RemoteCfg, ParseRules)
{
  // Only an exact lowercase enabled=1 switches the feature on, and a later enabled line overrides
  // an earlier one. A rejected port leaves the value held so far: 9000 followed by 1 stays 9000,
  // while 80 alone leaves the default 8470. A leading space or plus sign is accepted, trailing
  // characters are not.
  const struct {
    const char* text;
    bool enabled;
    int port;
  } cases[] = {
      {"enabled=1\nport=8470\n", true, 8470},
      {"enabled=1\r\nport=9000\r\n", true, 9000},
      {"enabled=yes\n", false, 8470},
      {"enabled=true\n", false, 8470},
      {"enabled=01\n", false, 8470},
      {"Enabled=1\n", false, 8470},
      {"port=80\n", false, 8470},
      {"port=70000\n", false, 8470},
      {"port=8480x\n", false, 8470},
      {"port= 8480\n", false, 8480},
      {"port=+8480\n", false, 8480},
      {"port=\n", false, 8470},
      {"port=9000\nport=1\n", false, 9000},
      {"port=99999999999999999999\n", false, 8470},
      {"enabled=1\nenabled=0", false, 8470},
      {"garbage\n\n=\nport", false, 8470},
  };
  for (const auto& c : cases) {
    const RemoteCfg cfg = ParseRemoteCfg(c.text);
    EXPECT_EQ(cfg.enabled, c.enabled) << c.text;
    EXPECT_EQ(cfg.port, c.port) << c.text;
  }
  EXPECT_EQ(FormatRemoteCfg({true, 8470}), "enabled=1\nport=8470\n");
}

TEST_F(SettingsFolder, PathsAndRemoteCfgFile)
{
  EXPECT_EQ(RemoteCfgPath(), root + "/Kelvara Audio/KV Glimra/remote.cfg");
  EXPECT_FALSE(LoadRemoteCfg(RemoteCfgPath()).enabled);
  ASSERT_TRUE(WriteRemoteCfg(RemoteCfgPath(), {true, 9001}));
  EXPECT_FALSE(fs::exists(RemoteCfgPath() + ".tmp"));
  const RemoteCfg back = LoadRemoteCfg(RemoteCfgPath());
  EXPECT_TRUE(back.enabled);
  EXPECT_EQ(back.port, 9001);

  // Over the size bound the file is not read at all.
  Write(RemoteCfgPath(), "enabled=1\n" + std::string(kMaxSettingsFileBytes, '#'));
  // The oversized text starts with a valid enabled=1, so reading just a truncated beginning would
  // give true here.
  EXPECT_FALSE(LoadRemoteCfg(RemoteCfgPath()).enabled);
  // Nor is a FIFO in its place, which would otherwise block the reader (the plug-in's constructor) for ever.
  fs::remove(RemoteCfgPath());
  // mkfifo fails if the path already exists, hence the removal first.
  ASSERT_EQ(::mkfifo(RemoteCfgPath().c_str(), 0600), 0);
  EXPECT_FALSE(ReadSettingsFile(RemoteCfgPath(), kMaxSettingsFileBytes).has_value());
  EXPECT_FALSE(LoadRemoteCfg(RemoteCfgPath()).enabled);
}

TEST_F(SettingsFolder, AFailedWriteKeepsTheOldFile)
{
  const std::string path = GlimraSettingsPath("remote.cfg");
  ASSERT_TRUE(WriteRemoteCfg(path, {true, 9001}));
  fs::create_directory(path + ".tmp");  // the temporary file cannot be opened
  EXPECT_FALSE(WriteRemoteCfg(path, {false, 8470}));
  // The failed write carried enabled as false, so true can only come from the earlier file.
  EXPECT_TRUE(LoadRemoteCfg(path).enabled);
  EXPECT_FALSE(WriteRemoteCfg("", {}));
}

TEST_F(SettingsFolder, ProgramSessionRestoresAndSaves)
{
  SpectrumAnalyzer::SetStandaloneBuild(true);
  const std::string path = SpectrumAnalyzer::SessionFilePath();
  EXPECT_EQ(path, root + "/Kelvara Audio/KV Glimra/standalone-session.dat");
  {
    std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
    ModuleLayout layout;
    LayoutNode::AddModule(layout.root, 1);
    plug->SetLayout(layout);
    plug->GetParam(kFftSize)->Set(3);
    // The file is checked only after the block has also destroyed the instance, so the save has
    // finished by then.
    plug->OnUIClose();
  }
  ASSERT_TRUE(fs::exists(path));
  {
    std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
    // No call loads the session explicitly: MakePlug alone must bring back the added module and
    // the FFT choice, where index 3 means 32768.
    EXPECT_EQ(ModuleLayout::ToText(plug->CopyLayout()), "T:H(0@0.7000,1@0.3000);max=-1");
    EXPECT_EQ(plug->Analysis().RequestedFftSize(), 32768u);
  }
  // A damaged session (version 99, or garbage) gives the defaults.
  for (const std::string& bytes : {std::string("\x63\0\0\0", 4) + std::string(600, '\0'), std::string(7, 'x')}) {
    Write(path, bytes);
    std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
    EXPECT_EQ(ModuleLayout::ToText(plug->CopyLayout()), "T:0;max=-1");
    EXPECT_EQ(plug->Analysis().RequestedFftSize(), 16384u);
  }
}

TEST_F(SettingsFolder, PluginBuildsKeepNoSession)
{
  std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
  plug->OnUIClose();
  EXPECT_FALSE(fs::exists(SpectrumAnalyzer::SessionFilePath()));
}

}  // namespace
