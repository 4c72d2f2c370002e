#pragma once
// The stereo spectrum's axes: a piecewise-logarithmic frequency axis running upwards and a warped balance axis
// that spreads the centre, with the grid and labels drawn over its picture.
#include <nanovg.h>

#include "PiecewiseRamp.h"
#include "ViewLayout.h"

namespace glimra_modules {

// 20 Hz at the bottom, 100 Hz at 0.4, 1 kHz at 0.75, 10 kHz at the top.
const PiecewiseRamp& StereoFrequencyAxis();
// sign(p) |p|^0.54 of p clamped to -1..1.
double StereoWarp(double p);
// Stereo position of a right-over-left level ratio given in dB.
double StereoPositionOfBalance(double db);

// The grid lies over the picture and moves with it; the labels beside the plot are still parts.
void DrawStereoSpectrumScales(NVGcontext* vg, const ViewRect& plot, NVGcolor grid, NVGcolor centre, NVGcolor label);

}  // namespace glimra_modules
