// The editor at the host's scale and, where the host names none, at the desktop's (Xft.dpi / 96), in both formats,
// through hosts of the test's own that make these calls: CLAP set_scale and get_size, VST3's content scale factor.
// The editor fills the window it is given, drawn at the scale, not magnified.
#include <gtest/gtest.h>

#include <array>
#include <clap/ext/gui.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "X11TestDisplay.h"
#include "kit/clap/tests/FakeClapHost.h"
#include "kit/vst3/tests/Vst3TestHost.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstmessage.h"

// After the SDK's headers: Xlib's macros (None, Bool) would change them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace Steinberg;

// The desktop's resources as a desktop session sets them, for the connections made while it lives.
class DesktopDpi {
public:
  DesktopDpi(Display* display, int dpi) : mDisplay(display)
  {
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.c_str()), int(resources.size()));
    XSync(display, False);
  }
  ~DesktopDpi()
  {
    XDeleteProperty(mDisplay, DefaultRootWindow(mDisplay), XA_RESOURCE_MANAGER);
    XSync(mDisplay, False);
  }

private:
  Display* mDisplay;
};

// One editor of either format behind the calls a host makes.
class Editor {
public:
  virtual ~Editor() = default;
  virtual bool SetScale(double scale) = 0;
  virtual std::array<int, 2> Size() = 0;
  virtual bool Resize(int width, int height) = 0;
  virtual bool Embed(unsigned long parent) = 0;
};

// The test host with CLAP's gui extension, keeping the sizes the editor asked for (from JUCE's message thread).
struct GuiHost : kvtest::FakeHost {
  GuiHost()
  {
    host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      auto& self = static_cast<GuiHost&>(Self(h));
      return std::strcmp(id, CLAP_EXT_GUI) == 0 ? &self.gui : self.Extension(id);
    };
  }
  std::vector<std::array<int, 2>> Asked()
  {
    const std::lock_guard guard(lock);
    return asked;
  }

  std::mutex lock;
  std::vector<std::array<int, 2>> asked;
  const clap_host_gui_t gui = {
      [](const clap_host_t*) {},
      [](const clap_host_t* h, uint32_t width, uint32_t height) {
        auto& self = static_cast<GuiHost&>(Self(h));
        const std::lock_guard guard(self.lock);
        self.asked.push_back({int(width), int(height)});
        return true;
      },
      [](const clap_host_t*) { return true; },
      [](const clap_host_t*) { return true; },
      [](const clap_host_t*, bool) {},
  };
};

class ClapEditor final : public Editor {
public:
  ClapEditor() : module(KV_QUILLMARK_CLAP)
  {
    if (!module.Factory()) return;
    plugin = module.Factory()->create_plugin(module.Factory(), &host.host, "com.kelvara-audio.quillmark");
    if (!plugin || !plugin->init(plugin)) return;
    gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    if (gui && !gui->create(plugin, CLAP_WINDOW_API_X11, false)) gui = nullptr;
  }
  ~ClapEditor() override
  {
    if (gui) gui->destroy(plugin);
    if (plugin) plugin->destroy(plugin);
  }
  bool Made() const { return gui != nullptr; }
  bool SetScale(double scale) override { return gui->set_scale(plugin, scale); }
  std::array<int, 2> Size() override
  {
    uint32_t w = 0, h = 0;
    return gui->get_size(plugin, &w, &h) ? std::array<int, 2>{int(w), int(h)} : std::array<int, 2>{0, 0};
  }
  bool Resize(int width, int height) override
  {
    uint32_t w = uint32_t(width), h = uint32_t(height);
    return gui->adjust_size(plugin, &w, &h) && gui->set_size(plugin, w, h);
  }
  bool Embed(unsigned long parent) override
  {
    clap_window_t window{CLAP_WINDOW_API_X11, {}};
    window.x11 = parent;
    return gui->set_parent(plugin, &window) && gui->show(plugin);
  }
  // The editor closed and made again, as a host does when its window is closed and opened.
  bool Reopen()
  {
    gui->destroy(plugin);
    return gui->create(plugin, CLAP_WINDOW_API_X11, false);
  }
  // The host's size in its own units, as it gives it.
  bool SetSize(int width, int height) { return gui->set_size(plugin, uint32_t(width), uint32_t(height)); }
  // Returns once JUCE's message thread has run what was posted to it before (show waits for that thread).
  void AfterPostedMessages() { gui->show(plugin); }
  std::vector<std::array<int, 2>> Asked() { return host.Asked(); }
  // What adjust_size makes of a size.
  std::array<int, 2> Adjusted(int width, int height)
  {
    uint32_t w = uint32_t(width), h = uint32_t(height);
    gui->adjust_size(plugin, &w, &h);
    return {int(w), int(h)};
  }

private:
  kvtest::ClapModule module;
  GuiHost host;
  const clap_plugin_t* plugin = nullptr;
  const clap_plugin_gui_t* gui = nullptr;
};

