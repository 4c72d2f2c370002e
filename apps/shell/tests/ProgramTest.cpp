// The programs as users start them: under a virtual X display, and on a JACK server of the test's own.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <thread>

#include "TestProcesses.h"
#include "platform/SingleInstance.h"
#include "tests/support/Picture.h"

namespace kvtest::shell {
namespace {

namespace fs = std::filesystem;

const std::string kBin = SHELL_TEST_BIN;

// Temporary per-user folders, so the programs' settings and locks stay inside the test.
class ProgramTest : public ::testing::Test {
protected:
  kvtest::shell::ProgramFolders folders{
      "shell-program-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), KV_FONTS_DIR};
  const fs::path& root = folders.root;
  std::vector<std::string> env = folders.Env();
};

using kelvara::test::Picture;

// The picture comes from the editor's own content, so a window larger than the screen is saved whole; a picture that
// cannot be saved is the program's failure, named on one line. A screen too small for the editor gets it at a smaller
// scale, in eighths, down to a half.
TEST_F(ProgramTest, ScreenshotModeSavesTheEditorAndEnds)
{
  if (!fs::exists(kBin + "/KV Orbestin")) GTEST_SKIP() << "Orbestin is not part of this build";
  const auto reference = [&](const std::string& scale) {
    const fs::path png = root / ("reference-" + scale + ".png");
    ChildProcess kvshot({std::string(KVSHOT_BIN) + "/kvshot-orbestin", "-o", png.string(), "--scale", scale}, env);
    EXPECT_EQ(kvshot.Wait(60000), 0);
    return kelvara::test::LoadPicture(png);
  };
  const Picture atOne = reference("1"), atThreeQuarters = reference("0.75");
  ASSERT_EQ(atOne.width, 900);
  ASSERT_EQ(atThreeQuarters.width, 675);

  struct Case {
    const char* name;
    const char* screen;
    std::vector<std::string> serverOptions;
    std::string shot;
    std::string failure;        // empty: the picture is saved
    const Picture* expected;    // the picture saved, else only its size is known
    int width, height;
    // The corner grip keeps its size on the screen whatever the editor's own scale: kvshot's, at the own scale 0.75,
    // is larger than the one of the screen's 0.75 in this square at the bottom right.
    int gripSide;
  } cases[] = {
    {"on the screen", "1280x1024x24", {}, (root / "shot.png").string(), "", &atOne, 900, 522, 0},
    {"fitted to a smaller screen", "720x440x24", {}, (root / "fitted.png").string(), "", &atThreeQuarters, 675, 392,
     30},
    {"larger than the screen at half its size", "400x240x24", {}, (root / "large.png").string(), "", nullptr, 450,
     261, 0},
    {"unwritable path", "1280x1024x24", {}, "/nonexistent/dir/x.png",
     "KV Orbestin: cannot save the screenshot /nonexistent/dir/x.png: No such file or directory\n", nullptr, 0, 0, 0},
    {"past the edge of a server that keeps no window content", "400x240x24", {"-extension", "Composite"},
     (root / "lost.png").string(),
     "KV Orbestin: cannot save the screenshot " + (root / "lost.png").string() +
       ": the window reaches past the screen's edge and the X server keeps no content of its own for it\n",
     nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualDisplay display(c.screen, c.serverOptions);
    ASSERT_TRUE(display.Ok());
    const fs::path errors = root / "stderr.txt";
    ChildProcess program({kBin + "/KV Orbestin", "--screenshot", c.shot}, env, errors.string());
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(60000), c.failure.empty() ? 0 : 1) << "the program ends by itself";
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!c.failure.empty()) {
      EXPECT_NE(said.find(c.failure), std::string::npos) << said;
      EXPECT_FALSE(fs::exists(c.shot));
      continue;
    }
    const Picture a = kelvara::test::LoadPicture(c.shot);
    ASSERT_EQ(a.width, c.width);
    ASSERT_EQ(a.height, c.height);
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        ASSERT_EQ(a.At(x, y)[3], 255);
        const bool inGrip = x >= a.width - c.gripSide && y >= a.height - c.gripSide;
        if (c.expected && !inGrip) worst = std::max(worst, kelvara::test::ChannelDifference(a, *c.expected, x, y));
      }
    EXPECT_LE(worst, 1);
  }
  // No I/O: the settings were read and written, but no device or MIDI port was touched (nothing to see here but
  // that the program did not wait for any).
  EXPECT_TRUE(fs::exists(root / "data" / "orbestin" / "settings.ini"));
}

TEST_F(ProgramTest, ASecondStartRaisesTheRunningWindowAndEnds)
{
  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  // The running instance: its lock and its window (unmapped, so raising it shows).
  std::unique_ptr<kv::platform::SingleInstanceLock> lock;
  ASSERT_EQ(kv::platform::SingleInstanceLock::Acquire("shellfixture", lock),
            kv::platform::SingleInstanceLock::Result::Acquired);
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 100, 100, 0, 0, 0);
  XStoreName(x, w, "KV Shell Fixture");
  XSync(x, False);

