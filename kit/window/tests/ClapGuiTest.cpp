// The probe plug-in's .clap, its editor embedded through the gui extension as a host on X11 does it.
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "EditorProbePlugin.h"
#include "HiddenHostWindow.h"
#include "X11TestDisplay.h"
#include "kit/clap/ClapAbiExtras.h"
#include "kit/clap/tests/FakeClapHost.h"
#include "kit/window/FrameRateCap.h"

namespace {

using namespace kvtest::probe;
namespace abi = iplug::clapabi;

constexpr char kProbeId[] = "com.kelvara-audio.kit-editor-probe";

// A host with the gui, timer and fd extensions a Linux host offers an editor.
struct GuiHost {
  // The callbacks below are lambdas without captures, so they reach this object through host_data
  // and Self(). The object has to stay at one address for as long as a plug-in created on it
  // lives.
  GuiHost()
  {
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "gui host";
    host.vendor = "tests";
    host.url = "";
    host.version = "1";
    // The offer flags are read at each query, so a test clears them before Create() to give the
    // plug-in a host that lacks the extension.
    host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      GuiHost& self = Self(h);
      const std::string name = id;
      if (name == CLAP_EXT_GUI) return &self.gui;
      if (name == CLAP_EXT_TIMER_SUPPORT && self.offerTimer) return &self.timer;
      if (name == abi::kExtPosixFdSupport && self.offerFd) return &self.fd;
      return nullptr;
    };
    // Accepted and dropped: this host never calls on_main_thread, so the plug-in's work in these
    // tests runs from on_fd, on_timer and direct calls.
    host.request_restart = host.request_process = host.request_callback = [](const clap_host_t*) {};
  }
  static GuiHost& Self(const clap_host_t* h) { return *static_cast<GuiHost*>(h->host_data); }

  clap_host_t host{};
  // agree is the answer to a resize request; the request is recorded either way.
  bool offerTimer = true, offerFd = true, agree = true;
  std::map<clap_id, uint32_t> timers;  // id -> period
  std::set<int> fds;
  std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
  int hintChanges = 0;

  // Filled by position: resize_hints_changed, request_resize, request_show, request_hide, closed.
  const clap_host_gui_t gui = {
      [](const clap_host_t* h) { ++Self(h).hintChanges; },
      [](const clap_host_t* h, uint32_t w, uint32_t hgt) {
        // Only records and answers. It does not call set_size, so an editor that hears yes has to
        // take the new size by itself.
        Self(h).resizeRequests.emplace_back(w, hgt);
        return Self(h).agree;
      },
      [](const clap_host_t*) { return false; },
      [](const clap_host_t*) { return false; },
      [](const clap_host_t*, bool) {},
  };
  const clap_host_timer_support_t timer = {
      [](const clap_host_t* h, uint32_t period, clap_id* id) {
        // The id follows from the number of timers now running: the first gets 10, the next 11.
        auto& timers = Self(h).timers;
        *id = clap_id(10 + timers.size());
        timers[*id] = period;
        return true;
      },
      [](const clap_host_t* h, clap_id id) { return Self(h).timers.erase(id) == 1; },
  };
  // insert and erase tell whether the set changed, so registering an fd twice or removing an
  // unknown one is refused.
  const abi::HostPosixFdSupport fd = {
      [](const clap_host_t* h, int fd, uint32_t) { return Self(h).fds.insert(fd).second; },
      [](const clap_host_t*, int, uint32_t) { return true; },
      [](const clap_host_t* h, int fd) { return Self(h).fds.erase(fd) == 1; },
  };
};

