// The editor of the built plug-in in both formats, in a real X11 window of a private server inside a kvhost
// session: "+ MODULE" and the LOUDNESS row clicked through the X server, and the saved state holds the new layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "kvhost/TestSignal.h"
#include "kvhost/TestFormat.h"

namespace {

using namespace kvhost;

class GlimraEditorInHost : public ::testing::TestWithParam<Format> {};

TEST_P(GlimraEditorInHost, AddsAModuleWithTwoClicks)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  char pattern[] = "/tmp/glimra-host-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  setenv("XDG_CONFIG_HOME", pattern, 1);
  SessionSpec spec;
  spec.frames = 48000;
  spec.tracks.push_back({.name = "Mix",
                         .plugin = GetParam().path,
                         .input = MakeSignal(ParseSignalSpec("sine:1000:-12"), 2, spec.frames, 48000.0)});
  Session session(spec);
  ASSERT_EQ(session.TrackError(0), "");
  std::string error;
  auto window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->Width(), 1100);
  EXPECT_EQ(window->Height(), 640);
  session.Render(4800);
  window->Serve(false);
  const int menuX = 1100 - 170, menuY = 20, rowX = 1100 - 300, rowY = 54 + 34 + 17;
  ASSERT_EQ(window->SendAll({{EditorInput::Move, menuX, menuY},
                             {EditorInput::Press, menuX, menuY},
                             {EditorInput::Release, menuX, menuY},
                             {EditorInput::Move, rowX, rowY},
                             {EditorInput::Press, rowX, rowY},
                             {EditorInput::Release, rowX, rowY}}),
            "");
  window->Serve(false);
  window.reset();
  session.Render();
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
  const std::string state(result.tracks[0].state.begin(), result.tracks[0].state.end());
  EXPECT_NE(state.find("T:H(0@"), std::string::npos) << "SPECTRUM and LOUDNESS side by side";
  std::system((std::string("rm -rf ") + pattern).c_str());
}

INSTANTIATE_TEST_SUITE_P(Both, GlimraEditorInHost,
                         ::testing::Values(Format{"VST3", KV_GLIMRA_VST3}, Format{"CLAP", KV_GLIMRA_CLAP}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