  ChildProcess second({kBin + "/KV Shell Fixture"}, env);
  EXPECT_EQ(second.Wait(20000), 0);
  XWindowAttributes attributes{};
  XGetWindowAttributes(x, w, &attributes);
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_FALSE(fs::exists(root / "data" / "shellfixture")) << "it never got as far as its settings";
  XCloseDisplay(x);
}

// The top-level window with that title, or 0.
Window FindWindow(Display* x, Window parent, const std::string& title)
{
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes a{};
    if (XGetWindowAttributes(x, children[i], &a) && a.c_class == InputOutput && XFetchName(x, children[i], &name) &&
        name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

using kvtest::shell::WaitUntil;

TEST_F(ProgramTest, ShortcutsWorkWhileTheEditorHasTheKeyboardAndSigtermClosesDialogsFirst)
{
  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  // The desktop's pictures folder, where another user planted links at the names the clock will give for the next
  // two minutes, longer than the waits below (the pictures folder stands for any folder others can write to).
  const fs::path pictures = root / "Bilder", victim = root / "thesis.txt";
  fs::create_directories(pictures);
  std::ofstream(folders.Config() / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
  std::ofstream(victim) << "our own file";
  std::set<std::string> planted;
  for (std::time_t t = std::time(nullptr), end = t + 120; t <= end; ++t) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", std::localtime(&t));
    const std::string name = std::string("KV Shell Fixture_screenshot_") + stamp;
    if (planted.insert(name).second) fs::create_symlink(victim, pictures / (name + ".png"));
  }
  ChildProcess program({kBin + "/KV Shell Fixture", "--no-io"}, env);
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  Window main = 0;
  ASSERT_TRUE(WaitUntil(
    [&] {
      main = FindWindow(x, DefaultRootWindow(x), "KV Shell Fixture");
      XWindowAttributes a{};
      return main && XGetWindowAttributes(x, main, &a) && a.map_state == IsViewable;
    },
    20000));
  // A click into the editor gives it the keyboard (clicked again until the editor is there to take it).
  XWindowAttributes a{};
  XGetWindowAttributes(x, main, &a);
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(x, main, DefaultRootWindow(x), a.width / 2, a.height - 20, &rx, &ry, &child);
  ASSERT_TRUE(WaitUntil(
    [&] {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(x, &focus, &revert);
      if (focus != main && focus > PointerRoot) return true;
      XTestFakeMotionEvent(x, -1, rx, ry, 0);
      XTestFakeButtonEvent(x, 1, True, 0);
      XTestFakeButtonEvent(x, 1, False, 0);
      XSync(x, False);
      return false;
    },
    10000))
    << "the editor did not take the keyboard";
  // Ctrl+Shift+S saves a screenshot into the pictures folder, as a new file beside the link at its name.
  const KeyCode control = XKeysymToKeycode(x, XK_Control_L), shift = XKeysymToKeycode(x, XK_Shift_L),
                s = XKeysymToKeycode(x, XK_s);
  for (KeyCode k : {control, shift, s}) XTestFakeKeyEvent(x, k, True, 0);
  for (KeyCode k : {s, shift, control}) XTestFakeKeyEvent(x, k, False, 0);
  XSync(x, False);
  auto shots = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(pictures))
      if (!entry.is_symlink()) found.push_back(entry.path());
    return found;
  };
  EXPECT_TRUE(WaitUntil([&] { return shots().size() == 1; }, 10000));
  for (const fs::path& shot : shots()) {
    const std::string name = shot.filename().string();
    EXPECT_TRUE(name.size() > 8 && name.compare(name.size() - 8, 8, " (2).png") == 0 &&
                planted.count(name.substr(0, name.size() - 8)))
      << name << ": the name the clock gave, which was taken";
    EXPECT_TRUE(kelvara::test::LoadPicture(shot).Loaded());
  }
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "our own file");
  // Its "Open it?" box is up now; SIGTERM closes it and then quits.
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(20000), 0);
  XCloseDisplay(x);
}

