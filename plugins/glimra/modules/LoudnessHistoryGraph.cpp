/*
 * Draws the loudness history: grid, target band, a short-term curve with a fill beneath it, and a
 * momentary curve, with the newest sample at the right edge. LoudnessHistorySpan sets the seconds
 * across the plot, and both the time ticks and the curves use it, so they stay in step.
 * BuildHistoryPolylines turns each series into separate lines broken at gaps, which the drawing
 * code then fills and strokes one by one. The grid goes to the still or the moving pass depending
 * on whether that span is fixed.
 */
#include "LoudnessHistoryGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ModuleDrawers.h"
#include "shared/ui/DrawingHelpers.h"
#include "ViewDrawing.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

constexpr int kGrid = 4, kShortTerm = 5, kMomentary = 6, kTarget = 7;

NVGcolor WithAlpha(NVGcolor c, float a)
{
  c.a = a;
  return c;
}

// 0: the span grows with the held seconds.
double FixedHistorySpan(const ViewState& s)
{
  static constexpr double kSpans[4] = {30, 60, 300, 0};
  return kSpans[std::clamp(s.ParamInt(16), 0, 3)];
}

}  // namespace

// A growing span starts at 10 seconds, which avoids dividing by zero and keeps a short history
// from being stretched: 4 held seconds cover 40 percent of the width.
double LoudnessHistorySpan(const ViewState& s, double historySeconds)
{
  const double span = FixedHistorySpan(s);
  return span > 0 ? span : std::max(historySeconds, 10.0);
}

bool LoudnessHistorySpanFixed(const ViewState& s) { return FixedHistorySpan(s) > 0; }

std::vector<double> LoudnessGridLevels(const LoudnessScale& sc)
{
  const double step = sc.hi - sc.lo > 40 ? 12 : 6, base = sc.luMode ? sc.target : 0;
  std::vector<double> levels;
  // Starts at the highest multiple of the step not above hi, counted from base. In LU mode base is
  // the target, so a line falls on it: target -23, hi -14 and lo -41 give -17, -23, -29, -35 and
  // -41.
  for (double n = base + step * std::floor((sc.hi - base) / step); n >= sc.lo; n -= step) levels.push_back(n);
  return levels;
}

std::string LoudnessGridLabel(double level, const LoudnessScale& sc)
{
  char text[32];
  if (sc.luMode) std::snprintf(text, sizeof text, "%+.0f", level - sc.target);
  else std::snprintf(text, sizeof text, "%.0f", level);
  return text;
}

std::vector<LoudnessTimeTick> LoudnessTimeTicks(double span, const ViewRect& G)
{
  const double R = span <= 40 ? 5 : span <= 90 ? 10 : span <= 400 ? 60 : span <= 1800 ? 300 : 600;
  const double p = double(G.w) * R / span;
  // Labels only every so many ticks, keeping them at least 46 apart: 60 seconds over 240 gives
  // ticks 40 apart, so every second one is labelled. The inner floor of 1 bounds the division on a
  // very narrow plot.
  const long every = std::max(1L, long(std::ceil(46 / std::max(p, 1.0))));
  std::vector<LoudnessTimeTick> ticks;
  for (long k = 0;; ++k) {
    const double t = double(k) * R;
    if (t > span + 0.000001) break;
    const float x = G.x + G.w - float(double(G.w) * t / span);
    char text[32];
    if (k == 0) std::snprintf(text, sizeof text, "NOW");
    else if (R < 60) std::snprintf(text, sizeof text, "-%.0fs", t);
    else std::snprintf(text, sizeof text, "-%.0fm", t / 60);
    // Ticks without a label are still returned, because the grid draws a line for each. Those
    // within 14 of the left edge get no label, except NOW.
    ticks.push_back({t, x, text, k == 0 || (x > G.x + 14 && k % every == 0)});
  }
  return ticks;
}

std::vector<CurvePoints> BuildHistoryPolylines(const std::vector<float>& series, const std::vector<float>& ages,
                                               double span, const ViewRect& G, float startX, float coveredWidth,
                                               const LoudnessScale& sc)
{
  // Starts with one line, so the result is never empty and callers may use back().
  std::vector<CurvePoints> lines(1);
  const size_t n = series.size();
  const bool aged = ages.size() == n;
  for (size_t i = 0; i < n; ++i) {
    // Values at or below -199 mark a gap. A run of them opens just one new line, and a gap at the
    // end leaves the last line empty.
    if (series[i] <= -199.0f) {
      if (!lines.back().empty()) lines.emplace_back();
      continue;
    }
    // With ages, a sample 15 seconds old in a 60 second span lies a quarter of the width from the
    // right. Without a matching age for every sample they are spread evenly over the covered
    // width, where the 2 guards a single sample against division by zero.
    const float x = aged ? G.x + G.w - float(double(ages[i]) / span * double(G.w))
                         : startX + float(i) * coveredWidth / float(std::max<size_t>(n, 2) - 1);
    lines.back().push_back({x, LoudnessY(series[i], sc, G.y, G.h)});
  }
  return lines;
}

