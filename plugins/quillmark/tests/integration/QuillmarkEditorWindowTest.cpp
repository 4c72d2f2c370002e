// The editors in a host's window on a private X server: what a host shows right after opening the CLAP editor,
// without waiting for JUCE's own repaint timer; typing into the CLAP editor of an instance made after an earlier
// one went; who serves the VST3 build's messages while its editor is open and after it closed; an X server that
// goes away while no editor is open; several processes on one X server opening and closing editors while they
// process.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "../ThreadsAtRest.h"
#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestSignal.h"

extern char** environ;

namespace {

using namespace kvhost;

TEST(QuillmarkEditorWindow, ClapEditorIsPaintedOnTheHostsFirstIdleCalls)
{
  KV_NEED_X_SERVER(display);
  auto plugin = LoadPlugin(KV_QUILLMARK_CLAP);
  std::string error;
  auto window = EditorWindow::Open(*plugin, error);
  ASSERT_TRUE(window) << error;
  for (int i = 0; i < 3; ++i) window->Serve();  // kvhost's --shot serves this often, with no time between
  ASSERT_EQ(window->Width(), 760);
  const std::vector<uint8_t> rgb = window->Capture();
  ASSERT_EQ(rgb.size(), size_t(760 * 470 * 3));
  const auto pixel = [&](int x, int y) {
    const size_t i = (size_t(y) * 760 + size_t(x)) * 3;
    return std::array<int, 3>{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  const std::array<int, 3> note = pixel(200, 250), panel = pixel(600, 350);
  EXPECT_GT(note[0], 180) << "the yellow note";
  EXPECT_GT(note[1], 150);
  EXPECT_LT(note[2], 140);
  EXPECT_GT(panel[0] + panel[1] + panel[2], 3 * 20) << "the dark panel, not the window's black";
  EXPECT_LT(panel[0], 80);
}

// A host that makes an instance, drops it and makes the one it keeps (Qtractor does so on loading a session): JUCE
// shuts down and starts again in between, and the kept instance's editor must still get the X events of a click
// into the note and of typing.
TEST(QuillmarkEditorWindow, ClapEditorTakesTypedTextAfterAnEarlierInstanceWent)
{
  KV_NEED_X_SERVER(display);
  // The host keeps the module loaded meanwhile.
  void* module = dlopen(KV_QUILLMARK_CLAP, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  LoadPlugin(KV_QUILLMARK_CLAP).reset();
  {
    auto plugin = LoadPlugin(KV_QUILLMARK_CLAP);
    std::string error;
    auto window = EditorWindow::Open(*plugin, error);
    ASSERT_TRUE(window) << error;
    std::vector<EditorInput> typing{{EditorInput::Press, 200, 250}, {EditorInput::Release, 200, 250}};
    for (const char* key : {"h", "a", "l", "l", "o"}) typing.push_back({.kind = EditorInput::Key, .key = key});
    ASSERT_EQ(window->SendAll(typing), "");
    for (int i = 0; i < 3; ++i) window->Serve();  // the note field tells of its change by a message
    const std::vector<uint8_t> state = plugin->SaveState();
    using namespace std::string_view_literals;
    const std::string_view typed = "note\0\x01\x07\x05hallo\0"sv;  // the note as the state stores it
    EXPECT_NE(std::search(state.begin(), state.end(), typed.begin(), typed.end()), state.end())
        << "the typed text is not the note";
  }
  dlclose(module);
}

// JUCE's VST3 wrapper hands its messages to the host's run loop while the editor is open, stopping its own thread,
// and starts that thread again once the editor is gone: it then sleeps until there is work, as before the editor.
TEST(QuillmarkEditorWindow, Vst3MessageThreadSleepsAgainAfterTheEditorClosed)
{
  KV_NEED_X_SERVER(display);
  const std::set<pid_t> before = kelvara::test::ThreadsBefore();
  auto plugin = LoadPlugin(KV_QUILLMARK_VST3);
  {
    std::string error;
    auto window = EditorWindow::Open(*plugin, error);
    ASSERT_TRUE(window) << error;
    window->Serve();
  }
  const long sleeps = kelvara::test::SleepsIn300MsOnceAtRest(before, 30);
  EXPECT_GE(sleeps, 0) << "no thread came with the plug-in";
  EXPECT_LT(sleeps, 30);
}

// The open editor with nothing changing and the pointer elsewhere, its host serving JUCE's descriptors as soon as
// they are ready: JUCE repainted its window from a timer at the display's refresh rate (100 times a second on a
// server that names none), whether anything had changed or not, and every field's hidden caret blinked. What is
// left of JUCE's timers wakes its timer thread a few dozen times a second at most.
class QuillmarkEditorIdle : public ::testing::TestWithParam<const char*> {};

TEST_P(QuillmarkEditorIdle, TimersRestWhileNothingChanges)
{
  KV_NEED_X_SERVER(display);
  XWarpPointer(display->Display(), None, DefaultRootWindow(display->Display()), 0, 0, 0, 0, 2400, 1500);
  XSync(display->Display(), False);
  const std::set<pid_t> before = kelvara::test::ThreadsBefore();
  auto plugin = LoadPlugin(GetParam());
  std::string error;
  auto window = EditorWindow::Open(*plugin, error);
  ASSERT_TRUE(window) << error;
  const auto serveFor = [&](int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      window->Serve();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  serveFor(300);  // the first pictures
  const std::set<pid_t> pluginThreads = kelvara::test::ThreadsSince(before);
  ASSERT_FALSE(pluginThreads.empty());
  const long sleepsBefore = kelvara::test::Sleeps(pluginThreads);
  serveFor(500);
  EXPECT_LT(kelvara::test::Sleeps(pluginThreads) - sleepsBefore, 60);  // about 25 here, 135 and more before
}

INSTANTIATE_TEST_SUITE_P(BothFormats, QuillmarkEditorIdle, ::testing::Values(KV_QUILLMARK_VST3, KV_QUILLMARK_CLAP),
                         [](const auto& info) { return std::string(info.index == 0 ? "VST3" : "CLAP"); });

// An X server of the test's own, named by DISPLAY while it lives, that the test can kill, optionally with a window
// manager.
class OwnServer {
public:
  OwnServer()
  {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (mPid > 0 && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    if (const char* old = getenv("DISPLAY")) mOldDisplay = old;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    mRunning = true;
  }
  ~OwnServer()
  {
    Kill();
    if (mOldDisplay.empty()) unsetenv("DISPLAY"); else setenv("DISPLAY", mOldDisplay.c_str(), 1);
  }
  bool Running() const { return mRunning; }
  void Kill()
  {
    for (pid_t* pid : {&mManagerPid, &mPid}) {
      if (*pid <= 0) continue;
      kill(*pid, SIGKILL);
      waitpid(*pid, nullptr, 0);
      *pid = -1;
    }
  }
  // Starts openbox and waits until it manages the screen; false when it cannot run.
  bool StartWindowManager()
  {
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&mManagerPid, "openbox", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      mManagerPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (mManagerPid <= 0) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    bool managed = false;
    for (int i = 0; i < 400 && !managed; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      managed = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success && count > 0;
      if (data) XFree(data);
      if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
    return managed;
  }

private:
  pid_t mPid = -1, mManagerPid = -1;
  bool mRunning = false;
  std::string mOldDisplay;
};

struct DisplayLossCase {
  const char* name;
  const char* plugin;
  bool editorFirst;  // an editor was open and closed before the server went
};

class QuillmarkDisplayLoss : public ::testing::TestWithParam<DisplayLossCase> {};

// The plug-in holds no connection while no editor is open: the server's end reaches no Xlib of ours, which would end
// the host in its I/O error handler (on JUCE's message thread as it wakes to the closed connection, or on the host's
// as it serves the descriptors). The render goes on and the state saves.
TEST_P(QuillmarkDisplayLoss, RenderOutlivesTheXServerWhileNoEditorIsOpen)
{
  OwnServer server;
  if (!server.Running()) GTEST_SKIP() << "no Xvfb";
  auto plugin = LoadPlugin(GetParam().plugin);
  plugin->Activate({48000.0, 512, false});
  const AudioBuffer in = MakeSignal(ParseSignalSpec("sine"), 2, 4800, 48000.0);
  plugin->Render(in, {});
  if (GetParam().editorFirst) {
    std::string error;
    auto window = EditorWindow::Open(*plugin, error);
    ASSERT_TRUE(window) << error;
    for (int i = 0; i < 3; ++i) window->Serve();
  }
  plugin->FireAllTimers();  // the message that closes the connection after the editor
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.Kill();
  plugin->FireAllTimers();
  const AudioBuffer out = plugin->Render(in, {});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // JUCE's own message thread wakes meanwhile
  plugin->FireAllTimers();
  EXPECT_EQ(LargestDifference(in, out).largest, 0.0);
  EXPECT_FALSE(plugin->SaveState().empty());
}

// Under a window manager, which gives the keyboard focus to the host's top-level window on every click: typed text
// lands in the field clicked last, whichever was clicked first.
class QuillmarkUnderWindowManager : public ::testing::TestWithParam<const char*> {};

TEST_P(QuillmarkUnderWindowManager, TypedTextLandsInTheFieldClickedLast)
{
  OwnServer server;
  if (!server.Running() || !server.StartWindowManager()) GTEST_SKIP() << "no Xvfb with openbox";
  const std::array<int, 2> name{200, 31}, search{600, 110}, note{200, 250};
  struct Round {
    std::vector<std::pair<std::array<int, 2>, std::string>> clicks;
    const char *trackName, *note;
  };
  const Round rounds[] = {
      {{{name, "name"}, {search, "srch"}, {note, "note"}}, "name", "note"},
      {{{note, "first"}, {name, "then"}, {search, "srch"}}, "then", "first"},
  };
  for (const Round& round : rounds) {
    auto plugin = LoadPlugin(GetParam());  // the second opens the connection again after the first closed it
    std::string error;
    auto window = EditorWindow::Open(*plugin, error);
    ASSERT_TRUE(window) << error;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(kvtest::X11TestDisplay::Until(
        [&] {
          XWindowAttributes a{};
          return XGetWindowAttributes(display, window->Window(), &a) && a.map_state == IsViewable;
        },
        [&] { window->Serve(); }));
    for (const auto& [at, text] : round.clicks) {
      ASSERT_EQ(window->SendAll({{EditorInput::Press, at[0], at[1]}, {EditorInput::Release, at[0], at[1]}}), "");
      // The window manager holds a click until it has moved the focus, while keys pass at once: typing waits
      // until it has let the pointer go and the editor has read the click, as a person's typing would.
      ASSERT_TRUE(kvtest::X11TestDisplay::Until(
          [&] {
            const bool free = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync,
                                           GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
            if (free) XUngrabPointer(display, CurrentTime);
            XSync(display, False);
            return free;
          },
          [&] { window->Serve(); }));
      window->Serve();
      std::vector<EditorInput> keys;
      for (const char c : text) keys.push_back({.kind = EditorInput::Key, .key = std::string(1, c)});
      ASSERT_EQ(window->SendAll(keys), "");
    }
    XCloseDisplay(display);
    for (int i = 0; i < 3; ++i) window->Serve();
    const std::vector<uint8_t> state = plugin->SaveState();
    for (const auto& [key, text] : {std::pair{"trackName", round.trackName}, std::pair{"note", round.note}}) {
      // A text property as the state stores it, followed by the next property's name.
      const std::string stored = std::string(key) + '\0' + '\x01' + char(std::strlen(text) + 2) + '\x05' + text + '\0';
      EXPECT_NE(std::search(state.begin(), state.end(), stored.begin(), stored.end()), state.end())
          << key << " is not \"" << text << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, QuillmarkUnderWindowManager, ::testing::Values(KV_QUILLMARK_VST3, KV_QUILLMARK_CLAP),
                         [](const auto& info) { return std::string(info.index == 0 ? "VST3" : "CLAP"); });

INSTANTIATE_TEST_SUITE_P(BothFormats, QuillmarkDisplayLoss,
                         ::testing::Values(DisplayLossCase{"Vst3NoEditor", KV_QUILLMARK_VST3, false},
                                           DisplayLossCase{"Vst3EditorClosed", KV_QUILLMARK_VST3, true},
                                           DisplayLossCase{"ClapNoEditor", KV_QUILLMARK_CLAP, false},
                                           DisplayLossCase{"ClapEditorClosed", KV_QUILLMARK_CLAP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- several hosts on one X server ------------------------------------------------------------------------------

constexpr const char* kChildPlugin = "KV_QUILLMARK_EDITOR_CHILD";

// One host of EditorsOpenAndCloseInSeveralProcessesAtOnce: 50 editors opened and closed one after another while an
// audio thread processes. The others' windows coming and going reach JUCE's connection at any moment.
TEST(QuillmarkEditorChild, OpensAndClosesEditorsWhileProcessing)
{
  const char* path = std::getenv(kChildPlugin);
  if (!path) GTEST_SKIP() << "started by EditorsOpenAndCloseInSeveralProcessesAtOnce";
  auto loaded = LoadPlugin(path);
  loaded->Activate({48000.0, 256, false});
  HostedPlugin* plugin = &loaded->Instance();
  std::atomic<bool> stop{false}, streaming{false}, begun{false};
  std::thread audio([&] {
    streaming = plugin->BeginStream();
    begun = true;
    if (!streaming) return;
    std::vector<float> in(2 * 256, 0.25f), out(2 * 256);
    float* ins[] = {in.data(), in.data() + 256};
    float* outs[] = {out.data(), out.data() + 256};
    for (int64_t position = 0; !stop; position += 256) {
      plugin->StreamBlock({ins, outs, nullptr, nullptr, 256, position, {}});
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // about the block's own length
    }
    plugin->EndStream();
  });
  while (!begun) std::this_thread::yield();
  std::string error;
  for (int round = 0; round < 50 && streaming && error.empty(); ++round) {
    auto window = EditorWindow::Open(*plugin, error);
    if (!window) break;
    for (int i = 0; i < 2; ++i) {
      plugin->ServeAlongsideStream();
      window->Serve(false);
    }
    window.reset();
    plugin->ServeAlongsideStream();
  }
  stop = true;
  audio.join();
  EXPECT_TRUE(streaming);
  EXPECT_EQ(error, "");
}

struct ManyHostsCase {
  const char* name;
  const char* plugin;
  bool windowManager;
};

class QuillmarkEditorsInManyHosts : public ::testing::TestWithParam<ManyHostsCase> {};

TEST_P(QuillmarkEditorsInManyHosts, EditorsOpenAndCloseInSeveralProcessesAtOnce)
{
  OwnServer server;
  if (!server.Running()) GTEST_SKIP() << "no Xvfb";
  if (GetParam().windowManager && !server.StartWindowManager()) GTEST_SKIP() << "no openbox";
  // A client of the test's own for the whole test: a server whose last client leaves starts afresh, and refuses
  // connections meanwhile, whenever the hosts between two editors happen to hold none.
  Display* keepsServer = XOpenDisplay(nullptr);
  ASSERT_NE(keepsServer, nullptr);
  setenv(kChildPlugin, GetParam().plugin, 1);
  // The hosts are here to crash or not; what they may leak is not theirs to show (the test host's own Xlib
  // extension records at times, never the plug-in's), and the single-process tests count leaks.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string ownSanitizer = sanitizer ? sanitizer : "";
  setenv("ASAN_OPTIONS", (ownSanitizer + (ownSanitizer.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  const char* argv[] = {"quillmark_editor_window_tests", "--gtest_filter=QuillmarkEditorChild.*", nullptr};
  constexpr int kHosts = 3;
  pid_t hosts[kHosts];
  std::string logs[kHosts];
  for (int k = 0; k < kHosts; ++k) {
    logs[k] = ::testing::TempDir() + "quillmark-host-" + std::to_string(getpid()) + "-" + std::to_string(k) + ".txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logs[k].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&hosts[k], "/proc/self/exe", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
  }
  unsetenv(kChildPlugin);
  if (sanitizer) setenv("ASAN_OPTIONS", ownSanitizer.c_str(), 1); else unsetenv("ASAN_OPTIONS");
  for (int k = 0; k < kHosts; ++k) {
    int status = 0;
    ASSERT_EQ(waitpid(hosts[k], &status, 0), hosts[k]);
    std::string log;
    if (FILE* f = std::fopen(logs[k].c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) log.append(buffer, n);
      std::fclose(f);
    }
    std::remove(logs[k].c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "host " << k << (WIFSIGNALED(status) ? " ended by signal " + std::to_string(WTERMSIG(status)) : "") << "\n"
        << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  }
  XCloseDisplay(keepsServer);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, QuillmarkEditorsInManyHosts,
                         ::testing::Values(ManyHostsCase{"Vst3", KV_QUILLMARK_VST3, false},
                                           ManyHostsCase{"Vst3UnderWindowManager", KV_QUILLMARK_VST3, true},
                                           ManyHostsCase{"Clap", KV_QUILLMARK_CLAP, false},
                                           ManyHostsCase{"ClapUnderWindowManager", KV_QUILLMARK_CLAP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
