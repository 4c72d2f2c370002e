/*
 * Converts levels and frequencies into plot positions and colours. The position functions share
 * the 20 Hz to 20 kHz logarithmic axis with the curve arrays, whose points are spaced evenly along
 * it. The colour functions interpolate between fixed anchors, by level in dB or by frequency.
 * Nothing here keeps state.
 */
#include "SpectrumCurves.h"

#include <algorithm>
#include <cmath>

namespace glimra_modules {

namespace {

struct LightStop {
  double f;
  uint8_t r, g, b;
};
constexpr LightStop kVisibleLightStops[8] = {{20, 232, 58, 64},   {60, 255, 112, 62},  {150, 255, 170, 52},
                                             {350, 242, 222, 64}, {800, 116, 228, 92}, {2500, 64, 210, 222},
                                             {6000, 84, 140, 255}, {20000, 188, 108, 255}};

NVGcolor Lerp(NVGcolor a, NVGcolor b, double u)
{
  const float t = float(std::clamp(u, 0.0, 1.0));
  NVGcolor c;
  for (int i = 0; i < 4; ++i) c.rgba[i] = a.rgba[i] * (1 - t) + b.rgba[i] * t;
  return c;
}

}  // namespace

// 1000 is the ratio of the axis ends, so 632 Hz falls in the middle. Frequencies outside the axis
// give positions outside the plot.
float FrequencyX(double f, float x0, float w) { return x0 + w * float(std::log(f / 20.0) / std::log(1000.0)); }

// Needs top above bottom. A single point sits at the left edge.
CurvePoints LevelsToCurvePoints(size_t n, const ViewRect& plot, float bottom, float top, const float* values)
{
  CurvePoints points(n);
  const float span = top - bottom;
  for (size_t i = 0; i < n; ++i) {
    const float x = n > 1 ? plot.x + float(i) * plot.w / float(n - 1) : plot.x;
    points[i] = {x, plot.y + plot.h * (top - std::clamp(values[i], bottom, top)) / span};
  }
  return points;
}

ByteRgb VisibleLightStopColour(int i)
{
  const LightStop& p = kVisibleLightStops[std::clamp(i, 0, 7)];
  return {p.r, p.g, p.b};
}

double VisibleLightStopFrequency(int i) { return kVisibleLightStops[std::clamp(i, 0, 7)].f; }

// Adjoining segments share their end colours, so the ramp has no jumps. It is the plain base from
// -50 to -30.
NVGcolor SpectrumLevelColour(double x, NVGcolor base, bool classic)
{
  const NVGcolor dark = classic ? nvgRGBA(10, 14, 11, 255) : nvgRGBA(10, 12, 14, 255);
  const NVGcolor d = Lerp(dark, base, 0.5);
  if (x <= -70) return d;
  if (x < -50) return Lerp(d, base, (x + 70) / 20);
  if (x <= -30) return base;
  if (classic) {
    const NVGcolor lime = nvgRGBA(190, 255, 70, 255), yellow = nvgRGBA(255, 214, 64, 255),
                   orange = nvgRGBA(255, 150, 40, 255), red = nvgRGBA(255, 62, 46, 255);
    if (x < -20) return Lerp(base, lime, (x + 30) / 10);
    if (x < -12) return Lerp(lime, yellow, (x + 20) / 8);
    if (x < -6) return Lerp(yellow, orange, (x + 12) / 6);
    if (x < -2) return Lerp(orange, red, (x + 6) / 4);
    return red;
  }
  const NVGcolor top = nvgRGBA(255, 136, 44, 255);
  if (x < -15) return Lerp(base, top, (x + 30) / 15);
  return top;
}

ByteRgb VisibleLightColour(double f)
{
  const LightStop& first = kVisibleLightStops[0];
  const LightStop& last = kVisibleLightStops[7];
  // Written as a negation so that NaN also takes the first colour.
  if (!(f > 20)) return {first.r, first.g, first.b};
  if (f >= 20000) return {last.r, last.g, last.b};
  // Ends in time, as f is below the last stop's 20000.
  int n = 1;
  while (kVisibleLightStops[n].f < f) ++n;
  const LightStop& a = kVisibleLightStops[n - 1];
  const LightStop& b = kVisibleLightStops[n];
  // Interpolates on log frequency: about 95 Hz is halfway from 60 to 150.
  const double u = std::log(f / a.f) / std::log(b.f / a.f);
  auto mix = [u](uint8_t p, uint8_t q) { return uint8_t(int(p + (q - p) * u)); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

}  // namespace glimra_modules
