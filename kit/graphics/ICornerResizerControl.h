#pragma once
// The grip in the editor's bottom-right corner. In scale mode dragging it scales the whole drawing within the scale
// limits; in size mode it changes the editor's logical size within the size limits. Its size is in screen pixels,
// so it keeps its size on screen whatever the scale.
#include "IControl.h"

namespace iplug::igraphics {

class ICornerResizerControl : public IControl {
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color = COLOR_TRANSLUCENT,
                        const IColor& mouseOverColor = COLOR_BLACK, const IColor& dragColor = COLOR_BLACK);

  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override { (void)x; (void)y; (void)mod; }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  // Places the grip in the corner of the editor for the current size and scale.
  void OnRescale() override;

  float GetSize() const { return mSize; }
  EUIResizerMode GetMode() const { return mMode; }
  void SetMode(EUIResizerMode mode) { mMode = mode; }
  bool IsDragging() const { return mDragging; }

protected:
  float mSize;
  IColor mColor, mMouseOverColor, mDragColor;
  EUIResizerMode mMode = EUIResizerMode::Scale;
  bool mDragging = false;
};

}  // namespace iplug::igraphics
