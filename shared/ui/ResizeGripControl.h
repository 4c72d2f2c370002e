#pragma once
// The corner grip of the maker's resizable editors: the kit's corner resizer drawn as three diagonal strokes that
// light up in cyan while hovered or resizing, and a double-click that returns the editor to its first size at
// scale 1. Products derive their own grip from it (or name it) and keep the kit's sizing and resizing.
#include <nanovg.h>

#include "kit/graphics/ICornerResizerControl.h"

namespace kelvara::ui {

// Draws the strokes into the corner (right, bottom) in editor units. gripSize is in screen pixels; a drawScale of
// 0 or below counts as 0.1.
void DrawResizeGrip(NVGcontext* vg, float right, float bottom, float gripSize, float drawScale, bool resizing,
                    bool mouseOver);

class ResizeGripControl : public iplug::igraphics::ICornerResizerControl {
public:
  // graphicsBounds: the editor's area when the grip is attached, the size a double-click returns to.
  ResizeGripControl(const iplug::igraphics::IRECT& graphicsBounds, float size);

  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;

private:
  int mInitialWidth;
  int mInitialHeight;
};

}  // namespace kelvara::ui
