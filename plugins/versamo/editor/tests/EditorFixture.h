#pragma once
// One instance with fake hosted plug-ins and a fixed list of installed ones, its editor rendered offscreen: the clock
// replaced, the host's gestures recorded, the texts of each frame collected, pointer events in editor units.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContainerControl.h"
#include "Drawing.h"
#include "FakePlugin.h"
#include "KVVersamo.h"
#include "Params.h"
#include "kit/window/OffscreenEditor.h"

namespace pc::test {

namespace ig = iplug::igraphics;

class Bridge final : public iplug::IHostBridge {
public:
  void BeginEdit(int idx) override { gestures.push_back("begin " + std::to_string(idx)); }
  void PerformEdit(int idx, double) override { gestures.push_back("set " + std::to_string(idx)); }
  void EndEdit(int idx) override { gestures.push_back("end " + std::to_string(idx)); }
  void LatencyChanged() override { ++latencyChanges; }
  const char* FormatName() const override { return format; }
  std::vector<std::string> gestures;
  int latencyChanges = 0;
  const char* format = "VST3";
};

// Installed plug-ins of the AU format load without their file being opened, which suits fakes.
inline PluginRef Installed(const std::string& name, const std::string& path, const std::string& category = "Dynamics")
{
  return PluginRef{kFormatAu, path, "", name, "Fakes", category};
}

class VersamoEditor : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    SetDrawnTextObserver([this](const DrawnText& t) { texts.push_back(t); });
  }
  void TearDown() override
  {
    SetDrawnTextObserver(nullptr);
    editor.reset();
    plug.reset();
  }

  // A new instance with its editor open and one frame drawn.
  void Open()
  {
    plug = std::make_unique<KVVersamo>(iplug::InstanceInfo{}, MakeLoader(fakes));
    plug->SetHostBridge(&bridge);
    plug->SetClock([this] { return now; });
    plug->SetScanner([this] {
      ++scans;
      return installed;
    });
    plug->SetSampleRateAndBlockSize(48000.0, 512);
    plug->OnReset();
    std::string error;
    editor = iplug::window::OffscreenEditor::Open(*plug, error);
    ASSERT_TRUE(editor) << error;
    Idle();
    Render();
  }
  // One idle tick a little later, with its view refresh.
  void Idle(double seconds = 0.2)
  {
    now += seconds;
    plug->OnIdle();
  }
  void Render()
  {
    texts.clear();
    ASSERT_TRUE(editor->Render());
  }
  // The fake names itself "Fake " + path.
  void Load(int chain, int slot, const std::string& path)
  {
    const std::string error =
        plug->Engine().LoadPlugin(chain, slot, PluginRef{kFormatClap, path, "", "Fake " + path, "Fakes", ""}, nullptr, false);
    ASSERT_EQ(error.empty(), path.rfind("missing", 0) != 0) << error;
  }

  ig::IGraphics& G() { return editor->Graphics(); }
  ContainerControl& Control() { return *dynamic_cast<ContainerControl*>(G().GetControl(0)); }
  ViewState& View() { return Control().View(); }

  void Press(float x, float y, ig::IMouseMod mod = ig::IMouseMod(true)) { G().OnMouseDown(x, y, mod); }
  void Release(float x, float y, ig::IMouseMod mod = ig::IMouseMod(true)) { G().OnMouseUp(x, y, mod); }
  void Click(float x, float y, ig::IMouseMod mod = ig::IMouseMod(true))
  {
    G().OnMouseOver(x, y, ig::IMouseMod());
    Press(x, y, mod);
    Release(x, y, mod);
  }
  void Drag(float x1, float y1, float x2, float y2, ig::IMouseMod mod = ig::IMouseMod(true))
  {
    Press(x1, y1, mod);
    for (int i = 1; i <= 8; ++i) {
      const float t = float(i) / 8;
      G().OnMouseDrag(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, 0, 0, mod);
    }
    Release(x2, y2, mod);
  }
  bool Key(int vk, const char* text = "", bool ctrl = false)
  {
    return G().OnKeyDown(0, 0, ig::IKeyPress(text, vk, false, ctrl));
  }

  double Value(int idx) const { return plug->GetParam(idx)->Value(); }
  void SetPlain(int idx, double value) { plug->SetParameterFromHost(idx, plug->GetParam(idx)->ToNormalized(value)); }
  std::string Status() const { return plug->StatusText() ? plug->StatusText() : ""; }

  // The texts of the last frame that equal text.
  std::vector<DrawnText> Find(const std::string& text) const
  {
    std::vector<DrawnText> found;
    for (const DrawnText& t : texts)
      if (t.text == text) found.push_back(t);
    return found;
  }
  bool Drawn(const std::string& text) const { return !Find(text).empty(); }
  // The one text drawn with its anchor at (x, y), empty when none.
  std::string TextAt(float x, float y) const
  {
    for (const DrawnText& t : texts)
      if (std::abs(t.x - x) < 0.01f && std::abs(t.y - y) < 0.01f) return t.text;
    return {};
  }

  std::array<uint8_t, 4> Pixel(float x, float y) { return editor->PixelAtUnits(x, y); }
  int Count(float x, float y, float w, float h, const std::function<bool(std::array<uint8_t, 4>)>& test)
  {
    return editor->CountPixelsInUnits(x, y, w, h, test);
  }

  std::shared_ptr<FakeLoader> fakes = std::make_shared<FakeLoader>();
  std::vector<PluginRef> installed;
  int scans = 0;
  double now = 1000.0;
  Bridge bridge;
  std::unique_ptr<KVVersamo> plug;
  std::unique_ptr<iplug::window::OffscreenEditor> editor;
  std::vector<DrawnText> texts;
};

// A pixel near a colour.
inline std::function<bool(std::array<uint8_t, 4>)> Near(int r, int g, int b, int tolerance = 24)
{
  return [=](std::array<uint8_t, 4> p) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
  };
}
inline const auto kCyan = Near(62, 232, 242, 30);
inline const auto kAmber = Near(255, 183, 74, 30);

}  // namespace pc::test
