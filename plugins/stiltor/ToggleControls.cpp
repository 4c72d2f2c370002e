/*
 * Implements the two on/off buttons, a polarity sign and a bypass switch. The shared base class
 * handles the click by writing the opposite value to the bound parameter, and the derived classes
 * only draw, reading IsOn when they paint. In both, the on state decides the colour before hover
 * is considered.
 */
#include "ToggleControls.h"

#include <algorithm>

#include "EditorStyle.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/DrawingHelpers.h"

namespace kelvara {

using namespace iplug::igraphics;

void ToggleControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  // Goes through the user input path so that the bound parameter changes with the button; other
  // mouse buttons do nothing.
  if (mod.L) SetValueFromUserInput(IsOn() ? 0.0 : 1.0);
}

namespace {
constexpr float kSymbolRadius = 0.27f;  // of the rectangle's shorter side
constexpr float kGlowRadius = 2.4f;     // of the symbol's radius
}  // namespace

PhaseControl::PhaseControl(const IRECT& bounds, int paramIdx) : ToggleControl(bounds, paramIdx)
{
  // The glow extends past the control's rectangle, so the drawing area is widened to keep it from
  // being cut off. For 36 x 34 the radius is 2.4 x 0.27 x 34, about 22, against 17 from the centre
  // to the top edge.
  SetDrawMargin(kGlowRadius * kSymbolRadius * std::min(bounds.W(), bounds.H()));
}

void PhaseControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  const IRECT& rect = GetRECT();
  const float cx = rect.MW(), cy = rect.MH();
  const float r = kSymbolRadius * std::min(rect.W(), rect.H());
  NVGcolor color = mMouseIsOver ? style::TextHover() : style::TextDim();
  float width = 1.5f;
  if (IsOn()) {
    nvgBeginPath(vg);
    nvgCircle(vg, cx, cy, kGlowRadius * r);
    NVGcolor inner = style::Cyan(), outer = style::Cyan();
    inner.a = 0.28f;
    outer.a = 0.f;
    // Fades from 28 % opacity at 0.6 of the symbol's radius to nothing at the edge of the glow
    // circle, so no rim shows.
    nvgFillPaint(vg, nvgRadialGradient(vg, cx, cy, 0.6f * r, kGlowRadius * r, inner, outer));
    nvgFill(vg);
    color = style::Cyan();
    width = 1.9f;
  }
  // Circle and slash in one stroked path: the usual polarity sign.
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, r);
  // The ends lie about 1.6 radii from the centre, so the slash sticks out of the circle on both
  // sides.
  nvgMoveTo(vg, cx - 0.95f * r, cy + 1.3f * r);
  nvgLineTo(vg, cx + 0.95f * r, cy - 1.3f * r);
  nvgStrokeWidth(vg, width);
  nvgStrokeColor(vg, color);
  nvgStroke(vg);
}

void BypassControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  const IRECT& rect = GetRECT();
  const float x = rect.L, y = rect.T, w = rect.W(), h = rect.H();
  const bool on = IsOn();
  const NVGcolor fill = on ? style::NvgRgba(64, 44, 14) : mMouseIsOver ? style::HoverFill() : style::BoxFill();
  style::FillRoundedRect(vg, x, y, w, h, 7.f, fill);
  style::StrokeRoundedRect(vg, x, y, w, h, 7.f, 1.5f, on ? style::Amber(220) : style::BoxStroke());

  const char* text = on ? "BYPASSED" : "BYPASS";
  style::TextStyle(vg, style::kFontLabel, 15.f, on ? style::Amber() : style::TextNormal());
  // Measured after TextStyle, since the width depends on the face and size just set.
  const float textWidth = ui::LetterSpacedTextWidth(vg, text, 3.f);
  ui::DrawLetterSpacedText(vg, x + w / 2.f, y + h / 2.f, text, 3.f, 1);
  // The dot sits 16 units left of the centred text, so it shifts outwards when "BYPASS" becomes
  // "BYPASSED".
  ui::DrawGlowDot(vg, x + w / 2.f - textWidth / 2.f - 16.f, y + h / 2.f, 4.5f,
                  on ? style::Amber() : style::NvgRgba(90, 93, 98), on);
}

}  // namespace kelvara