namespace {

void DrawLoudnessGrid(NVGcontext* vg, const ViewState& st, const ViewRect& G, const LoudnessReadout& d,
                      const LoudnessScale& sc)
{
  const NVGcolor grid = PaletteColour(st, 1, kGrid), target = PaletteColour(st, 1, kTarget);
  auto y = [&](double v) { return LoudnessY(v, sc, G.y, G.h); };
  auto line = [&](float x0, float y0, float x1, float y1, NVGcolor c) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, x0, y0);
    nvgLineTo(vg, x1, y1);
    nvgStrokeColor(vg, c);
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
  };
  for (double n : LoudnessGridLevels(sc)) {
    // The half offset centres a stroke 1 wide on a pixel row, which keeps it sharp.
    const float yn = std::round(y(n)) + 0.5f;
    if (yn < G.y + 4) continue;
    line(G.x, yn, G.x + G.w, yn, WithAlpha(grid, 10 / 255.0f));
    Text(vg, G.x + G.w + 40, yn, "Saira", 12, 0.5f, 2, Rgb(88, 91, 97), LoudnessGridLabel(n, sc).c_str());
  }
  const double span = LoudnessHistorySpan(st, d.historySeconds);
  for (const LoudnessTimeTick& t : LoudnessTimeTicks(span, G)) {
    const float x = std::round(t.x) + 0.5f;
    line(x, G.y, x, G.y + G.h, WithAlpha(grid, 8 / 255.0f));
    if (t.labelled) Text(vg, t.x, G.y + G.h + 16, "Saira", 12, 1, 1, Rgb(88, 91, 97), t.label.c_str());
  }
  const double tol = st.Param(14);
  const float bandTop = y(sc.target + tol);
  // y grows downwards, so the upper tolerance gives the band's top and the lower one its bottom.
  nvgBeginPath(vg);
  nvgRect(vg, G.x, bandTop, G.w, y(sc.target - tol) - bandTop);
  nvgFillColor(vg, WithAlpha(target, 18 / 255.0f));
  nvgFill(vg);
  const float yt = std::round(y(sc.target)) + 0.5f;
  line(G.x, yt, G.x + G.w, yt, WithAlpha(target, 170 / 255.0f));
  char label[32];
  if (sc.luMode) std::snprintf(label, sizeof label, "0 LU");
  else std::snprintf(label, sizeof label, "%.1f LUFS", sc.target);
  Text(vg, G.x + 8, y(sc.target) - 11, "Saira", 11, 1.5f, 0, WithAlpha(target, 200 / 255.0f), label);
}

}  // namespace

void DrawLoudnessHistoryGraph(NVGcontext* vg, const ViewState& st, const ViewRect& G, const LoudnessReadout& d,
                              const LoudnessScale& sc)
{
  if (G.w <= 0) return;
  // A growing span moves the time ticks as history comes in, so that grid must be redrawn with the
  // moving parts; a fixed one can stay still.
  if (LoudnessHistorySpanFixed(st) ? DrawsStill() : DrawsMoving()) DrawLoudnessGrid(vg, st, G, d, sc);
  if (!DrawsMoving()) return;
  const NVGcolor shortTerm = PaletteColour(st, 1, kShortTerm), momentary = PaletteColour(st, 1, kMomentary);
  auto y = [&](double v) { return LoudnessY(v, sc, G.y, G.h); };
  const double span = LoudnessHistorySpan(st, d.historySeconds);
  if (d.shortTermHistory.size() < 2 || d.momentaryHistory.size() != d.shortTermHistory.size()) return;
  // Only the part of the width that history has reached: 15 of 60 seconds over 400 covers 100,
  // starting 300 from the left.
  const float covered = G.w * float(std::min(1.0, d.historySeconds / span)), startX = G.x + G.w - covered;
  const auto S = BuildHistoryPolylines(d.shortTermHistory, d.ages, span, G, startX, covered, sc);
  const auto M = BuildHistoryPolylines(d.momentaryHistory, d.ages, span, G, startX, covered, sc);
  nvgSave(vg);
  nvgIntersectScissor(vg, G.x, G.y, G.w, G.h);
  const NVGpaint fill = nvgLinearGradient(vg, 0, y(sc.target + 6), 0, G.y + G.h, WithAlpha(shortTerm, 0.25f),
                                          WithAlpha(shortTerm, 0));
  for (const CurvePoints& p : S) {
    if (p.size() < 2) continue;
    nvgBeginPath(vg);
    AddSmoothCurvePath(vg, p);
    // Drops to the plot's floor under both ends, so each piece closes on its own and gaps stay
    // unfilled.
    nvgLineTo(vg, p.back().x, G.y + G.h);
    nvgLineTo(vg, p.front().x, G.y + G.h);
    nvgClosePath(vg);
    nvgFillPaint(vg, fill);
    nvgFill(vg);
  }
  for (const CurvePoints& p : M)
    if (p.size() >= 2) StrokeCurveWithGlow(vg, p, WithAlpha(momentary, 0.55f * momentary.a), momentary, 1, 0);
  // Setting 0, 1 or 2 gives a glow of 0, 0.9 or 1.8. The short-term curve is stroked last, so it
  // lies over the momentary one.
  const float glow = 0.9f * float(std::clamp(st.ParamInt(11), 0, 2));
  for (const CurvePoints& p : S)
    if (p.size() >= 2) StrokeCurveWithGlow(vg, p, shortTerm, shortTerm, 1.8f, glow);
  // The dot sits at the newest sample near the right edge, where the scissor would cut it, so the
  // restore comes first. If the newest sample is a gap, the last line is empty and no dot appears.
  nvgRestore(vg);
  if (!S.back().empty())
    kelvara::ui::DrawGlowDot(vg, S.back().back().x, S.back().back().y, 4, shortTerm, true);
}

}  // namespace glimra_modules
