// Three instances of one Zendrel file in one kvhost session, playing delayed copies of one source, with the first
// one's editor open in a real X11 window of a private server: ALIGN clicked, 12 s heard together, ALIGN clicked
// again. Every instance then keeps the one solution in its saved state, and the tracks play aligned. The session
// renders as fast as it can, so a click the X server delivers late would be read seconds of audio later: after each
// click the session renders until the editor shows it, and after the second until the solution is published.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"
#include "tests/support/WindowPixels.h"

namespace {

using namespace kvhost;

constexpr double kRate = 48000.0;
constexpr int kAlignX = 166, kAlignY = 142;  // the ALIGN button's middle, in pixels at the stored scale 1.3
constexpr int64_t kListen = 12 * 48000;
constexpr int64_t kWaitAtMost = 10 * 48000;  // audio rendered while waiting for the editor or the solution

// The solutionId of the instance's own result line ("info ... <solutionId>"), read from the chunk's text inside the
// saved state; -1 when there is none.
long SolutionIdOf(const std::vector<uint8_t>& saved)
{
  const std::string bytes(saved.begin(), saved.end());
  const size_t at = bytes.find("\ninfo ");
  if (at == std::string::npos) return -1;
  const size_t end = bytes.find('\n', at + 1);
  if (end == std::string::npos) return -1;
  const std::string line = bytes.substr(at + 1, end - at - 1);
  return std::strtol(line.c_str() + line.find_last_of(' ') + 1, nullptr, 10);
}

// Correlation at lag 0 of the first channel over the `frames` frames before `end`.
double Correlation(const AudioBuffer& a, const AudioBuffer& b, int64_t end, int64_t frames)
{
  const std::vector<float>& x = a.channels[0];
  const std::vector<float>& y = b.channels[0];
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = size_t(end - frames); i < size_t(end); ++i) {
    xy += double(x[i]) * y[i];
    xx += double(x[i]) * x[i];
    yy += double(y[i]) * y[i];
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The source `delay` whole samples late, scaled.
AudioBuffer Delayed(const AudioBuffer& source, int delay, float gain)
{
  AudioBuffer out(1, source.NumFrames(), kRate);
  for (int64_t i = delay; i < source.NumFrames(); ++i)
    out.channels[0][size_t(i)] = gain * source.channels[0][size_t(i - delay)];
  return out;
}

class ZendrelEditorInHost : public ::testing::TestWithParam<Format> {};

TEST_P(ZendrelEditorInHost, TwoClicksOnAlignLearnOneSolutionForEveryInstance)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  SessionSpec spec;
  spec.frames = kListen + 4 * 48000 + 3 * kWaitAtMost;
  const AudioBuffer source = MakeSignal(ParseSignalSpec("noise:-12"), 1, spec.frames, kRate);
  const struct {
    const char* name;
    int delay;
    float gain;
  } mics[] = {{"Mic A", 0, 1.0f}, {"Mic B", 12, 0.9f}, {"Mic C", 37, 0.8f}};
  for (const auto& m : mics)
    spec.tracks.push_back({.name = m.name, .plugin = GetParam().path, .input = Delayed(source, m.delay, m.gain)});
  Session session(spec);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(session.TrackError(i), "") << i;
  std::string error;
  auto window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;
  ASSERT_GT(window->Width(), kAlignX);
  ASSERT_GT(window->Height(), kAlignY);
  auto renderServed = [&](int64_t frames) {
    for (int64_t done = 0; done < frames; done += 480) {
      session.Render(480);
      window->Serve(false);
    }
  };
  // Renders until `done`, at most kWaitAtMost; false when it never was.
  auto renderUntil = [&](const std::function<bool()>& done) {
    for (int64_t waited = 0; waited < kWaitAtMost; waited += 480) {
      if (done()) return true;
      renderServed(480);
    }
    return done();
  };
  // The pointer rests on ALIGN first, so the picture compared is the hovered button's.
  auto clickAlign = [&] {
    ASSERT_EQ(window->Send({EditorInput::Move, kAlignX, kAlignY}), "");
    renderServed(4800);
    const std::vector<uint8_t> before = window->Capture();
    ASSERT_EQ(window->SendAll({{EditorInput::Press, kAlignX, kAlignY}, {EditorInput::Release, kAlignX, kAlignY}}), "");
    ASSERT_TRUE(renderUntil([&] {
      return kelvara::test::ChangedPixelsAround(before, window->Capture(), window->Width(), kAlignX, kAlignY, 40, 12) > 20;
    }))
        << "the editor never showed the click";
  };
  renderServed(4800);

  ASSERT_NO_FATAL_FAILURE(clickAlign());
  renderServed(kListen);
  ASSERT_NO_FATAL_FAILURE(clickAlign());
  ASSERT_TRUE(renderUntil([&] {
    const Result<std::vector<uint8_t>> saved = session.Plugin(0)->SaveState();
    return saved.ok() && SolutionIdOf(saved.value) > 0;
  })) << "no solution published after the second click";
  renderServed(48000);  // past the crossfade into the correction
  window.reset();
  session.Render(2 * 48000);
  const int64_t end = session.RenderedFrames();
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
  const long id = SolutionIdOf(result.tracks[0].state);
  EXPECT_GT(id, 0) << "no solution after the second click";
  for (int i = 1; i < 3; ++i)
    EXPECT_GT(Correlation(result.tracks[0].output, result.tracks[i].output, end, 24000), 0.97) << mics[i].name;
  for (const TrackResult& t : result.tracks) EXPECT_EQ(SolutionIdOf(t.state), id) << t.name;
}

INSTANTIATE_TEST_SUITE_P(Both, ZendrelEditorInHost,
                         ::testing::Values(Format{"VST3", KV_ZENDREL_VST3}, Format{"CLAP", KV_ZENDREL_CLAP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
