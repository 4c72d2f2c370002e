/*
 * Draws the LEVEL module: RMS and peak bars for two channels, hold marks, clip lamps, crest marks,
 * a dB scale, three rows of figures and the reset button. LevelToPixel turns dB into positions for
 * bars, marks and scale alike, which keeps them aligned in the wide and the upright layout.
 * DrawLevelModule runs for still parts, moving parts or both, and works out the same geometry each
 * time so that the passes fit together. Within a pass order matters, since later shapes cover
 * earlier ones.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LevelMeter.h"
#include "HitTest.h"
#include "ModuleDrawers.h"
#include "ViewDrawing.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

constexpr int kCurve1 = 0, kHold = 2, kOver = 9;

NVGcolor Mix(NVGcolor a, NVGcolor b, float u) { return nvgLerpRGBA(a, b, std::clamp(u, 0.0f, 1.0f)); }

// Replaces the alpha instead of scaling it, so any transparency the colour already had is lost.
NVGcolor WithAlpha(NVGcolor c, float a)
{
  c.a = a;
  return c;
}

// p0 is the pixel of the lower level and p1 that of the higher. Upright, y falls as the level
// rises, so p1 is the top edge and p0 - p1 the height. The bar is inset by 2 on both sides across
// its length.
void FillAlong(NVGcontext* vg, const ViewRect& r, bool wide, float p0, float p1, NVGpaint paint)
{
  nvgBeginPath(vg);
  if (wide) nvgRect(vg, p0, r.y + 2, p1 - p0, r.h - 4);
  else nvgRect(vg, r.x + 2, p1, r.w - 4, p0 - p1);
  nvgFillPaint(vg, paint);
  nvgFill(vg);
}

void SegmentLines(NVGcontext* vg, const ViewRect& r, bool wide)
{
  nvgBeginPath(vg);
  if (wide) {
    for (int k = 1; std::roundf(r.x + 4.0f * float(k)) < r.x + r.w - 1; ++k)
      nvgRect(vg, std::roundf(r.x + 4.0f * float(k)), r.y + 2, 1, r.h - 4);
  } else {
    for (int k = 1; std::roundf(r.y + r.h - 4.0f * float(k)) > r.y + 1; ++k)
      nvgRect(vg, r.x + 2, std::roundf(r.y + r.h - 4.0f * float(k)), r.w - 4, 1);
  }
  nvgFillColor(vg, Rgb(13, 14, 17, 170));
  nvgFill(vg);
}

}  // namespace

// Needs lo < hi, as it divides by their difference. Levels outside the range stick to the ends.
// With lo -60, hi 0 and -18 dB, t is 0.7, so an upright rectangle with y 10 and height 200 gives
// 70.
float LevelToPixel(double lo, double hi, const ViewRect& r, bool wide, double dB)
{
  const float t = float((std::clamp(dB, lo, hi) - lo) / (hi - lo));
  return wide ? r.x + t * r.w : r.y + r.h - t * r.h;
}

double ChooseLevelScaleStep(double range, double length, double minSpacing)
{
  // For a range of 60 over a length of 180, 5 dB steps lie 15 apart and 10 dB steps 30 apart, so a
  // minimum of 20 picks 10.
  for (double step : {5.0, 10.0, 20.0})
    if (minSpacing <= step / range * length) return step;
  return 20.0;
}

// S fixes where levels fall along the bar, while r gives only its extent across. Bars of different
// thickness thus share one scale.
void DrawLevelBar(NVGcontext* vg, const LevelColours& c, const ViewRect& S, bool wide, const ViewRect& r, double value,
                  float alpha)
{
  const double lo = c.lo;
  // Silence as minus infinity, NaN and anything at or below the scale's bottom draw nothing.
  if (!std::isfinite(value) || value <= lo) return;
  const NVGcolor base = Rgb(10, 12, 14);
  // The stops must not fall, as each pair bounds one gradient. With lo at -60 they are -60, -36.9,
  // -18, -14 and -6.
  const double levels[5] = {lo, lo + 0.55 * (-18 - lo), std::max(-18.0, lo), -14, -6};
  const NVGcolor colours[5] = {Mix(base, c.curve, 0.14f), Mix(base, c.curve, 0.5f), c.curve, c.curve, c.hold};
  auto px = [&](double dB) { return LevelToPixel(lo, 0, S, wide, dB); };
  for (int k = 0; k < 4; ++k) {
    const double a = levels[k], b = levels[k + 1];
    if (value <= a) continue;
    const float p0 = px(a), p1 = px(std::min(b, value));
    if (p1 == p0) continue;
    // The gradient spans the whole stretch even when the fill stops at the value within it, so a
    // given level keeps its colour as the bar moves.
    const float g0 = px(a), g1 = px(b);
    const NVGpaint paint = wide ? nvgLinearGradient(vg, g0, 0, g1, 0, WithAlpha(colours[k], alpha),
                                                    WithAlpha(colours[k + 1], alpha))
                                : nvgLinearGradient(vg, 0, g0, 0, g1, WithAlpha(colours[k], alpha),
                                                    WithAlpha(colours[k + 1], alpha));
    FillAlong(vg, r, wide, p0, p1, paint);
  }
  // Flat stretch between two levels, cut at the value: at -3 dB the hold span ends at -3 and the
  // over span is skipped. A gradient with equal ends gives the solid colour FillAlong needs as a
  // paint.
  auto span = [&](double from, double to, NVGcolor colour) {
    if (from >= value || from >= to) return;
    const NVGcolor k = WithAlpha(colour, alpha);
    FillAlong(vg, r, wide, px(from), px(std::min(to, value)), nvgLinearGradient(vg, 0, 0, 1, 1, k, k));
  };
  span(-6, -1, c.hold);
  span(-1, 0, c.over);
}

NVGcolor CrestColour(double crest, const LevelColours& c)
{
  if (!std::isfinite(crest)) return Rgb(88, 91, 97);
  if (crest <= 8) return c.over;
  // Blends across 1 dB on each side of 9, so the colour never jumps: 8.25 is a quarter of the way
  // from over to hold, 9.5 halfway from hold to curve.
  if (crest < 9) return Mix(c.over, c.hold, float(crest - 8));
  if (crest < 10) return Mix(c.hold, c.curve, float(crest - 9));
  return c.curve;
}

void FormatLevelReadout(double value, char* out, int size)
{
  if (std::isfinite(value) && value >= -99) std::snprintf(out, size_t(size), "%.1f", value);
  else std::snprintf(out, size_t(size), "-.-");
}

void DrawLevelModule(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const LevelDisplayData& d)
{
  const ViewRect& F = l.moduleFrame[3];
  const bool still = DrawsStill(), moving = DrawsMoving();
  if (still) {
    glimra_draw::DrawModulePanel(vg, F);
    glimra_draw::DrawModuleTitle(vg, F, "LEVEL");
  }
  const LevelGeometry g = LevelModuleGeometry(F, false);
  const bool wide = g.wide;
  // Parameter 21 holds the scale's depth as a positive number; limiting it to 24 to 96 and
  // negating it keeps lo below the -18 dB colour stop.
  const LevelColours colours{-std::clamp(st.Param(21), 24.0, 96.0), PaletteColour(st, 3, kCurve1),
                             PaletteColour(st, 3, kHold), PaletteColour(st, 3, kOver)};
  const double lo = colours.lo;
  // 10 log10(2) dB, which makes a full-scale sine read 0 instead of -3.01 RMS. Bars, crest marks
  // and the RMS figures must all add it to agree.
  const double rmsOffset = st.ParamInt(22) == 1 ? 3.0103 : 0.0;
  const ViewRect& A = g.bars[0];
  auto px = [&](double dB) { return LevelToPixel(lo, 0, A, wide, dB); };
  for (int c = 0; c < 2; ++c) {
    const ViewRect& B = g.bars[c];
    // O is the peak strip, M the RMS bar, with a gap of 3 between them: a thickness of 30 gives 9
    // and 18. The second channel mirrors the first.
    const float T = wide ? B.h : B.w, O = std::max(5.0f, std::roundf(0.3f * T)), M = T - O - 3;
    ViewRect main, strip;
    if (wide) {
      main = c == 0 ? ViewRect{B.x, B.y, B.w, M} : ViewRect{B.x, B.y + B.h - M, B.w, M};
      strip = c == 0 ? ViewRect{B.x, B.y + B.h - O, B.w, O} : ViewRect{B.x, B.y, B.w, O};
    } else {
      main = c == 0 ? ViewRect{B.x, B.y, M, B.h} : ViewRect{B.x + B.w - M, B.y, M, B.h};
      strip = c == 0 ? ViewRect{B.x + B.w - O, B.y, O, B.h} : ViewRect{B.x, B.y, O, B.h};
    }
    if (still) {
      glimra_draw::FillRoundRect(vg, main, 3, Rgb(13, 14, 17));
      glimra_draw::FillRoundRect(vg, strip, 3, Rgb(13, 14, 17));
      if (wide) Text(vg, B.x - 9, B.y + B.h / 2, "Saira", 13, 1, 1, Rgb(140, 143, 149), c == 0 ? "L" : "R");
    }
    if (!moving) continue;
    DrawLevelBar(vg, colours, A, wide, main, d.rms[c] + rmsOffset, 1.0f);
    DrawLevelBar(vg, colours, A, wide, strip, d.peak[c], 0.85f);
    SegmentLines(vg, main, wide);
    SegmentLines(vg, strip, wide);
    if (std::isfinite(d.peakHold[c]) && d.peakHold[c] > lo) {
      // Moving back by 1 centres the mark, 2 thick, on the held level.
      const float p = px(d.peakHold[c]) - 1;
      glimra_draw::FillRoundRect(vg, wide ? ViewRect{p, strip.y + 1, 2, strip.h - 2} : ViewRect{strip.x + 1, p, strip.w - 2, 2},
                                 0, d.peakHold[c] > -1 ? colours.over : colours.hold);
    }
    glimra_draw::FillRoundRect(vg, wide ? ViewRect{B.x + B.w + 4, B.y, 5, B.h} : ViewRect{B.x, B.y - 9, B.w, 5}, 2,
                               d.clip[c] >= -0.01 ? colours.over : Rgb(40, 42, 46));
  }
  const ViewRect& S = g.scale;
  const float w60 = glimra_draw::TextWidth(vg, "Rajdhani", 14.5f, 0, "-60");
  // Room on either side of the scale's figures. A wide scale 35 high gives 10, hence a mark 6
  // thick and 2 from the edge.
  const float half = 0.5f * (wide ? S.h - 15 : S.w - w60);
  const float K = std::clamp(std::roundf(0.6f * half), 3.0f, 7.0f), U = std::max(1.0f, std::roundf(0.5f * (half - K)));
  for (int c = 0; c < 2 && moving; ++c) {
    if (!std::isfinite(d.crest[c]) || !std::isfinite(d.rms[c]) || !(d.crest[c] > 0)) continue;
    // The mark runs from the RMS level up by the crest factor and stops at 0 dB: -14 with a crest
    // of 10 reaches -4. An RMS level at or below lo drops the whole mark.
    const double from = d.rms[c] + rmsOffset, to = std::min(from + d.crest[c], 0.0);
    if (!(from > lo && from < to)) continue;
    ViewRect r;
    if (wide) r = {px(from), c == 0 ? S.y + U : S.y + S.h - U - K, px(to) - px(from), K};
    else r = {c == 0 ? S.x + U : S.x + S.w - U - K, px(to), K, px(from) - px(to)};
    glimra_draw::FillRoundRect(vg, r, std::min(K / 2, 2.0f), Rgb(220, 224, 230, 70));
  }
  const double step = ChooseLevelScaleStep(-lo, wide ? A.w : A.h, wide ? 38 : 20);
  // The scale's figures lie over the crest factor's marks.
  for (double dB = 0; moving && dB >= lo - 1e-6; dB -= step) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f", dB);
    Text(vg, wide ? px(dB) : S.x + S.w / 2, wide ? S.y + S.h / 2 : px(dB), "Rajdhani", 14.5f, 0, 1,
         Rgb(140, 143, 149), text);
  }
  const ViewRect& R = g.readout;
  float xL, xR, xMid, rows[3], labelSize, valueSize;
  if (wide) {
    xL = R.x + 0.18f * R.w;
    xR = R.x + 0.82f * R.w;
    xMid = R.x + 0.5f * R.w;
    const float e = std::min((R.h - 16) / 3, 38.0f), a = R.w * 0.36f * 0.32f;
    if (still) {
      Text(vg, xL, R.y + 7, "Saira", 14, 1, 1, Rgb(140, 143, 149), "L");
      Text(vg, xR, R.y + 7, "Saira", 14, 1, 1, Rgb(140, 143, 149), "R");
    }
    for (int i = 0; i < 3; ++i) rows[i] = R.y + 8 + float(i + 1) * e;
    labelSize = std::clamp(0.6f * a, 14.0f, 16.0f);
    valueSize = std::clamp(a, 18.0f, 28.0f);
  } else {
    xL = g.bars[0].x + g.bars[0].w / 2;
    xR = g.bars[1].x + g.bars[1].w / 2;
    xMid = S.x + S.w / 2;
    // Three equal rows, at most 44 high, with text on their centres: a height of 100 gives rows of
    // 32, centred 20, 52 and 84 below R.y.
    const float e = std::min((R.h - 4) / 3, 44.0f);
    for (int i = 0; i < 3; ++i) rows[i] = R.y + 4 + (float(i) + 0.5f) * e;
    labelSize = std::clamp(0.12f * (xR - xL), 11.0f, 15.5f);
    const float wC = glimra_draw::TextWidth(vg, "Saira", labelSize, 0.8f, "CREST");
    const float w8 = glimra_draw::TextWidth(vg, "Rajdhani", 24, 0.5f, "-88.8");
    // The largest font size at which a centred value stays 8 clear of the CREST label. Half of a
    // text measured at size 24 is w8 / 2, so size s takes w8 * s / 48 of the room.
    const float fit = 48 * ((xR - xL) / 2 - wC / 2 - 8) / std::max(w8, 1.0f);
    valueSize = std::clamp(std::min(fit, e - 8), 12.0f, 30.0f);
  }
  static constexpr const char* kLabels[3] = {"TP", "RMS", "CREST"};
  static constexpr float kSpacing[3] = {1.5f, 1.0f, 0.8f};
  for (int i = 0; i < 3; ++i) {
    if (still) Text(vg, xMid, rows[i], "Saira", labelSize, kSpacing[i], 1, Rgb(140, 143, 149), kLabels[i]);
    for (int c = 0; c < 2 && moving; ++c) {
      const double v = i == 0 ? d.tpMax[c] : i == 1 ? d.rms[c] + rmsOffset : d.crest[c];
      // A true peak equal to the limit in parameter 15 keeps the plain ink; it has to exceed it to
      // change colour.
      const NVGcolor ink = i == 0   ? (d.tpMax[c] > st.Param(15) ? colours.over : Rgb(214, 216, 220))
                           : i == 1 ? colours.curve
                                    : CrestColour(d.crest[c], colours);
      char text[16];
      FormatLevelReadout(v, text, sizeof text);
      Text(vg, c == 0 ? xL : xR, rows[i], "Rajdhani", valueSize, 0.5f, 1, ink, text);
    }
  }
  // The button belongs to the still parts, so a change of hover shows only once those are drawn
  // again.
  if (!still) return;
  const ViewRect& Q = g.button;
  const bool hovered = st.hoverItem == HitLevelReset;
  glimra_draw::FillRoundRect(vg, Q, 6, hovered ? Rgb(44, 46, 50) : Rgb(32, 34, 38));
  glimra_draw::StrokeRoundRect(vg, Q, 6, hovered ? Rgb(62, 232, 242, 230) : Rgb(70, 73, 78), 1.2f);
  Text(vg, Q.x + Q.w / 2, Q.y + Q.h / 2 + 0.5f, "Saira", 13, 2, 1, hovered ? Rgb(62, 232, 242) : Rgb(214, 216, 220),
       "RESET");
}

}  // namespace glimra_modules
