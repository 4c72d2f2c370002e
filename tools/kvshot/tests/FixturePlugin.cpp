// A tiny product for kvshot's tests: one parameter shown as a red bar from the left edge; a click sets it from the
// pointer's x, a double click opens a text entry for it, Escape paints the editor blue.
#include <cstdlib>
#include <string>

#include "kit/core/Plugin.h"
#include "kit/graphics/IGraphics.h"

namespace {

using namespace iplug::igraphics;

iplug::Config FixtureConfig()
{
  iplug::Config c;
  c.nParams = 1;
  c.pluginName = "Shot Fixture";
  c.hasUI = true;
  c.editorWidth = 100;
  c.editorHeight = 60;
  return c;
}

class BarControl : public IControl {
public:
  explicit BarControl(const IRECT& r) : IControl(r, 0) {}

  void Draw(IGraphics& g) override
  {
    NVGcontext* vg = g.GetDrawContext();
    if (mBlue) {
      nvgBeginPath(vg);
      nvgRect(vg, 0, 0, GetRECT().W(), GetRECT().H());
      nvgFillColor(vg, nvgRGBA(0, 0, 255, 255));
      nvgFill(vg);
    }
    nvgBeginPath(vg);
    nvgRect(vg, 0, 0, float(GetValue()) * GetRECT().W(), GetRECT().H());
    nvgFillColor(vg, nvgRGBA(255, 0, 0, 255));
    nvgFill(vg);
  }
  void OnMouseDown(float x, float, const IMouseMod&) override { SetValueFromUserInput(x / GetRECT().W()); }
  void OnMouseDblClick(float, float, const IMouseMod&) override
  {
    GetUI()->CreateTextEntry(*this, IText(12.f), IRECT(10, 10, 90, 30), "");
  }
  void OnTextEntryCompletion(const char* text, int) override
  {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end != text && *end == '\0') SetValueFromUserInput(v);
  }
  bool OnKeyDown(float, float, const IKeyPress& key) override
  {
    if (key.VK != kVK_ESCAPE) return false;
    mBlue = true;
    SetDirty(false);
    return true;
  }

private:
  bool mBlue = false;
};

class ShotFixture : public iplug::Plugin {
public:
  ShotFixture() : Plugin(iplug::InstanceInfo{}, FixtureConfig())
  {
    GetParam(0)->InitDouble("Level", 0.0, 0.0, 1.0, 0.0);
    mMakeGraphicsFunc = [this] { return MakeGraphics(*this, 100, 60); };
    mLayoutFunc = [](IGraphics* g) {
      if (g->NControls() > 0) return;
      g->AttachControl(new BarControl(g->GetBounds()));
    };
  }
};

}  // namespace

iplug::Plugin* iplug::MakePlug(const iplug::InstanceInfo&) { return new ShotFixture(); }
