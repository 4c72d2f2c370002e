// The spectrum module in the modern look: grid, curves painted plain, by level or in visible light, peak hold,
// average overlay, hover readout, piano keyboard, legend and the AVG button.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ModuleDrawers.h"
#include "PianoKeyboard.h"
#include "SpectrumCurveState.h"
#include "SpectrumCurves.h"
#include "ViewDrawing.h"
#include "shared/ui/DrawingHelpers.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

// This module's index into the frames, themes, colours and painted layers.
constexpr int kKind = 0;
// The theme value that brings in the classic level colours.
constexpr int kClassicSkin = 5;
const NVGcolor kCaption = Rgb(88, 91, 97);

NVGcolor WithAlpha(NVGcolor c, float a)
{
  c.a = a;
  return c;
}

// NanoVG holds channels as floats from 0 to 1; rounding returns the byte a colour was made from.
ByteRgb ToByteRgb(NVGcolor c)
{
  return {uint8_t(std::lround(c.r * 255)), uint8_t(std::lround(c.g * 255)), uint8_t(std::lround(c.b * 255))};
}

// The vertical dB axis. Y and LevelAt are inverses inside the range, but only Y clamps. With
// bottom -90 the axis covers 96 dB, so on a plot 192 high 0 dB lies 12 below the top.
struct SpectrumScale {
  ViewRect plot;
  float top = 6, bottom = -90;
  float Y(double level) const
  {
    return plot.y + plot.h * (top - float(std::clamp(level, double(bottom), double(top)))) / (top - bottom);
  }
  float LevelAt(float y) const { return top - (top - bottom) * (y - plot.y) / plot.h; }
};

// The long-term average as a power mean over neighbouring points; -200 where no value qualifies.
std::vector<float> AveragedForDisplay(const std::vector<float>& average)
{
  const int n = int(average.size());
  // Half the window's width: 600 points give 5, so 11 points are averaged; below 360 points it
  // stays at 2.
  const int D = n / 120 < 3 ? 2 : n / 120;
  std::vector<float> out(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    double sum = 0;
    int count = 0;
    // The window is cut off at both ends of the curve rather than padded, so the outer points
    // average fewer neighbours.
    for (int i = std::max(0, j - D); i <= std::min(j + D, n - 1); ++i)
      if (average[size_t(i)] > -200) {
        // Sums powers, not decibels, so louder neighbours weigh more.
        sum += std::pow(10.0, average[size_t(i)] / 10.0);
        ++count;
      }
    out[size_t(j)] = count ? float(10.0 * std::log10(sum / count)) : -200.0f;
  }
  return out;
}

// The drawer's reading of the parameters and colours.
struct SpectrumSettings {
  SpectrumSettings(const ViewState& s, const ColourSettings& colours, const ViewRect& plot)
  {
    for (int i = 0; i < 5; ++i) C[i] = PaletteColour(colours, kKind, i);
    scale.plot = plot;
    // Tested for finiteness first, because a clamp lets NaN through.
    const double range = std::isfinite(s.Param(6)) ? std::clamp(s.Param(6), 30.0, 160.0) : 90.0;
    scale.bottom = -float(range);
    channel = std::clamp(s.ParamInt(2), 0, 5);
    // A bit mask: bit 0 hides the first curve, bit 1 the second, and 3 hides both.
    hidden = std::clamp(s.ParamInt(56), 0, 3);
    // Channels 4 and 5 are the pairs, left with right and mid with side.
    curves = channel >= 4 ? 2 : 1;
    peakHold = s.Param(7) >= 0.5;
    // The three settings give 0, 0.9 and 1.8; zero leaves out the glow strokes altogether.
    glow = 0.9f * float(std::clamp(s.ParamInt(11), 0, 2));
    average = std::clamp(s.ParamInt(40), 0, 3) >= 1;
    fill = float(std::clamp(s.Param(47) / 100.0, 0.0, 1.0));
    classic = std::clamp(int(colours.moduleTheme[kKind]), 0, 5) == kClassicSkin;
    visibleLight = std::clamp(s.ParamInt(42), 0, 1) == 1;
    // Asks the shared function, so the painter and other callers agree on the colour mode.
    levelColours = SpectrumPaintsByLevel(s, colours);
  }
  NVGcolor C[5];
  SpectrumScale scale;
  int channel, hidden, curves;
  bool peakHold, average, classic, visibleLight, levelColours;
  float glow, fill;
};

