/*
 * Checks what the application settles without touching a device: the command line, the screenshot
 * path, the settings folder and settings.ini. The plain tests call free functions, and those that
 * set environment variables remove them at the end, because later tests run in the same process.
 * The HostTest cases pass --no-io, so Init() reads and writes the ini alone, and they compare
 * host.mSettings, the file text and the recorded prompts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AppSettings.h"
#include "CommandLine.h"
#include "HostFixture.h"
#include "ScreenshotName.h"

namespace iplug::test {
namespace {

// Compared byte for byte, so key order and the last newline count too.
const char* const kDefaultsIni =
  "[audio]\ndriver=0\nindev=Default Device\noutdev=Default Device\nin1=1\nin2=2\nout1=1\nout2=2\nbuffer=512\n"
  "sr=44100\n[midi]\nindev=off\noutdev=off\ninchan=0\noutchan=0\n";

TEST(CommandLineTest, ScreenshotAndNoIO)
{
  using Kind = kv::platform::CommandLineVerdict::Kind;
  struct Case {
    std::vector<std::string> args;
    Kind kind;
    std::string screenshot;
    bool noIO;
  };
  // --screenshot turns noIO on by itself. A missing value or an unknown option is an error even if
  // a valid option follows, and --help wins after a valid screenshot.
  const Case cases[] = {
    {{}, Kind::Run, "", false},
    {{"--no-io"}, Kind::Run, "", true},
    {{"--screenshot", "/tmp/a b.png"}, Kind::Run, "/tmp/a b.png", true},
    {{"--no-io", "--screenshot", "x.png"}, Kind::Run, "x.png", true},
    {{"--screenshot"}, Kind::Error, "", false},
    {{"--other", "--screenshot", "x.png"}, Kind::Error, "", false},
    {{"--screenshot", "x.png", "--help"}, Kind::Help, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.verdict.kind, c.kind);
    // Path and noIO matter only for a run; in the other rows they are fillers.
    if (c.kind != Kind::Run) continue;
    EXPECT_EQ(line.screenshotPath, c.screenshot);
    EXPECT_EQ(line.noIO, c.noIO);
  }
}

TEST(ScreenshotNameTest, FolderDisplayNameAndLocalTime)
{
  // The name uses local time, so the zone is pinned, and tzset() makes the C library take it up.
  // 1795512615 is 20781 whole days plus 34215 seconds, which gives 09:30:15 in UTC.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(ScreenshotFileName("/home/u/Pictures", "KV Duovex", 1795512615),
            "/home/u/Pictures/KV Duovex_screenshot_20261124_093015.png");
  unsetenv("TZ");
  tzset();
}

TEST(ScreenshotNameTest, ThePicturesFolderElseTheSettingsFolder)
{
  const kelvara::test::TempFolder scratch("screenshot-folder");
  const std::filesystem::path config = scratch.Path();
  std::filesystem::create_directories(config / "Bilder");
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // No user-dirs.dirs exists yet, so the settings folder passed in comes back.
  EXPECT_EQ(ScreenshotFolder("/cfg/Kelvara Audio/KV Glimra"), "/cfg/Kelvara Audio/KV Glimra");
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // next call looks for it.
  std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << (config / "Bilder").string() << "\"\n";
  EXPECT_EQ(ScreenshotFolder("/cfg/Kelvara Audio/KV Glimra"), (config / "Bilder").string());
  unsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsFolderTest, AnalyserRoamsAndMixComparisonStaysLocal)
{
  // Two different roots show which variable each variant follows. The analyser adds vendor and
  // display name, the mix comparison only its short name.
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(SettingsFolder({"KV Glimra", "glimra", AppVariant::Analyser}), "/cfg/Kelvara Audio/KV Glimra");
  EXPECT_EQ(SettingsFolder({"KV Duovex", "duovex", AppVariant::MixComparison}), "/data/duovex");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
}

TEST_F(HostTest, FirstStartCreatesTheFolderAndWritesTheDefaults)
{
  Make(AppVariant::MixComparison, ParseCommandLine({"--no-io"})).Init();
  EXPECT_EQ(ReadIni(), kDefaultsIni);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_TRUE(factory.madeTypes.empty()) << "no I/O touches no device";
}

// Keys missing from an existing file fall back to other names than a missing file does: "Built-in
// Input" and "no input" here, against "Default Device" and "off" in kDefaultsIni.
TEST_F(HostTest, MissingKeysTakeTheFileFallbacks)
{
  WriteIni("[audio]\ndriver=1\n");
  IPlugAPPHost& host = Make(AppVariant::MixComparison, ParseCommandLine({"--no-io"}));
  host.Init();
  const AudioMidiSettings& s = host.mSettings;
  EXPECT_EQ(s.driverType, 1u);
  EXPECT_EQ(s.audioInput, "Built-in Input");
  EXPECT_EQ(s.audioOutput, "Built-in Output");
  EXPECT_EQ(s.bufferSize, 512u);
  EXPECT_EQ(s.sampleRate, 44100u);
  EXPECT_EQ(s.input1, 1u);
  EXPECT_EQ(s.output2, 2u);
  EXPECT_EQ(s.midiInput, "no input");
  EXPECT_EQ(s.midiOutput, "no output");
  // Written back whole, in the file's key order.
  EXPECT_EQ(ReadIni(),
            "[audio]\ndriver=1\nindev=Built-in Input\noutdev=Built-in Output\nin1=1\nin2=2\nout1=1\nout2=2\n"
            "buffer=512\nsr=44100\n[midi]\nindev=no input\noutdev=no output\ninchan=0\noutchan=0\n");
}

// "lots" has no digits and reads as 0; -5 also becomes 0 and does not wrap round to a huge
// unsigned rate. Names must come through byte for byte, at 400 characters and with UTF-8 in them.
TEST_F(HostTest, GarbageValuesReadAsZeroAndLongNamesSurvive)
{
  const std::string longName(400, 'x');
  WriteIni("[audio]\nbuffer=lots\nsr=-5\nindev=" + longName + "\n[midi]\nindev=\xC3\xA9 port\n");
  IPlugAPPHost& host = Make(AppVariant::MixComparison, ParseCommandLine({"--no-io"}));
  host.Init();
  EXPECT_EQ(host.mSettings.bufferSize, 0u);
  EXPECT_EQ(host.mSettings.sampleRate, 0u);
  EXPECT_EQ(host.mSettings.audioInput, longName);
  EXPECT_EQ(host.mSettings.midiInput, "\xC3\xA9 port");
}

// A settings.ini that is no sane file is not read and not replaced: the defaults apply and the user is told. A FIFO
// must not wait for a writer; a sparse 1 GB file must not be read into memory.
TEST_F(HostTest, OnlyARegularFileOfSaneSizeIsRead)
{
  struct Case {
    const char* name;
    void (*make)(const std::filesystem::path&);
  };
  const Case cases[] = {
    {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    {"1 GB", [](const std::filesystem::path& p) {
       // driver=1 differs from the default 0, so the check on driverType would notice if this file
       // were read after all.
       std::ofstream(p) << "[audio]\ndriver=1\n";
       std::filesystem::resize_file(p, 1ull << 30);
     }},
    {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directories(p / "x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left under the name settings.ini, or the next make() would run
    // into it.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path ini = folder / "settings.ini";
    c.make(ini);
    // Taken before Init() so that the last check can tell whether the entry was replaced.
    const auto type = std::filesystem::status(ini).type();
    prompts.shown.clear();
    IPlugAPPHost& host = Make(AppVariant::MixComparison, ParseCommandLine({"--no-io"}));
    host.Init();
    EXPECT_EQ(host.mSettings.driverType, 0u);
    EXPECT_EQ(host.mSettings.audioInput, "Default Device");
    EXPECT_EQ(host.mSettings.midiInput, "off");
    // ASSERT, because the next lines index the first prompt.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].first, "Error");
    EXPECT_NE(prompts.shown[0].second.find("settings.ini"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(ini).type(), type) << "left as it was";
    IPlugAPPHost::Destroy();
  }
  std::filesystem::remove_all(folder);
}

// A file just within the bound is still read.
TEST_F(HostTest, AFileAtTheBoundIsRead)
{
  std::string text = "[audio]\ndriver=1\n";
  // Pads the text to exactly kMaxSettingsFileBytes with ';', which starts a comment in an ini
  // file, so driver=1 stays the only key.
  text += std::string(size_t(kMaxSettingsFileBytes) - text.size(), ';');
  WriteIni(text);
  IPlugAPPHost& host = Make(AppVariant::MixComparison, ParseCommandLine({"--no-io"}));
  host.Init();
  EXPECT_EQ(host.mSettings.driverType, 1u);
  EXPECT_TRUE(prompts.shown.empty());
}

}  // namespace
}  // namespace iplug::test