// A FIFO or a huge file as settings.ini: the program neither waits for a writer nor reads a gigabyte; it says so in
// a box, SIGTERM quits from that box, and the file is left as it was.
TEST_F(ProgramTest, ASettingsFileThatIsNoSaneFileIsReportedAndSigtermStillQuits)
{
  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const fs::path ini = root / "data" / "shellfixture" / "settings.ini";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "1 GB");
    fs::remove_all(ini.parent_path());
    fs::create_directories(ini.parent_path());
    if (fifo) {
      ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    } else {
      std::ofstream(ini) << "[audio]\n";
      fs::resize_file(ini, 1ull << 30);
    }
    ChildProcess program({kBin + "/KV Shell Fixture", "--no-io"}, env);
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(WaitUntil([&] { return FindWindow(x, DefaultRootWindow(x), "Error") != 0; }, 20000))
      << "no message box";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10000), 0);
    EXPECT_EQ(fs::is_fifo(ini), fifo);
    if (!fifo) {
      EXPECT_EQ(fs::file_size(ini), 1ull << 30);
    }
  }
  XCloseDisplay(x);
}

// An editor whose every frame, and a plug-in whose every idle tick, takes longer than its interval: the settings dialog
// opened over it still paints (its pixels are neither the editor's colours nor black, and show text), and its OK
// writes settings.ini.
TEST_F(ProgramTest, ADialogPaintsAndAnswersWhileTheEditorIsBusy)
{
  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  env.push_back("KV_FIXTURE_SLOW_FRAMES=1");
  ChildProcess program({kBin + "/KV Shell Fixture", "--no-io"}, env);
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  auto viewable = [&](const char* title, Window& w) {
    w = FindWindow(x, DefaultRootWindow(x), title);
    XWindowAttributes a{};
    return w && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
  };
  Window main = 0;
  ASSERT_TRUE(WaitUntil([&] { return viewable("KV Shell Fixture", main); }, 20000));
  const fs::path ini = root / "data" / "shellfixture" / "settings.ini";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(ini); }, 10000));
  fs::remove(ini);  // written at start; from now on only the dialog's OK writes it

  XWindowAttributes a{};
  XGetWindowAttributes(x, main, &a);
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(x, main, DefaultRootWindow(x), a.width / 2, a.height - 20, &rx, &ry, &child);
  const KeyCode control = XKeysymToKeycode(x, XK_Control_L), comma = XKeysymToKeycode(x, XK_comma);
  Window dialog = 0;
  ASSERT_TRUE(WaitUntil(
    [&] {
      if (viewable("Preferences", dialog)) return true;
      XTestFakeMotionEvent(x, -1, rx, ry, 0);
      XTestFakeButtonEvent(x, 1, True, 0);
      XTestFakeButtonEvent(x, 1, False, 0);
      XTestFakeKeyEvent(x, control, True, 0);
      XTestFakeKeyEvent(x, comma, True, 0);
      XTestFakeKeyEvent(x, comma, False, 0);
      XTestFakeKeyEvent(x, control, False, 0);
      XSync(x, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return false;
    },
    20000))
    << "Ctrl+, opened no dialog";

  XWindowAttributes d{};
  auto painted = [&] {
    if (!XGetWindowAttributes(x, dialog, &d)) return false;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(x, dialog, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
    // Read from the screen: an unpainted window shows whatever was there before.
    XImage* image = XGetImage(x, DefaultRootWindow(x), rootX, rootY, unsigned(d.width), unsigned(d.height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    long own = 0;
    std::set<unsigned long> colours;  // labels and buttons: many shades; a bare window background: one
    for (int py = 0; py < d.height; ++py)
      for (int px = 0; px < d.width; ++px) {
        const unsigned long p = XGetPixel(image, px, py) & 0xffffff;
        const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
        const bool editor = (r == 30 && g == 40 && b == 60) || (r == 230 && g == 140 && b == 40);
        own += !editor && p != 0;
        colours.insert(p);
      }
    XDestroyImage(image);
    return own > long(d.width) * d.height / 2 && colours.size() > 16;
  };
  EXPECT_TRUE(WaitUntil(painted, 5000)) << "the dialog shows the editor's pixels";

  // OK is the rightmost button at the bottom.
  int okX = 0, okY = 0;
  XTranslateCoordinates(x, dialog, DefaultRootWindow(x), d.width - 30, d.height - 22, &okX, &okY, &child);
  EXPECT_TRUE(WaitUntil(
    [&] {
      if (fs::exists(ini)) return true;
      XTestFakeMotionEvent(x, -1, okX, okY, 0);
      XTestFakeButtonEvent(x, 1, True, 0);
      XTestFakeButtonEvent(x, 1, False, 0);
      XSync(x, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return false;
    },
    10000))
    << "OK did not write settings.ini";
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(20000), 0);
  XCloseDisplay(x);
}

// ---- JACK ---------------------------------------------------------------------------------------------------------

// The test's JACK client: plays a known sequence and a note into the program and records what comes back.
struct Loop {
  static constexpr size_t kPlay = 24000, kRecord = 48000;
  jack_port_t *outL = nullptr, *outR = nullptr, *inL = nullptr, *inR = nullptr, *midiOut = nullptr, *midiIn = nullptr;
  std::vector<float> playL, playR, recL, recR;
  std::atomic<bool> playing{false};
  std::atomic<size_t> recorded{0};
  size_t played = 0;
  bool noteSent = false;
  std::atomic<int> notesBack{0};
  std::atomic<int> xruns{0};
  static int OnXrun(void* arg)
  {
    static_cast<Loop*>(arg)->xruns.fetch_add(1);
    return 0;
  }
  unsigned char lastNote[3] = {};

  static int Process(jack_nframes_t n, void* arg) { return static_cast<Loop*>(arg)->Run(n); }
  int Run(jack_nframes_t n)
  {
    auto* oL = static_cast<float*>(jack_port_get_buffer(outL, n));
    auto* oR = static_cast<float*>(jack_port_get_buffer(outR, n));
    const auto* iL = static_cast<const float*>(jack_port_get_buffer(inL, n));
    const auto* iR = static_cast<const float*>(jack_port_get_buffer(inR, n));
    void* mOut = jack_port_get_buffer(midiOut, n);
    void* mIn = jack_port_get_buffer(midiIn, n);
    jack_midi_clear_buffer(mOut);
    const bool on = playing.load(std::memory_order_acquire);
    for (jack_nframes_t i = 0; i < n; ++i) {
      const bool play = on && played < kPlay;
      oL[i] = play ? playL[played] : 0.f;
      oR[i] = play ? playR[played] : 0.f;
      if (play) ++played;
      const size_t r = recorded.load(std::memory_order_relaxed);
      if (on && r < kRecord) {
        recL[r] = iL[i];
        recR[r] = iR[i];
        recorded.store(r + 1, std::memory_order_release);
      }
    }
    if (on && !noteSent) {
      const unsigned char note[3] = {0x90, 60, 100};
      noteSent = jack_midi_event_write(mOut, 0, note, 3) == 0;
    }
    const jack_nframes_t events = jack_midi_get_event_count(mIn);
    for (jack_nframes_t e = 0; e < events; ++e) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, mIn, e) == 0 && event.size == 3) {
        std::copy(event.buffer, event.buffer + 3, lastNote);
        notesBack.fetch_add(1, std::memory_order_release);
      }
    }
    return 0;
  }
};

