#pragma once
// The corner grip of the maker's resizable editors: the kit's corner resizer drawn as three diagonal strokes that
// light up in cyan while hovered or resizing. Products derive their own grip from it (or name it) and keep the
// kit's sizing and resizing.
#include <nanovg.h>

#include "kit/graphics/ICornerResizerControl.h"

namespace kelvara::ui {

// Draws the strokes into the corner (right, bottom) in editor units. gripSize is in screen pixels; a drawScale of
// 0 or below counts as 0.1.
void DrawResizeGrip(NVGcontext* vg, float right, float bottom, float gripSize, float drawScale, bool resizing,
                    bool mouseOver);

class ResizeGripControl : public iplug::igraphics::ICornerResizerControl {
public:
  using ICornerResizerControl::ICornerResizerControl;

  void Draw(iplug::igraphics::IGraphics& g) override;
};

}  // namespace kelvara::ui
