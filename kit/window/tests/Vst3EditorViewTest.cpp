// The probe plug-in's VST3 bundle, its editor embedded through IPlugView as a host on X11 does it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EditorProbePlugin.h"
#include "HiddenHostWindow.h"
#include "X11TestDisplay.h"
#include "kit/vst3/tests/Vst3TestHost.h"
#include "kit/window/FrameRateCap.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstcomponent.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace kvtest::probe;

// The host's frame around the view, with the run loop a Linux host offers through it.
class Frame final : public IPlugFrame, public Linux::IRunLoop {
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    if (offerRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  KVTEST_NO_REFCOUNT

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* rect) override
  {
    requests.emplace_back(rect->getWidth(), rect->getHeight());
    if (std::this_thread::get_id() != mainThread) resizeOffMainThread = true;
    if (!agree) return kResultFalse;
    if (window) FollowRequest(*view, rect->getWidth(), rect->getHeight());
    view->onSize(rect);  // hosts size the view from inside the request
    return kResultTrue;
  }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
  {
    handlers.emplace_back(handler, fd);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
  {
    return std::erase_if(handlers, [handler](const auto& h) { return h.first == handler; }) ? kResultOk : kResultFalse;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
  {
    timers.emplace_back(handler, ms);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    return std::erase_if(timers, [handler](const auto& t) { return t.first == handler; }) ? kResultOk : kResultFalse;
  }

  // One turn of the host's main loop: the X connection is read, then the timers fire.
  void Turn()
  {
    for (const auto& [handler, fd] : std::vector(handlers)) handler->onFDIsSet(fd);
    for (const auto& timer : std::vector(timers)) timer.first->onTimer();
  }

  // The pace the view's timer runs at now (0 without one).
  Linux::TimerInterval Interval() const { return timers.size() == 1 ? timers[0].second : 0; }
  // The frame rate's pace, or the slow one of an editor out of sight: a few ticks a second.
  bool Paced(bool inSight) const
  {
    return inSight ? Interval() == Linux::TimerInterval(iplug::window::FrameRateCap::TimerIntervalMs(kFPS))
                   : Interval() >= 100;
  }

  // The host's window around the view, as Ardour keeps one: made resizable or fixed once, from the view's answer to
  // canResize when it opens. A request is followed by the view's answer then: a view that cannot be resized gives the
  // size its window needs, which a fixed window takes and a resizable one only grows to; one that can be is resized
  // as a user would resize it, which a fixed window refuses.
  struct HostWindow {
    bool resizable;
    std::pair<int, int> size;
  };
  void OpenWindow(IPlugView& view)
  {
    ViewRect r;
    view.getSize(&r);
    window = HostWindow{view.canResize() == kResultTrue, {r.getWidth(), r.getHeight()}};
  }
  void FollowRequest(IPlugView& view, int width, int height)
  {
    if (view.canResize() == kResultTrue) {
      if (window->resizable) window->size = {width, height};
    } else if (window->resizable) {
      window->size = {std::max(window->size.first, width), std::max(window->size.second, height)};
    } else {
      window->size = {width, height};
    }
  }

  bool offerRunLoop = true;
  bool agree = true;
  std::optional<HostWindow> window;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<bool> resizeOffMainThread{false};
  std::vector<std::pair<int, int>> requests;
  std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
  std::vector<std::pair<Linux::ITimerHandler*, Linux::TimerInterval>> timers;
};

class Vst3EditorViewTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    ASSERT_TRUE(module.Factory()) << module.Error();
    PClassInfo info{};
    ASSERT_EQ(module.Factory()->getClassInfo(0, &info), kResultOk);
    FUnknown* raw = nullptr;
    ASSERT_EQ(module.Factory()->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&raw)), kResultOk);
    component = owned(static_cast<IComponent*>(raw));
    controller = FUnknownPtr<IEditController>(component);
    ASSERT_TRUE(controller);
    ASSERT_EQ(component->initialize(static_cast<IHostApplication*>(&context)), kResultOk);
    controller->setComponentHandler(&handler);
  }
  void TearDown() override
  {
    if (component) component->terminate();
  }

  static ViewRect Rect(int width, int height) { return ViewRect(0, 0, width, height); }
  // Turns of the host's loop until done holds; false when it never did.
  bool TurnsUntil(const std::function<bool()>& done)
  {
    return kvtest::X11TestDisplay::Until(done, [&] { frame.Turn(); });
  }
  // The editor's view, made and attached to parent through the fixture's frame; null when a step fails.
  IPtr<IPlugView> AttachedView(unsigned long parent)
  {
    IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
    if (!view || view->setFrame(&frame) != kResultOk ||
        view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) != kResultOk)
      return nullptr;
    return view;
  }
  static std::pair<int, int> SizeOf(IPlugView& view)
  {
    ViewRect r;
    view.getSize(&r);
    return {r.getWidth(), r.getHeight()};
  }

  kvtest::Module module{KV_PROBE_VST3};
  kvtest::HostContext context{false};
  kvtest::ComponentHandler handler;
  IPtr<IComponent> component;
  IPtr<IEditController> controller;
  Frame frame;
};

