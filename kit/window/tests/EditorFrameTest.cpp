// A product's editor in a real X11 window of a private server, in each format it is built in, its frames counted as
// the server sees them while the instance processes audio between frame ticks, its transport stopped: with silent
// input the editor settles and then draws nothing; a moving signal it shows keeps it drawing. Built once per product:
// KV_SUITE names the suite, KV_EDITOR_VST3 and KV_EDITOR_CLAP the built plug-ins (either may be missing),
// KV_SHOWS_SIGNAL is 1 when the editor shows its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DrawnFrames.h"
#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kvhost/PluginLoader.h"
#include "BuiltEditorFormats.h"
#include "kvhost/TestFormat.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace kvhost;

constexpr int kTickFrames = 1024;  // audio between two frame ticks: about 21 ms at 48 kHz
constexpr auto kTickTime = std::chrono::microseconds(1'000'000 * kTickFrames / 48000);
// Quiet long enough to be at rest: 10 s of audio (a meter's smoothed energy takes about 8 s of silence to show its
// lost signal) and 5 s on the wall clock (holds and animations that keep their own time).
constexpr int kQuietTicks = 10 * 48000 / kTickFrames;
constexpr auto kQuietTime = std::chrono::seconds(5);

class KV_SUITE : public ::testing::TestWithParam<Format> {};

// Feeds the instance one tick of audio, serves its timers and says whether the window was drawn into meanwhile.
class Ticker {
public:
  Ticker(HostedPlugin& plugin, EditorWindow& window, kvtest::DrawnFrames& frames)
      : mPlugin(plugin), mWindow(window), mFrames(frames)
  {
  }
  // amplitude 0: digital silence; otherwise a tone whose frequency keeps changing and whose level changes from one
  // tick to the next, up to amplitude.
  bool Tick(float amplitude)
  {
    AudioBuffer input(1, kTickFrames, 48000.0);
    mLevel = std::fmod(mLevel + 0.618, 1.0);
    const float level = amplitude * float(0.2 + 0.8 * mLevel);
    for (float& s : input.channels[0]) {
      s = level * float(std::sin(mPhase));
      mPhase += 0.02 + 0.01 * std::sin(mPhase * 1e-3);
    }
    TransportState stopped;
    stopped.playing = false;
    const Result<AudioBuffer> rendered = mPlugin.Render(input, {}, &stopped);
    EXPECT_EQ(rendered.error, "");
    // Paced as a host plays: ticks as fast as the loop goes cost a core while proving nothing more.
    mNextTick = std::max(mNextTick + kTickTime, std::chrono::steady_clock::now() - kTickTime);
    std::this_thread::sleep_until(mNextTick);
    mWindow.Serve();
    return mFrames.TakeDrawn();
  }
  // Frames drawn in at least 60 ticks and 2 s: the wrappers skip ticks after a slow frame, so ticks alone could
  // pass without a frame being due.
  int FramesIn(float amplitude)
  {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int drawn = 0;
    for (int i = 0; i < 60 || std::chrono::steady_clock::now() < until; ++i) drawn += Tick(amplitude) ? 1 : 0;
    return drawn;
  }
  // True once `count` frames were drawn, within 20 s: frames per second depend on the machine's load.
  bool Draws(float amplitude, int count)
  {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int drawn = 0;
    while (drawn < count && std::chrono::steady_clock::now() < giveUp) drawn += Tick(amplitude) ? 1 : 0;
    return drawn >= count;
  }
  // Silence until kQuietTicks ticks and kQuietTime drew nothing (meters fall, holds release after their own time,
  // a live window scrolls its last signal out, animations end), for at most 240 s: on a loaded machine each of
  // those frames is slow; false when the picture never came to rest. The meters fall with the audio processed, and a
  // loaded machine processes less of it in a second: quiet is counted in ticks, not only in seconds.
  bool Settle()
  {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    auto quietSince = std::chrono::steady_clock::now();
    int quiet = 0;
    while (std::chrono::steady_clock::now() < giveUp) {
      if (Tick(0.f)) {
        quiet = 0;
        quietSince = std::chrono::steady_clock::now();
      } else if (++quiet >= kQuietTicks && std::chrono::steady_clock::now() - quietSince >= kQuietTime) {
        return true;
      }
    }
    return false;
  }

private:
  HostedPlugin& mPlugin;
  EditorWindow& mWindow;
  kvtest::DrawnFrames& mFrames;
  double mPhase = 0.0;
  double mLevel = 0.0;
  std::chrono::steady_clock::time_point mNextTick = std::chrono::steady_clock::now();
};

TEST_P(KV_SUITE, SilenceSettlesToNoFramesAndAMovingSignalDraws)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  kelvara::test::TempFolder settings("editor-frames");
  setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
  auto plugin = LoadPlugin(GetParam().path);
  HostedPlugin& host = plugin->Instance();
  ASSERT_EQ(host.Activate({48000.0, 512, false}), "");
  std::string error;
  auto window = EditorWindow::Open(host, error);
  ASSERT_TRUE(window) << error;
  // Made after the window and gone before it: the server frees a window's damage objects with the window.
  auto frames = std::make_unique<kvtest::DrawnFrames>(server->Display(), window->Window());
  if (!frames->Valid()) GTEST_SKIP() << "the X server lacks the Damage extension";
  Ticker ticker(host, *window, *frames);

  EXPECT_TRUE(ticker.Settle()) << "the opened editor never stopped drawing with silent input";
  EXPECT_EQ(ticker.FramesIn(0.f), 0) << "frames with silent input after settling";

  if (KV_SHOWS_SIGNAL) {
    EXPECT_TRUE(ticker.Draws(0.5f, 3)) << "a moving signal never drew 3 frames";
    EXPECT_TRUE(ticker.Settle()) << "the editor never stopped drawing after the signal ended";
    EXPECT_EQ(ticker.FramesIn(0.f), 0) << "frames with silent input after the signal and settling";
  }
  frames.reset();
  window.reset();
  host.Deactivate();
}

INSTANTIATE_TEST_SUITE_P(Built, KV_SUITE, ::testing::ValuesIn(kvtest::BuiltEditorFormats()),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
