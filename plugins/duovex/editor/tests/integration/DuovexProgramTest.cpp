// The program KVDuovex as a user starts it: under Xvfb with empty settings folders its screenshot mode ends by itself
// with the picture kvshot makes of the program's editor; on a JACK server of the test's own, with a default preset
// naming a sox-made reference, a click on play sends the reference's own samples out after the fade-in.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <jack/jack.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestProcesses.h"
#include "kvhost/WavFile.h"
#include "tests/support/Picture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::shell::ChildProcess;
using kvtest::shell::VirtualDisplay;
using kvtest::shell::WaitUntil;

// Per-user folders of the test's own, so the program's settings, presets and lock stay inside it.
class DuovexProgram : public ::testing::Test {
protected:
  kvtest::shell::ProgramFolders folders{
      "duovex-program-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
          std::to_string(::getpid()),
      KV_FONTS_DIR};
  const fs::path& root = folders.root;
  std::vector<std::string> env = folders.Env();
};

// A screen that holds the whole editor at scale 1 (its window is read back from the screen).
const char* const kScreen = "1920x1200x24";

TEST_F(DuovexProgram, ScreenshotEndsByItselfWithTheProgramsEditor)
{
  VirtualDisplay display(kScreen);
  ASSERT_TRUE(display.Ok());
  const fs::path shot = root / "out.png", reference = root / "reference.png";
  ChildProcess program({DUOVEX_PROGRAM, "--screenshot", shot.string()}, env);
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.Wait(60000), 0) << "the program ends by itself";
  ChildProcess kvshot({DUOVEX_KVSHOT, "--program", "-o", reference.string()}, env);
  ASSERT_EQ(kvshot.Wait(60000), 0);

  const kelvara::test::Picture a = kelvara::test::LoadPicture(shot), b = kelvara::test::LoadPicture(reference);
  ASSERT_GT(a.width, 0);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  EXPECT_LE(kelvara::test::WorstChannelDifference(a, b), 1);
}

// The test's JACK client: silence into the program, and what comes out recorded from the moment it is armed (long
// enough for a loaded machine to finish preparing the reference after the click).
struct Recorder {
  static constexpr size_t kRecord = 48000 * 40;
  jack_port_t *outL = nullptr, *outR = nullptr, *inL = nullptr, *inR = nullptr;
  std::vector<float> recL = std::vector<float>(kRecord), recR = std::vector<float>(kRecord);
  std::atomic<bool> armed{false};
  std::atomic<size_t> recorded{0};
  std::atomic<size_t> firstSound{SIZE_MAX};
  std::atomic<int> xruns{0};
  static int OnXrun(void* arg)
  {
    static_cast<Recorder*>(arg)->xruns.fetch_add(1);
    return 0;
  }

  static int Process(jack_nframes_t n, void* arg) { return static_cast<Recorder*>(arg)->Run(n); }
  int Run(jack_nframes_t n)
  {
    auto* oL = static_cast<float*>(jack_port_get_buffer(outL, n));
    auto* oR = static_cast<float*>(jack_port_get_buffer(outR, n));
    const auto* iL = static_cast<const float*>(jack_port_get_buffer(inL, n));
    const auto* iR = static_cast<const float*>(jack_port_get_buffer(inR, n));
    std::fill(oL, oL + n, 0.f);
    std::fill(oR, oR + n, 0.f);
    if (!armed.load(std::memory_order_acquire)) return 0;
    size_t r = recorded.load(std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < n && r < kRecord; ++i, ++r) {
      recL[r] = iL[i];
      recR[r] = iR[i];
      if (iL[i] != 0.f && firstSound.load(std::memory_order_relaxed) == SIZE_MAX)
        firstSound.store(r, std::memory_order_relaxed);
    }
    recorded.store(r, std::memory_order_release);
    return 0;
  }
};