// The threads of a process that do not block the signal, by name: a signal handler run on one of JACK's threads
// breaks that thread's wait and keeps the client from leaving the server's graph on the way out.
std::vector<std::string> ThreadsTakingSignal(pid_t pid, int signal)
{
  std::vector<std::string> taking;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    std::string line, name;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
      if (line.rfind("SigBlk:", 0) == 0) {
        const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
        if (!(blocked >> (signal - 1) & 1)) taking.push_back(name);
      }
    }
  }
  return taking;
}

// The fixture product's gains (left, right).
constexpr double FixtureLeftGain = 0.5;
constexpr double FixtureRightGain = -1.0;

TEST_F(ProgramTest, FixtureProgramPlaysThroughJackWithExactGainAndMidiThru)
{
  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  const std::string server = "kvshelltest" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  env.push_back("JACK_DEFAULT_SERVER=" + server);
  ChildProcess jackd(kvtest::shell::DummyJackdCommand(server, 32), {"JACK_NO_AUDIO_RESERVATION=1"});
  ASSERT_TRUE(jackd.Started());
  jack_client_t* client = kvtest::shell::OpenDummyJackClient(server);
  ASSERT_NE(client, nullptr) << "jackd did not start";

  Loop loop;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(-512, 512);
  for (size_t i = 0; i < Loop::kPlay; ++i) {
    loop.playL.push_back(float(step(random) | 1) / 1024.f);  // never zero, so the first frame marks the delay
    loop.playR.push_back(float(step(random)) / 1024.f);
  }
  loop.recL.assign(Loop::kRecord, 0.f);
  loop.recR.assign(Loop::kRecord, 0.f);
  loop.outL = jack_port_register(client, "out_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  loop.outR = jack_port_register(client, "out_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  loop.inL = jack_port_register(client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  loop.inR = jack_port_register(client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  loop.midiOut = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  loop.midiIn = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, &Loop::Process, &loop);
  jack_set_xrun_callback(client, &Loop::OnXrun, &loop);
  ASSERT_EQ(jack_activate(client), 0);

  fs::create_directories(root / "data" / "shellfixture");
  std::ofstream(root / "data" / "shellfixture" / "settings.ini")
    << "[audio]\ndriver=1\nindev=kvtest\noutdev=kvtest\nbuffer=32\nsr=48000\n"
       "[midi]\nindev=kvtest:midi_out\noutdev=kvtest:midi_in\n";
  ChildProcess program({kBin + "/KV Shell Fixture"}, env);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitUntil(
    [&] {
      return jack_port_connected(loop.inL) > 0 && jack_port_connected(loop.inR) > 0 &&
             jack_port_connected(loop.outL) > 0 && jack_port_connected(loop.midiOut) > 0 &&
             jack_port_connected(loop.midiIn) > 0;
    },
    20000))
    << "the program did not connect its stream and MIDI ports";
  EXPECT_EQ(ThreadsTakingSignal(program.Pid(), SIGTERM), std::vector<std::string>{})
    << "SIGTERM must reach the main loop only";
  loop.playing.store(true, std::memory_order_release);
  EXPECT_TRUE(WaitUntil([&] { return loop.recorded.load() >= Loop::kRecord && loop.notesBack.load() > 0; }, 20000));

  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(20000), 0) << "SIGTERM quits like the menu";
  jack_deactivate(client);
  jack_client_close(client);
  jackd.Signal(SIGTERM);
  jackd.Wait(10000);

  size_t delay = 0;
  while (delay < Loop::kRecord && loop.recL[delay] == 0.f) ++delay;
  ASSERT_LT(delay + Loop::kPlay, Loop::kRecord) << "no audio came back";
  // Period by period: every sample exact. A period the server dropped or repeated (an xrun of the dummy driver on
  // a loaded machine) shifts what follows by whole periods; such periods are counted, not failed, up to two per
  // xrun the server reported.
  constexpr long kPeriod = 32;
  long offset = long(delay);
  int periods = 0, bad = 0;
  auto matches = [&](long p, long o) {
    for (long i = 0; i < kPeriod; ++i) {
      const long t = p + i - o;
      if (t < 0 || t >= long(Loop::kPlay)) return false;
      if (loop.recL[size_t(p + i)] != float(FixtureLeftGain) * loop.playL[size_t(t)] ||
          loop.recR[size_t(p + i)] != float(FixtureRightGain) * loop.playR[size_t(t)])
        return false;
    }
    return true;
  };
  for (long p = long(delay); p + kPeriod <= long(delay + Loop::kPlay) - 8 * kPeriod; p += kPeriod) {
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
  EXPECT_LE(bad, 2 * loop.xruns.load()) << "of " << periods << " periods; delay " << delay;
  EXPECT_GT(periods - bad, periods * 9 / 10);
  ASSERT_GT(loop.notesBack.load(), 0);
  EXPECT_EQ(loop.lastNote[0], 0x90);
  EXPECT_EQ(loop.lastNote[1], 60);
  EXPECT_EQ(loop.lastNote[2], 100);
}

// Configured devices that are gone: the "Please check the audio settings" box shows before the main window. The
// plug-in's idle tick goes on under it (a watchdog must not take the wait for a hang), and SIGTERM still quits.
TEST_F(ProgramTest, StartUpMessageBoxKeepsTheIdleTickAndSigtermQuitsFromIt)
{
  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  env.push_back("JACK_DEFAULT_SERVER=kvshellnone" + std::to_string(getpid()));
  env.push_back("JACK_NO_START_SERVER=1");
  const fs::path mark = root / "idle-mark";
  env.push_back("KV_FIXTURE_IDLE_MARK=" + mark.string());
  fs::create_directories(root / "data" / "shellfixture");
  std::ofstream(root / "data" / "shellfixture" / "settings.ini")
    << "[audio]\ndriver=1\nindev=gone\noutdev=gone\nbuffer=32\nsr=48000\n";
  ChildProcess program({kBin + "/KV Shell Fixture"}, env);
  ASSERT_TRUE(program.Started());
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return FindWindow(x, DefaultRootWindow(x), "Error") != 0; }, 20000))
    << "no message box";
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(mark); }, 10000)) << "no idle tick while the box waits";
  EXPECT_EQ(FindWindow(x, DefaultRootWindow(x), "KV Shell Fixture"), 0UL);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(10000), 0);
  XCloseDisplay(x);
}

