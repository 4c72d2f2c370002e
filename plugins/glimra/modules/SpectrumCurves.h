#pragma once
// The spectrum's curves on its plot: dB arrays to plot points on the log-frequency axis and the two colour scales
// (by level and by frequency). The curves are drawn and painted by the kit's curve painter.
#include <cstdint>

#include <nanovg.h>

#include "ViewLayout.h"
#include "kit/graphics/CurvePainting.h"
#include "kit/graphics/CurveRaster.h"

namespace glimra_modules {

using iplug::igraphics::AddSmoothCurvePath;
using iplug::igraphics::CurveLayer;
using iplug::igraphics::CurvePoint;
using iplug::igraphics::CurvePoints;
using iplug::igraphics::CurveRaster;
using iplug::igraphics::DrawCurveLayer;
using iplug::igraphics::GradientStop;
using iplug::igraphics::Premultiplied;
using iplug::igraphics::RasterImage;
using iplug::igraphics::RasterPaint;
using iplug::igraphics::SmoothCurvePoints;
using iplug::igraphics::SmoothCurvePolyline;
using iplug::igraphics::StrokeCurveWithGlow;

struct ByteRgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const ByteRgb&) const = default;
};

// Log-frequency x of f on a plot spanning 20 Hz to 20 kHz.
float FrequencyX(double f, float x0, float w);

// n points evenly over the plot width, each value clamped to bottom..top dB.
CurvePoints LevelsToCurvePoints(size_t n, const ViewRect& plot, float bottom, float top, const float* values);

// The level colour ramp anchored on a base colour (classic: green to red over the top 30 dB).
NVGcolor SpectrumLevelColour(double level, NVGcolor base, bool classic);
// The visible-light scale: red at the low end through green to violet at the top; its eight stops.
ByteRgb VisibleLightColour(double frequency);
ByteRgb VisibleLightStopColour(int index);
double VisibleLightStopFrequency(int index);

}  // namespace glimra_modules