class ClapGuiTest : public ::testing::Test {
protected:
  void SetUp() override { setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1); }
  // Runs before the members are destroyed, so the plug-in goes while its host and module still
  // exist. A test that destroys the plug-in itself must clear the pointer or create a new one, or
  // it would be destroyed twice here.
  void TearDown() override
  {
    if (plugin) plugin->destroy(plugin);
  }

  // Creates and initialises the plug-in and finds its gui extension.
  void Create()
  {
    ASSERT_TRUE(module.Factory());
    // init comes before any get_extension call, as CLAP requires.
    plugin = module.Factory()->create_plugin(module.Factory(), &host.host, kProbeId);
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->init(plugin));
    gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    ASSERT_TRUE(gui);
  }

  // One turn of the host's main loop: the watched fds, then every timer.
  void Turn()
  {
    const auto* fdSupport = static_cast<const abi::PluginPosixFdSupport*>(
      plugin->get_extension(plugin, abi::kExtPosixFdSupport));
    const auto* timerSupport =
      static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    // Both loops walk copies, because a callback may add or remove fds and timers and so
    // invalidate an iterator into the host's own containers. Each fd is reported readable without
    // being polled.
    for (const int fd : std::set(host.fds)) fdSupport->on_fd(plugin, fd, abi::kFdRead);
    for (const auto& [id, period] : std::map(host.timers)) timerSupport->on_timer(plugin, id);
  }

  std::pair<uint32_t, uint32_t> Size()
  {
    uint32_t w = 0, h = 0;
    gui->get_size(plugin, &w, &h);
    return {w, h};
  }

  double Value(clap_id id)
  {
    // -1 is left when the plug-in writes nothing, which matches neither a lamp value of 0 or 1 nor
    // a tick count.
    double value = -1.0;
    Params().get_value(plugin, id, &value);
    return value;
  }
  double Lit() { return Value(kLit); }
  const clap_plugin_params_t& Params()
  {
    return *static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  }
  // Fires one timer alone, where Turn() fires them all; the idle test needs this to tell the idle
  // timer from the frame timer.
  void FireTimer(clap_id id)
  {
    static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT))
      ->on_timer(plugin, id);
  }

  kvtest::ClapModule module{KV_PROBE_CLAP};
  GuiHost host;
  const clap_plugin_t* plugin = nullptr;
  const clap_plugin_gui_t* gui = nullptr;
};

// Needs no X server: the editor is created and sized but never given a parent.
TEST_F(ClapGuiTest, EmbeddedX11OnlyWithSizesWithinTheLimits)
{
  Create();
  EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_WAYLAND, false));
  EXPECT_FALSE(gui->is_api_supported(plugin, nullptr, false));
  // Both start with values the checks below reject, so the plug-in has to write them.
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->get_preferred_api(plugin, &api, &floating));
  EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
  EXPECT_FALSE(floating);

  uint32_t w = 0, h = 0;
  EXPECT_FALSE(gui->get_size(plugin, &w, &h)) << "no size before create";
  EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, true));
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, false)) << "one editor at a time";

  EXPECT_EQ(Size(), std::make_pair(uint32_t(kWidth), uint32_t(kHeight)));
  EXPECT_TRUE(gui->can_resize(plugin));
  clap_gui_resize_hints_t hints{};
  ASSERT_TRUE(gui->get_resize_hints(plugin, &hints));
  EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
  EXPECT_EQ(hints.aspect_ratio_width, uint32_t(kWidth));
  EXPECT_EQ(hints.aspect_ratio_height, uint32_t(kHeight));

  struct Case {
    uint32_t w, h, wantW, wantH;
  };
  // Too large ends at the maximum, zero at the minimum, and 300x180 passes unchanged. UINT32_MAX
  // would read as -1 if narrowed to int, and must still land at the maximum, not the minimum.
  for (const Case& c : {Case{5000, 5000, kMaxWidth, kMaxHeight}, Case{0, 0, kMinWidth, kMinHeight},
                        Case{UINT32_MAX, UINT32_MAX, kMaxWidth, kMaxHeight}, Case{300, 180, 300, 180}}) {
    w = c.w;
    h = c.h;
    ASSERT_TRUE(gui->adjust_size(plugin, &w, &h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.wantW, c.wantH)) << c.w << "x" << c.h;
  }
  // The editor is 200x120, a 5:3 shape. 300x180 is that at 1.5 and is taken as it is; 300x100 has
  // another shape, so the call answers false.
  EXPECT_TRUE(gui->set_size(plugin, 300, 180));
  EXPECT_EQ(Size(), std::make_pair(300u, 180u));
  EXPECT_FALSE(gui->set_size(plugin, 300, 100)) << "the editor takes the nearest size it can and says so";
  EXPECT_FALSE(gui->set_size(plugin, 0, 0));
  gui->destroy(plugin);
  EXPECT_FALSE(gui->get_size(plugin, &w, &h));
}

