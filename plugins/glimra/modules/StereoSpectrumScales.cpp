/*
 * Maps frequencies and left/right balances onto the stereo spectrum's plot and draws grid and
 * labels from those same two mappings, so a line and its label agree. A balance in dB first
 * becomes a position between -1 and 1, which is then warped and scaled to half the plot's width.
 * The lines belong to the moving pass and the text to the still pass, each tested on its own.
 */
#include "StereoSpectrumScales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ModuleDrawers.h"
#include "ViewDrawing.h"

namespace glimra_modules {

const PiecewiseRamp& StereoFrequencyAxis()
{
  static const PiecewiseRamp axis = PiecewiseRamp::Set(20, 10000, 100, 0.4, 1000, 0.75);
  return axis;
}

// The exponent below 1 pushes small positions outwards: 0.332 becomes about 0.55. A position that
// is not finite lands in the centre.
double StereoWarp(double p)
{
  if (!std::isfinite(p)) return 0;
  const double c = std::clamp(p, -1.0, 1.0);
  return std::copysign(std::pow(std::fabs(c), 0.54), c);
}

// With g as right over left, +6 dB gives g = 1.995 and 0.995 / 2.995 = 0.332; -6 dB gives -0.332,
// so the labels lie symmetrically.
double StereoPositionOfBalance(double db)
{
  const double g = std::pow(10.0, db / 20.0);
  return (g - 1) / (g + 1);
}

void DrawStereoSpectrumScales(NVGcontext* vg, const ViewRect& p, NVGcolor grid, NVGcolor centre, NVGcolor label)
{
  const PiecewiseRamp& axis = StereoFrequencyAxis();
  auto rowY = [&](double f) { return p.y + p.h - float(axis.PositionOf(f)) * p.h; };
  auto balanceX = [&](double db) {
    return std::round(p.x + p.w / 2 + float(StereoWarp(StereoPositionOfBalance(db))) * p.w / 2);
  };
  static constexpr double kBalances[4] = {-12, -6, 6, 12};
  if (DrawsMoving()) {
    nvgBeginPath(vg);
    for (double f : {100.0, 1000.0}) {
      // The half pixel puts a line of width 1 onto one pixel row instead of blurring it over two.
      const float y = std::round(rowY(f)) + 0.5f;
      nvgMoveTo(vg, p.x, y);
      nvgLineTo(vg, p.x + p.w, y);
    }
    for (double db : kBalances) {
      const float x = balanceX(db) + 0.5f;
      nvgMoveTo(vg, x, p.y);
      nvgLineTo(vg, x, p.y + p.h);
    }
    nvgStrokeColor(vg, grid);
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
    const float cx = std::round(p.x + p.w / 2) + 0.5f;
    nvgBeginPath(vg);
    nvgMoveTo(vg, cx, p.y);
    nvgLineTo(vg, cx, p.y + p.h);
    nvgStrokeColor(vg, centre);
    nvgStroke(vg);
  }
  if (!DrawsStill()) return;

  // Below a height of 176 px only 100, 1K and 8K keep their labels.
  const bool few = p.h / 8 < 22;
  for (double f : {30.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0}) {
    if (few && f != 100.0 && f != 1000.0 && f != 8000.0) continue;
    char text[16];
    if (f < 1000) std::snprintf(text, sizeof text, "%.0f", f);
    else std::snprintf(text, sizeof text, "%.0fK", f / 1000);
    glimra_draw::Text(vg, p.x - 8, rowY(f), "Rajdhani", 11, 1, 2, label, text);
  }
  const float by = p.y + p.h + 14;
  glimra_draw::Text(vg, p.x, by, "Rajdhani", 11, 1, 0, label, "L");
  glimra_draw::Text(vg, p.x + p.w / 2, by, "Rajdhani", 11, 1, 1, label, "C");
  glimra_draw::Text(vg, p.x + p.w, by, "Rajdhani", 11, 1, 2, label, "R");
  if (p.w >= 150) {
    NVGcolor faint = label;
    faint.a *= 0.7f;
    for (double db : kBalances) {
      char text[16];
      std::snprintf(text, sizeof text, "%.0f", std::fabs(db));
      glimra_draw::Text(vg, balanceX(db), by, "Rajdhani", 9.5f, 0.5f, 1, faint, text);
    }
  }
}

}  // namespace glimra_modules
