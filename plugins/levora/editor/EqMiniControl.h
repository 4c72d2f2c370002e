#pragma once
// The small picture of the viewed track's UNMASK EQ on the track page; a click opens the large EQ view.
#include <functional>

#include "Controls.h"

namespace levora {

namespace ui {
void DrawEqMini(NVGcontext* vg, const Rect& r, const ViewModel& vm, bool hovered);
}

class EqMiniControl : public GsControl {
public:
  EqMiniControl(const ui::Rect& r, const ViewModel& viewModel, std::function<void()> click);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

private:
  const ViewModel* viewModel;
  std::function<void()> click;
};

}  // namespace levora
