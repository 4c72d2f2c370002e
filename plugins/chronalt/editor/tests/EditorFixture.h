#pragma once
// One instance of the plug-in with its editor rendered offscreen: clocks replaced, settings in a folder of its own,
// pointer events and pixel probes in editor units.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "Chronalt.h"
#include "ChronaltEditor.h"
#include "Clock.h"
#include "Controls.h"
#include "EditorLayout.h"
#include "Translations.h"
#include "kit/core/tests/TestDoubles.h"
#include "kit/window/OffscreenEditor.h"
#include "tests/support/TempFolder.h"

namespace chronalt::test {

class FormatHost : public iplug::test::RecordingHost {
public:
  const char* FormatName() const override { return format; }
  const char* format = "VST3";
};

inline double gSteady = 1000.0;
inline double gWall = 1.8e9;
inline double SteadyNow() { return gSteady; }
inline double WallNow() { return gWall; }

class ChronaltEditor : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    SetSteadyClockSource(&SteadyNow);
    SetWallClockSource(&WallNow);
    SaveLanguageSetting(kLanguageEnglish, LanguageFilePath());
  }
  void TearDown() override
  {
    editor.reset();
    plug.reset();
    SetSteadyClockSource(nullptr);
    SetWallClockSource(nullptr);
    SaveLanguageSetting(kLanguageEnglish, "");
  }

  // A new instance with its editor open; false with the reason when the editor cannot open.
  void Open()
  {
    plug = std::make_unique<Chronalt>(iplug::InstanceInfo{});
    plug->SetHostBridge(&host);
    plug->SetSampleRateAndBlockSize(48000.0, 512);
    plug->OnReset();
    InstallEditor(*plug);
    std::string error;
    editor = iplug::window::OffscreenEditor::Open(*plug, error);
    ASSERT_TRUE(editor) << error;
    Tick();
  }
  // One counting tick a little later, with its editor update.
  void Tick()
  {
    gSteady += 0.2;
    gWall += 0.2;
    plug->OnIdle();
  }
  void Render() { ASSERT_TRUE(editor->Render()); }

  iplug::igraphics::IGraphics& G() { return editor->Graphics(); }
  template <typename T = IControl>
  T* Tagged(int tag)
  {
    return dynamic_cast<T*>(G().GetControlWithTag(tag));
  }
  DisplayControl& Display() { return *Tagged<DisplayControl>(kControlTagDisplay); }
  OverlayControl& Overlay() { return *Tagged<OverlayControl>(kControlTagOverlay); }
  // The first control of a class whose rectangle holds the point.
  template <typename T>
  T* At(float x, float y)
  {
    T* found = nullptr;
    G().ForAllControls([&](IControl& c) {
      if (!found && c.GetRECT().Contains(x, y)) found = dynamic_cast<T*>(&c);
    });
    return found;
  }

  void Click(float x, float y, bool shift = false)
  {
    const iplug::igraphics::IMouseMod mod(true, false, shift);
    G().OnMouseOver(x, y, iplug::igraphics::IMouseMod());
    G().OnMouseDown(x, y, mod);
    G().OnMouseUp(x, y, mod);
  }
  void Hover(float x, float y) { G().OnMouseOver(x, y, iplug::igraphics::IMouseMod()); }
  void Wheel(float x, float y, float d, bool shift = false)
  {
    G().OnMouseWheel(x, y, iplug::igraphics::IMouseMod(false, false, shift), d);
  }

  // Types into the open text entry, one character at a time, and commits it with Return.
  void Type(const std::string& text)
  {
    for (char c : text) {
      const char one[2] = {c, 0};
      G().OnKeyDown(0, 0, iplug::igraphics::IKeyPress(one, iplug::igraphics::kVK_NONE));
    }
    G().OnKeyDown(0, 0, iplug::igraphics::IKeyPress("", iplug::igraphics::kVK_RETURN));
  }

  double Param(int index) const
  {
    const iplug::IParam* param = plug->GetParam(index);
    if (!param) ADD_FAILURE() << "no parameter " << index;
    return param ? param->Value() : std::nan("");
  }
  void SetParam(int index, double value)
  {
    iplug::IParam* param = plug->GetParam(index);
    ASSERT_NE(param, nullptr) << "no parameter " << index;
    param->Set(value);
    plug->SendParameterValueFromDelegate(index, value, false);
  }

  std::array<uint8_t, 4> Pixel(float x, float y) { return editor->PixelAtUnits(x, y); }
  int Count(float x, float y, float w, float h, const std::function<bool(std::array<uint8_t, 4>)>& test)
  {
    return editor->CountPixelsInUnits(x, y, w, h, test);
  }

  kelvara::test::TempFolder folder{"chronalt-editor"};
  FormatHost host;
  std::unique_ptr<Chronalt> plug;
  std::unique_ptr<iplug::window::OffscreenEditor> editor;
};

// A pixel near a colour.
inline std::function<bool(std::array<uint8_t, 4>)> Near(int r, int g, int b, int tolerance = 24)
{
  return [=](std::array<uint8_t, 4> p) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
  };
}

}  // namespace chronalt::test
