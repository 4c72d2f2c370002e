/*
 * Paints the vintage look's surroundings: the panel with its recessed screen, the small screens
 * behind single bars, and the wear laid over a finished picture. The panel comes first and returns
 * the inner area in which the caller places its content; the wear belongs after that content. The
 * wear's pattern depends on the seed, the area's size and the current wear setting, so it stands
 * still between redraws.
 */
#include <algorithm>
#include <cmath>

#include "VintageKit.h"
#include "ViewDrawing.h"

namespace glimra_modules {

using glimra_draw::Rgb;

// Paints from the outside in, each layer covering the middle of the one before: edge, body, rim,
// screen, shading. The returned area lies 8 px inside the frame on each side.
ViewRect DrawVintagePanel(NVGcontext* vg, const ViewRect& F)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, F.x - 1, F.y - 1, F.w + 2, F.h + 2, 7);
  nvgFillColor(vg, Rgb(44, 42, 39, 110));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, F.x, F.y, F.w, F.h, 6);
  nvgFillPaint(vg, nvgLinearGradient(vg, F.x, F.y, F.x, F.y + F.h, Rgb(14, 14, 13), Rgb(5, 5, 5)));
  nvgFill(vg);
  const ViewRect S{F.x + 8, F.y + 8, F.w - 16, F.h - 16};
  nvgBeginPath(vg);
  nvgRoundedRect(vg, S.x - 2, S.y - 2, S.w + 4, S.h + 4, 4);
  nvgFillPaint(vg, nvgLinearGradient(vg, S.x, S.y - 2, S.x, S.y + S.h + 2, Rgb(8, 8, 7), Rgb(92, 88, 80)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, S.x, S.y, S.w, S.h, 3);
  nvgFillColor(vg, Rgb(9, 10, 9));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRect(vg, S.x, S.y, S.w, S.h);
  // The clear box is shifted 3 px down, so the shade is deeper along the top edge and the screen
  // looks sunken.
  nvgFillPaint(vg, nvgBoxGradient(vg, S.x, S.y + 3, S.w, S.h, 3, 10, Rgb(0, 0, 0, 0), Rgb(0, 0, 0, 150)));
  nvgFill(vg);
  return S;
}

void DrawVintageScreen(NVGcontext* vg, const ViewRect& r)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x - 1, r.y - 1, r.w + 2, r.h + 2, 3);
  nvgFillColor(vg, Rgb(40, 38, 35));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, 2.5f);
  nvgFillColor(vg, Rgb(6, 6, 6));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRect(vg, r.x, r.y, r.w, r.h);
  nvgFillPaint(vg, nvgBoxGradient(vg, r.x, r.y + 2, r.w, r.h, 2, 6, Rgb(0, 0, 0, 0), Rgb(0, 0, 0, 120)));
  nvgFill(vg);
}

void DrawVintageWear(NVGcontext* vg, const ViewRect& r, uint32_t seed)
{
  if (r.w <= 0 || r.h <= 0) return;
  const float wear = CurrentVintageDetails().wear;
  const uint32_t S = seed * 0x9E3779B1u;
  uint32_t key = 0xC1CF3FC3u;
  // Each call moves on to the next number, so the order of calls fixes the pattern: adding or
  // removing one shifts everything drawn after it. Keep two calls out of one argument list, where
  // C++ leaves their order open.
  auto next = [&]() {
    const double u = WearUnit(S ^ key);
    key += 0x85EBCA77u;
    return float(u);
  };
  nvgSave(vg);
  nvgIntersectScissor(vg, r.x, r.y, r.w, r.h);
  const float big = std::max(r.w, r.h);
  for (int i = 0; i < 4; ++i) {
    const float cx = r.x + next() * r.w, cy = r.y + next() * r.h, rad = (0.2f + 0.35f * next()) * big;
    nvgBeginPath(vg);
    nvgRect(vg, r.x, r.y, r.w, r.h);
    nvgFillPaint(vg, nvgRadialGradient(vg, cx, cy, 0, rad, Rgb(255, 228, 170, int(13 * wear)), Rgb(255, 228, 170, 0)));
    nvgFill(vg);
  }
  nvgBeginPath(vg);
  nvgRect(vg, r.x, r.y, r.w, r.h);
  nvgFillPaint(vg, nvgLinearGradient(vg, r.x, r.y, r.x + 0.3f * r.w, r.y + 0.9f * r.h, Rgb(255, 255, 255, 16),
                                     Rgb(255, 255, 255, 0)));
  nvgFill(vg);
  // An area of 600 by 300 gives 180000 / 9000 = 20, and a wear of 0.5 leaves 10 scratches and 20
  // specks. The clamp to 8 and 70 applies before the wear, so a low wear can go below 8.
  const int scratches = int(float(std::clamp(int(r.w * r.h / 9000), 8, 70)) * wear);
  nvgLineCap(vg, NVG_ROUND);
  for (int i = 0; i < scratches; ++i) {
    const float x0 = r.x + next() * r.w, y0 = r.y + next() * r.h;
    const float len = 6 + 40 * next(), angle = 6.2831853f * next(), bend = (next() - 0.5f) * 10;
    const float x1 = x0 + len * std::cos(angle), y1 = y0 + len * std::sin(angle);
    nvgBeginPath(vg);
    nvgMoveTo(vg, x0, y0);
    // The control point is moved off the line's middle at right angles to it, by at most 5 px
    // either way, for a slight curve.
    nvgQuadTo(vg, (x0 + x1) / 2 - bend * std::sin(angle), (y0 + y1) / 2 + bend * std::cos(angle), x1, y1);
    nvgStrokeColor(vg, Rgb(235, 232, 222, 10 + int(30 * next())));
    nvgStrokeWidth(vg, 0.6f + 0.6f * next());
    nvgStroke(vg);
  }
  for (int set = 0; set < 4; ++set) {
    const float cx = r.x + next() * r.w, cy = r.y + next() * r.h, a0 = 6.2831853f * next();
    const float r0 = 10 + 0.3f * big * next();
    nvgBeginPath(vg);
    for (int k = 0; k < 5; ++k) {
      const float rr = r0 + float(k) * 2.2f;
      // Without this move NanoVG would join each arc to the end of the previous one with a
      // straight line.
      nvgMoveTo(vg, cx + rr * std::cos(a0), cy + rr * std::sin(a0));
      nvgArc(vg, cx, cy, rr, a0, a0 + 0.5f, NVG_CW);
    }
    nvgStrokeColor(vg, Rgb(235, 232, 222, 9));
    nvgStrokeWidth(vg, 0.7f);
    nvgStroke(vg);
  }
  nvgBeginPath(vg);
  for (int i = 0; i < 2 * scratches; ++i) {
    const float x = r.x + next() * r.w, y = r.y + next() * r.h;
    nvgCircle(vg, x, y, 0.4f + 0.9f * next());
  }
  nvgFillColor(vg, Rgb(225, 218, 200, 46));
  nvgFill(vg);
  // Also undoes the clip and the round line cap, so neither leaks into the caller's later drawing.
  nvgRestore(vg);
}

}  // namespace glimra_modules
