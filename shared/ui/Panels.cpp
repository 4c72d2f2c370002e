/*
 * Builds the panels by stacking translucent and opaque NanoVG shapes, back to front. The two
 * recessed panels share one routine, while the card has its own layers over a shadow. Each helper
 * begins a new path, since NanoVG would otherwise add its shape to the previous one and paint
 * both.
 */
#include "DrawingHelpers.h"

namespace kelvara::ui {

void FillRoundedRect(NVGcontext* vg, float x, float y, float w, float h, float r, NVGpaint paint)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgFillPaint(vg, paint);
  nvgFill(vg);
}

void FillRoundedRect(NVGcontext* vg, float x, float y, float w, float h, float r, NVGcolor colour)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgFillColor(vg, colour);
  nvgFill(vg);
}

void StrokeRoundedRect(NVGcontext* vg, float x, float y, float w, float h, float r, float width, NVGcolor colour)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgStrokeWidth(vg, width);
  nvgStrokeColor(vg, colour);
  nvgStroke(vg);
}

namespace {

NVGpaint VerticalGradient(NVGcontext* vg, float y, float h, Rgb top, Rgb bottom)
{
  return nvgLinearGradient(vg, 0.f, y, 0.f, y + h, ToNVG(top), ToNVG(bottom));
}

// Halo, body, border and inner shadow; the inset and the standard panel differ only in radius and body colours.
void DrawRecessedPanel(NVGcontext* vg, float x, float y, float w, float h, float r, Rgb top, Rgb bottom)
{
  // One unit larger on each side, with the radius grown to match, so a ring of even width is left
  // once the opaque body covers the middle.
  FillRoundedRect(vg, x - 1.f, y - 1.f, w + 2.f, h + 2.f, r + 1.f, ToNVG(kPanelRim, 120));
  FillRoundedRect(vg, x, y, w, h, r, VerticalGradient(vg, y, h, top, bottom));
  StrokeRoundedRect(vg, x, y, w, h, r, 1.5f, ToNVG(kPanelBorder));
  // Clear inside its box and black outside; the 3-unit drop brings the dark part into the top
  // edge. With r = 10 the edge gets (3 + 5) / 10 = 0.8 of alpha 90, away from the corners.
  FillRoundedRect(vg, x, y, w, h, r,
                  nvgBoxGradient(vg, x, y + 3.f, w, h, r, r, nvgRGBA(0, 0, 0, 0), nvgRGBA(0, 0, 0, 90)));
}

}  // namespace

void FillRect(NVGcontext* vg, float x, float y, float w, float h, NVGcolor colour)
{
  nvgBeginPath(vg);
  nvgRect(vg, x, y, w, h);
  nvgFillColor(vg, colour);
  nvgFill(vg);
}

void DrawInsetPanel(NVGcontext* vg, float x, float y, float w, float h, float r)
{
  DrawRecessedPanel(vg, x, y, w, h, r, kInsetTop, kInsetBottom);
}

void DrawPanel(NVGcontext* vg, float x, float y, float w, float h)
{
  DrawRecessedPanel(vg, x, y, w, h, 10.f, kPanelTop, kPanelBottom);
}

void DrawCardPanel(NVGcontext* vg, float x, float y, float w, float h)
{
  constexpr float radius = 10.f;
  nvgBeginPath(vg);
  // The shadow fades out 13 units (half the feather) beyond a box lying 6 lower, so it reaches 19
  // below the card. The margin of 30 keeps the rectangle from cutting it off.
  nvgRect(vg, x - 30.f, y - 30.f, w + 60.f, h + 60.f);
  nvgFillPaint(vg, nvgBoxGradient(vg, x, y + 6.f, w, h, radius, 26.f, nvgRGBA(0, 0, 0, 170), nvgRGBA(0, 0, 0, 0)));
  nvgFill(vg);

  FillRoundedRect(vg, x, y, w, h, radius, VerticalGradient(vg, y, h, kCardTop, kCardBottom));
  StrokeRoundedRect(vg, x, y, w, h, radius, 1.f, ToNVG(kCardRim));

  const float left = x + 24.f, right = x + w - 24.f;
  nvgBeginPath(vg);
  nvgRect(vg, left, y, right - left, 2.f);
  nvgFillPaint(vg, nvgLinearGradient(vg, left, y, right, y, ToNVG(kAccentAmber, 0), ToNVG(kAccentAmber, 230)));
  nvgFill(vg);
}

void DrawEtchedLine(NVGcontext* vg, float x1, float x2, float y)
{
  // Filled rectangles cover whole pixel rows at whole coordinates and scale 1; a 1-unit stroke
  // centred on y would blur over two.
  FillRect(vg, x1, y, x2 - x1, 1.f, ToNVG(kEtchDark));
  FillRect(vg, x1, y + 1.f, x2 - x1, 1.f, ToNVG(kEtchLight));
}

}  // namespace kelvara::ui
