/*
 * Paints the corner grip and returns the editor to its starting size on a double-click. The
 * constructor records that size, and Draw passes the kit's current scale, hover and resizing state
 * to the free function DrawResizeGrip.
 */
#include "ResizeGripControl.h"

#include <algorithm>
#include <cmath>

#include "SuiteColours.h"
#include "kit/graphics/IGraphics.h"

namespace kelvara::ui {

void DrawResizeGrip(NVGcontext* vg, float right, float bottom, float gripSize, float drawScale, bool resizing,
                    bool mouseOver)
{
  // Same size on screen whatever the editor's scale.
  const float s = gripSize / std::max(drawScale, 0.1f);
  const NVGcolor colour = resizing ? ToNVG(kAccentCyan) : mouseOver ? ToNVG(kAccentCyan, 200)
                                                                    : nvgRGBA(150, 153, 158, 150);
  nvgLineCap(vg, NVG_ROUND);
  nvgStrokeWidth(vg, 0.07f * s);
  nvgStrokeColor(vg, colour);
  for (int i = 1; i <= 3; ++i) {
    // Offsets of 0.27, 0.49 and 0.71 of s give three parallel diagonals, the longest farthest from
    // the corner.
    const float a = (0.22f * float(i) + 0.05f) * s;
    nvgBeginPath(vg);
    nvgMoveTo(vg, right - a, bottom - 0.12f * s);
    nvgLineTo(vg, right - 0.12f * s, bottom - a);
    nvgStroke(vg);
  }
  // Back to NanoVG's default cap, so later strokes don't get round ends; the stroke width and
  // colour stay changed.
  nvgLineCap(vg, NVG_BUTT);
}

// Rounding to nearest keeps a width of 599.6 at 600, where a plain cast would give 599.
ResizeGripControl::ResizeGripControl(const iplug::igraphics::IRECT& graphicsBounds, float size)
: ICornerResizerControl(graphicsBounds, size), mInitialWidth(int(std::lround(graphicsBounds.W()))),
  mInitialHeight(int(std::lround(graphicsBounds.H())))
{
}

void ResizeGripControl::OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  GetUI()->Resize(mInitialWidth, mInitialHeight, 1.f);
}

void ResizeGripControl::Draw(iplug::igraphics::IGraphics& g)
{
  const iplug::igraphics::IRECT& r = GetRECT();
  DrawResizeGrip(g.GetDrawContext(), r.R, r.B, GetSize(), g.GetDrawScale(), g.GetResizingInProcess(),
                 GetMouseIsOver());
}

}  // namespace kelvara::ui