// Sets the desktop's Xft.dpi on the display x is connected to.
void SetDesktopDpi(Display* x, const char* dpi)
{
  const std::string resources = std::string("Xft.dpi:\t") + dpi + "\n";
  XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
  XSync(x, False);
}

struct ShownProgram {
  std::vector<std::string> argv;  // the program's path first
  std::string title;
  bool endsCleanly;  // SIGTERM ends it with 0 (JUCE's programs die of it)
};

// The width and height of the program's shown top-level window with that title, once it has the awaited size (a
// height of 0: any), else the last one seen; the program is then ended. A window may map before it takes its size
// (JUCE's does).
std::array<int, 2> ShownWindowSize(Display* x, const ShownProgram& p, const std::vector<std::string>& env,
                                   std::array<int, 2> awaited)
{
  // A window of the program before may go between listing and asking: Xlib's default would end the test.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  ChildProcess child(p.argv, env);
  std::array<int, 2> size{0, 0};
  EXPECT_TRUE(WaitUntil(
    [&] {
      Window root = 0, up = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(x, DefaultRootWindow(x), &root, &up, &children, &count)) return false;
      for (unsigned i = 0; i < count; ++i) {
        // The name as it is stored: JUCE writes it as UTF8_STRING, which XFetchName does not read.
        XTextProperty name{};
        XWindowAttributes a{};
        if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
            XGetWMName(x, children[i], &name) && name.value) {
          if (p.title == std::string(reinterpret_cast<const char*>(name.value), name.nitems))
            size = {a.width, a.height};
          XFree(name.value);
        }
      }
      if (children) XFree(children);
      return size[0] == awaited[0] && (awaited[1] == 0 || size[1] == awaited[1]);
    },
    30000))
    << p.argv[0] << " shows no window of " << awaited[0] << " x " << awaited[1] << ", last " << size[0] << " x "
    << size[1];
  child.Signal(SIGTERM);
  const int code = child.Wait(20000);
  if (p.endsCleanly) {
    EXPECT_EQ(code, 0);
  }
  return size;
}

