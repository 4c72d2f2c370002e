// The editor of Chronalt.vst3 and Chronalt.clap in a real X11 window of a private server, clicked through XTest:
// START / STOP reaches the host as an edit of "Timer running", and the view toggle asks the host for the compact
// size and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace kvhost;

class ChronaltEditorInHost : public ::testing::TestWithParam<Format> {};

// The view toggles act on the press and resize the window at once, so the release is kept inside the new size.
void Click(EditorWindow& window, int x, int y)
{
  ASSERT_EQ(window.SendAll({{EditorInput::Move, x, y}, {EditorInput::Press, x, y}}), "");
  ASSERT_EQ(window.Send({EditorInput::Release, std::min(x, window.Width() - 1), std::min(y, window.Height() - 1)}), "");
  window.Serve();
}

// The edits of one parameter the plug-in made through the host since the last call, as "B", "P<value>", "E".
std::string TakeEdits(HostedPlugin& plugin, uint32_t id, size_t& seen)
{
  const std::vector<HostRecord::Edit> edits = plugin.Record().edits;
  std::string out;
  for (; seen < edits.size(); ++seen) {
    const HostRecord::Edit& e = edits[seen];
    if (e.paramId != id) continue;
    if (e.kind == HostRecord::Edit::Kind::Begin) out += "B ";
    if (e.kind == HostRecord::Edit::Kind::Perform) out += "P" + std::to_string(int(e.value)) + " ";
    if (e.kind == HostRecord::Edit::Kind::End) out += "E ";
  }
  return out;
}

TEST_P(ChronaltEditorInHost, TimerButtonIsAHostEditAndTheViewToggleResizes)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  kelvara::test::TempFolder settings("chronalt-host");
  setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
  auto plugin = LoadPlugin(GetParam().path);
  HostedPlugin& host = plugin->Instance();
  const uint32_t running = plugin->Params()[0].id;
  std::string error;
  auto window = EditorWindow::Open(host, error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->Width(), 840);
  EXPECT_EQ(window->Height(), 468);
  window->Serve();
  size_t seen = 0;
  TakeEdits(host, running, seen);

  Click(*window, 309, 334);  // STOP TIMER
  EXPECT_EQ(TakeEdits(host, running, seen), "B P0 E ");
  EXPECT_EQ(plugin->Params()[0].value, 0.0);
  Click(*window, 309, 334);  // START TIMER
  EXPECT_EQ(TakeEdits(host, running, seen), "B P1 E ");
  EXPECT_EQ(plugin->Params()[0].value, 1.0);

  // The window follows only sizes the plug-in asked the host for, although the host may not resize it.
  Click(*window, 778, 55);  // to the compact view
  EXPECT_EQ(window->Width(), 330);
  EXPECT_EQ(window->Height(), 96);
  Click(*window, 305, 25);  // back to full size
  EXPECT_EQ(window->Width(), 840);
  EXPECT_EQ(window->Height(), 468);
}

INSTANTIATE_TEST_SUITE_P(Both, ChronaltEditorInHost,
                         ::testing::Values(Format{"VST3", KV_CHRONALT_VST3}, Format{"CLAP", KV_CHRONALT_CLAP}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
