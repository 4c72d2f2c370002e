#pragma once
// Curves through plot points drawn as NanoVG paths: a weighted smoothing, the smooth path through them, glow
// strokes and gradient stops. CurveRaster paints the same curves in software.
#include <vector>

#include <nanovg.h>

namespace iplug::igraphics {

struct CurvePoint {
  float x = 0, y = 0;
};
using CurvePoints = std::vector<CurvePoint>;

struct GradientStop {
  float y = 0;
  NVGcolor colour{};
};

// Two passes of a 1-2-1 kernel scaled per point by its weight; end points and fewer than three points unchanged.
CurvePoints SmoothCurvePoints(const std::vector<float>& weights, CurvePoints points);
void AddSmoothCurvePath(NVGcontext* vg, const CurvePoints& points);
void StrokeCurveWithGlow(NVGcontext* vg, const CurvePoints& points, NVGcolor colour, NVGcolor glowColour, float width,
                         float glow);

}  // namespace iplug::igraphics