TEST_F(Vst3EditorViewTest, OneEditorViewForTheX11PlatformSizedWithinItsLimits)
{
  EXPECT_EQ(controller->createView("not-an-editor"), nullptr);
  IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
  ASSERT_TRUE(view);
  EXPECT_EQ(controller->createView(ViewType::kEditor), nullptr) << "the plug-in has one editor at a time";

  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  EXPECT_EQ(view->canResize(), kResultTrue);
  EXPECT_EQ(SizeOf(*view), std::make_pair(kWidth, kHeight));

  struct Case {
    int width, height, wantWidth, wantHeight;
  };
  for (const Case& c : {Case{5000, 5000, kMaxWidth, kMaxHeight}, Case{10, 10, kMinWidth, kMinHeight},
                        Case{300, 180, 300, 180}, Case{300, 400, 300, 180}}) {
    ViewRect r = Rect(c.width, c.height);
    EXPECT_EQ(view->checkSizeConstraint(&r), kResultTrue);
    EXPECT_EQ(std::make_pair(r.getWidth(), r.getHeight()), std::make_pair(c.wantWidth, c.wantHeight))
      << c.width << "x" << c.height;
  }
  EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
  EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);

  view = nullptr;
  EXPECT_TRUE(owned(controller->createView(ViewType::kEditor))) << "a released view makes room for the next";
}

// The host calls setContentScaleFactor once the view is attached (and whenever the scale changes): the view asks the
// frame for its size at the new scale, and the editor's own scale is what the plug-in keeps.
TEST_F(Vst3EditorViewTest, TheContentScaleIsOfferedAndHonouredBeforeAndAfterAttaching)
{
  KV_NEED_X_SERVER(x);
  IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
  ASSERT_TRUE(view);
  FUnknownPtr<IPlugViewContentScaleSupport> scaling(view);
  ASSERT_TRUE(scaling);
  EXPECT_EQ(scaling->setContentScaleFactor(2.f), kResultTrue);
  EXPECT_EQ(SizeOf(*view), std::make_pair(2 * kWidth, 2 * kHeight));
  ViewRect r = Rect(5000, 5000);
  EXPECT_EQ(view->checkSizeConstraint(&r), kResultTrue);
  EXPECT_EQ(std::make_pair(r.getWidth(), r.getHeight()), std::make_pair(2 * kMaxWidth, 2 * kMaxHeight));
  for (const float refused : {0.f, -1.f, 50.f}) EXPECT_EQ(scaling->setContentScaleFactor(refused), kResultFalse);

  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  const unsigned long parent = x->MakeParent(800, 600);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
  const unsigned long child = x->OnlyChild(parent);
  EXPECT_EQ(x->Size(child), (std::array<int, 2>{2 * kWidth, 2 * kHeight}));
  EXPECT_TRUE(frame.requests.empty()) << "the host read the size before it gave the window";

  EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultTrue);
  EXPECT_EQ(frame.requests, (std::vector<std::pair<int, int>>{{300, 180}}));
  EXPECT_EQ(SizeOf(*view), std::make_pair(300, 180));
  EXPECT_EQ(x->Size(child), (std::array<int, 2>{300, 180}));
  EXPECT_TRUE(TurnsUntil([&] {
    const auto p = x->Pixel(child, int(1.5f * kLampL) + 5, int(1.5f * kLampT) + 5);  // background at 2
    return std::abs(p[0] - kLampOff[0]) <= 1 && std::abs(p[1] - kLampOff[1]) <= 1 && std::abs(p[2] - kLampOff[2]) <= 1;
  })) << "the lamp drawn at the host's scale";

  EXPECT_EQ(view->removed(), kResultOk);
  x->DestroyWindow(parent);
}