// The level bands of the stops (y ascending) as one paint by device row: in each band the two-colour gradient
// between its stops, the first band reaching up to the paint rectangle's top and the last down to its bottom.
RasterPaint LevelBandsPaint(const std::vector<GradientStop>& stops, const ViewRect& R, float scale, int firstRow,
                            int rows)
{
  RasterPaint p;
  p.kind = RasterPaint::ByRow;
  p.origin = firstRow;
  // Rows that no band covers keep this default colour, as does the whole table when there are
  // fewer than two stops.
  p.table.assign(size_t(std::max(rows, 0)), RasterPaint::Colour{});
  const size_t m = stops.size();
  for (size_t i = 0; i + 1 < m; ++i) {
    const float t = i > 0 && stops[i].y > R.y ? stops[i].y : R.y;
    const float b = stops[i + 1].y < R.y + R.h && i + 2 != m ? stops[i + 1].y : R.y + R.h;
    // Skips bands that lie outside the rectangle and pairs of stops without height between them.
    if (t >= b || stops[i].y >= stops[i + 1].y) continue;
    // The gradient is built for the whole table, but only the rows of this band are taken from it
    // below.
    const RasterPaint band =
        RasterPaint::VerticalGradient(stops[i].y, stops[i + 1].y, stops[i].colour, stops[i + 1].colour, scale,
                                      firstRow, rows);
    for (int r = 0; r < rows; ++r) {
      // The row's centre in logical units: at scale 2, device row 20 lies at 10.25. The half-open
      // test gives a row on a border to one band only.
      const float y = (float(firstRow + r) + 0.5f) / scale;
      if (y >= t && y < b) p.table[size_t(r)] = band.table[size_t(r)];
    }
  }
  return p;
}

// The visible-light scale along x as one paint by device column: between each pair of its stops the two-colour
// gradient, the first band reaching out to the paint rectangle's left and the last to its right.
RasterPaint VisibleLightPaint(const ViewRect& R, const ViewRect& plot, float alpha, float scale, int firstColumn,
                              int columns)
{
  RasterPaint p;
  p.kind = RasterPaint::ByColumn;
  p.origin = firstColumn;
  p.table.assign(size_t(std::max(columns, 0)), RasterPaint::Colour{});
  // One opacity for the whole scale, cut to a byte and shared by both ends of each gradient.
  const uint8_t a = uint8_t(std::clamp(int(alpha * 255.0f), 0, 255));
  for (int i = 0; i < 7; ++i) {
    const ByteRgb cp = VisibleLightStopColour(i), cq = VisibleLightStopColour(i + 1);
    const float xp = FrequencyX(VisibleLightStopFrequency(i), plot.x, plot.w);
    const float xq = FrequencyX(VisibleLightStopFrequency(i + 1), plot.x, plot.w);
    // Only the outermost bands are stretched to the rectangle; the inner ones are cut to it, and
    // one that falls wholly outside is skipped.
    const float l = i == 0 ? R.x : std::max(xp, R.x), r = i == 6 ? R.x + R.w : std::min(xq, R.x + R.w);
    if (r <= l) continue;
    // The gradient runs along x: the same as one along y with the axes swapped.
    const RasterPaint band = RasterPaint::VerticalGradient(xp, xq, nvgRGBA(cp.r, cp.g, cp.b, a),
                                                           nvgRGBA(cq.r, cq.g, cq.b, a), scale, firstColumn, columns);
    for (int c = 0; c < columns; ++c) {
      const float x = (float(firstColumn + c) + 0.5f) / scale;
      if (x >= l && x < r) p.table[size_t(c)] = band.table[size_t(c)];
    }
  }
  return p;
}

// A line with the soft glow of three wider strokes under it (StrokeCurveWithGlow), along the measured polyline.
void StrokeWithGlow(CurveRaster& raster, NVGcolor colour, NVGcolor glowColour, float width, float glow, float scale)
{
  // Expects raster.Measure to have been called for the line, with a reach of half the widest
  // stroke: 5 units with glow, from the width of 10. The layers go from widest to narrowest so the
  // line itself ends on top.
  std::vector<CurveRaster::StrokeLayer> layers;
  if (glow > 0) {
    static constexpr float kWidths[3] = {10, 6, 3}, kShares[3] = {0.05f, 0.1f, 0.22f};
    for (int i = 0; i < 3; ++i)
      layers.push_back({kWidths[i] * scale,
                        RasterPaint::Of(WithAlpha(glowColour, std::min(glow * kShares[i], 1.0f) * colour.a))});
  }
  layers.push_back({width * scale, RasterPaint::Of(colour)});
  raster.Strokes(layers);
}

