// The editor of both deliverables in a real X11 window of a private server while a kvhost session plays: it opens at
// 1280 × 760 and a click on the focus selector's FULL segment reaches the insert's Focus parameter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;

class BrakkorEditorInHost : public ::testing::TestWithParam<Format> {};

TEST_P(BrakkorEditorInHost, OpensAndClicksReachTheParameters)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  SessionSpec spec;
  spec.frames = 48000;
  spec.tracks.push_back({.name = "Snare", .plugin = GetParam().path,
                         .input = MakeSignal(ParseSignalSpec("sine:220:-6"), 2, spec.frames, 48000.0)});
  Session session(spec);
  ASSERT_EQ(session.TrackError(0), "");
  std::string error;
  auto window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->Width(), 1280);
  EXPECT_EQ(window->Height(), 760);
  const auto focus = [&] {
    for (const kvhost::ParamInfo& p : session.Plugin(0)->Params())
      if (p.name == "Focus") return p.value;
    return -1.0;
  };
  for (int i = 0; i < 20; ++i) {
    session.Render(480);
    window->Serve(false);
  }
  EXPECT_DOUBLE_EQ(focus(), 2.0);  // SNARE
  // FULL, the first of the focus selector's five segments {168, 22, 225, 32}; the test server's screen is narrower
  // than the editor, so the click stays in its left part.
  ASSERT_EQ(window->SendAll({{EditorInput::Press, 190, 38}, {EditorInput::Release, 190, 38}}), "");
  for (int i = 0; i < 5; ++i) {
    session.Render(480);
    window->Serve(false);
  }
  EXPECT_DOUBLE_EQ(focus(), 0.0);
  window.reset();
  session.Render();
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
}

INSTANTIATE_TEST_SUITE_P(Both, BrakkorEditorInHost,
                         ::testing::Values(Format{"VST3", KV_BRAKKOR_VST3}, Format{"CLAP", KV_BRAKKOR_CLAP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