TEST_F(Vst3EditorViewTest, EmbedsDrawsTakesInputAndResizesThroughTheHostsRunLoop)
{
  KV_NEED_X_SERVER(x);
  IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
  ASSERT_TRUE(view);
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  const unsigned long parent = x->MakeParent(800, 600);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
  ASSERT_EQ(frame.timers.size(), 1u);
  EXPECT_EQ(frame.timers[0].second, Linux::TimerInterval(iplug::window::FrameRateCap::TimerIntervalMs(kFPS)));
  ASSERT_EQ(frame.handlers.size(), 1u);
  EXPECT_GE(frame.handlers[0].second, 0);
  const unsigned long child = x->OnlyChild(parent);
  ASSERT_NE(child, 0u);

  const auto shows = [&](int px, int py, const unsigned char(&rgb)[3]) {
    return TurnsUntil([&] {
      const auto p = x->Pixel(child, px, py);
      return std::abs(p[0] - rgb[0]) <= 1 && std::abs(p[1] - rgb[1]) <= 1 && std::abs(p[2] - rgb[2]) <= 1;
    });
  };
  EXPECT_TRUE(shows(int(kLampL) + 10, int(kLampT) + 10, kLampOff));

  // A click on the lamp is an edit the host hears of.
  handler.edits.clear();
  x->Click(child, int(kLampL) + 10, int(kLampT) + 10);
  EXPECT_TRUE(TurnsUntil([&] { return controller->getParamNormalized(kLit) == 1.0; }));
  EXPECT_EQ(handler.edits, (std::vector<std::string>{"begin 0", "perform 0 1.00", "end 0"}));
  EXPECT_TRUE(shows(int(kLampL) + 10, int(kLampT) + 10, kLampOn));

  // The host sizes the view.
  ViewRect r = Rect(300, 180);
  EXPECT_EQ(view->onSize(&r), kResultOk);
  EXPECT_EQ(SizeOf(*view), std::make_pair(300, 180));
  EXPECT_EQ(x->Size(child), (std::array<int, 2>{300, 180}));

  // Dragging the corner asks the host through the frame; a refusal keeps the size.
  frame.agree = false;
  x->Drag(child, {295, 175}, {360, 216});
  for (int i = 0; i < 5; ++i) frame.Turn();
  ASSERT_FALSE(frame.requests.empty());
  EXPECT_EQ(frame.requests.back(), std::make_pair(360, 216));
  EXPECT_EQ(SizeOf(*view), std::make_pair(300, 180));

  frame.agree = true;
  frame.requests.clear();
  x->Drag(child, {295, 175}, {1000, 1000});  // far past the limits: the editor stops at its largest size
  for (int i = 0; i < 5; ++i) frame.Turn();
  for (const auto& [w, h] : frame.requests) {
    EXPECT_LE(w, kMaxWidth);
    EXPECT_LE(h, kMaxHeight);
  }
  EXPECT_EQ(SizeOf(*view), std::make_pair(kMaxWidth, kMaxHeight));
  EXPECT_EQ(x->Size(child), (std::array<int, 2>{kMaxWidth, kMaxHeight}));
  x->Drag(child, {kMaxWidth - 10, kMaxHeight - 10}, {360, 216});
  for (int i = 0; i < 5; ++i) frame.Turn();
  ASSERT_FALSE(frame.requests.empty());
  EXPECT_EQ(frame.requests.back(), std::make_pair(360, 216));
  EXPECT_EQ(SizeOf(*view), std::make_pair(360, 216));
  EXPECT_EQ(x->Size(child), (std::array<int, 2>{360, 216}));

  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_TRUE(frame.handlers.empty());
  EXPECT_EQ(x->OnlyChild(parent), 0u);
  x->DestroyWindow(parent);
}