// Component and controller connected, the controller's view with a frame that agrees to every size asked for.
class Vst3Editor final : public Editor, private IPlugFrame {
public:
  Vst3Editor() : module(std::string(KV_QUILLMARK_VST3) + "/Contents/x86_64-linux/KV Quillmark.so")
  {
    if (!module.Factory()) return;
    PClassInfo info{};
    FUnknown* raw = nullptr;
    for (int32 i = 0; i < module.Factory()->countClasses() && !raw; ++i)
      if (module.Factory()->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, "Audio Module Class") == 0)
        module.Factory()->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&raw));
    component = owned(static_cast<Vst::IComponent*>(raw));
    TUID controllerId;
    if (!component || component->initialize(static_cast<Vst::IHostApplication*>(&context)) != kResultOk || component->getControllerClassId(controllerId) != kResultOk)
      return;
    raw = nullptr;
    module.Factory()->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&raw));
    controller = owned(static_cast<Vst::IEditController*>(raw));
    if (!controller || controller->initialize(static_cast<Vst::IHostApplication*>(&context)) != kResultOk) return;
    FUnknownPtr<Vst::IConnectionPoint> a(component), b(controller);
    if (a && b) {
      a->connect(b);
      b->connect(a);
    }
    view = owned(controller->createView(Vst::ViewType::kEditor));
    if (view) view->setFrame(this);
  }
  ~Vst3Editor() override
  {
    if (view) {
      if (embedded) view->removed();
      view->setFrame(nullptr);
      view = nullptr;
    }
    FUnknownPtr<Vst::IConnectionPoint> a(component), b(controller);
    if (a && b) {
      a->disconnect(b);
      b->disconnect(a);
    }
    if (controller) controller->terminate();
    if (component) component->terminate();
  }
  bool Made() const { return view != nullptr; }
  bool SetScale(double scale) override
  {
    FUnknownPtr<IPlugViewContentScaleSupport> scaling(view);
    return scaling && scaling->setContentScaleFactor(float(scale)) == kResultTrue;
  }
  std::array<int, 2> Size() override
  {
    ViewRect r;
    return view->getSize(&r) == kResultOk ? std::array<int, 2>{r.getWidth(), r.getHeight()} : std::array<int, 2>{0, 0};
  }
  bool Resize(int width, int height) override
  {
    ViewRect r(0, 0, width, height);
    return view->checkSizeConstraint(&r) == kResultTrue && view->onSize(&r) == kResultTrue;
  }
  bool Embed(unsigned long parent) override
  {
    embedded = view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk;
    return embedded;
  }

private:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  KVTEST_NO_REFCOUNT
  tresult PLUGIN_API resizeView(IPlugView* v, ViewRect* rect) override { return v->onSize(rect); }

  kvtest::Module module;
  kvtest::HostContext context{false};
  IPtr<Vst::IComponent> component;
  IPtr<Vst::IEditController> controller;
  IPtr<IPlugView> view;
  bool embedded = false;
};