// What the legend entries share while they are drawn from left to right. It only borrows the
// layout, the state and the context; the cursor is moved on by each entry.
struct LegendState {
  const ViewLayout& l;
  const ViewState& s;
  NVGcontext* vg;
  float cursor;
};

// Draws one swatch and label. An entry with a laid-out rectangle starts 8 inside it; one without
// starts where the cursor was left, so the entries must be drawn in order.
void DrawSpectrumLegendEntry(LegendState& g, int index, const char* label, NVGcolor colour, bool on,
                             bool visibleLight)
{
  const ViewRect& E = g.l.spectrumHeaderItems[index];
  const float baseline = g.l.spectrumHeaderY;
  NVGcontext* vg = g.vg;
  if (E.w > 0) {
    g.cursor = E.x + 8;
    // The hover frame needs both the legend's item code and this entry's index to match.
    if (g.s.hoverItem == 12 && g.s.hoverIndex == index) {
      glimra_draw::FillRoundRect(vg, E, 5, Rgb(255, 255, 255, 10));
      glimra_draw::StrokeRoundRect(vg, {E.x + 0.5f, E.y + 0.5f, E.w - 1, E.h - 1}, 4.5f, Rgb(62, 232, 242, 150), 1);
    }
  }
  nvgBeginPath(vg);
  nvgRoundedRect(vg, g.cursor, baseline - 1.5f, 16, 3, 1.5f);
  if (!on) {
    nvgFillColor(vg, Rgb(78, 81, 88));
  } else if (visibleLight) {
    // The swatch samples the frequency scale near its low and high ends. Of the colour passed in,
    // only the alpha counts here, and only at the right end.
    const ByteRgb a = VisibleLightColour(60), b = VisibleLightColour(8000);
    nvgFillPaint(vg, nvgLinearGradient(vg, g.cursor, 0, g.cursor + 16, 0, nvgRGBA(a.r, a.g, a.b, 255),
                                       nvgRGBA(b.r, b.g, b.b, uint8_t(std::lround(colour.a * 255)))));
  } else {
    nvgFillColor(vg, colour);
  }
  nvgFill(vg);
  const float w = Text(vg, g.cursor + 26, baseline, "Saira", 13, 2.4f, 0, on ? Rgb(140, 143, 149) : Rgb(82, 85, 92),
                       label);
  // Moves past the rectangle, or past the measured label with a gap of 30 when there is none.
  g.cursor = E.w > 0 ? E.x + E.w + 14 : g.cursor + 26 + w + 30;
}

void DrawAverageButton(NVGcontext* vg, const ViewRect& r, bool on, bool hovered, ByteRgb accent)
{
  // A width of zero means the layout has no place for the button.
  if (r.w <= 0) return;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, r.h / 2);
  NVGcolor text;
  if (on) {
    nvgFillColor(vg, Rgb(236, 242, 250, hovered ? 60 : 38));
    nvgFill(vg);
    nvgStrokeColor(vg, Rgb(240, 246, 255, hovered ? 230 : 170));
    text = Rgb(245, 249, 255);
  } else {
    nvgFillColor(vg, Rgb(255, 255, 255, hovered ? 16 : 7));
    nvgFill(vg);
    nvgStrokeColor(vg, hovered ? Rgb(accent.r, accent.g, accent.b, 200) : Rgb(150, 153, 158, 70));
    text = Rgb(190, 193, 198, hovered ? 230 : 150);
  }
  nvgStrokeWidth(vg, 1);
  // Strokes the same path that was filled above, as NanoVG keeps it until the next nvgBeginPath.
  nvgStroke(vg);
  Text(vg, r.x + r.w / 2, r.y + r.h / 2 + 0.5f, "Saira", 11, 2, 1, text, "AVG");
}

}  // namespace

// Visible light takes precedence over level colours; otherwise the parameter or the classic skin
// is enough to turn them on.
bool SpectrumPaintsByLevel(const ViewState& s, const ColourSettings& colours)
{
  const bool classic = std::clamp(int(colours.moduleTheme[kKind]), 0, 5) == kClassicSkin;
  return std::clamp(s.ParamInt(42), 0, 1) != 1 && (s.Param(48) != 0 || classic);
}