// An editor whose pages differ in size and in whether the host may resize them switches pages in a host window that
// was made resizable or fixed when it opened: the window takes each page's size, whichever page it opened on.
TEST_F(Vst3EditorViewTest, PageSwitchesSizeAHostWindowThatWasMadeFixedOrResizableWhenItOpened)
{
  KV_NEED_X_SERVER(x);
  const std::pair<int, int> resizablePage{kWidth, kHeight}, fixedPage{kFixedWidth, kFixedHeight};
  for (const bool opensFixed : {false, true}) {
    SCOPED_TRACE(opensFixed ? "opened on the fixed page" : "opened on the resizable page");
    controller->setParamNormalized(kFixedPage, opensFixed ? 1.0 : 0.0);
    IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
    ASSERT_TRUE(view);
    frame.OpenWindow(*view);
    EXPECT_EQ(frame.window->resizable, !opensFixed);
    const unsigned long parent = x->MakeParent(kMaxWidth, kMaxHeight);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    for (const bool fixed : {!opensFixed, opensFixed, !opensFixed}) {
      controller->setParamNormalized(kFixedPage, fixed ? 1.0 : 0.0);
      const std::pair<int, int> page = fixed ? fixedPage : resizablePage;
      const char* const name = fixed ? "the fixed page" : "the resizable page";
      EXPECT_TRUE(TurnsUntil([&] { return SizeOf(*view) == page; })) << "switched to " << name;
      EXPECT_EQ(frame.window->size, page) << "the host's window after the switch to " << name;
    }
    EXPECT_EQ(view->removed(), kResultOk);
    view = nullptr;
    frame.window.reset();
    x->DestroyWindow(parent);
  }
}

TEST_F(Vst3EditorViewTest, IdleRunsOnTheFramesRunLoopWhenTheHostContextOffersNone)
{
  KV_NEED_X_SERVER(x);
  const unsigned long parent = x->MakeParent(400, 300);
  IPtr<IPlugView> view = AttachedView(parent);
  ASSERT_TRUE(view);
  EXPECT_TRUE(TurnsUntil([&] { return controller->getParamNormalized(kIdled) == 1.0; }));
  EXPECT_EQ(view->removed(), kResultOk);
  x->DestroyWindow(parent);
}

// The host offers no run loop of its own, only the frame's (as Ardour): idle comes from the kit's own thread whenever
// no attached view ticks, from the view's frame timer while one does, at the same pace either way.
TEST_F(Vst3EditorViewTest, IdleKeepsItsPaceWhileTheViewIsCreatedAttachedRemovedAndAttachedAgain)
{
  KV_NEED_X_SERVER(x);
  const unsigned long parent = x->MakeParent(400, 300);
  IPtr<IPlugView> view;
  const auto attach = [&] {
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(frame.timers.size(), 1u);
  };
  const auto remove = [&] {
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty());
  };
  // The host hides or shows its window; the view finds out within a second and changes its timer's pace.
  const auto showParent = [&](bool shown) {
    x->SetMapped(parent, shown);
    ASSERT_TRUE(TurnsUntil([&] { return frame.Paced(shown); }))
      << "the timer's pace " << frame.Interval() << " ms";
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    bool viewTicks;  // else the kit's own thread
  };
  const Step steps[] = {
    {"no view", [] {}, false},
    {"a view created, not attached",
     [&] {
       view = owned(controller->createView(ViewType::kEditor));
       ASSERT_TRUE(view);
       view->setFrame(&frame);
     },
     false},
    {"attached", attach, true},
    {"the host's window hidden", [&] { showParent(false); }, false},
    {"shown again", [&] { showParent(true); }, true},
    {"hidden and removed",
     [&] {
       showParent(false);
       remove();
       x->SetMapped(parent, true);
     },
     false},
    {"attached again", attach, true},
    {"removed and released",
     [&] {
       remove();
       view = nullptr;
     },
     false},
  };
  const auto count = [&](ParamID id) { return controller->normalizedParamToPlain(id, controller->getParamNormalized(id)); };
  for (const Step& step : steps) {
    step.act();
    if (::testing::Test::HasFatalFailure()) return;
    // Eight ticks span seven periods of 33 ms; at the editor's frame rate (50 a second) they would take 140 ms.
    const double ticks = count(kIdleTicks), own = count(kOwnThreadTicks);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(TurnsUntil([&] { return count(kIdleTicks) >= ticks + 8; }))
      << step.what;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(190)) << step.what << ": about 30 ticks a second";
    const double ticked = count(kIdleTicks) - ticks, ownTicked = count(kOwnThreadTicks) - own;
    if (step.viewTicks)
      EXPECT_EQ(ownTicked, 0.0) << step.what << ": the own thread never meets an attached editor";
    else
      EXPECT_GE(ownTicked, ticked - 1.0) << step.what << ": the own thread ticks";  // its last tick may be half done
  }
  x->DestroyWindow(parent);
}

