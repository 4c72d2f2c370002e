#pragma once
// A row of labelled segments of which one is selected: bound to an enumerated parameter, or read and written through
// a getter and setter for a choice that spans several parameters.
#include <functional>
#include <string>
#include <vector>

#include <nanovg.h>

#include "kit/graphics/IControl.h"

namespace kelvara {

class SegmentedControl : public iplug::igraphics::IControl {
public:
  using Getter = std::function<int()>;
  using Setter = std::function<void(int)>;

  SegmentedControl(const iplug::igraphics::IRECT& box, int paramIdx, std::vector<std::string> labels, float fontSize,
                   NVGcolor accent, Getter getter = nullptr, Setter setter = nullptr);

  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;

  // The getter's answer, else the bound parameter's whole value, else 0.
  int SelectedIndex() const;
  int SegmentAt(float x) const;

private:
  std::vector<std::string> labels;
  float fontSize;
  NVGcolor accent;
  Getter getter;
  Setter setter;
  int hovered = -1;
};

}  // namespace kelvara
