/*
 * Draws a filled triangle in the editor's bottom-right corner and turns drags on it into calls to
 * IGraphics::Resize. A left press sets mDragging, drags act only while it is set, and the release
 * clears it. A resize that goes through calls OnRescale back, which moves the grip to the new
 * corner.
 */
#include "ICornerResizerControl.h"

#include <algorithm>
#include <cmath>

#include "IGraphics.h"

namespace iplug::igraphics {

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
: IControl(graphicsBounds.GetFromBRHC(size, size)), mSize(size), mColor(color), mMouseOverColor(mouseOverColor),
  mDragColor(dragColor)
{
}

void ICornerResizerControl::Draw(IGraphics& g)
{
  const IRECT& r = GetRECT();
  const IColor& color = mDragging ? mDragColor : GetMouseIsOver() ? mMouseOverColor : mColor;
  NVGcontext* vg = g.GetDrawContext();
  nvgBeginPath(vg);
  nvgMoveTo(vg, r.R, r.T);
  nvgLineTo(vg, r.R, r.B);
  nvgLineTo(vg, r.L, r.B);
  nvgClosePath(vg);
  nvgFillColor(vg, ToNVGColor(color));
  nvgFill(vg);
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y;
  if (!mod.L) return;
  mDragging = true;
  GetUI()->StartResizeGesture();
  SetDirty(false);
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  (void)dX; (void)dY; (void)mod;
  if (!mDragging) return;
  IGraphics* g = GetUI();
  const float scale = g->GetDrawScale();
  // For an editor of 600 by 400 at scale 1, a pointer at (900, 500) gives the ratios 1.5 and 1.25,
  // so 1.5 is requested.
  if (mMode == EUIResizerMode::Scale) {
    // The corner follows the pointer: the larger of the two ratios of pointer to editor size, in screen pixels.
    const float newScale = std::max(x * scale / float(g->Width()), y * scale / float(g->Height()));
    if (std::isfinite(newScale) && newScale > 0.f) g->Resize(g->Width(), g->Height(), newScale);
  } else {
    g->Resize(int(std::lround(x)), int(std::lround(y)), scale);
  }
}

void ICornerResizerControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  mDragging = false;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  GetUI()->SetMouseCursor(ECursor::SIZENWSE);
}

void ICornerResizerControl::OnMouseOut()
{
  IControl::OnMouseOut();
  // A fast drag can leave the grip, so the resize cursor stays while the drag lasts.
  if (!mDragging) GetUI()->SetMouseCursor(ECursor::ARROW);
}

void ICornerResizerControl::OnRescale()
{
  IGraphics* g = GetUI();
  // At draw scale 2 a grip of 20 becomes 10 logical units, which draw as 20 again. The floor of
  // 0.01 keeps the divisor above zero.
  const float size = mSize / std::max(g->GetDrawScale(), 0.01f);
  SetTargetAndDrawRECTs(g->GetBounds().GetFromBRHC(size, size));
}

}  // namespace iplug::igraphics
