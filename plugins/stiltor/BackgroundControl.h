#pragma once
// A control that only draws: the editor's backdrop, painted by a function of the NanoVG context.
#include <functional>

#include "kit/graphics/IGraphics.h"

namespace kelvara {

class BackgroundControl : public iplug::igraphics::IControl {
public:
  BackgroundControl(const iplug::igraphics::IRECT& bounds, std::function<void(NVGcontext*)> draw)
  : IControl(bounds), draw(std::move(draw))
  {
    SetIgnoreMouse(true);
  }

  void Draw(iplug::igraphics::IGraphics& g) override
  {
    if (draw) draw(g.GetDrawContext());
  }

private:
  std::function<void(NVGcontext*)> draw;
};

}  // namespace kelvara
