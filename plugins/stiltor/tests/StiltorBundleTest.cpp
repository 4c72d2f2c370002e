// Stiltor.vst3 copied on its own into an empty folder, as users copy a bundle into a DAW's plug-in folder, draws
// exactly like the built one with the font files at hand: its faces travel inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kvhost/PluginLoader.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> EditorPicture(const std::string& bundle)
{
  auto plugin = kvhost::LoadPlugin(bundle);
  std::string error;
  auto window = kvhost::EditorWindow::Open(plugin->Instance(), error);
  EXPECT_TRUE(window) << error;
  if (!window) return {};
  window->Serve();
  window->Serve();
  return window->Capture();
}

TEST(StiltorBundle, CopiedAloneDrawsWithItsOwnFonts)
{
  KV_NEED_X_SERVER(server);
  kelvara::test::TempFolder folder("stiltor-copied");
  const fs::path copy = fs::path(folder.Path()) / "Stiltor.vst3";
  fs::copy(KV_STILTOR_VST3, copy, fs::copy_options::recursive);

  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
  const std::vector<uint8_t> withFontFiles = EditorPicture(KV_STILTOR_VST3);
  unsetenv("KV_FONTS_DIR");
  const std::vector<uint8_t> copied = EditorPicture(copy.string());
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
  ASSERT_FALSE(withFontFiles.empty());
  ASSERT_NE(std::count(withFontFiles.begin(), withFontFiles.end(), withFontFiles[0]), ptrdiff_t(withFontFiles.size()))
      << "the editor drew nothing";
  EXPECT_TRUE(copied == withFontFiles);
}

}  // namespace
