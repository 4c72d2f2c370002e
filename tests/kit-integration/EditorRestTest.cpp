// Every product's editor, in each format it is built in, open in a session paced by the wall clock as a DAW plays
// it: a moving signal while the transport plays, then the transport stops and the input falls silent, the pointer
// enters and leaves, the editor takes the keyboard focus, a key it has no use for is pressed and the focus goes
// away. Once its meters have fallen the editor must draw nothing for 10 s; a product whose picture moves by itself
// (a counting clock) may draw as often as its figures change. The same again for Glimra with a host that stops
// calling process in the middle of the signal, as some hosts do when their transport stops: the last analysis is
// held, and what approaches it must come to rest. One case per product and format, so they run side by side;
// waiting is mostly sleeping between paced blocks, so a resting editor costs little.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DrawnFrames.h"
#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace kvhost;
using Clock = std::chrono::steady_clock;

struct RestingEditor {
  const char* product;
  const char* format;
  std::string path;
  int framesIn10s;  // allowed while at rest
};

void PrintTo(const RestingEditor& e, std::ostream* os) { *os << e.product << " " << e.format; }

const std::vector<RestingEditor>& Editors()
{
  static const std::vector<RestingEditor> editors = {
#include "RestingEditors.inc"
  };
  return editors;
}

constexpr double kRate = 48000.0;
constexpr int64_t kPlayFrames = 2 * 48000;
constexpr int kChunk = 1024;                  // audio between two looks at the window: about 21 ms
// Seconds without a frame before an editor counts as settled: of audio rendered while the host processes, since
// meters fall with the audio processed (a loaded machine renders less of it than the wall clock says, and never
// more), else of the clock.
constexpr int64_t kQuietEnough = 5;
// After the stop: a meter whose smoothed energy decays to nothing shows "no signal" once, seconds later.
constexpr int64_t kCountFrom = 10;
constexpr int64_t kSettleAtMost = 120;
// Counted on the wall clock: a picture that moves by itself (a counting clock) follows it.
constexpr auto kCounted = std::chrono::seconds(10);

enum class Played { Tone, Noise };

// A tone whose frequency and level keep moving for the played part, or noise (every bin of a spectrum moving) at a
// moving level; silence after it.
AudioBuffer PlayedThenSilent(int64_t frames, Played played)
{
  AudioBuffer input(1, frames, kRate);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  double phase = 0.0;
  for (int64_t i = 0; i < kPlayFrames; ++i) {
    const double level = 0.1 + 0.4 * (0.5 + 0.5 * std::sin(double(i) * 2e-4));
    input.channels[0][size_t(i)] = float(level * (played == Played::Noise ? noise(rng) : std::sin(phase)));
    phase += 0.03 + 0.02 * std::sin(double(i) * 3e-5);
  }
  return input;
}

enum class AfterTheStop { ProcessesSilence, StopsProcessing };

