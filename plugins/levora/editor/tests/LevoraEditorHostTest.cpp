// The editor of both deliverables in a real X11 window of a private server while a kvhost session of two tracks
// plays: it opens at the track size, and once its instance becomes the Master it asks the host for the master
// page's size; a Master's editor opens at that size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;

class LevoraEditorInHost : public ::testing::TestWithParam<Format> {};

// One second of a bus whose instance is the Master from its first frame, played on the steady clock.
SessionSpec MasterFromTheStart(const std::string& path)
{
  SessionSpec spec;
  spec.frames = 48000;
  spec.realTime = true;
  spec.tracks.push_back({.name = "Mix Bus",
                         .plugin = path,
                         .input = MakeSignal(ParseSignalSpec("sine:200:-18"), 2, spec.frames, 48000.0),
                         .changes = {{.param = "Master Mode", .value = 1.0, .frame = 0}}});
  return spec;
}

TEST_P(LevoraEditorInHost, OpensAtTrackSizeAndGrowsWhenItBecomesTheMaster)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  SessionSpec spec;
  spec.frames = 2 * 48000;
  spec.realTime = true;  // the engine's idle and the editor's tick follow the steady clock
  const int64_t masterAt = 24000;
  spec.tracks.push_back({.name = "Keys",
                         .plugin = GetParam().path,
                         .input = MakeSignal(ParseSignalSpec("sine:200:-18"), 2, spec.frames, 48000.0),
                         .changes = {{.param = "Master Mode", .value = 1.0, .frame = masterAt}}});
  spec.tracks.push_back({.name = "Bass DI", .plugin = GetParam().path,
                         .input = MakeSignal(ParseSignalSpec("sine:80:-18"), 2, spec.frames, 48000.0)});
  Session session(spec);
  ASSERT_EQ(session.TrackError(0), "");
  ASSERT_EQ(session.TrackError(1), "");
  std::string error;
  auto window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->Width(), 380);
  EXPECT_EQ(window->Height(), 724);
  const auto renderServed = [&](int64_t frames) {
    for (int64_t done = 0; done < frames; done += 480) {
      session.Render(480);
      window->Serve(false);
    }
  };
  renderServed(masterAt - 4800);
  EXPECT_EQ(window->Width(), 380);  // still a track
  renderServed(48000);              // the change, the engine's idle and the editor's tick
  EXPECT_EQ(window->Width(), 760);
  EXPECT_EQ(window->Height(), 844);
  window.reset();
  session.Render();
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
}

// An instance that is already the Master opens its editor straight into the master page at the stored size
// (760 x 844 after construction), not at the track page's size the wrapper remembered.
TEST_P(LevoraEditorInHost, MasterOpensAtItsStoredSize)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  Session session(MasterFromTheStart(GetParam().path));
  ASSERT_EQ(session.TrackError(0), "");
  session.Render(24000);  // the change and the engine's idle that takes the Master role
  std::string error;
  for (int reopen = 0; reopen < 2; ++reopen) {
    auto window = EditorWindow::Open(*session.Plugin(0), error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->Width(), 760) << "opening " << reopen;
    EXPECT_EQ(window->Height(), 844) << "opening " << reopen;
    for (int i = 0; i < 10; ++i) {
      session.Render(480);
      window->Serve(false);
    }
    EXPECT_EQ(window->Height(), 844) << "opening " << reopen;
  }
  session.Render();
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
}

// A drag of the master page's corner asks the host for the new size; the page is laid out for it, and the saved
// state and the next opening keep it.
TEST_P(LevoraEditorInHost, TheMasterPagesCornerResizesItAndTheSizeIsKept)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  Session session(MasterFromTheStart(GetParam().path));
  ASSERT_EQ(session.TrackError(0), "");
  session.Render(24000);
  std::string error;
  auto window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;
  ASSERT_EQ(window->Height(), 844);
  // Up in two steps: the pointer stays inside the window as it shrinks.
  const std::vector<EditorInput> drag = {
      {EditorInput::Press, 756, 840}, {EditorInput::Move, 756, 800}, {EditorInput::Release, 756, 780}};
  ASSERT_EQ(window->SendAll(drag), "");
  for (int i = 0; i < 10; ++i) window->Serve(false);
  EXPECT_EQ(window->Width(), 760);
  EXPECT_EQ(window->Height(), 780);
  const std::vector<uint8_t> state = session.SaveState();
  const std::string kept = "masterH 780\n";
  EXPECT_NE(std::search(state.begin(), state.end(), kept.begin(), kept.end()), state.end());
  window.reset();
  window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->Height(), 780);
  window.reset();
  session.Render();
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
}

INSTANTIATE_TEST_SUITE_P(Both, LevoraEditorInHost,
                         ::testing::Values(Format{"VST3", KV_LEVORA_VST3}, Format{"CLAP", KV_LEVORA_CLAP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
