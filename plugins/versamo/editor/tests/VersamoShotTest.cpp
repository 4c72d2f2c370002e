// kvshot pictures of the editor in both formats: the rack, and the pages the header and a slot open (settings,
// browser, blind test, about), with the installed plug-ins looked for in empty folders of the test's own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/KvShotPicture.h"

namespace {

namespace fs = std::filesystem;
using kelvara::test::Picture;

// Pixels of a rectangle that pass a test.
int CountIn(const Picture& picture, int x0, int y0, int w, int h, const std::function<bool(const unsigned char*)>& test)
{
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += test(picture.At(x, y)) ? 1 : 0;
  return n;
}

bool Cyan(const unsigned char* p) { return p[1] > p[0] + 100 && p[2] > p[0] + 100; }
bool Light(const unsigned char* p) { return p[0] > 90 && p[1] > 90 && p[2] > 90; }

class VersamoShot : public ::testing::Test {
protected:
  void SetUp() override
  {
    fs::create_directories(dir / "home");
    // The browser scans these: nothing installed.
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("CLAP_PATH", (dir / "home").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }

  Picture Shoot(const std::string& name, std::vector<std::string> args)
  {
    Picture p = kelvara::test::Shoot(KV_KVSHOT_VERSAMO, (dir / (name + ".png")).string(), std::move(args));
    EXPECT_EQ(p.width, 1000) << name;
    EXPECT_EQ(p.height, 760) << name;
    return p;
  }

  fs::path dir = fs::temp_directory_path() / ("versamo-shot-" + std::to_string(getpid()));
};

TEST_F(VersamoShot, RackInBothFormats)
{
  for (const char* format : {"VST3", "CLAP"}) {
    const Picture rack = Shoot(std::string("rack-") + format, {"--format", format});
    if (!rack.Loaded()) continue;
    // Chain A is heard: its button is lit; chain B's is not.
    EXPECT_GT(CountIn(rack, 60, 110, 140, 40, Cyan), 3000) << format;
    EXPECT_EQ(CountIn(rack, 291, 110, 140, 40, Cyan), 0) << format;
  }
}

TEST_F(VersamoShot, AboutPageCreditsTheFormat)
{
  struct Case {
    const char* format;
    bool thirdLine;  // VST3 credits take three lines, CLAP two
  };
  for (const Case c : {Case{"VST3", true}, Case{"CLAP", false}}) {
    const Picture about = Shoot(std::string("about-") + c.format, {"--format", c.format, "--script", "click 100 60"});
    if (!about.Loaded()) continue;
    EXPECT_GT(CountIn(about, 226, 514, 300, 14, Light), 50) << c.format;
    EXPECT_EQ(CountIn(about, 226, 570, 500, 14, Light) > 20, c.thirdLine) << c.format;
  }
}

TEST_F(VersamoShot, SettingsBrowserAndBlindPages)
{
  // The settings page replaces the rack: its measure switch stands where chain A's slots were.
  const Picture settings = Shoot("settings", {"--script", "click 934 58"});
  const Picture browser = Shoot("browser", {"--script", "click 150 185"});
  const Picture blind = Shoot("blind", {"--script", "click 743 58"});
  const Picture rack = Shoot("rack", {});
  if (!settings.Loaded() || !browser.Loaded() || !blind.Loaded() || !rack.Loaded()) return;
  EXPECT_GT(CountIn(settings, 90, 206, 150, 40, Cyan), 200);  // MOMENTARY selected
  EXPECT_EQ(CountIn(rack, 90, 206, 150, 40, Cyan), 0);
  // The browser's search field outline and its caret.
  EXPECT_GT(CountIn(browser, 113, 170, 4, 28, Cyan), 40);
  EXPECT_EQ(CountIn(rack, 113, 170, 4, 28, Cyan), 0);
  // The blind test's first position is heard: its big number is lit where the rack has chain A's slots.
  EXPECT_GT(CountIn(blind, 110, 320, 90, 90, Cyan), 500);
  EXPECT_EQ(CountIn(rack, 110, 320, 90, 90, Cyan), 0);
}

}  // namespace
