// settings.txt: where it lives, what a reader makes of partial or odd files, and that a write reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Settings.h"

namespace {

namespace fs = std::filesystem;

// Every test gets its own empty scratch folder, and XDG_CONFIG_HOME points inside it, so the
// settings paths resolve there and not in the user's real configuration. The reading test puts raw
// bytes in a file through Write and loads them; the writing test goes through Save to the regular
// settings path and compares both the bytes and the loaded values. SetUp removes leftovers but
// creates nothing, so Save has to make the folders itself.
class SettingsFile : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() / ("duovex-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path Write(const std::string& text)
  {
    fs::create_directories(dir);
    // Binary mode keeps the \r\n rows as given, and the temporary stream is closed at the end of
    // this statement, so the text is on file before Load opens it.
    std::ofstream(dir / "settings.txt", std::ios::binary) << text;
    return dir / "settings.txt";
  }
  fs::path dir;
};

TEST_F(SettingsFile, FolderFollowsTheRoamingFolder)
{
  EXPECT_EQ(kelvara::SettingsFolder(), dir / "config" / "Kelvara Audio" / "KV Duovex");
  EXPECT_EQ(kelvara::SettingsFilePath(), dir / "config" / "Kelvara Audio" / "KV Duovex" / "settings.txt");
  EXPECT_EQ(kelvara::Settings{}.presetDir, kelvara::SettingsFolder() / "Presets");
}

TEST_F(SettingsFile, ReadingPartialAndOddFiles)
{
  const fs::path defaults = kelvara::SettingsFolder() / "Presets";
  // An empty value leaves the default in place, and a line splits at its first equals sign, so
  // "/a=b" stays whole. The theme is read as a leading number: " -2z" gives -2, while "x" and the
  // overflowing 99999999999 give 0.
  const struct Case {
    const char* text;
    fs::path presetDir;
    fs::path defaultPreset;
    int theme;
  } cases[] = {
      {"theme=3\n", defaults, "", 3},
      {"presetDir=\r\ndefaultPreset=\r\ntheme=9\r\n", defaults, "", 9},
      {"presetDir=/p\ndefaultPreset=/p/a.dvpreset\ntheme=x\n", "/p", "/p/a.dvpreset", 0},
      {"\xEF\xBB\xBFtheme=4\nno equals\nother=1\ntheme= -2z\n", defaults, "", -2},  // the mark spoils line one
      {"\xEF\xBB\xBFtheme=4\n", defaults, "", 0},
      {"theme=99999999999\n", defaults, "", 0},
      {"presetDir=/a=b\n", "/a=b", "", 0},
  };
  for (const Case& c : cases) {
    const kelvara::Settings s = kelvara::Settings::Load(Write(c.text));
    EXPECT_EQ(s.presetDir, c.presetDir) << c.text;
    EXPECT_EQ(s.defaultPreset, c.defaultPreset) << c.text;
    EXPECT_EQ(s.theme, c.theme) << c.text;
  }
  const kelvara::Settings missing = kelvara::Settings::Load(dir / "none.txt");
  EXPECT_EQ(missing.presetDir, defaults);
  EXPECT_EQ(missing.theme, 0);
}

TEST_F(SettingsFile, WrittenWholeAndReadBack)
{
  kelvara::Settings s;
  s.presetDir = dir / "Mine \xC3\xA4";
  s.defaultPreset = dir / "Mine \xC3\xA4" / "x.dvpreset";
  s.theme = 9;
  const fs::path file = kelvara::SettingsFilePath();
  ASSERT_TRUE(kelvara::Settings::Save(s, file));
  // The folders it made (none were there) are the user's alone.
  for (fs::path made = file.parent_path(); made != dir; made = made.parent_path()) {
    // The walk checks "KV Duovex", "Kelvara Audio" and "config", and stops before the scratch
    // folder. Each must be exactly 0700.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "presetDir=" + s.presetDir.string() + "\r\ndefaultPreset=" + s.defaultPreset.string() +
                      "\r\ntheme=9\r\n");
  const kelvara::Settings back = kelvara::Settings::Load(file);
  EXPECT_EQ(back.presetDir, s.presetDir);
  EXPECT_EQ(back.defaultPreset, s.defaultPreset);
  EXPECT_EQ(back.theme, 9);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

  s.defaultPreset = "/p/evil\ntheme=5.dvpreset";  // a line break would smuggle in a setting
  ASSERT_TRUE(kelvara::Settings::Save(s, file));
  EXPECT_EQ(kelvara::Settings::Load(file).theme, 9);
  // The value is dropped whole and not cut at the break, which would have left "/p/evil"; Save
  // still reports success.
  EXPECT_TRUE(kelvara::Settings::Load(file).defaultPreset.empty());
}

}  // namespace