// X11 sizes are physical pixels: the host's scale multiplies the editor's own, which alone is the plug-in's.
TEST_F(ClapGuiTest, SetScaleIsHonouredSizesFollowItAndTheOwnScaleStaysTheEditors)
{
  KV_NEED_X_SERVER(x);
  Create();
  EXPECT_FALSE(gui->set_scale(plugin, 2.0)) << "no editor yet";
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  EXPECT_TRUE(gui->set_scale(plugin, 2.0));
  EXPECT_EQ(Size(), std::make_pair(2u * kWidth, 2u * kHeight));
  uint32_t w = 5000, h = 5000;
  ASSERT_TRUE(gui->adjust_size(plugin, &w, &h));
  // The limits are in physical pixels too, so they double along with the size.
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(2u * kMaxWidth, 2u * kMaxHeight));
  EXPECT_TRUE(gui->set_size(plugin, 600, 360)) << "own scale 1.5 at the host's 2";
  // NaN fails every ordered comparison, so a check for values below or above a limit alone would
  // let it through. A refused scale must leave the size as it was.
  for (const double refused : {0.0, -2.0, 100.0, std::nan("")}) EXPECT_FALSE(gui->set_scale(plugin, refused));
  EXPECT_EQ(Size(), std::make_pair(600u, 360u));

  // Back at 1 the editor keeps its own scale; an attached editor asks the host for its new size.
  const unsigned long parent = x->MakeParent(800, 600);
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = parent;
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  ASSERT_TRUE(gui->show(plugin));
  EXPECT_TRUE(gui->set_scale(plugin, 1.0));
  // The own scale of 1.5 stays while the host's drops from 2 to 1: 200 * 1.5 * 1 = 300.
  EXPECT_EQ(Size(), std::make_pair(300u, 180u));
  ASSERT_FALSE(host.resizeRequests.empty());
  EXPECT_EQ(host.resizeRequests.back(), std::make_pair(300u, 180u));
  const unsigned long child = x->OnlyChild(parent);
  // The host agreed without calling set_size, so the window's size shows that the editor resized
  // itself.
  EXPECT_EQ(x->Size(child), (std::array<int, 2>{300, 180}));
  gui->destroy(plugin);

  // The next editor opens at the own scale the plug-in kept, at the desktop's scale until the host gives one.
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  // 300x180 is 200x120 at the kept 1.5, with the desktop's scale at 1; the host's earlier scales
  // went with the old editor.
  EXPECT_EQ(Size(), std::make_pair(300u, 180u));
  gui->destroy(plugin);
  // The editor goes first, since destroying an X window also destroys the windows inside it.
  x->DestroyWindow(parent);
}

TEST_F(ClapGuiTest, AProbeHostWithoutExtensionsHearsOfTheEditorButOnlyATimerHostCanCreateIt)
{
  // Some hosts decide whether a plug-in has an editor through an instance on a host that offers nothing.
  host.offerTimer = false;
  host.offerFd = false;
  Create();
  EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, false)) << "nothing would ever draw a frame";
  // Destroyed by hand because Create() overwrites the pointer; TearDown() then sees only the
  // second plug-in.
  plugin->destroy(plugin);

  // offerFd stays false: a timer alone is enough to create an editor.
  host.offerTimer = true;
  Create();
  EXPECT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  gui->destroy(plugin);
}

