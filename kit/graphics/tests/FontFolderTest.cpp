#include "kit/graphics/FontFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace iplug::igraphics {
namespace {

namespace fs = std::filesystem;

class FontFolderTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    root = fs::temp_directory_path() / ("kv-fonts-" + std::to_string(getpid()));
    fs::create_directories(root / ".vst3" / "X.vst3" / "Contents" / "x86_64-linux");
    fs::create_directories(root / ".vst3" / "fonts");
    fs::create_directories(root / ".clap" / "fonts");
    fs::create_directories(root / "bin" / "fonts");
  }
  void TearDown() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    fs::remove_all(root);
  }
  fs::path root;
};

TEST_F(FontFolderTest, FoundBesideThePluginFileOrProgram)
{
  EXPECT_EQ(FindFontsFolderFrom((root / ".vst3/X.vst3/Contents/x86_64-linux/X.so").string()),
            (root / ".vst3/fonts").string());
  EXPECT_EQ(FindFontsFolderFrom((root / ".clap/X.clap").string()), (root / ".clap/fonts").string());
  EXPECT_EQ(FindFontsFolderFrom((root / "bin/kvshot").string()), (root / "bin/fonts").string());
  EXPECT_EQ(FindFontsFolderFrom("/"), "");
}

TEST_F(FontFolderTest, EnvironmentWinsAndFallbackIsAFace)
{
  setenv("KV_FONTS_DIR", (root / "bin/fonts").c_str(), 1);
  EXPECT_EQ(FontsDirectory(), (root / "bin/fonts").string());
  std::ofstream(root / "bin/fonts/B.ttf") << "x";
  std::ofstream(root / "bin/fonts/A.ttf") << "x";
  const std::string fallback = FallbackFontPath((root / "bin/fonts").string());
  EXPECT_FALSE(fallback.empty());
  EXPECT_EQ(fallback.substr(fallback.size() - 4), ".ttf");
}

}  // namespace
}  // namespace iplug::igraphics
