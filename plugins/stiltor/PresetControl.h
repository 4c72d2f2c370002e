#pragma once
// The preset button and its drop-down menu. The control spans the whole editor so that the open menu catches every
// click (a click outside closes it); while closed only the button is hit.
#include <functional>

#include "kit/graphics/IControl.h"

namespace kelvara {

class PresetControl : public iplug::igraphics::IControl {
public:
  PresetControl(const iplug::igraphics::IRECT& bounds, std::function<int()> currentPreset,
                std::function<void(int)> applyPreset);

  static const iplug::igraphics::IRECT kButton;
  // The menu row under a point, or -1.
  static int PresetMenuRowAt(float x, float y);

  bool IsOpen() const { return open; }
  int HoveredRow() const { return hoveredRow; }
  bool IsButtonHovered() const { return buttonHover; }

  bool IsHit(float x, float y) const override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  bool OnKeyDown(float x, float y, const iplug::igraphics::IKeyPress& key) override;

private:
  void DrawPresetButton(iplug::igraphics::IGraphics& g);
  void DrawPresetMenu(iplug::igraphics::IGraphics& g);
  void Close();

  std::function<int()> currentPreset;
  std::function<void(int)> applyPreset;
  bool open = false;
  bool buttonHover = false;
  int hoveredRow = -1;
};

}  // namespace kelvara