// Out of sight the own thread idles beside the editor: what its ticks leave for the host (an edit, a size) reaches
// the host only on the host's own thread.
TEST_F(Vst3EditorViewTest, OutOfSightTheOwnThreadIdlesAndTheHostHearsOfItOnItsOwnThread)
{
  KV_NEED_X_SERVER(x);
  const unsigned long parent = x->MakeParent(kWidth, kHeight);
  IPtr<IPlugView> view = AttachedView(parent);
  ASSERT_TRUE(view);
  x->SetMapped(parent, false);
  ASSERT_TRUE(TurnsUntil([&] { return frame.Paced(false); }));

  // The probe's idle raises "Idled" with an edit whenever it finds it off with an editor there.
  handler.edits.clear();
  controller->setParamNormalized(kIdled, 0.0);
  const std::string edit = "perform " + std::to_string(kIdled) + " 1.00";
  const auto sent = [&] { return std::find(handler.edits.begin(), handler.edits.end(), edit) != handler.edits.end(); };
  EXPECT_TRUE(TurnsUntil(sent)) << "the own thread's edit reaches the host";
  EXPECT_FALSE(handler.editOffMainThread);

  // A scale asked for once by the own thread's tick: the host hears of it at the view's next tick, on its thread.
  controller->setParamNormalized(kAskScale, 1.0);
  const std::pair<int, int> scaled{int(kWidth * kAskedScale), int(kHeight * kAskedScale)};
  EXPECT_TRUE(TurnsUntil([&] { return !frame.requests.empty(); }));
  EXPECT_EQ(controller->getParamNormalized(kAskScale), 0.0) << "asked by the own thread's tick";
  EXPECT_EQ(frame.requests, (std::vector<std::pair<int, int>>{scaled}));
  EXPECT_FALSE(frame.resizeOffMainThread);
  EXPECT_EQ(SizeOf(*view), scaled);
  EXPECT_EQ(view->removed(), kResultOk);
  x->DestroyWindow(parent);
}

TEST_F(Vst3EditorViewTest, InsideAHiddenHostWindowTheViewsTicksCostNextToNothing)
{
  KV_NEED_X_SERVER(x);
  const unsigned long parent = x->MakeParent(kWidth, kHeight);
  IPtr<IPlugView> view = AttachedView(parent);
  ASSERT_TRUE(view);
  ASSERT_EQ(frame.handlers.size(), 1u);
  double lit = 0.0;
  kvtest::CheckHiddenHostWindow(*x, {parent, x->OnlyChild(parent), int(frame.handlers[0].second),
                                     [&] { frame.Turn(); },
                                     [&] {
                                       lit = 1.0 - lit;
                                       controller->setParamNormalized(kLit, lit);
                                     }});
  EXPECT_EQ(view->removed(), kResultOk);
  x->DestroyWindow(parent);
}

TEST_F(Vst3EditorViewTest, RefusesToAttachWithoutARunLoopOrWithABadParent)
{
  KV_NEED_X_SERVER(x);
  IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
  ASSERT_TRUE(view);
  const unsigned long parent = x->MakeParent(800, 600);
  frame.offerRunLoop = false;
  view->setFrame(&frame);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(x->OnlyChild(parent), 0u);

  frame.offerRunLoop = true;
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeHWND), kInvalidArgument);
  EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kInvalidArgument);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x7ffffff0ul), kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_TRUE(frame.timers.empty());

  // Released while attached: the view detaches itself.
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
  view = nullptr;
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(x->OnlyChild(parent), 0u);
  x->DestroyWindow(parent);
}

}  // namespace