TEST_F(ClapGuiTest, EmbedsDrawsTakesInputAndResizesOnTheHostsTimerAndFd)
{
  KV_NEED_X_SERVER(x);
  Create();
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  // The idle timer already runs, so later counts are compared with this one and not with zero.
  const size_t idleTimers = host.timers.size();
  const unsigned long parent = x->MakeParent(800, 600);

  clap_window_t window{};
  // First a wrong API with a real window, then the right API with an id that names none: X ids
  // keep their top three bits clear. Each attempt must fail and leave no timer behind.
  window.api = CLAP_WINDOW_API_WIN32;
  window.x11 = parent;
  EXPECT_FALSE(gui->set_parent(plugin, &window));
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = 0x7ffffff0ul;
  EXPECT_FALSE(gui->set_parent(plugin, &window));
  EXPECT_EQ(host.timers.size(), idleTimers);
  window.x11 = parent;
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  ASSERT_TRUE(gui->show(plugin));
  EXPECT_GE(host.hintChanges, 1);
  ASSERT_EQ(host.timers.size(), idleTimers + 1);
  const auto frameTimer = uint32_t(iplug::window::FrameRateCap::TimerIntervalMs(kFPS));
  // Exactly one timer has the frame period, so the idle timer must run at a different one.
  EXPECT_EQ(
    std::count_if(host.timers.begin(), host.timers.end(), [&](const auto& t) { return t.second == frameTimer; }), 1);
  EXPECT_EQ(host.fds.size(), 1u);
  const unsigned long child = x->OnlyChild(parent);
  ASSERT_NE(child, 0u);

  // The picture changes only when the host's loop runs, so each look at the pixel is paired with a
  // Turn(). A difference of 1 per colour channel passes, which leaves room for rounding.
  const auto shows = [&](int px, int py, const unsigned char(&rgb)[3]) {
    return kvtest::X11TestDisplay::Until(
      [&] {
        const auto p = x->Pixel(child, px, py);
        return std::abs(p[0] - rgb[0]) <= 1 && std::abs(p[1] - rgb[1]) <= 1 && std::abs(p[2] - rgb[2]) <= 1;
      },
      [&] { Turn(); });
  };
  EXPECT_TRUE(shows(int(kLampL) + 10, int(kLampT) + 10, kLampOff));
  EXPECT_TRUE(shows(150, 100, kBackground));

  x->Click(child, int(kLampL) + 10, int(kLampT) + 10);
  // The click reaches the plug-in only during a turn. The parameter is awaited first, then the
  // picture that follows from it.
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return Lit() == 1.0; }, [&] { Turn(); }));
  EXPECT_TRUE(shows(int(kLampL) + 10, int(kLampT) + 10, kLampOn));

  // The host sizes the editor; the window follows.
  EXPECT_TRUE(gui->set_size(plugin, 400, 240));
  EXPECT_EQ(x->Size(child), (std::array<int, 2>{400, 240}));
  // 400x240 is twice 200x120, so the point 10 pixels inside the lamp moves to 20 pixels inside, at
  // twice the lamp's offset.
  EXPECT_TRUE(shows(2 * int(kLampL) + 20, 2 * int(kLampT) + 20, kLampOn));

  // A corner drag asks the host; a host may agree without calling set_size.
  x->Drag(child, {390, 230}, {300, 180});
  // The drag ended at 300x180, which has the editor's 5:3 shape, so the pointer's position is the
  // size asked for. The turns let the plug-in read the events.
  for (int i = 0; i < 5; ++i) Turn();
  ASSERT_FALSE(host.resizeRequests.empty());
  EXPECT_EQ(host.resizeRequests.back(), std::make_pair(300u, 180u));
  EXPECT_EQ(Size(), std::make_pair(300u, 180u));
  EXPECT_EQ(x->Size(child), (std::array<int, 2>{300, 180}));

  // The request is still sent, here for 360x216, but after a refusal the editor must stay at
  // 300x180.
  host.agree = false;
  x->Drag(child, {290, 170}, {360, 216});
  for (int i = 0; i < 5; ++i) Turn();
  EXPECT_EQ(host.resizeRequests.back(), std::make_pair(360u, 216u));
  EXPECT_EQ(Size(), std::make_pair(300u, 180u));

  EXPECT_TRUE(gui->hide(plugin));
  gui->destroy(plugin);
  // Only the editor's own timer is gone; idle goes on without it.
  EXPECT_EQ(host.timers.size(), idleTimers);
  EXPECT_TRUE(host.fds.empty());
  EXPECT_EQ(x->OnlyChild(parent), 0u);
  x->DestroyWindow(parent);
}