std::unique_ptr<Editor> Make(bool clap)
{
  if (clap) {
    auto editor = std::make_unique<ClapEditor>();
    return editor->Made() ? std::move(editor) : nullptr;
  }
  auto editor = std::make_unique<Vst3Editor>();
  return editor->Made() ? std::move(editor) : nullptr;
}

// Aligned 2 x 2 blocks of pixels in a part of the window whose pixels differ: none where a picture drawn at 1x
// was magnified, many along the edges of text drawn at 2x.
int MixedBlocks(kvtest::X11TestDisplay& display, unsigned long window, int x0, int y0, int w, int h)
{
  int mixed = 0;
  for (int y = y0; y < y0 + h; y += 2)
    for (int x = x0; x < x0 + w; x += 2) {
      const auto a = display.Pixel(window, x, y);
      mixed += a != display.Pixel(window, x + 1, y) || a != display.Pixel(window, x, y + 1) ||
               a != display.Pixel(window, x + 1, y + 1);
    }
  return mixed;
}

// The editor's dark card there, not the window's own background.
bool Card(kvtest::X11TestDisplay& display, unsigned long window, int x, int y)
{
  const auto p = display.Pixel(window, x, y);
  return p[0] > 20 && p[0] < 80 && p[2] < 90;
}

// A click at a point of a window through the server, as a person's: JUCE takes it at the time the server gives.
void ClickAt(Display* display, unsigned long window, int x, int y)
{
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX - 20, rootY + 20, CurrentTime);  // moved there, as a hand would
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}

struct ScaleCase {
  const char* name;
  bool clap;
  bool hostNamesScale;  // else the desktop's resources say 192 dpi
};

class QuillmarkEditorScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(QuillmarkEditorScale, EditorIsDrawnAtTwiceItsSizeAndFillsItsWindow)
{
  KV_NEED_X_SERVER(display);
  std::unique_ptr<DesktopDpi> desktop;
  if (!GetParam().hostNamesScale) desktop = std::make_unique<DesktopDpi>(display->Display(), 192);
  auto editor = Make(GetParam().clap);
  ASSERT_TRUE(editor);
  if (GetParam().hostNamesScale) {
    ASSERT_TRUE(editor->SetScale(2.0));
  }
  EXPECT_EQ(editor->Size(), (std::array<int, 2>{1520, 940}));

  const unsigned long parent = display->MakeParent(1520, 940);
  ASSERT_TRUE(editor->Embed(parent));
  // Near the card's bottom right corner, at twice its place: drawn once the editor's first picture is in.
  ASSERT_TRUE(kvtest::X11TestDisplay::Until([&] { return Card(*display, parent, 1200, 860); }, [] {}));
  // The header's caption "KANAL" (from 26, 9 to 55 in the editor's own pixels): drawn at 2x, not magnified.
  const int mixed = MixedBlocks(*display, parent, 52, 44, 100, 40);
  EXPECT_GT(mixed, 20) << mixed;

  // The host sizes the window: the editor fills the new size (its limits are at the scale too).
  XResizeWindow(display->Display(), parent, 1600, 1000);
  ASSERT_TRUE(editor->Resize(1600, 1000));
  EXPECT_EQ(editor->Size(), (std::array<int, 2>{1600, 1000}));
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return Card(*display, parent, 1560, 960); }, [] {}));
  if (auto* clap = dynamic_cast<ClapEditor*>(editor.get())) {
    EXPECT_EQ(clap->Adjusted(100, 5000), (std::array<int, 2>{1120, 2400}));
  }
}