// True only with a curve of at least two points and the pointer inside the plot, whose right and
// bottom edges are excluded. DrawSpectrumModule also uses it to choose the pass that draws the
// keyboard.
bool SpectrumShowsReadout(const ViewState& s, const ViewLayout& l)
{
  const ViewRect& P = l.spectrumPlot;
  const SpectrumCurveState* state = s.spectrumCurve;
  const bool haveCurves = state && state->display[0].size() >= 2 && P.w > 0 && P.h > 0;
  const float px = s.pointerX, py = s.pointerY;
  return (s.pointerInPlot || s.hoveredModule >= 0) && haveCurves && px >= P.x && px < P.x + P.w && py >= P.y &&
         py < P.y + P.h;
}

// Paints everything that follows the signal into the raster and returns false when there is
// nothing to paint. Curves are first built in logical units, then turned into device-scale
// polylines, filled and stroked in the order of the chosen colour mode, with the average last.
// Each stroke relies on the raster.Measure call just before it.
bool PaintSpectrumCurves(const ViewState& s, const ViewLayout& l, const ColourSettings& colours, float scale,
                         CurveRaster& raster, const uint8_t* base, size_t stride)
{
  const ViewRect& F = l.moduleFrame[kKind];
  const ViewRect& P = l.spectrumPlot;
  const SpectrumCurveState* state = s.spectrumCurve;
  const size_t n = state ? state->display[0].size() : 0;
  if (!state || n < 2 || !(P.w > 0 && P.h > 0)) return false;
  const SpectrumSettings set(s, colours, P);
  const SpectrumScale& sc = set.scale;
  const NVGcolor* C = set.C;
  const float g = set.glow;

  std::vector<float> weights(n);
  for (size_t j = 0; j < n; ++j) {
    const double t = double(j) / double(n - 1), f = 20.0 * std::pow(1000.0, t);
    // Smoothing weights for the points: 1 up to 150 Hz, falling over two octaves to 0.35 from 600
    // Hz on. At 300 Hz, halfway, the weight is 0.675.
    weights[j] = float(1.0 - 0.65 * std::clamp(std::log(f / 150.0) / std::log(4.0), 0.0, 1.0));
  }
  // A curve left empty means hidden, switched off or without enough data; the code below tests
  // only for emptiness.
  CurvePoints curve[2], holdPoints, averagePoints;
  for (int i = 0; i < set.curves; ++i)
    if (!(set.hidden & (1 << i)) && state->display[i].size() >= n)
      curve[i] = SmoothCurvePoints(weights, LevelsToCurvePoints(n, P, sc.bottom, sc.top, state->display[i].data()));
  if (set.peakHold && state->hold.size() >= n)
    holdPoints = SmoothCurvePoints(weights, LevelsToCurvePoints(n, P, sc.bottom, sc.top, state->hold.data()));
  // Needs exactly n values, since the smoothed average is as long as its input and is read as n
  // points.
  if (set.average && state->average.size() == n) {
    const std::vector<float> v = AveragedForDisplay(state->average);
    averagePoints = LevelsToCurvePoints(n, P, sc.bottom, sc.top, v.data());
  }
  const bool painted = !curve[0].empty() || !curve[1].empty() || !holdPoints.empty();
  // With both curves and the hold hidden, the average alone is still worth painting.
  if (!painted && averagePoints.empty()) return false;

  // The clip: the plot with 6 units of slack left, right and above, within the module's frame.
  const ViewRect paint{P.x - 6, P.y - 6, P.w + 12, P.h + 6};
  // From here on positions are in device pixels.
  const float cx0 = std::max(paint.x, F.x) * scale, cy0 = std::max(paint.y, F.y) * scale;
  const float cx1 = std::min(paint.x + paint.w, F.x + F.w) * scale, cy1 = std::min(paint.y + paint.h, F.y + F.h) * scale;
  // An empty clip ends here, before the raster is started.
  if (!(cx1 > cx0 && cy1 > cy0)) return false;
  // Has to come before the origin and size are read, because the paint tables below are built to
  // cover just this area.
  raster.BeginClipped(cx0, cy0, cx1, cy1, base, stride);
  const int x = raster.X(), y = raster.Y(), w = raster.Width(), h = raster.Height();

  const float bottom = (P.y + P.h) * scale;
  // Only one curve gets a fill: the first, or the second when the first is hidden.
  const CurvePoints fill = SmoothCurvePolyline(!curve[0].empty() ? curve[0] : curve[1], scale);
  CurvePoints line[2], hold = SmoothCurvePolyline(holdPoints, scale);
  for (int i = 0; i < 2; ++i) line[i] = SmoothCurvePolyline(curve[i], scale);
  const float f = set.fill;
  if (!painted) {
    // Only the average: nothing under it.
  } else if (set.visibleLight) {
    // The fill setting is raised by 1.68 and capped: 0.5 gives an opacity of 0.84, and from about
    // 0.6 on it is opaque.
    if (!fill.empty()) raster.FillBelow(fill, bottom, VisibleLightPaint(paint, P, std::min(1.68f * f, 1.0f), scale, x, w));
    // The hold goes under the curves in this mode. The reach is half the stroke's width plus half
    // a device pixel for the soft edge.
    raster.Measure(hold, 0.5f * scale + 0.5f);
    raster.Stroke(1 * scale, RasterPaint::Of(Rgb(220, 224, 232)));
    // Counts down so that the first curve ends up over the second.
    for (int i = 1; i >= 0; --i) {
      if (line[i].empty()) continue;
      // Half of the widest stroke below: 5 with glow, otherwise the 1.6 of the first curve.
      raster.Measure(line[i], std::max(g > 0 ? 2.5f : 0.0f, 0.8f) * scale + 0.5f);
      std::vector<CurveRaster::StrokeLayer> layers;
      if (g > 0) layers.push_back({5 * scale, VisibleLightPaint(paint, P, 0.16f * g, scale, x, w)});
      layers.push_back({(i == 0 ? 1.6f : 1.3f) * scale, VisibleLightPaint(paint, P, i == 0 ? 1.0f : 0.6f, scale, x, w)});
      raster.Strokes(layers);
    }
  } else if (set.levelColours) {
    static constexpr double kClassicStops[10] = {-2, -6, -10, -12, -20, -30, -50, -60, -70, -80};
    static constexpr double kStops[8] = {-10, -15, -30, -40, -50, -60, -70, -80};
    // The colour stops move with the mean level. At a mean of -33 dB the -10 stop lies at -10 dB;
    // at -43 it moves down to -20, so quiet material still shows the upper colours.
    const double anchor = state->meanLevel + 33;
    const float aTop = std::min(0.9f * f + 0.18f, 0.95f), Yt = sc.Y(-10), Yb = P.y + P.h;
    std::vector<GradientStop> fillStops, lineStops;
    for (int i = 0; i < (set.classic ? 10 : 8); ++i) {
      const double stop = set.classic ? kClassicStops[i] : kStops[i];
      const float Y = sc.Y(anchor + stop);
      // Y clamps to the plot, so stops beyond its top collapse onto one position. Only the first
      // of them is kept, which leaves y strictly ascending as LevelBandsPaint needs.
      if (Y > Yb || (!fillStops.empty() && !(Y > fillStops.back().y))) continue;
      // Coloured by the stop's own value, not by the level it was moved to.
      const NVGcolor K = SpectrumLevelColour(stop, C[0], set.classic);
      // Full opacity down to -10 dB, then a fade to nothing at the plot's bottom. Halfway down,
      // 0.5 to the power 0.75 leaves 59 % of it.
      const float a = Y <= Yt ? aTop : Y >= Yb ? 0.0f : aTop * std::pow((Yb - Y) / (Yb - Yt), 0.75f);
      fillStops.push_back({Y, WithAlpha(K, a)});
      lineStops.push_back({Y, WithAlpha(K, 1)});
    }
    // Closes the fill at the plot's bottom, transparent and in the colour of that level relative
    // to the anchor. The line stops need no such end, as their last band is stretched downwards
    // anyway.
    if (!fillStops.empty() && fillStops.back().y < Yb)
      fillStops.push_back({Yb, WithAlpha(SpectrumLevelColour(sc.bottom - anchor, C[0], set.classic), 0)});
    if (!fill.empty() && !fillStops.empty()) raster.FillBelow(fill, bottom, LevelBandsPaint(fillStops, paint, scale, y, h));
    raster.Measure(hold, (g > 0 ? 5.0f : 0.5f) * scale + 0.5f);
    StrokeWithGlow(raster, WithAlpha(C[2], 200 / 255.0f), C[2], 1, 0.5f * g, scale);
    // The same positions as the fill but opaque; each stroke fades this one table instead of
    // building its own.
    const RasterPaint bands = LevelBandsPaint(lineStops, paint, scale, y, h);
    for (int i = 1; i >= 0; --i) {
      if (line[i].empty()) continue;
      raster.Measure(line[i], (g > 0 ? 4.0f : 0.75f) * scale + 0.5f);
      std::vector<CurveRaster::StrokeLayer> layers;
      // Assigns the two glow strokes first, so the line appended after them lies on top.
      if (g > 0) layers = {{8 * scale, bands.Faded(0.08f * g)}, {4 * scale, bands.Faded(0.18f * g)}};
      layers.push_back({(i == 0 ? 1.5f : 1.3f) * scale, bands.Faded(i == 0 ? 1.0f : 0.6f)});
      raster.Strokes(layers);
    }
  } else {
    if (!fill.empty()) {
      // Opacity at -10 dB and at the plot's bottom. A fill of 0.5 gives 110 and 50 of 255; up to
      // 0.25 the lower end is fully transparent.
      const float top = float(std::lround(std::min(220 * f, 235.0f)));
      const float low = float(std::lround(std::max(f - 0.25f, 0.0f) * 200));
      raster.FillBelow(fill, bottom,
                       RasterPaint::VerticalGradient(sc.Y(-10), P.y + P.h, WithAlpha(C[0], top / 255),
                                                     WithAlpha(C[0], low / 255), scale, y, h));
    }
    // Second curve first again, so the first one covers it where they cross.
    for (int i = 1; i >= 0; --i) {
      if (line[i].empty()) continue;
      raster.Measure(line[i], (g > 0 ? 5.0f : 0.7f) * scale + 0.5f);
      StrokeWithGlow(raster, WithAlpha(C[i], 1), C[3], i == 0 ? 1.4f : 1.3f, (i == 0 ? 0.9f : 0.7f) * g, scale);
    }
    // In this mode the hold comes after the curves and lies over them.
    raster.Measure(hold, (g > 0 ? 5.0f : 0.5f) * scale + 0.5f);
    StrokeWithGlow(raster, WithAlpha(C[2], 200 / 255.0f), C[2], 1, 0.5f * g, scale);
  }
  if (!averagePoints.empty()) {
    // Dims all that was painted so far, so that the average stands out against the live curves.
    raster.FillRect(paint.x * scale, paint.y * scale, (paint.x + paint.w) * scale, (paint.y + paint.h) * scale,
                    RasterPaint::Of(Rgb(16, 17, 20, 175)));
    const CurvePoints avg = SmoothCurvePolyline(averagePoints, scale);
    raster.FillBelow(avg, bottom,
                     RasterPaint::VerticalGradient(sc.Y(-10), P.y + P.h, Rgb(226, 230, 236, 190),
                                                   Rgb(150, 156, 164, 120), scale, y, h));
    raster.Measure(avg, 2.2f * scale + 0.5f);
    // A dark stroke of 4.4 under a light one of 2.4 leaves an outline of 1 on each side.
    raster.Strokes({{4.4f * scale, RasterPaint::Of(Rgb(8, 9, 11, 150))}, {2.4f * scale, RasterPaint::Of(Rgb(246, 248, 250, 240))}});
  }
  return true;
}

