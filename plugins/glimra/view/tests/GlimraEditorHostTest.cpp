// The editor of the built plug-in in both formats, in a real X11 window of a private server inside a kvhost
// session: "+ MODULE" and the LOUDNESS row clicked through the X server, and the saved state holds the new layout;
// the window shows what kvshot draws of the product.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "kvhost/TestSignal.h"
#include "kvhost/TestFormat.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Picture.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace kvhost;

// Each test with a settings folder of its own, and its session of one track of the built plug-in.
class GlimraEditorInHost : public ::testing::TestWithParam<Format> {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
  }
  SessionSpec OneTrack(int64_t frames, const char* signal) const
  {
    SessionSpec spec;
    spec.frames = frames;
    spec.tracks.push_back({.name = "Mix",
                           .plugin = GetParam().path,
                           .input = MakeSignal(ParseSignalSpec(signal), 2, spec.frames, 48000.0)});
    return spec;
  }
  const kelvara::test::TempFolder settings{"glimra-host"};
};

TEST_P(GlimraEditorInHost, AddsAModuleWithTwoClicks)
{
  KV_NEED_X_SERVER(server);
  Session session(OneTrack(48000, "sine:1000:-12"));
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
}

TEST_P(GlimraEditorInHost, ShowsWhatKvshotDraws)
{
  KV_NEED_X_SERVER(server);
  // kvshot's picture of the product's default editor, with the same (empty) settings folder.
  const std::string reference = settings.Path() + "/kvshot.png";
  ASSERT_EQ(kelvara::test::RunProgram({KV_KVSHOT_GLIMRA, "-o", reference}), 0);
  const kelvara::test::Picture expected = kelvara::test::LoadPicture(reference);
  ASSERT_TRUE(expected.Loaded());
  const int width = expected.width, height = expected.height;

  Session session(OneTrack(4800, "silence"));
  ASSERT_EQ(session.TrackError(0), "");
  std::string error;
  auto window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;
  session.Render();
  window->Serve(false);
  ASSERT_EQ(window->Width(), width);
  ASSERT_EQ(window->Height(), height);
  // Pixels read one by one on a grid, within the test screen's 1024 px width (the window reaches past it). Both draw
  // through Mesa; edges may round apart by a step or two, nothing more.
  int worst = 0, apart = 0;
  for (int y = 1; y < height; y += 3)
    for (int x = 1; x < std::min(width, 1024); x += 3) {
      const std::array<uint8_t, 3> p = server->Pixel(window->Window(), x, y);
      const unsigned char* q = expected.At(x, y);
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(p[size_t(c)]) - int(q[c]));
        worst = std::max(worst, d);
        apart += d > 2 ? 1 : 0;
      }
    }
  EXPECT_EQ(apart, 0) << "largest difference " << worst;
  window.reset();
  session.Finish();
}

// A preset chosen from the menu puts the spectrum's plot under the pointer; when the pointer leaves the window, also
// with the button still down and released outside, its readout and crosshair go, as after any other visit.
TEST_P(GlimraEditorInHost, NoHoverOutlivesThePointerAfterAPreset)
{
  KV_NEED_X_SERVER(server);
  Session session(OneTrack(4800, "sine:1000:-12"));
  ASSERT_EQ(session.TrackError(0), "");
  std::string error;
  auto window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;
  session.Render();
  window->Serve(false);
  Display* display = server->Display();
  const auto toTheCorner = [&] {
    XTestFakeMotionEvent(display, -1, DisplayWidth(display, 0) - 2, DisplayHeight(display, 0) - 2, CurrentTime);
    XSync(display, False);
  };
  // The picture once it has stopped changing.
  const auto settled = [&] {
    std::vector<uint8_t> last, now;
    kvtest::X11TestDisplay::Until(
      [&] {
        last = std::move(now);
        now = window->Capture(error);
        return !now.empty() && now == last;
      },
      [&] { window->Serve(false); });
    return now;
  };
  const int presetsX = 1100 - 330, presetsY = 20, masteringX = 1100 - 470 + 40, masteringY = 82 + 32 * 2 + 16;
  for (const bool releasedOutside : {false, true}) {
    ASSERT_EQ(window->SendAll({{EditorInput::Move, presetsX, presetsY},
                               {EditorInput::Press, presetsX, presetsY},
                               {EditorInput::Release, presetsX, presetsY},
                               {EditorInput::Move, masteringX, masteringY},
                               {EditorInput::Press, masteringX, masteringY}}),
              "");
    window->Serve(false);
    if (releasedOutside) {
      toTheCorner();
      window->Serve(false);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      XSync(display, False);
    } else {
      ASSERT_EQ(window->Send({.kind = EditorInput::Release, .x = masteringX, .y = masteringY}), "");
      window->Serve(false);
      toTheCorner();
    }
    const std::vector<uint8_t> afterThePreset = settled();
    ASSERT_EQ(window->Send({.kind = EditorInput::Move, .x = masteringX + 20, .y = masteringY}), "");
    window->Serve(false);
    toTheCorner();
    const std::vector<uint8_t> afterAVisit = settled();
    ASSERT_FALSE(afterAVisit.empty()) << error;
    EXPECT_TRUE(afterThePreset == afterAVisit) << (releasedOutside ? "released outside" : "released inside");
  }
  window.reset();
  session.Finish();
}

INSTANTIATE_TEST_SUITE_P(Both, GlimraEditorInHost,
                         ::testing::Values(Format{"VST3", KV_GLIMRA_VST3}, Format{"CLAP", KV_GLIMRA_CLAP}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