// A CLAP host that names no scale and shows the editor in a window sized in logical pixels of its own (a Qt host
// under QT_SCALE_FACTOR=2 asked for 760 x 470 and made a window of 1520 x 940; at 192 dpi it took the 1520 x 940 it
// was told for logical pixels too): the editor fills the window at the host's scale, speaks the host's units from
// then on and takes clicks where it draws. A window merely larger than the editor, or a host that said its scale,
// changes nothing.
TEST(QuillmarkClapEditorScale, AHostCountingInLogicalPixelsGetsAnEditorThatFillsItsWindow)
{
  KV_NEED_X_SERVER(display);
  const struct {
    const char* what;
    int desktopDpi;
    double hostScale;  // 0: none
    int parentWidth, parentHeight;
    std::array<int, 2> hostSize;  // in the host's units, once shown
    std::vector<std::array<int, 2>> asked;
    double pixels;   // per host unit
    bool clickGear;  // where the scale changed under the open window
  } cases[] = {
      {"twice what it was told", 96, 0.0, 1520, 940, {760, 470}, {}, 2.0, true},
      {"twice, on a desktop at 2 already", 192, 0.0, 3040, 1880, {760, 470}, {{760, 470}}, 2.0, false},
      {"room to spare", 96, 0.0, 1200, 900, {760, 470}, {}, 1.0, false},
      {"a host that said its scale", 96, 1.0, 1520, 940, {760, 470}, {}, 1.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DesktopDpi desktop(display->Display(), c.desktopDpi);
    auto made = std::make_unique<ClapEditor>();
    ClapEditor& editor = *made;
    ASSERT_TRUE(editor.Made());
    if (c.hostScale > 0.0) {
      ASSERT_TRUE(editor.SetScale(c.hostScale));
    }
    const unsigned long parent = display->MakeParent(c.parentWidth, c.parentHeight);
    ASSERT_TRUE(editor.Embed(parent));
    // The card's first picture, near its top left corner; then whatever that picture set off has run.
    ASSERT_TRUE(kvtest::X11TestDisplay::Until([&] { return Card(*display, parent, 20, 60); }, [] {}));
    editor.AfterPostedMessages();
    EXPECT_EQ(editor.Size(), c.hostSize);
    EXPECT_EQ(editor.Asked(), c.asked);
    if (!c.asked.empty()) {
      // The host makes its window the size asked for, in its units.
      XResizeWindow(display->Display(), parent, 1520, 940);
      ASSERT_TRUE(editor.SetSize(c.asked[0][0], c.asked[0][1]));
    }
    const int right = int(c.hostSize[0] * c.pixels), bottom = int(c.hostSize[1] * c.pixels);
    EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return Card(*display, parent, right - 40, bottom - 40); }, [] {}));
    if (c.pixels > 1.0) {
      EXPECT_GT(MixedBlocks(*display, parent, 52, 44, 100, 40), 20) << "drawn at 2x, not magnified";
      if (c.clickGear) {
        // The gear at its place drawn at 2x opens the settings panel below it.
        const auto before = display->Pixel(parent, 1200, 200);
        ClickAt(display->Display(), parent, 1450, 64);
        EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return display->Pixel(parent, 1200, 200) != before; }, [] {}));
      }
      // The host's next size is in its units too.
      XResizeWindow(display->Display(), parent, 1600, 1000);
      ASSERT_TRUE(editor.SetSize(800, 500));
      EXPECT_EQ(editor.Size(), (std::array<int, 2>{800, 500}));
      EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return Card(*display, parent, 1560, 960); }, [] {}));
      // The next editor of the instance speaks the host's units from the start.
      ASSERT_TRUE(editor.Reopen());
      EXPECT_EQ(editor.Size(), (std::array<int, 2>{760, 470}));
    }
    made.reset();
    display->DestroyWindow(parent);
  }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, QuillmarkEditorScale,
                         ::testing::Values(ScaleCase{"ClapHostScale", true, true},
                                           ScaleCase{"ClapDesktopScale", true, false},
                                           ScaleCase{"Vst3HostScale", false, true},
                                           ScaleCase{"Vst3DesktopScale", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
