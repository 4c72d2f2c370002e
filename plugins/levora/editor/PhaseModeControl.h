#pragma once
// The EQ view's phase-mode list: the filter mode the viewed track's UNMASK EQ runs in, and the latency it costs.
#include <functional>

#include "Controls.h"

namespace levora {

namespace ui {
constexpr int kPhaseModeCount = 3;
// "Zero Latency", "Minimum Phase", "Linear Phase"; a mode outside 0..2 names the nearest end.
const char* PhaseModeName(int mode);
// The menu entry of a mode, with its latency.
const char* PhaseModeMenuText(int mode);
// "PHASE", the mode, a chevron and, from one sample on, the latency.
void DrawPhaseModeRow(NVGcontext* vg, const Rect& r, int mode, int latencySamples, bool hovered);
}  // namespace ui

class PhaseControl : public GsControl {
public:
  PhaseControl(const ui::Rect& r, const ViewModel& viewModel, std::function<void(int32_t)> choose);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
  void Draw(IGraphics& g) override;
  // What choosing entry k of the list does: modes 0..2 go to the callback, anything else is ignored.
  void Choose(int entry);
  // The mode list as the last press built it.
  const iplug::igraphics::IPopupMenu& Menu() const { return menu; }

private:
  const ViewModel* viewModel;
  std::function<void(int32_t)> choose;
  iplug::igraphics::IPopupMenu menu;
};

}  // namespace levora