// Idle has a timer of its own: without the editor's frame timer each of its ticks is one idle tick; while the frame
// timer runs, idle rides on both at its own pace, so a host that fires the idle timer seldom still idles.
TEST_F(ClapGuiTest, IdleKeepsItsPaceWhileTheEditorIsCreatedAttachedHiddenAndDestroyed)
{
  KV_NEED_X_SERVER(x);
  Create();
  // Idle's timer exists from init on, before there is an editor.
  ASSERT_EQ(host.timers.size(), 1u);
  const clap_id idleTimer = host.timers.begin()->first;
  EXPECT_EQ(host.timers.begin()->second, 33u);
  const unsigned long parent = x->MakeParent(400, 300);
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = parent;
  struct Step {
    const char* what;
    std::function<bool()> act;
  };
  // The steps run in this order, each from the state the one before left. The last leaves an
  // editor open, which is destroyed after the loop.
  const Step steps[] = {
    {"no editor", [] { return true; }},
    {"created, no parent", [&] { return gui->create(plugin, CLAP_WINDOW_API_X11, false); }},
    {"attached and shown", [&] { return gui->set_parent(plugin, &window) && gui->show(plugin); }},
    {"hidden", [&] { return gui->hide(plugin); }},
    {"destroyed", [&] { return gui->destroy(plugin), true; }},
    {"created and attached again",
     [&] { return gui->create(plugin, CLAP_WINDOW_API_X11, false) && gui->set_parent(plugin, &window); }},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.act()) << step.what;
    const double ticks = Value(kIdleTicks);
    // The host's timer count, not the step, decides which rule is checked: one timer means that no
    // frame timer runs.
    if (host.timers.size() == 1) {
      for (int i = 0; i < 3; ++i) FireTimer(idleTimer);
      EXPECT_EQ(Value(kIdleTicks), ticks + 3) << step.what;
      continue;
    }
    // Only the frame timer fires: idle still comes (its pace is RatePace's, tested on a simulated clock). The time
    // bound only ends a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Value(kIdleTicks) < ticks + 4 && std::chrono::steady_clock::now() < giveUp)
      for (const auto& [id, period] : std::map(host.timers))
        if (id != idleTimer) FireTimer(id);
    EXPECT_GE(Value(kIdleTicks), ticks + 4) << step.what << ": idle rides on the frame timer";
  }
  gui->destroy(plugin);
  x->DestroyWindow(parent);
}

TEST_F(ClapGuiTest, InsideAHiddenHostWindowTheEditorsTicksCostNextToNothing)
{
  KV_NEED_X_SERVER(x);
  Create();
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  const unsigned long parent = x->MakeParent(kWidth, kHeight);
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = parent;
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  ASSERT_TRUE(gui->show(plugin));
  // The check below gets this fd through begin(), so there must be one.
  ASSERT_EQ(host.fds.size(), 1u);
  double lit = 0.0;
  kvtest::CheckHiddenHostWindow(*x, {parent, x->OnlyChild(parent), *host.fds.begin(), [&] { Turn(); },
                                     [&] {
                                       // Flipping between 0 and 1 makes each flush a real change
                                       // of the lamp, which gives the editor something to draw.
                                       lit = 1.0 - lit;
                                       kvtest::InputEvents in;
                                       in.Param(0, kLit, lit);
                                       kvtest::OutputEvents out;
                                       Params().flush(plugin, in.List(), out.List());
                                     }});
  gui->destroy(plugin);
  x->DestroyWindow(parent);
}

TEST_F(ClapGuiTest, DestroyingThePlugInWithAnOpenEditorClosesIt)
{
  KV_NEED_X_SERVER(x);
  Create();
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  const unsigned long parent = x->MakeParent(800, 600);
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = parent;
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  Turn();
  // gui->destroy is left out on purpose: the plug-in has to close the editor itself.
  plugin->destroy(plugin);
  // Keeps TearDown() from destroying it again.
  plugin = nullptr;
  // Empty, not one: with the plug-in gone the idle timer must go too.
  EXPECT_TRUE(host.timers.empty());
  EXPECT_TRUE(host.fds.empty());
  EXPECT_EQ(x->OnlyChild(parent), 0u);
  x->DestroyWindow(parent);
}

}  // namespace