// Draws the module in parts chosen by DrawsStill and DrawsMoving: panel, grid, header and idle
// keyboard belong to the first, the hover readout and the keyboard with its lit note to the
// second. The curves between them go through DrawPaintedLayer without either test.
void DrawSpectrumModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const ModuleMeters& m)
{
  const ViewRect& F = l.moduleFrame[kKind];
  const ViewRect& P = l.spectrumPlot;
  const ColourSettings& colours = CurrentModuleColours();
  const SpectrumSettings set(s, colours, P);
  const NVGcolor* C = set.C;
  const SpectrumScale& sc = set.scale;
  const double a4 = TuningA4(s.Param(10));
  const int channel = set.channel, hidden = set.hidden, curves = set.curves;
  const bool peakHold = set.peakHold, average = set.average, visibleLight = set.visibleLight;

  const bool still = DrawsStill(), moving = DrawsMoving();
  if (still) glimra_draw::DrawModulePanel(vg, F);
  nvgSave(vg);
  nvgIntersectScissor(vg, F.x, F.y, F.w, F.h);
  if (still && P.w > 0 && P.h > 0) {
    nvgStrokeWidth(vg, 1);
    for (double d : {10.0, 100.0, 1000.0, 10000.0})
      for (int i = 1; i <= 9; ++i) {
        const double f = d * i;
        // The decades start at 10 and run to 90000, so the multiples beyond the axis are dropped.
        if (f < 20 || f > 20000) continue;
        // Rounded to a half pixel so that a 1 px line covers one pixel column sharply.
        const float X = std::round(FrequencyX(f, P.x, P.w)) + 0.5f;
        nvgBeginPath(vg);
        nvgMoveTo(vg, X, P.y);
        nvgLineTo(vg, X, P.y + P.h);
        nvgStrokeColor(vg, WithAlpha(set.C[4], (i == 1 ? 20 : 8) / 255.0f));
        nvgStroke(vg);
      }
    // A range of 90 spans 96 dB and gets lines every 12; a range of 120 spans 126 and gets them
    // every 24, so the labels do not crowd.
    const int step = 6 - sc.bottom > 100 ? 24 : 12;
    const ViewRect& T = l.pianoToggle;
    for (int L = 0; L >= sc.bottom; L -= step) {
      const float Y = std::round(sc.Y(L)) + 0.5f;
      nvgBeginPath(vg);
      nvgMoveTo(vg, P.x, Y);
      nvgLineTo(vg, P.x + P.w, Y);
      nvgStrokeColor(vg, WithAlpha(set.C[4], (L == 0 ? 24 : 10) / 255.0f));
      nvgStroke(vg);
      // Leaves out a label that would run into the keyboard toggle; its grid line is already
      // drawn.
      if (Y >= T.y - 8 && Y <= T.y + T.h + 8) continue;
      Text(vg, P.x + P.w + 40, Y, "Saira", 12, 0.5f, 2, kCaption, std::to_string(L).c_str());
    }
    static const struct {
      double f;
      const char* text;
    } kLabels[9] = {{50, "50"},   {100, "100"}, {200, "200"},   {500, "500"},  {1000, "1K"},
                    {2000, "2K"}, {5000, "5K"}, {10000, "10K"}, {20000, "20K"}};
    for (const auto& k : kLabels) Text(vg, FrequencyX(k.f, P.x, P.w), P.y + P.h + 15, "Saira", 12, 1, 1, kCaption, k.text);
  }

  // The curves: painted in software and put in with the backdrop in a window's live pass, else drawn here.
  DrawPaintedLayer(vg, m.painted[kKind],
                   [&](float scale, CurveRaster& r) { return PaintSpectrumCurves(s, l, colours, scale, r); });

  // Stays at -1 when no readout is drawn in this pass.
  int hoveredNote = -1;
  const float px = s.pointerX, py = s.pointerY;
  const bool readout = SpectrumShowsReadout(s, l);
  if (moving && readout) {
    // The inverse of FrequencyX: the middle of the plot gives 632 Hz.
    const double t = std::clamp((px - P.x) / P.w, 0.0f, 1.0f), f = 20.0 * std::pow(1000.0, t);
    const double m = NoteValue(f, a4);
    hoveredNote = int(std::lround(m));
    // Taken from the rounded note, so it lies between -50 and 50.
    const int cents = int(std::lround((m - hoveredNote) * 100));
    // With the keyboard shown, the vertical line runs on through the keys to the one that is lit.
    const float bottom = l.pianoKeys.h > 0 ? l.pianoKeys.y + l.pianoKeys.h : P.y + P.h;
    nvgStrokeWidth(vg, 1);
    nvgStrokeColor(vg, Rgb(255, 255, 255, 70));
    nvgBeginPath(vg);
    nvgMoveTo(vg, std::round(px) + 0.5f, py);
    nvgLineTo(vg, std::round(px) + 0.5f, bottom);
    nvgMoveTo(vg, px, std::round(py) + 0.5f);
    nvgLineTo(vg, P.x + P.w + 2, std::round(py) + 0.5f);
    nvgStroke(vg);
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", double(sc.LevelAt(py)));
    const float tw = glimra_draw::TextWidth(vg, "Rajdhani", 12.5f, 0.3f, text) + 10;
    // Its right edge passes the level labels, which end at 40, by one unit, so the tag covers a
    // label at the same height.
    const ViewRect tag{P.x + P.w + 41 - tw, std::round(py) - 9, tw, 18};
    glimra_draw::FillRoundRect(vg, tag, 4, Rgb(16, 17, 20, 240));
    glimra_draw::StrokeRoundRect(vg, tag, 4, Rgb(245, 247, 250, 150), 1);
    Text(vg, tag.x + tag.w - 5, tag.y + 9.5f, "Rajdhani", 12.5f, 0.3f, 2, Rgb(240, 241, 243), text);
    kelvara::ui::DrawGlowDot(vg, px, py, 4, Rgb(245, 247, 250), true);

    char frequency[32], note[48], level[32];
    if (f < 1000) std::snprintf(frequency, sizeof frequency, "%.0f Hz", f);
    else std::snprintf(frequency, sizeof frequency, "%.2f kHz", f / 1000);
    std::snprintf(note, sizeof note, "%s %+d", FormatNoteName(hoveredNote).c_str(), cents);
    std::snprintf(level, sizeof level, "%.1f dB", double(sc.LevelAt(py)));
    const float w1 = glimra_draw::TextWidth(vg, "Rajdhani", 14, 0.6f, frequency);
    const float w2 = glimra_draw::TextWidth(vg, "Saira", 12, 0.8f, note);
    const float w3 = glimra_draw::TextWidth(vg, "Rajdhani", 14, 0.6f, level);
    // The sum of the paddings, gaps and widths used by the three Text calls below, which start at
    // 10, 20 + w1 and 32 + w1 + w2. Change them together.
    const float W = w1 + 10 + 10 + w2 + 12 + w3 + 10;
    // Goes to the pointer's left when the box would cross the plot's right edge.
    const float bx = px + 12 + W > P.x + P.w ? px - 12 - W : px + 12;
    const float by = std::clamp(py - 13, P.y, P.y + P.h - 26);
    glimra_draw::FillRoundRect(vg, {bx, by, W, 26}, 6, Rgb(16, 17, 20, 225));
    glimra_draw::StrokeRoundRect(vg, {bx, by, W, 26}, 6, Rgb(70, 73, 78), 1);
    Text(vg, bx + 10, by + 13.5f, "Rajdhani", 14, 0.6f, 0, Rgb(214, 216, 220), frequency);
    Text(vg, bx + 20 + w1, by + 13.5f, "Saira", 12, 0.8f, 0, Rgb(255, 183, 74), note);
    Text(vg, bx + 32 + w1 + w2, by + 13.5f, "Rajdhani", 14, 0.6f, 0, Rgb(214, 216, 220), level);
  }
  nvgRestore(vg);

  // The keyboard lights the note under the pointer with the readout: it moves with it. The rest lies outside the
  // curves' clip.
  const ByteRgb accent = ToByteRgb(C[0]);
  // With the readout showing, the keyboard is left to the moving pass; otherwise it is part of the
  // still one.
  if ((readout ? moving : still) && l.pianoKeys.h > 0) DrawPianoKeyboard(vg, P, l.pianoKeys, a4, hoveredNote, accent);
  if (!still) return;
  DrawKeyboardToggle(vg, l.pianoToggle, l.pianoKeys.h > 0, s.hoverItem == 6, accent);
  DrawAverageButton(vg, l.averageToggle, average, s.hoverItem == 7, accent);

  static const char* const kLabels[6][2] = {{"LEFT", ""},  {"RIGHT", ""}, {"MID", ""},
                                            {"SIDE", ""},  {"LEFT", "RIGHT"}, {"MID", "SIDE"}};
  LegendState legend{l, s, vg, F.x + 27};
  for (int i = 0; i < curves; ++i) {
    const bool on = !(hidden & (1 << i));
    // VisibleLightColour supplies the swatch's hue here, so the white only carries the alpha: full
    // for the first curve, weaker for the second.
    if (visibleLight) DrawSpectrumLegendEntry(legend, i, kLabels[channel][i], Rgb(255, 255, 255, i == 0 ? 255 : 150), on, true);
    else DrawSpectrumLegendEntry(legend, i, kLabels[channel][i], WithAlpha(C[i], 1), on, false);
  }
  // Index 2 belongs to the hold even when only one curve is listed, so its rectangle and hover
  // index do not change with the channel.
  DrawSpectrumLegendEntry(legend, 2, "PEAK HOLD", visibleLight ? Rgb(220, 224, 232, 150) : WithAlpha(C[2], 1), peakHold,
                          false);
  if (peakHold) {
    // The hint ends 14 left of the AVG button, or of the first header button when there is no AVG
    // button.
    const float R = (l.averageToggle.w > 0 ? l.averageToggle.x : FirstHeaderButtonX(l, kKind)) - 14;
    const float tw = glimra_draw::TextWidth(vg, "Saira", 11, 2, "DOUBLE-CLICK RESETS HOLD");
    // Drawn only when it fits between the legend and the buttons. The cursor already stands past
    // the last entry.
    if (R > legend.cursor + tw) Text(vg, R, l.spectrumHeaderY, "Saira", 11, 2, 2, kCaption, "DOUBLE-CLICK RESETS HOLD");
  }
}

}  // namespace glimra_modules
