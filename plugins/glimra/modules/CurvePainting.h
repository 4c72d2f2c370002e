#pragma once
// The spectrum's curve painting kit: dB arrays to plot points, a frequency-weighted smoothing, a smooth path, glow
// strokes, and multi-colour paint built from two-colour gradients under narrower clips (by level or by frequency).
#include <array>
#include <cstdint>
#include <vector>

#include <nanovg.h>

#include "ViewLayout.h"

namespace glimra_modules {

struct CurvePoint {
  float x = 0, y = 0;
};
using CurvePoints = std::vector<CurvePoint>;

struct GradientStop {
  float y = 0;
  NVGcolor colour{};
};

struct ByteRgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const ByteRgb&) const = default;
};

// Log-frequency x of f on a plot spanning 20 Hz to 20 kHz.
float FrequencyX(double f, float x0, float w);

// n points evenly over the plot width, each value clamped to bottom..top dB.
CurvePoints LevelsToCurvePoints(size_t n, const ViewRect& plot, float bottom, float top, const float* values);
// Two passes of a 1-2-1 kernel scaled per point by its weight; end points and fewer than three points unchanged.
CurvePoints SmoothCurvePoints(const std::vector<float>& weights, CurvePoints points);
void AddSmoothCurvePath(NVGcontext* vg, const CurvePoints& points);
void StrokeCurveWithGlow(NVGcontext* vg, const CurvePoints& points, NVGcolor colour, NVGcolor glowColour, float width,
                         float glow);

// Painted (stroked or filled) in bands between consecutive stops; a fill is closed along the plot's bottom edge.
// Returns the number of bands painted.
int PaintCurveByLevelBands(NVGcontext* vg, const ViewRect& paint, const std::vector<GradientStop>& stops,
                           const CurvePoints& curve, const ViewRect& plot, bool stroke, float width);
int PaintCurveVisibleLight(NVGcontext* vg, const ViewRect& paint, const ViewRect& plot, const CurvePoints& curve,
                           float alpha, bool stroke, float width);

// The level colour ramp anchored on a base colour (classic: green to red over the top 30 dB).
NVGcolor SpectrumLevelColour(double level, NVGcolor base, bool classic);
// The visible-light scale: red at the low end through green to violet at the top.
ByteRgb VisibleLightColour(double frequency);

}  // namespace glimra_modules
