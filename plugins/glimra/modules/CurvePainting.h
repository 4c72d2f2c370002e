#pragma once
// The spectrum's curve painting kit: dB arrays to plot points, a frequency-weighted smoothing, a smooth path, glow
// strokes, gradient stops and the two colour scales (by level and by frequency); the multi-colour paint itself is
// CurveRaster's.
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

// The level colour ramp anchored on a base colour (classic: green to red over the top 30 dB).
NVGcolor SpectrumLevelColour(double level, NVGcolor base, bool classic);
// The visible-light scale: red at the low end through green to violet at the top; its eight stops.
ByteRgb VisibleLightColour(double frequency);
ByteRgb VisibleLightStopColour(int index);
double VisibleLightStopFrequency(int index);

}  // namespace glimra_modules
