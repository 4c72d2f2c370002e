// Every product editor of the build open at once in one host process, as a user with all of them open would have
// them: the host's thread renders a block for each instance and serves every window's timers, paced like a host's
// frame timer. Each editor must draw its first frame, and after the last one opened, each editor that shows its input
// must still draw while that input moves: no editor may starve the others. One case per format, its plug-in files
// given as KV_ALL_EDITORS_VST3 and KV_ALL_EDITORS_CLAP, '|' between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DrawnFrames.h"
#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/PluginLoader.h"
#include "kvhost/TestFormat.h"
#include "tests/support/TempFolder.h"

#include <X11/Xlib.h>

namespace {

using namespace kvhost;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kTickFrames = 1024;  // audio between two frame ticks: about 21 ms at 48 kHz
constexpr std::chrono::milliseconds kTickInterval{16};
constexpr std::chrono::seconds kPatience{20};  // frames per second depend on the machine's load
// The frames each editor that shows its input draws while it moves, once all of them are open.
constexpr int kMovingFrames = 2;

// Heaviest frames first, so every editor after it opens beside it.
constexpr const char* kFirst = "Glimra";
// The editors that draw what their input does; the others may rest once drawn.
const std::set<std::string> kShowsInput = {"KVBrakkor", "KVDuovex", "Glimra", "Levora", "Orbestin", "KVVersamo"};

std::vector<std::string> Split(const std::string& joined)
{
  std::vector<std::string> parts;
  std::stringstream in(joined);
  for (std::string part; std::getline(in, part, '|');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// One instance with its editor window. Its frames are counted on a connection of its own: the server sends damage
// events to the connection that asked for them, and one counter drains every such event of its connection.
struct Editor {
  std::string name;
  bool showsInput = false;
  std::unique_ptr<HostedPlugin> plugin;
  std::unique_ptr<EditorWindow> window;
  _XDisplay* connection = nullptr;
  std::unique_ptr<kvtest::DrawnFrames> frames;
  Clock::time_point opened;
  std::optional<Clock::duration> firstFrame;
  int drawn = 0;
  Clock::duration longestServe{};
  std::string renderError;
  double phase = 0.0, level = 0.0;

  // The counter goes before the window (the server frees a window's damage objects with it), the window before the
  // instance.
  ~Editor()
  {
    frames.reset();
    if (connection) XCloseDisplay(connection);
    window.reset();
    if (plugin) plugin->Deactivate();
  }

  // One block: a tone whose frequency keeps changing and whose level changes from block to block, up to amplitude,
  // or digital silence for 0.
  void Render(float amplitude)
  {
    AudioBuffer input(1, kTickFrames, 48000.0);
    level = std::fmod(level + 0.618, 1.0);
    const float gain = amplitude * float(0.2 + 0.8 * level);
    for (float& s : input.channels[0]) {
      s = gain * float(std::sin(phase));
      phase += 0.02 + 0.01 * std::sin(phase * 1e-3);
    }
    TransportState stopped;
    stopped.playing = false;
    const Result<AudioBuffer> rendered = plugin->Render(input, {}, &stopped);
    if (!rendered.ok() && renderError.empty()) renderError = rendered.error;
  }

  void Serve()
  {
    const auto start = Clock::now();
    window->Serve();
    longestServe = std::max(longestServe, Clock::now() - start);
  }
};

// Cascades the windows as a user with many editors open does, each one's top and left edges left in view: a fully
// covered editor rightly stops drawing, and the screen holds no eleven editors side by side.
std::pair<int, int> CascadePlace(int index, int width, int height, int screenWidth, int screenHeight)
{
  return {std::max(0, std::min(index * 90, screenWidth - width)),
          std::max(0, std::min(index * 55, screenHeight - height))};
}

// Whether the window shows anything but one colour: opening serves the editor once, so its first frame may be drawn
// before its frames can be counted.
bool ShowsAPicture(EditorWindow& window)
{
  const std::vector<uint8_t> rgb = window.Capture();
  for (size_t i = 3; i + 2 < rgb.size(); i += 3)
    if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) return true;
  return false;
}

// The host's thread: every instance renders a block and every window is served, then it waits for the next tick.
class Host {
public:
  std::vector<std::unique_ptr<Editor>> editors;

  void Tick(float amplitude)
  {
    for (auto& e : editors) e->Render(amplitude);
    for (auto& e : editors) e->Serve();
    const auto now = Clock::now();
    for (auto& e : editors) {
      if (!e->frames->TakeDrawn()) continue;
      ++e->drawn;
      if (!e->firstFrame) e->firstFrame = now - e->opened;
    }
    // A host's frame timer, not a spinning loop: after a slow tick the next one comes at once, never early.
    mNextTick = std::max(mNextTick + kTickInterval, Clock::now());
    std::this_thread::sleep_until(mNextTick);
  }

  // Moving input until done says so or kPatience has passed; false then.
  template <typename Done>
  bool TickUntil(Done done)
  {
    const auto giveUp = Clock::now() + kPatience;
    while (!done()) {
      if (Clock::now() >= giveUp) return false;
      Tick(0.5f);
    }
    return true;
  }

private:
  Clock::time_point mNextTick = Clock::now();
};

class AllEditors : public ::testing::TestWithParam<Format> {};

TEST_P(AllEditors, EveryEditorDrawsAndKeepsDrawingBesideTheOthers)
{
  std::vector<std::string> files = Split(GetParam().path);
  if (files.empty()) GTEST_SKIP() << "no " << GetParam().name << " plug-ins in this build";
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  kelvara::test::TempFolder settings("all-editors");
  setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
  const auto stem = [](const std::string& path) { return std::filesystem::path(path).stem().string(); };
  std::stable_partition(files.begin(), files.end(), [&](const std::string& f) { return stem(f) == kFirst; });

  Host host;
  const int screenWidth = DisplayWidth(server->Display(), DefaultScreen(server->Display()));
  const int screenHeight = DisplayHeight(server->Display(), DefaultScreen(server->Display()));
  for (const std::string& file : files) {
    auto e = std::make_unique<Editor>();
    e->name = stem(file);
    e->showsInput = kShowsInput.count(e->name) > 0;
    LoadResult loaded = TryLoadPlugin(file);
    ASSERT_TRUE(loaded.plugin) << e->name << ": " << loaded.error;
    e->plugin = std::move(loaded.plugin);
    ASSERT_EQ(e->plugin->Activate({48000.0, 512, false}), "") << e->name;
    std::string error;
    e->opened = Clock::now();
    e->window = EditorWindow::Open(*e->plugin, error);
    ASSERT_TRUE(e->window) << e->name << ": " << error;
    e->connection = XOpenDisplay(nullptr);
    ASSERT_NE(e->connection, nullptr);
    // Read while the new window lies on top, whole on the screen.
    if (ShowsAPicture(*e->window)) e->firstFrame = Clock::now() - e->opened;
    const auto [x, y] = CascadePlace(int(host.editors.size()), e->window->Width(), e->window->Height(),
                                     screenWidth, screenHeight);
    XMoveWindow(e->connection, e->window->Window(), x, y);
    XSync(e->connection, False);
    e->frames = std::make_unique<kvtest::DrawnFrames>(e->connection, e->window->Window());
    if (!e->frames->Valid()) GTEST_SKIP() << "the X server lacks the Damage extension";
    host.editors.push_back(std::move(e));
    // The ones already open keep running while the user opens the next.
    host.Tick(0.5f);
  }

  host.TickUntil([&] {
    for (auto& e : host.editors)
      if (!e->firstFrame && Clock::now() - e->opened < kPatience) return false;
    return true;
  });
  for (auto& e : host.editors) {
    EXPECT_TRUE(e->firstFrame && *e->firstFrame <= kPatience)
        << e->name << " drew no frame within " << kPatience.count() << " s of opening beside the others";
  }

  // The input comes to rest, then moves again.
  for (int i = 0; i < 10; ++i) host.Tick(0.f);
  for (auto& e : host.editors) e->drawn = 0;
  host.TickUntil([&] {
    for (auto& e : host.editors)
      if (e->showsInput && e->drawn < kMovingFrames) return false;
    return true;
  });
  for (auto& e : host.editors) {
    if (e->showsInput) {
      EXPECT_GE(e->drawn, kMovingFrames) << e->name << " stopped drawing its moving input with all editors open";
    }
    EXPECT_EQ(e->renderError, "") << e->name;
    std::printf("%-14s first frame after %7.0f ms, longest serve (timers, frames) %6.1f ms\n", e->name.c_str(),
                e->firstFrame ? Ms(*e->firstFrame).count() : -1.0, Ms(e->longestServe).count());
  }
  // Editors close in the order a host closes them on quitting, newest first.
  while (!host.editors.empty()) host.editors.pop_back();
}

INSTANTIATE_TEST_SUITE_P(Formats, AllEditors,
                         ::testing::Values(Format{"VST3", KV_ALL_EDITORS_VST3}, Format{"CLAP", KV_ALL_EDITORS_CLAP}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
