// KVDuovex.vst3 and KVDuovex.clap with their editor open in a real X11 window (Xvfb) inside a kvhost session: a
// state names a folder of sox-made files; once the version is selected, a click on the A/B block through the X
// server makes the output the file's own samples after the 720-sample crossfade.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestProcesses.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "kvhost/KitChunk.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "kvhost/WavFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowPixels.h"

namespace {

namespace fs = std::filesystem;
using namespace kvhost;

std::vector<uint8_t> Chunk(const std::string& text)
{
  std::vector<uint8_t> c(8 + text.size());
  const int32_t head[2] = {2, int32_t(text.size())};
  std::memcpy(c.data(), head, 8);
  std::copy(text.begin(), text.end(), c.begin() + 8);
  return c;
}

// Where the frames of `part` (from its start) continue inside `whole`, or -1.
int64_t Locate(const std::vector<float>& whole, const std::vector<float>& part, size_t from, size_t length)
{
  for (size_t k = 0; k + length <= whole.size(); ++k) {
    size_t i = 0;
    while (i < length && whole[k + i] == part[from + i]) ++i;
    if (i == length) return int64_t(k);
  }
  return -1;
}

// The plug-in's GL libraries stay loaded after the plug-in file is closed: the driver keeps allocations for the
// process's lifetime, which would read as leaks of an unloaded module at exit.
void KeepGlLoaded()
{
  for (const char* name : {"libGLX.so.0", "libGLdispatch.so.0", "libOpenGL.so.0", "libGLX_mesa.so.0",
                           "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(name, RTLD_NOW | RTLD_NODELETE);
}

class DuovexEditorInHost : public ::testing::TestWithParam<Format> {
protected:
  void SetUp() override { KeepGlLoaded(); }
};

TEST_P(DuovexEditorInHost, ClickOnTheABBlockPlaysTheSelectedVersion)
{
  kvtest::shell::VirtualDisplay display;  // a screen tall enough for the A/B block at scale 1
  if (!display.Ok()) GTEST_SKIP() << "no Xvfb";
  kelvara::test::TempFolder dir("duovex-editor-host");
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  setenv("XDG_CONFIG_HOME", (dir.Path() + "/config").c_str(), 1);
  const fs::path versions = fs::path(dir.Path()) / "versions";
  fs::create_directories(versions);
  // Float samples at the session's rate: prepared unchanged. A sweep, so every stretch of it is found in one place.
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -e floating-point -b 32 \"" + (versions / "take 1.wav").string() +
                         "\" synth 20 sine 100-6000 sine 300-3000 vol 0.5 2>/dev/null")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 16 \"" + (versions / "take 2.wav").string() +
                         "\" synth 1 pinknoise vol 0.3 2>/dev/null")
                            .c_str()),
            0);
  const AudioBuffer take = ReadWav((versions / "take 1.wav").string());
  ASSERT_EQ(take.NumFrames(), 20 * 48000);

  std::vector<uint8_t> state;
  {
    auto probe = LoadPlugin(GetParam().path);
    state = WithKitChunk(probe->SaveState(), Chunk("kelvara-duovex-preset 1\nfolder=" + versions.string() +
                                                   "\nb=take 1.wav\nmatching=0\n"));
  }
  // Preparing takes the worker seconds, minutes on a loaded machine, while the session plays on.
  constexpr int64_t kPrepareAtMost = 48000 * 150;
  SessionSpec spec;
  spec.frames = kPrepareAtMost + 48000 * 10;
  spec.realTime = true;  // the worker prepares in real time; B's position follows the rendered audio
  spec.tracks.push_back({.name = "Mix", .plugin = GetParam().path, .state = state});
  Session session(spec);
  ASSERT_EQ(session.TrackError(0), "");
  std::string error;
  auto window = EditorWindow::Open(*session.Plugin(0), error);
  ASSERT_TRUE(window) << error;

  // The idle ticks (served by the session's render) select the version once the worker has prepared it.
  const std::string selected = "\nb=" + (versions / "take 1.wav").string() + "\n";
  bool ready = false;
  while (!ready && session.RenderedFrames() < kPrepareAtMost) {
    session.Render(2400);
    window->Serve(false);
    const std::vector<uint8_t> chunk = KitChunkOf(session.Plugin(0)->SaveState().value);
    ready = std::string(chunk.begin(), chunk.end()).find(selected) != std::string::npos;
  }
  ASSERT_TRUE(ready) << "the version was never selected";

  // The click takes effect from the block after the editor read it, which is when the server delivered it: the
  // session renders until the A/B block shows it.
  const int64_t before = session.RenderedFrames();
  const double scale = window->Width() / 1584.0;
  const int x = int(150 * scale), y = int(860 * scale);
  const std::vector<uint8_t> unclicked = window->Capture();
  ASSERT_EQ(window->SendAll({{EditorInput::Move, x, y}, {EditorInput::Press, x, y}, {EditorInput::Release, x, y}}),
            "");
  int64_t shown = before;
  while (kelvara::test::ChangedPixelsAround(unclicked, window->Capture(), window->Width(), x, y, 30, 30) == 0 &&
         shown < before + 48000 * 10) {
    session.Render(480);
    window->Serve(false);
    shown = session.RenderedFrames();
  }
  ASSERT_LT(shown, before + 48000 * 10) << "the editor never showed the click";
  session.Render(48000);
  window.reset();
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
  const AudioBuffer& out = result.tracks[0].output;

  // Side A is the host's silence until the click; B fades in from the next block on.
  int64_t start = before;
  while (start < out.NumFrames() && out.channels[0][size_t(start)] == 0.f) ++start;
  ASSERT_LT(start, shown + 2400) << "the click switched nothing";
  const size_t settled = size_t(start) + 720;
  const size_t length = 24000;
  ASSERT_LE(settled + length, size_t(out.NumFrames()));
  const int64_t at = Locate(take.channels[0], out.channels[0], settled, length);
  ASSERT_GE(at, 0) << "after the crossfade the output is not the file's samples";
  for (size_t i = 0; i < length; ++i) {
    ASSERT_EQ(out.channels[0][settled + i], take.channels[0][size_t(at) + i]) << i;
    ASSERT_EQ(out.channels[1][settled + i], take.channels[1][size_t(at) + i]) << i;
  }
  // During the crossfade B is still rising.
  EXPECT_LT(std::fabs(out.channels[0][size_t(start) + 100]),
            std::fabs(take.channels[0][size_t(at) - 620]) + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Both, DuovexEditorInHost,
                         ::testing::Values(Format{"VST3", KV_DUOVEX_VST3}, Format{"CLAP", KV_DUOVEX_CLAP}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
