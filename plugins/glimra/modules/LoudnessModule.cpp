/*
 * Draws the loudness module in its modern look and supplies the target, scale and text helpers
 * declared in LoudnessMeter.h. DrawLoudnessModern builds one LoudnessScale from the view state and
 * passes it to the numbers, the column bars and the history graph, so they agree on range and
 * target. The readout is laid out from top to bottom, with every block's y derived from the block
 * above it. Drawing is split by DrawsStill and DrawsMoving: fixed captions and rules go in one,
 * values and bars in the other, while the geometry is worked out regardless of the pass so that
 * the two line up.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "HitTest.h"
#include "LoudnessHistoryGraph.h"
#include "LoudnessMeter.h"
#include "ModuleDrawers.h"
#include "RemoteFrames.h"
#include "ViewDrawing.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

// Colour slots handed to PaletteColour for module 1. DrawLoudnessModern resolves them once and
// passes the colours on to its helpers.
constexpr int kShortTerm = 5, kMomentary = 6, kTarget = 7, kInTarget = 8, kOver = 9;

// The -70 bound is exclusive: exactly -70 counts as no reading, as do NaN and the infinities.
bool HasLoudness(double v) { return std::isfinite(v) && v > -70; }

void HLine(NVGcontext* vg, float x0, float x1, float y, NVGcolor c)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, x0, y);
  nvgLineTo(vg, x1, y);
  nvgStrokeColor(vg, c);
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
}

void DrawModuleButton(NVGcontext* vg, const ViewRect& r, const char* label, bool active, bool hover)
{
  glimra_draw::FillRoundRect(vg, r, 6, active ? Rgb(44, 46, 50) : Rgb(32, 34, 38));
  glimra_draw::StrokeRoundRect(vg, r, 6,
                               active  ? Rgb(62, 232, 242, 230)
                               : hover ? Rgb(62, 232, 242, 150)
                                       : Rgb(70, 73, 78),
                               1.4f);
  Text(vg, r.x + r.w / 2, r.y + r.h / 2 + 0.5f, "Saira", 15, 2, 1, active ? Rgb(62, 232, 242) : Rgb(214, 216, 220),
       label);
}

void DrawPillSelector(NVGcontext* vg, const ViewRect& r, const char* caption, const char* value, NVGcolor valueColour,
                      bool hovered)
{
  glimra_draw::FillRoundRect(vg, r, r.h / 2, hovered ? Rgb(40, 42, 46) : Rgb(30, 32, 36));
  NVGcolor stroke = valueColour;
  stroke.a = hovered ? 0.9f : 0.55f;
  glimra_draw::StrokeRoundRect(vg, r, r.h / 2, stroke, 1);
  const float wc = glimra_draw::TextWidth(vg, "Saira", 12, 2, caption);
  const float wv = glimra_draw::TextWidth(vg, "Saira", 15, 1, value);
  // Caption, an 8 px gap and value are centred as one group, so both widths are measured before
  // either text is drawn.
  const float x0 = r.x + r.w / 2 - (wc + 8 + wv) / 2;
  Text(vg, x0, r.y + r.h / 2, "Saira", 12, 2, 0, Rgb(140, 143, 149), caption);
  Text(vg, x0 + wc + 8, r.y + r.h / 2 + 0.5f, "Saira", 15, 1, 0, valueColour, value);
}

// Draws a swatch and caption at x and moves x past them, so calls in sequence form a row. The
// caption starts 26 px after the swatch's left edge, and the step of w + 56 leaves 30 px before
// the next item.
void DrawLegendItem(float& x, NVGcontext* vg, float right, float y, const char* caption, NVGcolor colour)
{
  const float w = glimra_draw::TextWidth(vg, "Saira", 13, 2.4f, caption);
  // An item that would cross the right limit is skipped whole and x stays put, so a shorter
  // caption later in the row can still take the space.
  if (x + 26 + w > right) return;
  glimra_draw::FillRoundRect(vg, {x, y - 1.5f, 16, 3}, 1.5f, colour);
  Text(vg, x + 26, y, "Saira", 13, 2.4f, 0, Rgb(140, 143, 149), caption);
  x += w + 56;
}

void DrawLoudnessColumnBar(NVGcontext* vg, const ViewRect& r, double value, double max, const LoudnessScale& sc,
                           NVGcolor colour, NVGcolor targetColour)
{
  glimra_draw::FillRoundRect(vg, r, 4, Rgb(14, 15, 18));
  auto y = [&](double v) { return LoudnessY(v, sc, r.y, r.h); };
  // Nothing is filled at or below the bottom of the scale. A value above the top fills the column
  // only to its top, because LoudnessY clamps.
  if (std::isfinite(value) && value > sc.lo) {
    NVGcolor faint = colour;
    faint.a = 0.35f;
    nvgBeginPath(vg);
    // The fill ends 3 px above the column's bottom, so a value within those last 3 px would give a
    // negative height without the max.
    nvgRoundedRect(vg, r.x + 3, y(value), r.w - 6, std::max(r.y + r.h - 3 - y(value), 0.0f), 2.5f);
    // The gradient spans the whole column rather than the filled part, so a given height keeps its
    // colour while the value moves.
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, r.y + r.h, 0, r.y, faint, colour));
    nvgFill(vg);
  }
  if (std::isfinite(max) && max > sc.lo) glimra_draw::FillRoundRect(vg, {r.x + 3, y(max) - 1, r.w - 6, 2}, 0, Rgb(240, 241, 243));
  glimra_draw::FillRoundRect(vg, {r.x - 4, y(sc.target) - 0.75f, r.w + 8, 1.5f}, 0, targetColour);
}

}  // namespace

int LoudnessTargetIndex(const ViewState& s) { return std::clamp(s.ParamInt(12), 0, 5); }

double TargetLoudness(const ViewState& s)
{
  const int row = LoudnessTargetIndex(s);
  return row == 5 ? s.Param(13) : LoudnessTargetRow(row).lufs;
}

const char* LoudnessTargetShortName(int row) { return LoudnessTargetRow(std::clamp(row, 0, 5)).shortName; }

// The target sits 10 below the top, and the range is held to 12..72, so the target is inside the
// scale and hi - lo is never zero for the divisions elsewhere. With a target of -14 and a range of
// 36, hi is -4 and lo is -40.
LoudnessScale LoudnessScaleOf(const ViewState& s)
{
  LoudnessScale sc;
  sc.target = TargetLoudness(s);
  sc.hi = sc.target + 10;
  sc.lo = sc.hi - std::clamp(s.Param(18), 12.0, 72.0);
  sc.luMode = s.ParamInt(17) == 1;
  return sc;
}

std::string FormatLoudnessValue(double value, const LoudnessScale& sc)
{
  if (!HasLoudness(value)) return "-.-";
  char text[32];
  // With a target of -14, a value of -16.2 reads "-16.2" in LUFS and "-2.2" in LU mode, where
  // values above the target get a plus sign.
  std::snprintf(text, sizeof text, sc.luMode ? "%+.1f" : "%.1f", sc.luMode ? value - sc.target : value);
  return text;
}

// Values off the scale are clamped to its ends, so the result stays within the rectangle. On a
// scale from -40 to -4 and a height of 360, a value of -22 gives 18 / 36, which is 180 px below
// the top.
float LoudnessY(double v, const LoudnessScale& sc, float top, float height)
{
  return top + height * float((sc.hi - std::clamp(v, sc.lo, sc.hi)) / (sc.hi - sc.lo));
}

std::string LoudnessTargetText(const ViewState& s, bool compact)
{
  const int row = LoudnessTargetIndex(s);
  const double target = TargetLoudness(s);
  char text[48];
  // The compact form drops the name and the decimals even for a custom target, so -16.4 shows as
  // "-16".
  if (compact) std::snprintf(text, sizeof text, "%.0f", target);
  else if (row == 5) std::snprintf(text, sizeof text, "CUSTOM  %.1f", target);
  else std::snprintf(text, sizeof text, "%s  %.0f", LoudnessTargetShortName(row), target);
  return text;
}

namespace {

void DrawLoudnessHeader(NVGcontext* vg, const ViewState& st, const ViewLayout& l, NVGcolor targetColour,
                        NVGcolor shortColour, NVGcolor momentColour)
{
  const ViewRect& F = l.moduleFrame[1];
  const bool compact = l.loudnessNarrow;
  glimra_draw::DrawModulePanel(vg, F);
  const ViewRect& T = l.loudnessTargetButton;
  const bool targetHovered = st.hoverItem == HitLoudnessTarget;
  std::string value = LoudnessTargetText(st, compact);
  // A name too long for the button falls back to the bare number. This happens before wValue is
  // measured, since the caption test below depends on the text finally chosen.
  if (glimra_draw::TextWidth(vg, "Saira", 15, 1, value.c_str()) > T.w - 4) value = LoudnessTargetText(st, true);
  const float wCaption = glimra_draw::TextWidth(vg, "Saira", 12, 2, "TARGET");
  const float wValue = glimra_draw::TextWidth(vg, "Saira", 15, 1, value.c_str());
  float vx = T.x + 2;
  // The TARGET caption appears only if it fits beside the value; otherwise the value moves to the
  // button's left edge.
  if (wCaption + 8 + wValue <= T.w) {
    Text(vg, T.x + 2, T.y + T.h / 2, "Saira", 12, 2, 0, targetHovered ? Rgb(176, 179, 185) : Rgb(140, 143, 149),
         "TARGET");
    vx = T.x + 2 + wCaption + 8;
  }
  NVGcolor tv = targetColour;
  tv.a = targetHovered ? 1.0f : 0.85f;
  Text(vg, vx, T.y + T.h / 2 + 0.5f, "Saira", 15, 1, 0, tv, value.c_str());
  DrawModuleButton(vg, l.loudnessResetButton, "RESET", st.hoverItem == HitLoudnessReset, false);
  // The title or legend must end before the curve toggle, or before the first header button when
  // the toggle has no width.
  const float right = l.loudnessCurveToggle.w > 0 ? l.loudnessCurveToggle.x - 10 : FirstHeaderButtonX(l, 1) - 12;
  if (compact) {
    if (F.x + 22 + glimra_draw::TextWidth(vg, "Saira", 13, 2.4f, "LOUDNESS") <= right)
      Text(vg, F.x + 22, F.y + 23, "Saira", 13, 2.4f, 0, Rgb(140, 143, 149), "LOUDNESS");
  } else {
    static constexpr const char* kSpans[4] = {"30 S", "1 MIN", "5 MIN", "ALL"};
    DrawPillSelector(vg, l.loudnessHistoryButton, "TIME", kSpans[std::clamp(st.ParamInt(16), 0, 3)],
                     Rgb(214, 216, 220), st.hoverItem == HitLoudnessHistory);
    float x = F.x + 27;
    DrawLegendItem(x, vg, right, F.y + 23, "SHORT-TERM", shortColour);
    DrawLegendItem(x, vg, right, F.y + 23, "MOMENTARY", momentColour);
    DrawLegendItem(x, vg, right, F.y + 23, "TARGET", targetColour);
  }
}

}  // namespace

void DrawLoudnessModern(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const LoudnessReadout& d)
{
  const bool compact = l.loudnessNarrow;
  const LoudnessScale sc = LoudnessScaleOf(st);
  const NVGcolor targetColour = PaletteColour(st, 1, kTarget), over = PaletteColour(st, 1, kOver);
  const NVGcolor shortColour = PaletteColour(st, 1, kShortTerm), momentColour = PaletteColour(st, 1, kMomentary);
  // The title row and the readouts' captions and rules stay still; the values (the units placed by their widths)
  // and the bars move, and the history's curves.
  const bool still = DrawsStill(), moving = DrawsMoving();
  if (still) DrawLoudnessHeader(vg, st, l, targetColour, shortColour, momentColour);

  const ViewRect& R = l.loudnessReadout;
  const bool small = R.h < 300, tiny = R.h < 240;
  nvgSave(vg);
  // The margin leaves room for the target markers, which reach 4 px beyond the columns. It also
  // cuts off content that the minimum sizes below push past the readout's bottom.
  nvgIntersectScissor(vg, R.x - 6, R.y - 6, R.w + 12, R.h + 8);
  const float top = R.y + (compact ? 4.0f : 10.0f);
  if (still) Text(vg, R.x, top + 8, "Saira", 13, 3, 0, Rgb(140, 143, 149), "INTEGRATED");
  // The digit size shrinks in steps as height runs out. At full width and a height of 200, 86
  // drops to 38 by the small rule and then to 34 by the tiny rule.
  float s = compact ? std::min(0.24f * R.w, 60.0f) : 86.0f;
  if (small) s = std::min(s, std::max(0.19f * R.h, 36.0f));
  if (tiny) s = std::min(s, std::clamp(0.17f * R.h, 24.0f, 36.0f));
  const float b = top + s + (tiny ? 16.0f : 2.0f);
  if (moving) {
    const std::string integrated = FormatLoudnessValue(d.integrated, sc);
    nvgFontFace(vg, "Rajdhani");
    nvgFontSize(vg, s);
    nvgFontBlur(vg, 0);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
    nvgFillColor(vg, HasLoudness(d.integrated) ? Rgb(240, 241, 243) : Rgb(88, 91, 97));
    // nvgText returns where the text ends, and the unit is set 8 px after it. The unit therefore
    // shifts with the digits and belongs to the moving part.
    const float e = nvgText(vg, R.x - 3, b, integrated.c_str(), nullptr);
    Text(vg, e + 8, b - 12, "Saira", compact ? 13.0f : 15.0f, 2, 0, Rgb(176, 179, 185), sc.luMode ? "LU" : "LUFS");
  }
  if (moving && HasLoudness(d.integrated)) {
    const double diff = d.integrated - sc.target, tol = st.Param(14);
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f LU", diff);
    // A difference exactly at the tolerance still counts as in target. Beyond it, above takes the
    // over colour and below the short-term colour.
    const NVGcolor c = std::fabs(diff) <= tol ? PaletteColour(st, 1, kInTarget) : diff > tol ? over : shortColour;
    Text(vg, R.x + R.w, b - 12, "Rajdhani", compact ? 17.0f : 20.0f, 1, 2, c, text);
    Text(vg, R.x + R.w, tiny ? top + 8 : compact ? b - 34 : b - 40, "Saira", 11, 2, 2, Rgb(88, 91, 97), "TO TARGET");
  }
  const float y1 = b + (tiny ? 8.0f : small ? 14.0f : 20.0f);
  if (still) HLine(vg, R.x, R.x + R.w, y1, Rgb(42, 44, 48));
  const float c = y1 + (tiny ? 10.0f : small ? 16.0f : 22.0f);
  // The columns take the height left after reserving room for the range and peak rows, but no less
  // than a minimum. In the full layout with R.y 0 and height 400, c is 140, so H is 400 - 92 - 140
  // = 168.
  const float H = std::max(R.y + R.h - (tiny ? 34.0f : small ? 88.0f : 92.0f) - c, tiny ? 34.0f : small ? 56.0f : 60.0f);
  const float m = compact ? 18.0f : 26.0f, o = compact ? 28.0f : 40.0f;
  for (int i = 0; i < 2; ++i) {
    const float x = R.x + float(i) * R.w / 2;
    const double v = i == 0 ? d.momentary : d.shortTerm, mx = i == 0 ? d.momentaryMax : d.shortTermMax;
    const NVGcolor colour = i == 0 ? momentColour : shortColour;
    const char* caption = compact ? (i == 0 ? "MOMENT." : "SHORT") : (i == 0 ? "MOMENTARY" : "SHORT-TERM");
    const float t1 = tiny ? 5.0f : small ? 6.0f : 8.0f, t3 = small ? 53.0f : 78.0f;
    if (still) {
      Text(vg, x + o, c + t1, "Saira", compact ? 11.0f : tiny ? 11.0f : 12.0f, compact ? 1.4f : 2.4f, 0,
           Rgb(140, 143, 149), caption);
      if (!tiny) Text(vg, x + o, c + t3, "Saira", 11, 2, 0, Rgb(88, 91, 97), "MAX");
    }
    if (!moving) continue;
    DrawLoudnessColumnBar(vg, {x, c, m, H}, v, mx, sc, colour, targetColour);
    const float size = tiny ? 20.0f : small ? 25.0f : compact ? 30.0f : 34.0f;
    Text(vg, x + o, c + (tiny ? 24.0f : small ? 29.0f : 42.0f), "Rajdhani", size, 0.5f, 0, colour,
         FormatLoudnessValue(v, sc).c_str());
    if (!tiny)
      Text(vg, x + o + 40, c + t3 + 0.5f, "Rajdhani", small ? 15.0f : 18.0f, 0.5f, 0, Rgb(214, 216, 220),
           FormatLoudnessValue(mx, sc).c_str());
  }
  const float y2 = c + H + (tiny ? 8.0f : small ? 12.0f : 18.0f);
  if (still) HLine(vg, R.x, R.x + R.w, y2, Rgb(42, 44, 48));
  char lra[32], tp[32];
  if (std::isfinite(d.range)) std::snprintf(lra, sizeof lra, "%.1f LU", d.range);
  else std::snprintf(lra, sizeof lra, "-.- LU");
  if (std::isfinite(d.truePeakMax) && d.truePeakMax > -100) std::snprintf(tp, sizeof tp, "%.1f dBTP", d.truePeakMax);
  else std::snprintf(tp, sizeof tp, "-.- dBTP");
  // A NaN peak compares false and keeps the neutral colour, which suits the "-.-" text.
  const NVGcolor tpColour = d.truePeakMax > st.Param(15) ? over : Rgb(214, 216, 220);
  const float tpX = R.x + R.w / 2;
  if (tiny) {
    const float y = y2 + 14;
    if (still) {
      Text(vg, R.x, y, "Saira", 11, 2, 0, Rgb(140, 143, 149), "LRA");
      Text(vg, tpX, y, "Saira", 11, 2, 0, Rgb(140, 143, 149), "TP");
    }
    if (moving) {
      // On the tiny layout the values share the captions' line, so the caption widths are measured
      // here again to place the values after them.
      const float wl = glimra_draw::TextWidth(vg, "Saira", 11, 2, "LRA");
      const float wt = glimra_draw::TextWidth(vg, "Saira", 11, 2, "TP");
      Text(vg, R.x + wl + 8, y + 0.5f, "Rajdhani", 16, 0.5f, 0, Rgb(214, 216, 220), lra);
      Text(vg, tpX + wt + 8, y + 0.5f, "Rajdhani", 16, 0.5f, 0, tpColour, tp);
    }
  } else {
    const float y = y2 + (small ? 24.0f : 30.0f);
    if (still) {
      Text(vg, R.x, y, "Saira", 11.5f, 2, 0, Rgb(140, 143, 149), compact ? "LRA" : "LOUDNESS RANGE");
      Text(vg, tpX, y, "Saira", 11.5f, 2, 0, Rgb(140, 143, 149), compact ? "TRUE PEAK" : "TRUE PEAK MAX");
    }
    if (moving) {
      Text(vg, R.x, y + 28, "Rajdhani", 24, 0.5f, 0, Rgb(214, 216, 220), lra);
      Text(vg, tpX, y + 28, "Rajdhani", 24, 0.5f, 0, tpColour, tp);
    }
  }
  // The readout's scissor must be lifted first, or the history graph would be clipped to the
  // readout.
  nvgRestore(vg);
  DrawLoudnessHistoryGraph(vg, st, l.loudnessGraph, d, sc);
}

}  // namespace glimra_modules
