/*
 * Checks font lookup from two sides: faces compiled into the binary are compared with their source
 * files, and the folder lookup is driven through the KV_FONTS_DIR environment variable. The
 * fixture gives each test a scratch folder and afterwards puts back the process-wide variable, so
 * tests can change it freely.
 */
#include "kit/graphics/FontFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "kit/graphics/EmbeddedFonts.h"

namespace iplug::igraphics {
namespace {

namespace fs = std::filesystem;

class FontFolderTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The process id keeps test processes running at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("kv-fonts-" + std::to_string(getpid()));
    fs::create_directories(root / "fonts");
  }
  void TearDown() override
  {
    // The quoted name is the environment variable; the bare one is a build-time macro holding the
    // path it is reset to.
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    fs::remove_all(root);
  }
  fs::path root;
};

// Every face an editor loads travels inside the deliverable, byte for byte the file it was made from.
TEST_F(FontFolderTest, EditorFacesAreCompiledIn)
{
  for (const char* name : {"Michroma-Regular.ttf", "Saira-Medium.ttf", "Saira-Regular.ttf", "Saira-SemiBold.ttf",
                           "Rajdhani-SemiBold.ttf", "PermanentMarker-Regular.ttf", "Roboto-Regular.ttf"}) {
    SCOPED_TRACE(name);
    const EmbeddedFont* face = FindEmbeddedFont(name);
    ASSERT_NE(face, nullptr);
    std::ifstream in(fs::path(KV_FONTS_DIR) / name, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Must stop the test on a mismatch, since memcmp below reads file.size() bytes from both
    // buffers.
    ASSERT_EQ(face->size, file.size());
    EXPECT_EQ(std::memcmp(face->data, file.data(), file.size()), 0);
  }
  EXPECT_EQ(FindEmbeddedFont("Missing.ttf"), nullptr);
  EXPECT_EQ(FindEmbeddedFont(""), nullptr);
}

// Without the override nothing outside the deliverable is looked up; with it, its folder comes first.
TEST_F(FontFolderTest, OnlyTheOverrideFolderAndFallbackIsAFace)
{
  unsetenv("KV_FONTS_DIR");
  EXPECT_EQ(FontsDirectory(), "");
  setenv("KV_FONTS_DIR", (root / "fonts").c_str(), 1);
  EXPECT_EQ(FontsDirectory(), (root / "fonts").string());
  std::ofstream(root / "fonts/B.ttf") << "x";
  std::ofstream(root / "fonts/A.ttf") << "x";
  // Either file may be picked, so only the extension is checked.
  const std::string fallback = FallbackFontPath((root / "fonts").string());
  EXPECT_FALSE(fallback.empty());
  EXPECT_EQ(fallback.substr(fallback.size() - 4), ".ttf");
}

}  // namespace
}  // namespace iplug::igraphics