// The programs open at the desktop's scale: twice their size on a screen at 192 dpi, and the same at the next
// start (the analyser brings back the size and own scale it had), never past the screen (the mix comparison's
// editor at twice would be: it opens at one and a half), and at their size again on a screen at 96 dpi. The shell
// programs' windows hold the menu bar above the editor, so only their width is the editor's.
TEST_F(ProgramTest, TheWindowOpensAtTheDesktopsScaleTheSameAtEveryStartAndWithinTheScreen)
{
  constexpr int kScreenWidth = 2560, kScreenHeight = 1600;
  VirtualDisplay display(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
  ASSERT_TRUE(display.Ok());
  Display* x = XOpenDisplay(nullptr);  // held open, so the server keeps its resources between the programs
  ASSERT_NE(x, nullptr);
  const std::string bin = PROGRAMS_BIN;
  const struct {
    ShownProgram program;
    int width, height;  // at 96 dpi; height 0: the shell's window, whose height holds the menu bar
    double scaleAt192;
    // Pondrel keeps its window's size in screen pixels, as the user left it: forgotten before the start at 96 dpi.
    const char* pixelSettings;
  } programs[] = {
    {{{bin + "/KV Glimra", "--no-io"}, "KV Glimra", true}, 1100, 0, 2.0, nullptr},
    {{{bin + "/KVDuovex", "--no-io"}, "KV Duovex", true}, 1584, 0, 1.5, nullptr},
    {{{bin + "/KV Quillmark Reader"}, "KV Quillmark Reader", false}, 860, 580, 2.0, nullptr},
    {{{bin + "/pondrel"}, "KV Pondrel", true}, 300, 390, 2.0, "Kelvara Audio/KV Pondrel"},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.program.title);
    if (!fs::exists(p.program.argv[0])) continue;
    SetDesktopDpi(x, "192");
    const std::array<int, 2> at192{int(p.width * p.scaleAt192 + 0.5), int(p.height * p.scaleAt192 + 0.5)};
    const std::array<int, 2> first = ShownWindowSize(x, p.program, env, at192);
    EXPECT_EQ(first[0], at192[0]);
    if (p.height) {
      EXPECT_EQ(first[1], at192[1]);
    }
    EXPECT_LE(first[0], kScreenWidth);
    EXPECT_LE(first[1], kScreenHeight);
    if (p.program.endsCleanly) {
      EXPECT_EQ(ShownWindowSize(x, p.program, env, first), first) << "the window changed from one start to the next";
    }
    if (p.pixelSettings) fs::remove_all(folders.Config() / p.pixelSettings);
    SetDesktopDpi(x, "96");
    const std::array<int, 2> back = ShownWindowSize(x, p.program, env, {p.width, p.height});
    EXPECT_EQ(back[0], p.width);
    if (p.height) {
      EXPECT_EQ(back[1], p.height);
    }
    EXPECT_LE(back[1], kScreenHeight);
  }
  XCloseDisplay(x);
}

// On a laptop's 1366 x 768 screen the mix comparison's editor (1584 x 992) and its menu bar open inside it, at 96
// and at 192 dpi, in whole eighths of the editor's size.
TEST_F(ProgramTest, TheMixComparisonOpensInsideASmallScreen)
{
  const std::string program = std::string(PROGRAMS_BIN) + "/KVDuovex";
  if (!fs::exists(program)) GTEST_SKIP() << "Duovex is not part of this build";
  VirtualDisplay display("1366x768x24");
  ASSERT_TRUE(display.Ok());
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  for (const char* dpi : {"96", "192"}) {
    SCOPED_TRACE(dpi);
    SetDesktopDpi(x, dpi);
    const std::array<int, 2> size = ShownWindowSize(x, {{program, "--no-io"}, "KV Duovex", true}, env, {990, 0});
    EXPECT_EQ(size[0], 990) << "0.625 of the editor's width, the largest eighth that fits";
    EXPECT_LE(size[1], 768);
  }
  XCloseDisplay(x);
}

}  // namespace
}  // namespace kvtest::shell
