#pragma once
// The two on/off buttons of the editor: the polarity toggle beside each value box and the bypass button.
#include "kit/graphics/IControl.h"

namespace kelvara {

// A bool parameter flipped by a left click.
class ToggleControl : public iplug::igraphics::IControl {
public:
  using IControl::IControl;
  bool IsOn() const { return GetValue() > 0.5; }
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
};

class PhaseControl : public ToggleControl {
public:
  // The glow of the lit symbol is round and reaches past the rectangle.
  PhaseControl(const iplug::igraphics::IRECT& bounds, int paramIdx);
  void Draw(iplug::igraphics::IGraphics& g) override;  // DrawPolaritySymbol
};

class BypassControl : public ToggleControl {
public:
  using ToggleControl::ToggleControl;
  void Draw(iplug::igraphics::IGraphics& g) override;  // DrawBypassButton
};

}  // namespace kelvara