// Plays, stops, pokes the editor and lets it settle as the file's comment says; then expects at most the editor's
// allowed frames in 10 s.
void ExpectRestAfterTheStop(const RestingEditor& editor, AfterTheStop after)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  kelvara::test::TempFolder folder("editor-rest");
  setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder.Path() + "/data").c_str(), 1);

  const int64_t total = kPlayFrames + int64_t(kRate) * (kSettleAtMost + kCounted.count() + 5);
  SessionSpec spec;
  spec.realTime = true;
  spec.frames = total;
  // Stopped in the middle of noise, a spectrum analyser holds a spectrum whose every bin is still on its way.
  const Played played = after == AfterTheStop::StopsProcessing ? Played::Noise : Played::Tone;
  spec.tracks = {{.name = "Track 1", .plugin = editor.path, .input = PlayedThenSilent(total, played)}};
  spec.transport = {{TransportEvent::Stop, kPlayFrames}};
  Session session(spec);
  ASSERT_EQ(session.TrackError(0), "");
  std::string error;
  auto window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;
  Display* display = server->Display();
  const unsigned long view = server->OnlyChild(window->Window());
  ASSERT_NE(view, 0u) << "the editor's own window is missing";
  // Made after the window and gone before it: the server frees a window's damage objects with the window.
  auto frames = std::make_unique<kvtest::DrawnFrames>(display, window->Window());
  if (!frames->Valid()) GTEST_SKIP() << "the X server lacks the Damage extension";

  // Renders and serves one chunk; true when the window was drawn into meanwhile. A host that has stopped
  // processing still serves the editor's timers for a chunk's time.
  bool processing = true;
  const auto step = [&] {
    if (processing) {
      EXPECT_TRUE(session.Render(kChunk)) << "the session ended early";
      window->Serve(false);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(int64_t(1e6 * kChunk / kRate)));
      window->Serve(true);
    }
    return frames->TakeDrawn();
  };
  std::vector<double> drawnAt;  // seconds after the stop, of the frames counted
  Clock::time_point stopped;
  const auto framesFor = [&](Clock::duration span) {
    int drawn = 0;
    drawnAt.clear();
    for (const auto until = Clock::now() + span; Clock::now() < until;)
      if (step()) {
        ++drawn;
        drawnAt.push_back(std::chrono::duration<double>(Clock::now() - stopped).count());
      }
    return drawn;
  };

  while (session.RenderedFrames() < kPlayFrames) step();
  stopped = Clock::now();
  processing = after == AfterTheStop::ProcessesSilence;

  // The pointer comes in and rests on the middle, the editor takes the focus, a key it has no use for, the pointer
  // leaves and the focus goes elsewhere.
  const auto served = [&] { framesFor(std::chrono::milliseconds(300)); };
  ASSERT_EQ(window->Send({.kind = EditorInput::Move, .x = window->Width() / 2, .y = window->Height() / 2}), "");
  served();
  XSetInputFocus(display, view, RevertToParent, CurrentTime);
  XSync(display, False);
  served();
  ASSERT_EQ(window->Send({.kind = EditorInput::Key, .key = "F8"}), "");
  served();
  XTestFakeMotionEvent(display, -1, DisplayWidth(display, 0) - 2, DisplayHeight(display, 0) - 2, CurrentTime);
  XSync(display, False);
  served();
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  served();

  // Meters fall and holds release in their own time; then nothing may move. An editor is waited for until it has
  // drawn nothing for kQuietEnough, and for at least twice the longest pause it made between two frames since the
  // stop (a loaded machine draws seconds apart), then counted, from kCountFrom on at the earliest. An editor whose
  // host stopped processing still settles on what its analysis had not reached at the stop, which a loaded machine
  // takes its time over. A picture that moves by itself is never quiet for long, so it is counted from kCountFrom on.
  // Time after the stop is the audio rendered while the host processes, else the clock; kSettleAtMost only ends a
  // wait that would never end.
  const bool waitsForQuiet = editor.framesIn10s == 0;
  const auto secondsAfterStop = [&] {
    if (!processing) return std::chrono::duration<double>(Clock::now() - stopped).count();
    return double(session.RenderedFrames() - kPlayFrames) / kRate;
  };
  double lastDrawn = secondsAfterStop(), longestPause = 0;
  const auto quiet = [&] {
    return secondsAfterStop() - lastDrawn >= std::max(double(kQuietEnough), 2 * longestPause);
  };
  while (((waitsForQuiet && !quiet()) || secondsAfterStop() < double(kCountFrom)) &&
         secondsAfterStop() < double(kSettleAtMost))
    if (step()) {
      const double at = secondsAfterStop();
      longestPause = std::max(longestPause, at - lastDrawn);
      lastDrawn = at;
    }
  const int drawn = framesFor(kCounted);
  std::string when;
  for (const double t : drawnAt) when += " " + std::to_string(t).substr(0, 5);
  EXPECT_LE(drawn, editor.framesIn10s) << editor.product << " " << editor.format << " drew " << drawn
                                       << " frames in 10 s at rest, at these seconds after the stop:" << when;
  frames.reset();
  window.reset();
}

std::string CaseName(const ::testing::TestParamInfo<RestingEditor>& info)
{
  return std::string(info.param.product) + "_" + info.param.format;
}

class EditorAtRest : public ::testing::TestWithParam<RestingEditor> {};

TEST_P(EditorAtRest, DrawsNothingAfterPlaybackStopsAndFocusAndKeysCome)
{
  ExpectRestAfterTheStop(GetParam(), AfterTheStop::ProcessesSilence);
}

INSTANTIATE_TEST_SUITE_P(Products, EditorAtRest, ::testing::ValuesIn(Editors()), CaseName);

std::vector<RestingEditor> EditorsOf(const std::string& product)
{
  std::vector<RestingEditor> found;
  for (const RestingEditor& e : Editors())
    if (e.product == product) found.push_back(e);
  return found;
}

class EditorAtRestWithoutProcess : public ::testing::TestWithParam<RestingEditor> {};

TEST_P(EditorAtRestWithoutProcess, DrawsNothingOnceTheHostStopsCallingProcess)
{
  ExpectRestAfterTheStop(GetParam(), AfterTheStop::StopsProcessing);
}

INSTANTIATE_TEST_SUITE_P(Products, EditorAtRestWithoutProcess, ::testing::ValuesIn(EditorsOf("Glimra")), CaseName);

}  // namespace
