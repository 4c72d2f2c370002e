/*
 * Draws the loudness module in its vintage look, with seven-segment readouts, LED bars and an LED
 * matrix for the history. DrawLoudnessVintage asks ArrangeVintageLoudness how to share out the
 * readout's height, then walks down it with a running y, choosing upright bars, stacked bars or
 * none. The scale comes from the same LoudnessScaleOf as in the modern look, and LoudnessZone
 * colours LEDs by the level they stand for. The arrangement's constants mirror the offsets used
 * while drawing, so the two must be changed together.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "HitTest.h"
#include "LoudnessHistoryGraph.h"
#include "LoudnessMeter.h"
#include "ModuleDrawers.h"
#include "ViewDrawing.h"
#include "VintageKey.h"
#include "VintageKit.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

bool HasLoudness(double v) { return std::isfinite(v) && v > -70; }

NVGcolor Led(int colour, int alpha = 255)
{
  const LedRgb c = LedColour(colour);
  return Rgb(c.r, c.g, c.b, alpha);
}

const NVGcolor kCaption = Rgb(214, 205, 182, 200), kSecondary = Rgb(214, 205, 182, 190);
const NVGcolor kDim = Rgb(150, 144, 128, 220), kScale = Rgb(150, 144, 128, 200);

void DrawVintageReadout(NVGcontext* vg, const ViewRect& r, const std::string& text, int cells, int colour,
                        uint32_t seed, double time)
{
  DrawVintageScreen(vg, r);
  // The x passed is 8 px inside the screen's right edge, and the digits are 12 px shorter than the
  // screen, leaving 6 px above and below.
  DrawSevenSegmentText(vg, r.x + r.w - 8, r.y + 6, r.h - 12, text, cells, colour, seed, time);
}

void DrawVintageLoudnessBar(NVGcontext* vg, const ViewRect& r, double value, double max, const LoudnessScale& sc,
                            double tolerance, uint32_t key, double time)
{
  DrawVintageScreen(vg, r);
  const bool tall = r.h > r.w;
  const float len = (tall ? r.h : r.w) - 12;
  // About one LED per 7 px of the long side and at least 8. The pitch is then stretched so that
  // the LEDs fill the length exactly.
  const int count = std::max(8, int(len / 7));
  const float pitch = len / float(count), s = 0.62f * pitch, inset = (pitch - s) / 2;
  // Rounds to the nearest number of lit LEDs, from 0 to count. With 40 LEDs on a scale from -40 to
  // -4, a value of -22 lights 20. Non-finite input lights none, which is how callers ask for a
  // dark bar.
  auto lit = [&](double v) {
    return std::isfinite(v) ? int(std::clamp(std::floor((v - sc.lo) / (sc.hi - sc.lo) * count + 0.5), 0.0, double(count)))
                            : 0;
  };
  const int l = lit(value), m = lit(max);
  std::vector<float>& glow = GetLedAfterglow(vg, key + 1000, count, time);
  const double wear = CurrentVintageDetails().wear;
  LedBatches leds;
  for (int i = 0; i < count; ++i) {
    const ViewRect led = tall ? ViewRect{r.x + 5, r.y + 6 + len - float(i + 1) * pitch + inset, r.w - 10, s}
                              : ViewRect{r.x + 6 + float(i) * pitch + inset, r.y + 5, s, r.h - 10};
    // The colour comes from the level at the LED's own centre, not from the value shown, so a loud
    // bar runs through green, yellow and red along its length.
    const int colour = LoudnessZone(sc.lo + (i + 0.5) * (sc.hi - sc.lo) / count, sc.target, tolerance);
    // The hash takes only the LED index and the bar's key, not the time, so an LED keeps its own
    // dimming from frame to frame while the wear is unchanged. Unsigned wrap-around is intended
    // here.
    const uint32_t k = (0x4823032Du - uint32_t(i) * 0x3D4D51C3u) ^ (0xC1CF3FC3u + key * 0x85EBCA77u);
    constexpr uint32_t G = 0x9E3779B1u;
    const double ua = WearUnit(k ^ (8 * G)), ub = WearUnit(k ^ (9 * G)), uc = WearUnit(k ^ (10 * G));
    double P = 1 - ub * 0.05 * wear;
    if (ua < 0.04 * wear) P *= 0.74 + 0.12 * uc;
    // The maximum shows as a single LED at index m - 1. With no maximum m is 0, and -1 matches no
    // LED.
    if (i < l || i == m - 1) {
      // A lit LED refills its glow. Once it goes out, it is drawn at 0.85 of the remaining glow
      // until that falls to 0.12 or less.
      glow[size_t(i)] = 1;
      leds.AddLit(colour, LedStep(P), led);
    } else if (glow[size_t(i)] > 0.12f) {
      NoteAfterglowShown();
      leds.AddLit(colour, LedStep(0.85 * glow[size_t(i)] * P), led);
    } else {
      leds.AddUnlit(colour, led);
    }
  }
  DrawLedBatches(leds, vg, 1, 1.2f);
  // The marker uses the same 6 px inset and length as the LEDs, so it lines up with the change of
  // zone around the target.
  const float K = float((sc.target - sc.lo) / (sc.hi - sc.lo));
  const ViewRect marker = tall ? ViewRect{r.x - 2, std::round(r.y + 6 + len - len * K) - 0.75f, r.w + 4, 1.5f}
                               : ViewRect{std::round(r.x + 6 + len * K) - 0.75f, r.y - 2, 1.5f, r.h + 4};
  glimra_draw::FillRoundRect(vg, marker, 0, Led(kLedAmber, 200));
}

float DrawVintageLamp(NVGcontext* vg, float x, float y, const char* caption, int colour, bool lit)
{
  const LedRgb c = LedColour(std::clamp(colour, 0, 4));
  nvgBeginPath(vg);
  nvgCircle(vg, x, y, 5.5f);
  nvgFillPaint(vg, nvgLinearGradient(vg, x, y - 5.5f, x, y + 5.5f, Rgb(150, 146, 138), Rgb(40, 38, 36)));
  nvgFill(vg);
  // The halo goes between the metal ring and the lens, so the lens painted afterwards stays crisp
  // on top of it.
  if (lit) {
    nvgBeginPath(vg);
    nvgCircle(vg, x, y, 14);
    nvgFillPaint(vg, nvgRadialGradient(vg, x, y, 2, 14, Rgb(c.r, c.g, c.b, 90), Rgb(c.r, c.g, c.b, 0)));
    nvgFill(vg);
  }
  nvgBeginPath(vg);
  nvgCircle(vg, x, y, 3.8f);
  nvgFillPaint(vg, nvgRadialGradient(vg, x - 1, y - 1, 0.5f, 4, lit ? Rgb(255, 255, 240) : Rgb(c.r, c.g, c.b, 70),
                                     lit ? Rgb(c.r, c.g, c.b) : Rgb(c.r / 5, c.g / 5, c.b / 5)));
  nvgFill(vg);
  return Text(vg, x + 11, y, "Saira", 10, 2, 0, Rgb(214, 205, 182, 200), caption) + 11;
}

// The level labels of the bar scales: every step from the bottom up.
std::vector<double> ScaleUpwards(const LoudnessScale& sc)
{
  // In LU mode the steps count from the target, otherwise from 0 LUFS. On a scale from -40 to -4
  // with a target of -14, LUFS labels run from -36 to -6, and LU labels sit at -38 to -8, which
  // read -24 to +6.
  const double step = sc.hi - sc.lo > 40 ? 12 : 6, base = sc.luMode ? sc.target : 0;
  std::vector<double> v;
  // The ceil finds the first step at or above lo, and the small margin keeps a label that lands on
  // hi despite rounding error.
  for (double x = base + step * std::ceil((sc.lo - base) / step); x <= sc.hi + 0.000001; x += step) v.push_back(x);
  return v;
}

void DrawHistoryMatrix(NVGcontext* vg, const ViewState& st, const ViewRect& G, const LoudnessReadout& d,
                       const LoudnessScale& sc, double tolerance)
{
  const ViewRect screen{G.x - 8, G.y - 8, G.w + 16, G.h + 16};
  DrawVintageScreen(vg, screen);
  const int cols = std::max(10, int(G.w / 6)), rows = std::max(10, int(G.h / 6));
  const float cw = G.w / float(cols), ch = G.h / float(rows), s = 0.62f * std::min(cw, ch);
  const double span = LoudnessHistorySpan(st, d.historySeconds);
  // A holds the number of lit rows in a column and Bp the row index of the momentary dot; -1 means
  // no data in both.
  std::vector<int> A(size_t(cols), -1), Bp(size_t(cols), -1);
  const size_t n = d.shortTermHistory.size();
  if (n >= 2 && d.momentaryHistory.size() == n) {
    // History shorter than the span fills only the right-hand columns. With 100 columns, 30 s held
    // of a 60 s span and 300 samples, cov is 50, drawing starts at column 50, and that column
    // takes samples 0 to 5.
    const double cov = std::min(1.0, d.historySeconds / span) * cols;
    const long covered = std::lround(cov), first = std::max(long(cols) - covered, 0L);
    for (long c = first; c < cols && cov > 0; ++c) {
      const long k = c - (long(cols) - covered);
      const size_t i0 = size_t(std::max(0.0, std::trunc(double(n) * double(k) / cov)));
      // Every column gets at least one sample, even with fewer samples than columns, and the end
      // is capped at n because rounding cov up can push the last column past the data.
      const size_t i1 = std::min(n, std::max(i0 + 1, size_t(std::max(0.0, std::trunc(double(n) * double(k + 1) / cov)))));
      double sum = 0, peak = -1e9;
      int measured = 0;
      for (size_t i = i0; i < i1; ++i) {
        // Short-term values are averaged without the gaps marked by -199 or below, while momentary
        // keeps its peak so that brief bursts survive when many samples share a column.
        if (d.shortTermHistory[i] > -199) sum += d.shortTermHistory[i], ++measured;
        peak = std::max(peak, double(d.momentaryHistory[i]));
      }
      auto rowOf = [&](double v) {
        return int(std::clamp(std::floor(0.5 + rows * (v - sc.lo) / (sc.hi - sc.lo)), 0.0, double(rows)));
      };
      if (measured > 0) A[size_t(c)] = rowOf(sum / measured);
      // rowOf gives a count of rows, so one is taken off to get an index. A peak at the bottom of
      // the scale becomes -1 and shows no dot.
      if (peak > -199) Bp[size_t(c)] = rowOf(peak) - 1;
    }
  }
  const float wear = CurrentVintageDetails().wear;
  LedBatches leds;
  for (int c = 0; c < cols; ++c)
    for (int i = 0; i < rows; ++i) {
      const ViewRect led{G.x + float(c) * cw + (cw - s) / 2, G.y + G.h - ch * float(i + 1) + (ch - s) / 2, s, s};
      const int colour = LoudnessZone(sc.lo + (sc.hi - sc.lo) * (i + 0.5) / rows, sc.target, tolerance);
      const int a = A[size_t(c)];
      // The short-term column is tested first, so the momentary dot is visible only above it. The
      // column's top cell is at full scale and those below at 0.45, which makes the curve stand
      // out from its fill.
      if (i <= a - 1) {
        const double scale = i == a - 1 ? 1.0 : 0.45;
        const int step = LedStep(scale * SevenSegmentBrightness(71, c, i, st.nowSeconds, wear));
        NoteSegmentShown(71, c, i, wear, scale, step);
        leds.AddLit(colour, step, led);
      } else if (i == Bp[size_t(c)]) {
        leds.AddLit(colour, 4, led);
      } else {
        leds.AddUnlit(colour, led);
      }
    }
  nvgSave(vg);
  // Keeps the LEDs, the target line and its label inside the screen. The axis labels lie outside
  // it and so come after the restore.
  nvgIntersectScissor(vg, screen.x, screen.y, screen.w, screen.h);
  DrawLedBatches(leds, vg, s / 2, 0);
  const float yT = G.y + G.h - G.h * float((sc.target - sc.lo) / (sc.hi - sc.lo));
  nvgBeginPath(vg);
  nvgMoveTo(vg, G.x, std::round(yT) + 0.5f);
  nvgLineTo(vg, G.x + G.w, std::round(yT) + 0.5f);
  nvgStrokeColor(vg, Led(kLedAmber, 90));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  char label[32];
  if (sc.luMode) std::snprintf(label, sizeof label, "0 LU");
  else std::snprintf(label, sizeof label, "%.1f LUFS", sc.target);
  Text(vg, G.x + 6, yT - 9, "Saira", 10, 1.5f, 0, Led(kLedAmber, 170), label);
  nvgRestore(vg);
  for (double v : LoudnessGridLevels(sc)) {
    const float y = G.y + G.h - G.h * float((v - sc.lo) / (sc.hi - sc.lo));
    // Skips a label at or near the top edge; a level equal to hi would land exactly on G.y.
    if (y < G.y + 4) continue;
    Text(vg, G.x + G.w + 40, y, "Saira", 11, 0.5f, 2, kSecondary, LoudnessGridLabel(v, sc).c_str());
  }
  for (const LoudnessTimeTick& t : LoudnessTimeTicks(span, G))
    if (t.labelled) Text(vg, t.x, G.y + G.h + 22, "Saira", 11, 1, 1, kSecondary, t.label.c_str());
}

void DrawLoudnessKeys(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const ViewRect& P, bool compact)
{
  DrawVintageWear(vg, P, 9);
  const int row = LoudnessTargetIndex(st);
  const double target = TargetLoudness(st);
  char value[48];
  // The compact key carries TARGET as its caption and the bare number as its value. The wide key
  // has an empty caption and puts the name in the value.
  if (compact) std::snprintf(value, sizeof value, "%.0f", target);
  else if (row == 5) std::snprintf(value, sizeof value, "CUSTOM %.1f", target);
  else std::snprintf(value, sizeof value, "%s %.0f", LoudnessTargetShortName(row), target);
  DrawVintageKey(vg, l.loudnessTargetButton, compact ? "TARGET" : "", value, st.hoverItem == HitLoudnessTarget);
  DrawVintageKey(vg, l.loudnessResetButton, "RESET", nullptr, st.hoverItem == HitLoudnessReset);
  if (!compact) {
    static constexpr const char* kSpans[4] = {"30 S", "1 MIN", "5 MIN", "ALL"};
    DrawVintageKey(vg, l.loudnessHistoryButton, "TIME", kSpans[std::clamp(st.ParamInt(16), 0, 3)],
                   st.hoverItem == HitLoudnessHistory);
  }
}

}  // namespace

// Both edges belong to the yellow band: with a target of -14 and a tolerance of 1, -13 and -15 are
// yellow, -12.9 is red and -15.1 is green. NaN fails both tests and comes out green.
int LoudnessZone(double v, double target, double tolerance)
{
  if (v > target + tolerance) return kLedRed;
  if (v >= target - tolerance) return kLedYellow;
  return kLedGreen;
}

std::string FormatLoudnessValueVintage(double value, const LoudnessScale& sc)
{
  if (!HasLoudness(value)) return "-.-";
  char text[32];
  // Unlike the modern text, LU values above the target carry no plus sign.
  std::snprintf(text, sizeof text, "%.1f", sc.luMode ? value - sc.target : value);
  return text;
}

VintageLoudnessArrangement ArrangeVintageLoudness(const ViewRect& R, bool compact)
{
  VintageLoudnessArrangement a;
  a.D = compact ? std::clamp(0.17f * R.w, 30.0f, 44.0f) : 58;
  a.B = compact ? 18 : 22;
  a.L = compact ? 30 : 36;
  if (compact) {
    // The sum is the height DrawLoudnessVintage needs for compact stacked bars: 52 around the
    // digits, 86 for the bars' captions, gaps and scale, and 18 above the bottom displays. The
    // shortage is taken from the digits, then the bars, then the bottom displays. At 200 wide and
    // 240 high it is 16: the digits give 10, down to 24, and the two bars 3 each, down to 15.
    float over = 2 * a.B + 86 + (a.D + 52) + 18 + a.L - R.h;
    if (over > 0) {
      const float s = std::min(a.D - 24, over);
      a.D -= s, over -= s;
    }
    if (over > 0) {
      const float s = std::min(2 * (a.B - 10), over);
      a.B -= s / 2, over -= s;
    }
    if (over > 0) {
      const float s = std::min(a.L - 24, over);
      a.L -= s, over -= s;
    }
    if (over > 0) {
      // Even at the smallest sizes the bars do not fit, which happens below a height of 224, so
      // they are dropped. The fixed parts then take 104, including the 30 px displays, and the
      // digits get the rest, though at least 24.
      a.stacked = false;
      a.L = 30;
      a.D = std::min(std::max(R.h - 104, 24.0f), std::clamp(0.17f * R.w, 30.0f, 44.0f));
    }
  }
  // More than 140 px to spare switches to upright bars, which stretch to fill the height
  // themselves, so no slack is shared out.
  if (compact && a.stacked && R.h - (2 * a.B + a.D + 52 + 86 + 18 + a.L) > 140) {
    a.wide = true;
    return a;
  }
  float slack = R.h - (a.D + (compact ? 52.0f : 108.0f) + 86 + 2 * a.B + 18 + a.L);
  if (a.stacked && slack > 0) {
    // Up to half the slack thickens the bars, to 56 each at most, and up to 24 px more is split
    // between the displays and the digits. At full width and height 400 the slack is 50: the bars
    // go from 22 to 34.5, the displays from 36 to 48 and the digits from 58 to 70.
    const float g1 = std::min((56 - a.B) * 2, slack / 2);
    a.B += g1 / 2;
    slack -= g1;
    const float g2 = std::min(24.0f, slack) / 2;
    a.L += g2;
    a.D += std::min(compact ? 10.0f : 20.0f, g2);
  }
  return a;
}

void DrawLoudnessVintage(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const LoudnessReadout& d)
{
  const ViewRect P = DrawVintagePanel(vg, l.moduleFrame[1]);
  const ViewRect& R = l.loudnessReadout;
  const bool compact = l.loudnessNarrow;
  const LoudnessScale sc = LoudnessScaleOf(st);
  const double tolerance = st.Param(14), time = st.nowSeconds;
  const float top = R.y + (compact ? 6.0f : 10.0f);
  Text(vg, R.x, top + 6, "Saira", 11, 3, 0, kCaption, "INTEGRATED");
  Text(vg, R.x + R.w, top + 6, "Saira", 11, 2, 2, kDim, sc.luMode ? "LU" : "LUFS");
  VintageLoudnessArrangement a = ArrangeVintageLoudness(R, compact);
  DrawVintageReadout(vg, {R.x, top + 18, R.w, a.D + 18}, FormatLoudnessValueVintage(d.integrated, sc), 4, kLedRed,
                     41, time);
  // From here o is the running y of the next block, and each branch below must leave it where the
  // LRA and true peak row starts.
  float o = top + 18 + a.D + 18 + 10;
  if (!compact) {
    if (HasLoudness(d.integrated)) {
      const double diff = d.integrated - sc.target;
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", diff);
      Text(vg, R.x, o + 14, "Saira", 10, 2, 0, kSecondary, diff >= 0 ? "OVER TARGET  LU" : "UNDER TARGET  LU");
      DrawVintageScreen(vg, {R.x + R.w - 96, o, 96, 30});
      DrawSevenSegmentText(vg, R.x + R.w - 8, o + 6, 18, text, 3, LoudnessZone(d.integrated, sc.target, tolerance),
                           43, time);
    }
    o += 40;
  }

  struct Meter {
    double value, max;
    uint32_t key;
    const char* caption;
  } meters[2] = {{d.momentary, d.momentaryMax, 51, "MOMENTARY"}, {d.shortTerm, d.shortTermMax, 52, "SHORT-TERM"}};
  // Without a reading the "-.-" text falls back to green.
  auto zoneColour = [&](double v, int alpha) {
    return Led(HasLoudness(v) ? LoudnessZone(v, sc.target, tolerance) : kLedGreen, alpha);
  };
  auto scaleText = [&](double v) {
    char text[16];
    std::snprintf(text, sizeof text, sc.luMode ? "%+.0f" : "%.0f", sc.luMode ? v - sc.target : v);
    return std::string(text);
  };
  if (a.wide) {
    // F is measured up from the readout's bottom, reserving room for the LRA and true peak row,
    // and the bars take what lies between. Their centres are pushed 6 px outwards to make room for
    // the shared scale in the middle.
    const float F = R.y + R.h - (a.L + 24 + 14), H = R.w / 2, J = std::clamp(0.32f * H, 22.0f, 44.0f);
    const float Q = std::max(F - (o + 62), 40.0f);
    for (int i = 0; i < 2; ++i) {
      const Meter& m = meters[i];
      const float cx = i == 0 ? R.x + H / 2 - 6 : R.x + 1.5f * H + 6;
      Text(vg, cx, o + 10, "Saira", 10, 2, 1, kCaption, m.caption);
      Text(vg, cx, o + 30, "Rajdhani", 18, 1, 1, zoneColour(m.value, 230),
           FormatLoudnessValueVintage(m.value, sc).c_str());
      Text(vg, cx, o + 48, "Rajdhani", 11, 1, 1, kDim, ("MAX " + FormatLoudnessValueVintage(m.max, sc)).c_str());
      // The scale can reach below -70, so a value there is finite but counts as no reading;
      // passing minus infinity keeps the bar dark to match its text.
      DrawVintageLoudnessBar(vg, {cx - J / 2, o + 62, J, Q}, HasLoudness(m.value) ? m.value : -INFINITY,
                             HasLoudness(m.max) ? m.max : -INFINITY, sc, tolerance, m.key, time);
    }
    for (double v : ScaleUpwards(sc))
      Text(vg, R.x + R.w / 2, (o + 56 + Q) - (Q - 12) * float((v - sc.lo) / (sc.hi - sc.lo)), "Saira", 10, 0.5f, 1,
           kScale, scaleText(v).c_str());
    o = F + 14;
  } else if (a.stacked) {
    // t keeps the bottom of the last bar drawn, since the single scale for both bars hangs from
    // there.
    float t = o;
    for (const Meter& m : meters) {
      const float E = o + 6;
      Text(vg, R.x, E + 6, "Saira", 10, 2, 0, kCaption, m.caption);
      const std::string text = FormatLoudnessValueVintage(m.value, sc) + "   MAX " + FormatLoudnessValueVintage(m.max, sc);
      Text(vg, R.x + R.w, E + 6, "Rajdhani", 13, 1, 2, zoneColour(m.value, 220), text.c_str());
      DrawVintageLoudnessBar(vg, {R.x, E + 20, R.w, a.B}, HasLoudness(m.value) ? m.value : -INFINITY,
                             HasLoudness(m.max) ? m.max : -INFINITY, sc, tolerance, m.key, time);
      t = E + 20 + a.B;
      o = t + (compact ? 10.0f : 16.0f);
    }
    for (double v : ScaleUpwards(sc))
      Text(vg, R.x + 6 + (R.w - 12) * float((v - sc.lo) / (sc.hi - sc.lo)), t + 10, "Saira", 10, 0.5f, 1, kScale,
           scaleText(v).c_str());
    o = t + (compact ? 24.0f : 28.0f);
  } else {
    o += 4;
  }

  const float w = (R.w - 12) / 2;
  const bool over = std::isfinite(d.truePeakMax) && d.truePeakMax > st.Param(15);
  Text(vg, R.x, o + 6, "Saira", 10, 2, 0, kCaption, "LRA  LU");
  Text(vg, R.x + w + 12, o + 6, "Saira", 10, 2, 0, kCaption, compact ? "TP" : "TRUE PEAK");
  // The lamp is placed so that its caption ends at the right edge, the 11 being the distance from
  // lamp to caption. It is lit for the first half of every 0.8 s and dark for the second.
  if (over)
    DrawVintageLamp(vg, R.x + R.w - 11 - glimra_draw::TextWidth(vg, "Saira", 10, 2, "OVER"), o + 6, "OVER", kLedRed,
                    std::fmod(time, 0.8) < 0.4);
  char lra[16], tp[16];
  if (std::isfinite(d.range)) std::snprintf(lra, sizeof lra, "%.1f", d.range);
  else std::snprintf(lra, sizeof lra, "-.-");
  if (std::isfinite(d.truePeakMax) && d.truePeakMax > -100) std::snprintf(tp, sizeof tp, "%.1f", d.truePeakMax);
  else std::snprintf(tp, sizeof tp, "-.-");
  DrawVintageScreen(vg, {R.x, o + 18, w, a.L});
  DrawSevenSegmentText(vg, R.x + w - 8, o + 24, a.L - 12, lra, 3, kLedAmber, 61, time);
  DrawVintageScreen(vg, {R.x + w + 12, o + 18, w, a.L});
  // The second screen ends at R.x + 2 * w + 12, which is the readout's right edge, so this x is
  // again 8 px inside it.
  DrawSevenSegmentText(vg, R.x + 2 * w + 4, o + 24, a.L - 12, tp, 3, over ? kLedRed : kLedAmber, 62, time);

  if (l.loudnessGraph.w > 0) DrawHistoryMatrix(vg, st, l.loudnessGraph, d, sc, tolerance);
  DrawLoudnessKeys(vg, st, l, P, compact);
}

}  // namespace glimra_modules
