// The CLAP editor in a host's window on a private X server: what a host shows right after opening it, without
// waiting for JUCE's own repaint timer.
#include <gtest/gtest.h>

#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kvhost/PluginLoader.h"

namespace {

using namespace kvhost;

TEST(QuillmarkEditorWindow, ClapEditorIsPaintedOnTheHostsFirstIdleCalls)
{
  KV_NEED_X_SERVER(display);
  auto plugin = LoadPlugin(KV_QUILLMARK_CLAP);
  std::string error;
  auto window = EditorWindow::Open(*plugin, error);
  ASSERT_TRUE(window) << error;
  for (int i = 0; i < 3; ++i) window->Serve();  // kvhost's --shot serves this often, with no time between
  ASSERT_EQ(window->Width(), 760);
  const std::vector<uint8_t> rgb = window->Capture();
  ASSERT_EQ(rgb.size(), size_t(760 * 470 * 3));
  const auto pixel = [&](int x, int y) {
    const size_t i = (size_t(y) * 760 + size_t(x)) * 3;
    return std::array<int, 3>{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  const std::array<int, 3> note = pixel(200, 250), panel = pixel(600, 350);
  EXPECT_GT(note[0], 180) << "the yellow note";
  EXPECT_GT(note[1], 150);
  EXPECT_LT(note[2], 140);
  EXPECT_GT(panel[0] + panel[1] + panel[2], 3 * 20) << "the dark panel, not the window's black";
  EXPECT_LT(panel[0], 80);
}

}  // namespace
