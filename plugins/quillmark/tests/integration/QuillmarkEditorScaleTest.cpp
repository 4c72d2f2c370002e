// The editor at the host's scale and, where the host names none, at the desktop's (Xft.dpi / 96), in both formats,
// through hosts of the test's own that make these calls: CLAP set_scale and get_size, VST3's content scale factor.
// The editor fills the window it is given, drawn at the scale, not magnified.
#include <gtest/gtest.h>

#include <array>
#include <clap/ext/gui.h>
#include <cstring>
#include <memory>
#include <string>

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
  // What adjust_size makes of a size.
  std::array<int, 2> Adjusted(int width, int height)
  {
    uint32_t w = uint32_t(width), h = uint32_t(height);
    gui->adjust_size(plugin, &w, &h);
    return {int(w), int(h)};
  }

private:
  kvtest::ClapModule module;
  kvtest::FakeHost host;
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

INSTANTIATE_TEST_SUITE_P(BothFormats, QuillmarkEditorScale,
                         ::testing::Values(ScaleCase{"ClapHostScale", true, true},
                                           ScaleCase{"ClapDesktopScale", true, false},
                                           ScaleCase{"Vst3HostScale", false, true},
                                           ScaleCase{"Vst3DesktopScale", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
