/*
 * Draws the small marks as NanoVG paths worked out afresh from the arguments at each call. The
 * toggle borrows the glow dot for its knob, and the dot's solid disc goes through FillCircle.
 * Shapes are laid back to front, so the order of the fills decides what stays visible.
 */
#include <algorithm>
#include <array>

#include "DrawingHelpers.h"

namespace kelvara::ui {
namespace {

void FillCircle(NVGcontext* vg, float cx, float cy, float r, NVGcolor colour)
{
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, r);
  nvgFillColor(vg, colour);
  nvgFill(vg);
}

}  // namespace

void DrawGlowDot(NVGcontext* vg, float cx, float cy, float r, NVGcolor colour, bool glow)
{
  if (glow) {
    // The halo goes under the disc. Its alpha holds 0.45 out to half the radius and reaches 0 at
    // the path's own edge, so no rim shows: for r = 8, full to 4, half at 14, gone at 24.
    nvgBeginPath(vg);
    nvgCircle(vg, cx, cy, 3.f * r);
    nvgFillPaint(vg, nvgRadialGradient(vg, cx, cy, 0.5f * r, 3.f * r, nvgTransRGBAf(colour, 0.45f),
                                       nvgTransRGBAf(colour, 0.f)));
    nvgFill(vg);
  }
  FillCircle(vg, cx, cy, r, colour);
}

void DrawLogoBars(NVGcontext* vg, float x, float cy, float size, NVGcolor main, NVGcolor accent)
{
  // Bar heights in units of size / 64.
  static constexpr std::array<float, 7> kHeights{22.4f, 38.4f, 57.6f, 35.2f, 64.f, 44.8f, 25.6f};
  const float s = size / 64.f;
  for (int i = 0; i < int(kHeights.size()); ++i) {
    const float h = s * kHeights[size_t(i)];
    nvgBeginPath(vg);
    nvgRoundedRect(vg, x + 12.f * s * float(i), cy - 0.5f * h, 7.f * s, h, 3.5f * s);
    nvgFillColor(vg, i == 2 || i == 4 ? accent : main);
    nvgFill(vg);
  }
}

void DrawToggleSwitch(NVGcontext* vg, float x, float y, float w, float h, bool on, bool hover)
{
  const float radius = 0.5f * h;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, radius);
  nvgFillColor(vg, on ? nvgRGB(14, 60, 66) : nvgRGB(36, 38, 42));
  nvgFill(vg);

  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, radius);
  nvgStrokeWidth(vg, 1.5f);
  nvgStrokeColor(vg, on ? ToNVG(kAccentCyan, hover ? 255 : 210) : hover ? nvgRGB(110, 113, 118) : nvgRGB(70, 73, 78));
  nvgStroke(vg);

  const float knobX = on ? x + w - radius : x + radius;
  // The clamp keeps the knob's radius from going negative when h is below 8.
  DrawGlowDot(vg, knobX, y + radius, std::max(radius - 4.f, 0.f), on ? ToNVG(kAccentCyan) : nvgRGB(130, 133, 138), on);
}

}  // namespace kelvara::ui
