/*
 * Evens out plot points, joins them with cubic Beziers and strokes the result, with faint wider
 * strokes beneath it as a glow. The path is built anew for each stroke from the same points, so
 * glow and line follow one curve.
 */
#include "kit/graphics/CurvePainting.h"

#include <algorithm>

namespace iplug::igraphics {

CurvePoints SmoothCurvePoints(const std::vector<float>& weights, CurvePoints points)
{
  const size_t n = points.size();
  if (n <= 2 || weights.size() < n) return points;
  for (int pass = 0; pass < 2; ++pass) {
    // Neighbours are read from a copy, so a point already moved in this pass does not sway the
    // next. At weight 1, heights 0, 4, 0 give a middle of 2, then 1.
    const CurvePoints copy = points;
    for (size_t k = 1; k + 1 < n; ++k) {
      const float mean = (copy[k - 1].y + 2 * copy[k].y + copy[k + 1].y) / 4;
      points[k].y = copy[k].y + weights[k] * (mean - copy[k].y);
    }
  }
  return points;
}

void AddSmoothCurvePath(NVGcontext* vg, const CurvePoints& p)
{
  if (p.empty()) return;
  const size_t n = p.size();
  nvgMoveTo(vg, p[0].x, p[0].y);
  for (size_t k = 0; k + 1 < n; ++k) {
    const CurvePoint& prev = p[k == 0 ? 0 : k - 1];
    const CurvePoint& next2 = p[std::min(k + 2, n - 1)];
    // At a shared point the handles before and after use the same neighbours and the same eighth,
    // so the curve passes without a kink. At the ends the missing neighbour is the end point
    // itself.
    const float c1x = p[k].x + (p[k + 1].x - prev.x) / 8, c1y = p[k].y + (p[k + 1].y - prev.y) / 8;
    const float c2x = p[k + 1].x - (next2.x - p[k].x) / 8, c2y = p[k + 1].y - (next2.y - p[k].y) / 8;
    nvgBezierTo(vg, c1x, c1y, c2x, c2y, p[k + 1].x, p[k + 1].y);
  }
}

void StrokeCurveWithGlow(NVGcontext* vg, const CurvePoints& points, NVGcolor colour, NVGcolor glowColour, float width,
                         float glow)
{
  if (points.empty()) return;
  nvgLineJoin(vg, NVG_ROUND);
  nvgLineCap(vg, NVG_ROUND);
  if (glow > 0) {
    static constexpr float kWidths[3] = {10, 6, 3}, kShares[3] = {0.05f, 0.1f, 0.22f};
    for (int i = 0; i < 3; ++i) {
      NVGcolor c = glowColour;
      // The glow colour's own alpha is replaced: at a glow of 1 and an opaque line, the narrowest
      // stroke gets 0.22.
      c.a = std::min(glow * kShares[i], 1.0f) * colour.a;
      nvgBeginPath(vg);
      AddSmoothCurvePath(vg, points);
      nvgStrokeColor(vg, c);
      nvgStrokeWidth(vg, kWidths[i]);
      nvgStroke(vg);
    }
  }
  nvgBeginPath(vg);
  AddSmoothCurvePath(vg, points);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

}  // namespace iplug::igraphics