// The deepest viewable window below parent in the editor's proportions (its own window inside the main window), or 0.
Window FindEditor(Display* x, Window parent)
{
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    found = FindEditor(x, children[i]);
    XWindowAttributes a{};
    if (!found && XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && a.width >= 400 &&
        std::abs(a.width * 992 - a.height * 1584) <= 2 * 1584)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// Whether the window shows the colour (within a few steps) at a point.
bool ShowsColour(Display* x, Window window, int px, int py, int r, int g, int b)
{
  XImage* image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return std::abs(int(p >> 16 & 255) - r) < 8 && std::abs(int(p >> 8 & 255) - g) < 8 && std::abs(int(p & 255) - b) < 8;
}

TEST_F(DuovexProgram, PlayClickSendsTheDefaultPresetsReferenceThroughJack)
{
  VirtualDisplay display(kScreen);
  ASSERT_TRUE(display.Ok());
  const fs::path ref = root / "reference.wav";
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -e floating-point -b 32 \"" + ref.string() +
                         "\" synth 30 sine 150-5000 sine 400-2500 vol 0.5 2>/dev/null")
                            .c_str()),
            0);
  const kvhost::AudioBuffer reference = kvhost::ReadWav(ref.string());
  ASSERT_EQ(reference.NumFrames(), 30 * 48000);
  const fs::path settings = root / "config" / "Kelvara Audio" / "KV Duovex";
  fs::create_directories(settings);
  std::ofstream(root / "Referenz.dvpreset") << "kelvara-duovex-preset 1\na=" << ref.string() << "\nmatching=0\n";
  std::ofstream(settings / "settings.txt") << "defaultPreset=" << (root / "Referenz.dvpreset").string() << "\r\n";

  const std::string server = "kvduovextest" + std::to_string(::getpid());
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  env.push_back("JACK_DEFAULT_SERVER=" + server);
  ChildProcess jackd(kvtest::shell::DummyJackdCommand(server, 256), {"JACK_NO_AUDIO_RESERVATION=1"});
  ASSERT_TRUE(jackd.Started());
  jack_client_t* client = kvtest::shell::OpenDummyJackClient(server);
  ASSERT_NE(client, nullptr) << "jackd did not start";
  Recorder recorder;
  recorder.outL = jack_port_register(client, "out_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  recorder.outR = jack_port_register(client, "out_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  recorder.inL = jack_port_register(client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  recorder.inR = jack_port_register(client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, &Recorder::Process, &recorder);
  jack_set_xrun_callback(client, &Recorder::OnXrun, &recorder);
  ASSERT_EQ(jack_activate(client), 0);
  fs::create_directories(root / "data" / "duovex");
  std::ofstream(root / "data" / "duovex" / "settings.ini")
      << "[audio]\ndriver=1\nindev=kvtest\noutdev=kvtest\nbuffer=256\nsr=48000\n";

  ChildProcess program({DUOVEX_PROGRAM}, env);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitUntil([&] { return jack_port_connected(recorder.inL) > 0 && jack_port_connected(recorder.inR) > 0; },
                        30000))
      << "the program did not connect its outputs";
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  Window editor = 0;
  ASSERT_TRUE(WaitUntil([&] { return (editor = FindEditor(x, DefaultRootWindow(x))) != 0; }, 30000))
      << "no editor window";
  XWindowAttributes attributes{};
  XGetWindowAttributes(x, editor, &attributes);
  const double scale = attributes.width / 1584.0;

  // The play button, once the editor has drawn it (its triangle in the first theme's A colour).
  EXPECT_TRUE(WaitUntil([&] { return ShowsColour(x, editor, int(343 * scale), int(886 * scale), 0x21, 0xC8, 0xF0); },
                        30000))
      << "the play button was never drawn";
  recorder.armed.store(true, std::memory_order_release);
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(x, editor, DefaultRootWindow(x), int(345 * scale), int(886 * scale), &rx, &ry, &child);
  XTestFakeMotionEvent(x, -1, rx, ry, 0);
  XTestFakeButtonEvent(x, 1, True, 0);
  XTestFakeButtonEvent(x, 1, False, 0);
  XSync(x, False);
  // Two seconds of sound after the fade-in, or the whole recording.
  EXPECT_TRUE(WaitUntil(
      [&] {
        const size_t first = recorder.firstSound.load();
        const size_t r = recorder.recorded.load();
        return r >= Recorder::kRecord || (first != SIZE_MAX && r >= first + 720 + 96000);
      },
      60000));
  XCloseDisplay(x);

  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(20000), 0);
  jack_deactivate(client);
  jack_client_close(client);
  jackd.Signal(SIGTERM);
  jackd.Wait(10000);

  const size_t recorded = recorder.recorded.load();
  size_t start = 0;
  while (start < recorded && recorder.recL[start] == 0.f) ++start;
  const size_t settled = start + 720, length = 48000;
  ASSERT_LE(settled + length, recorded) << "the reference did not play";
  // The reference from where it started to sound (at once, or when its preparation ended after the click): a stretch
  // of the sweep is found in one place only. The first periods after the fade-in may be ones a loaded machine made
  // the dummy server drop or repeat, so the stretch is looked for in each of the first few periods in turn.
  constexpr long kPeriod = 256;
  const std::vector<float>& l = reference.channels[0];
  int64_t at = -1;
  size_t anchor = settled;
  for (int tries = 0; tries < 16 && at < 0; ++tries, anchor += kPeriod) {
    for (size_t k = 0; k + length <= l.size() && at < 0; ++k) {
      size_t i = 0;
      while (i < size_t(kPeriod) && l[k + i] == recorder.recL[anchor + i]) ++i;
      if (i == size_t(kPeriod)) at = int64_t(k);
    }
  }
  ASSERT_GE(at, 0) << "the output after the fade-in is not the reference";
  anchor -= kPeriod;
  // Period by period: every sample exact. A period the dummy server dropped or repeated on a loaded machine shifts
  // what follows by whole periods; such periods are counted, not failed, up to two per xrun it reported.
  const std::vector<float>& r = reference.channels[1];
  long offset = long(at) - long(anchor);
  int periods = 0, bad = 0;
  const auto matches = [&](long p, long o) {
    for (long i = 0; i < kPeriod; ++i) {
      const long t = p + i + o;
      if (t < 0 || t >= long(l.size())) return false;
      if (recorder.recL[size_t(p + i)] != l[size_t(t)] || recorder.recR[size_t(p + i)] != r[size_t(t)]) return false;
    }
    return true;
  };
  for (long p = long(settled); p + kPeriod <= long(settled + length); p += kPeriod) {
    ++periods;
    if (matches(p, offset)) continue;
    bool found = false;
    for (long k = -8; k <= 8 && !found; ++k)
      if (k != 0 && matches(p, offset + k * kPeriod)) {
        offset += k * kPeriod;
        found = true;
      }
    bad += !found;
  }
  EXPECT_LE(bad, 2 * recorder.xruns.load()) << "of " << periods << " periods";
  EXPECT_GT(periods - bad, periods * 9 / 10);
}

}  // namespace
