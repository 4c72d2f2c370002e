/*
 * Draws the oscilloscope, module kind 5, in both looks. ChooseScopeWindow picks the samples to
 * show, and TraceScope turns them into one point list per channel in layout units. The modern look
 * strokes those points in software through PaintScopeTraces, with the frame in the still pass and
 * the status text in the moving one; the vintage look strokes them with NanoVG and draws
 * everything in one go. Both take the plot's height, gain and window through TraceScope, so the
 * traces have the same shape in either look.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ModuleDrawers.h"
#include "Oscilloscope.h"
#include "ViewDrawing.h"
#include "VintageKit.h"
#include "kit/graphics/CurveRaster.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

// Positions in kind 5's palette row; they must follow the order of the colour settings.
constexpr int kCurve1 = 0, kCurve2 = 1, kGlow = 3, kGrid = 4;

// The two traces' paths over the plot and the window they show.
struct ScopeTraces {
  ScopeWindow window;
  CurvePoints first, second;
};

// Builds both paths for a plot. When there is nothing to show, the window's length is 0 and the
// paths are empty, which callers test before stroking.
ScopeTraces TraceScope(const ViewState& st, const ScopeData& d, const ViewRect& plot)
{
  ScopeTraces t;
  const double T = std::clamp(st.Param(27), 2.0, 80.0);
  const bool trigger = st.Param(28) >= 0.5, midSide = st.ParamInt(29) == 1;
  const size_t n = d.first.size();
  // The early result still carries the set time, so the status text has a figure to show without a
  // trace.
  t.window = {0, 0, T, false};
  if (n < 64 || d.second.size() != n) return t;
  // Working copies, because the mid/side step needs both original samples for each result and the
  // meters are const.
  std::vector<float> ch1(d.first), ch2(d.second);
  if (midSide)
    for (size_t i = 0; i < n; ++i) {
      // Halving keeps the sum within the input's range: 0.6 and 0.2 give mid 0.4 and side 0.2.
      ch1[i] = (d.first[i] + d.second[i]) / 2;
      ch2[i] = (d.first[i] - d.second[i]) / 2;
    }
  // The trigger looks at ch1 after the conversion, so in mid/side mode it locks to the mid signal.
  const ScopeWindow w = ChooseScopeWindow(ch1, n, d.sampleRate, T, trigger);
  t.window = w;
  if (w.length == 0) return t;
  // One column per unit of width, and at least two because x divides by F - 1.
  const int F = std::max(int(plot.w), 2);
  // Full scale reaches 0.46 of the height from the centre. The limit of 1.1 reaches 0.506, just
  // past the edge, so an overdriven trace leaves the plot and is cut by the clip instead of lying
  // flat on the border.
  auto y = [&](float v) { return plot.y + plot.h / 2 - plot.h * 0.46f * std::clamp(v * d.gain, -1.1f, 1.1f); };
  auto path = [&](const std::vector<float>& ch, CurvePoints& out) {
    out.reserve(size_t(2 * F));
    for (int j = 0; j < F; ++j) {
      // Multiplying before dividing spreads the samples evenly: 960 over 320 columns gives 3 each.
      size_t a = w.start + size_t(j) * w.length / size_t(F), b = w.start + size_t(j + 1) * w.length / size_t(F);
      a = std::min(a, n - 1);
      // A column always gets at least one sample. With 16 samples over 320 columns, a and b start
      // out equal and b moves up by one, so neighbouring columns repeat a sample. Capping a at n -
      // 1 first keeps the clamp's bounds in order.
      b = std::clamp(b, a + 1, n);
      const auto [lo, hi] = std::minmax_element(ch.begin() + std::ptrdiff_t(a), ch.begin() + std::ptrdiff_t(b));
      const float x = plot.x + float(j) * plot.w / float(F - 1);
      out.push_back({x, y(*hi)});
      // A column with a visible spread gets a second point at the same x, a vertical stroke from
      // high to low, so short peaks survive the thinning. The threshold applies before the gain.
      if (*hi - *lo > 0.002f) out.push_back({x, y(*lo)});
    }
  };
  path(ch1, t.first);
  path(ch2, t.second);
  return t;
}

// Draws both traces in the plot (the second channel first, the first with its glow on top) and returns the window
// shown.
ScopeWindow DrawScopeTraces(NVGcontext* vg, const ViewState& st, const ScopeData& d, const ViewRect& plot,
                            NVGcolor firstColour, NVGcolor secondColour, NVGcolor glow, float lineWidth)
{
  const ScopeTraces t = TraceScope(st, d, plot);
  if (t.window.length == 0) return t.window;
  auto path = [&](const CurvePoints& points) {
    nvgBeginPath(vg);
    for (size_t i = 0; i < points.size(); ++i)
      i == 0 ? nvgMoveTo(vg, points[i].x, points[i].y) : nvgLineTo(vg, points[i].x, points[i].y);
  };
  path(t.second);
  nvgStrokeColor(vg, secondColour);
  nvgStrokeWidth(vg, lineWidth);
  nvgStroke(vg);
  path(t.first);
  // nvgStroke leaves the current path in place, so the wide glow and the line on top of it share
  // one path.
  if (glow.a > 0) {
    nvgStrokeColor(vg, glow);
    nvgStrokeWidth(vg, 4 * lineWidth);
    nvgStroke(vg);
  }
  nvgStrokeColor(vg, firstColour);
  nvgStrokeWidth(vg, lineWidth);
  nvgStroke(vg);
  return t.window;
}

// The modern look's plot: the window above the plot at the frame's top, the plot, and its traces' colours.
struct ModernScope {
  ViewRect plot;
  NVGcolor first, second, glow;
};

// Takes the colours as a parameter because PaintScopeTraces also runs outside DrawModuleContent,
// where no current colours are set. Drawer and painter both get the plot from here, which keeps
// the traces on the grid.
ModernScope ModernScopeOf(const ViewState& st, const ViewLayout& l, const ColourSettings& colours)
{
  const ViewRect& F = l.moduleFrame[5];
  static constexpr float kGlowStrength[3] = {0, 1, 2};
  // Setting 1 gives an alpha of 30/255 and setting 2 gives 61/255; at 0 the alpha is 0 and the
  // painter leaves the glow out.
  const float strength = kGlowStrength[std::clamp(st.ParamInt(11), 0, 2)];
  // The 72 units are 40 above the plot and 32 below for the labels. Under a frame height of 102
  // the plot stays 30 high and may run past the frame, where the scissor cuts it.
  return {{F.x + 16, F.y + 40, F.w - 32, std::max(F.h - 72, 30.0f)},
          PaletteColour(colours, 5, kCurve1),
          PaletteColour(colours, 5, kCurve2, 200 / 255.0f),
          PaletteColour(colours, 5, kGlow, float(int(strength * 0.12f * 255)) / 255.0f)};
}

}  // namespace

ScopeWindow ChooseScopeWindow(const std::vector<float>& ch1, size_t n, double rate, double timeMs, bool trigger)
{
  ScopeWindow w;
  const double T = std::clamp(timeMs, 2.0, 80.0);
  w.shownMs = T;
  // No trace without a rate: the window's length would be nothing or a division by zero.
  if (!(rate > 0) || !std::isfinite(rate) || n < 64 || ch1.size() < n) return w;
  // 20 ms at 48000 Hz is 960 samples; very low rates still get 16.
  size_t B = size_t(std::max(std::lround(T * rate / 1000.0), 16L));
  // Half the buffer at most, which leaves a whole window's length before the newest one for the
  // trigger search.
  B = std::min(B, n / 2);
  w.length = B;
  // Recomputed from the real length: 80 ms at 48000 Hz wants 3840 samples, but a buffer of 4096
  // allows 2048, shown as 42.7 ms.
  w.shownMs = double(B) * 1000.0 / rate;
  if (B + 2 >= n) return w;
  w.start = n - B;
  if (trigger) {
    const size_t stop = B < w.start ? w.start - B : 1;
    // Searches backwards, so the newest crossing wins. Starting at n - B or earlier, the window
    // always fits in the buffer, and a stop of at least 1 keeps j - 1 valid. With n 4096 and B
    // 960, j runs from 3136 down to 2177. Without a crossing the newest window stays, untriggered.
    for (size_t j = n - B; j > stop; --j)
      if (ch1[j - 1] < 0 && ch1[j] >= 0) {
        w.start = j;
        w.triggered = true;
        break;
      }
  }
  return w;
}

namespace {

// The panel, the plot's well and grid, the legend in the title row and the "0" under the plot.
void DrawScopeFrame(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const ViewRect& P)
{
  const ViewRect& F = l.moduleFrame[5];
  glimra_draw::DrawModulePanel(vg, F);
  glimra_draw::DrawModuleTitle(vg, F, "OSCILLOSCOPE");
  glimra_draw::FillRoundRect(vg, P, 4, Rgb(14, 15, 18));
  nvgBeginPath(vg);
  for (int i = 1; i <= 9; ++i) {
    const float x = std::round(P.x + float(i) * P.w / 10) + 0.5f;
    nvgMoveTo(vg, x, P.y);
    nvgLineTo(vg, x, P.y + P.h);
  }
  for (int j = 1; j <= 7; ++j) {
    const float y = std::round(P.y + float(j) * P.h / 8) + 0.5f;
    nvgMoveTo(vg, P.x, y);
    nvgLineTo(vg, P.x + P.w, y);
  }
  nvgStrokeColor(vg, PaletteColour(st, 5, kGrid, 12 / 255.0f));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  const float mid = std::round(P.y + P.h / 2) + 0.5f;
  // A new path, or the grid would be stroked again in the stronger colour of the zero line.
  nvgBeginPath(vg);
  nvgMoveTo(vg, P.x, mid);
  nvgLineTo(vg, P.x + P.w, mid);
  nvgStrokeColor(vg, PaletteColour(st, 5, kGrid, 34 / 255.0f));
  nvgStroke(vg);
  const bool midSide = st.ParamInt(29) == 1;
  const char* names[2] = {midSide ? "MID" : "LEFT", midSide ? "SIDE" : "RIGHT"};
  float x = F.x + 160;
  // An entry needs 60 units and must end 10 before the header buttons; in a narrow frame the
  // second name goes first, then both.
  for (int i = 0; i < 2 && x + 60 <= FirstHeaderButtonX(l, 5) - 10; ++i) {
    glimra_draw::FillRoundRect(vg, {x, F.y + 21.5f, 14, 3}, 1.5f, PaletteColour(st, 5, i == 0 ? kCurve1 : kCurve2));
    const float wName = Text(vg, x + 22, F.y + 23, "Saira", 11, 2, 0, Rgb(140, 143, 149), names[i]);
    x += 22 + wName + 22;
  }
  Text(vg, P.x, P.y + P.h + 14, "Rajdhani", 11, 1, 0, Rgb(88, 91, 97), "0");
}

}  // namespace

bool PaintScopeTraces(const ViewState& st, const ViewLayout& l, const ColourSettings& colours, const ScopeData& d,
                      float scale, CurveRaster& raster, const uint8_t* base, size_t stride)
{
  const ModernScope m = ModernScopeOf(st, l, colours);
  const ViewRect& P = m.plot;
  const ScopeTraces t = TraceScope(st, d, P);
  if (t.window.length == 0 || !(P.w > 0 && P.h > 0)) return false;
  const float cx0 = P.x * scale, cy0 = P.y * scale, cx1 = (P.x + P.w) * scale, cy1 = (P.y + P.h) * scale;
  raster.BeginClipped(cx0, cy0, cx1, cy1, base, stride);
  const float w = 1.3f * scale;
  // Scales a copy of the points to device pixels, the unit of the clip and the stroke widths.
  auto pixels = [scale](const CurvePoints& points) {
    CurvePoints out(points);
    for (CurvePoint& p : out) p = {p.x * scale, p.y * scale};
    return out;
  };
  raster.Measure(pixels(t.second), 0.5f * w + 0.5f);
  raster.Stroke(w, RasterPaint::Of(m.second));
  // The margin is half the widest stroke plus half a pixel. The glow is 4 * w wide, so it needs 2
  // * w here.
  raster.Measure(pixels(t.first), (m.glow.a > 0 ? 2 * w : 0.5f * w) + 0.5f);
  std::vector<CurveRaster::StrokeLayer> layers;
  // The glow comes before the line in the list, the same order as in DrawScopeTraces.
  if (m.glow.a > 0) layers.push_back({4 * w, RasterPaint::Of(m.glow)});
  layers.push_back({w, RasterPaint::Of(m.first)});
  raster.Strokes(layers);
  return true;
}

void DrawOscilloscopeModern(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const ScopeData& d,
                            CurveLayer& traces)
{
  const ModernScope m = ModernScopeOf(st, l, CurrentModuleColours());
  const ViewRect& P = m.plot;
  // The legend lies in the title row and the "0" under the plot, beside the traces: still parts.
  if (DrawsStill()) DrawScopeFrame(vg, st, l, P);
  if (!DrawsMoving()) return;
  // The traces: painted in software, put in with the backdrop in a window's live pass, else drawn here.
  DrawPaintedLayer(vg, traces, [&](float scale, CurveRaster& r) {
    return PaintScopeTraces(st, l, CurrentModuleColours(), d, scale, r);
  });
  // Traced again for the window alone: in a live pass nothing was painted here, yet the status
  // needs its time and trigger state.
  const ScopeWindow w = TraceScope(st, d, P).window;
  const bool trigger = st.Param(28) >= 0.5;
  char gain[24] = "";
  // Smaller gains would print as x1.0 and are left out.
  if (d.gain > 1.05f) std::snprintf(gain, sizeof gain, "  |  x%.1f", double(d.gain));
  char status[64];
  std::snprintf(status, sizeof status, "%.0f MS%s%s", w.shownMs, w.triggered ? "  |  TRIG" : trigger ? "  |  FREE" : "",
                gain);
  Text(vg, P.x + P.w, P.y + P.h + 14, "Saira", 11, 2, 2, w.triggered ? Rgb(255, 183, 74) : Rgb(88, 91, 97), status);
}

void DrawOscilloscopeVintage(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const ScopeData& d)
{
  const ViewRect& F = l.moduleFrame[5];
  const ViewRect P = DrawVintagePanel(vg, F);
  // The screen keeps a height of 30 even when the frame is too short for its margins.
  const ViewRect S{F.x + 24, F.y + 42, F.w - 48, std::max(F.h - 80, 30.0f)};
  nvgBeginPath(vg);
  nvgRoundedRect(vg, S.x - 5, S.y - 5, S.w + 10, S.h + 10, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, S.x, S.y, S.x, S.y + S.h, Rgb(58, 56, 52), Rgb(14, 13, 12)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, S.x, S.y, S.w, S.h, 8);
  nvgFillPaint(vg, nvgRadialGradient(vg, S.x + S.w / 2, S.y + S.h / 2, 0.2f * S.h, 0.6f * S.w, Rgb(12, 28, 18),
                                     Rgb(3, 9, 5)));
  nvgFill(vg);
  nvgBeginPath(vg);
  for (int i = 1; i <= 9; ++i) {
    nvgMoveTo(vg, S.x + float(i) * S.w / 10, S.y);
    nvgLineTo(vg, S.x + float(i) * S.w / 10, S.y + S.h);
  }
  for (int j = 1; j <= 7; ++j) {
    nvgMoveTo(vg, S.x, S.y + float(j) * S.h / 8);
    nvgLineTo(vg, S.x + S.w, S.y + float(j) * S.h / 8);
  }
  nvgStrokeColor(vg, Rgb(110, 255, 150, 26));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  const float cx = S.x + S.w / 2, cy = S.y + S.h / 2;
  nvgBeginPath(vg);
  // Ticks on the centre lines split each grid division in five: 50 steps across for 10 divisions,
  // 40 down for 8.
  for (int k = 1; k <= 49; ++k) {
    nvgMoveTo(vg, S.x + float(k) * S.w / 50, cy - 2.5f);
    nvgLineTo(vg, S.x + float(k) * S.w / 50, cy + 2.5f);
  }
  for (int i = 1; i <= 39; ++i) {
    nvgMoveTo(vg, cx - 2.5f, S.y + float(i) * S.h / 40);
    nvgLineTo(vg, cx + 2.5f, S.y + float(i) * S.h / 40);
  }
  nvgStrokeColor(vg, Rgb(110, 255, 150, 50));
  nvgStroke(vg);
  nvgSave(vg);
  // Cuts the traces, which can pass the edge, and the scan lines to the screen; the restore below
  // lifts it again for the labels.
  nvgIntersectScissor(vg, S.x, S.y, S.w, S.h);
  // One green in three strengths; the glow has a fixed alpha here and doesn't follow the glow
  // setting of the modern look.
  const ScopeWindow w = DrawScopeTraces(vg, st, d, S, Rgb(110, 255, 150, 235), Rgb(110, 255, 150, 120),
                                        Rgb(110, 255, 150, 46), 1.4f);
  nvgBeginPath(vg);
  // Dark rows 1 unit high every 3 units, laid over the traces as scan lines.
  for (float y = S.y; y < S.y + S.h; y += 3) nvgRect(vg, S.x, y, S.w, 1);
  nvgFillColor(vg, Rgb(0, 0, 0, 40));
  nvgFill(vg);
  nvgRestore(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, S.x, S.y, S.w, S.h, 8);
  // Shades the screen towards its edges, and comes after the traces so that it darkens them too.
  nvgFillPaint(vg, nvgBoxGradient(vg, S.x, S.y, S.w, S.h, 8, 24, Rgb(0, 0, 0, 0), Rgb(0, 0, 0, 120)));
  nvgFill(vg);
  const bool trigger = st.Param(28) >= 0.5, midSide = st.ParamInt(29) == 1;
  char gain[24] = "";
  if (d.gain > 1.05f) std::snprintf(gain, sizeof gain, "   x%.1f", double(d.gain));
  char status[64];
  // The grid has ten divisions across, so a 20 ms window reads 2.0 MS / DIV. AUTO means the
  // trigger is on but found no crossing.
  std::snprintf(status, sizeof status, "%.1f MS / DIV%s%s", w.shownMs / 10,
                w.triggered ? "   TRIG'D" : trigger ? "   AUTO" : "", gain);
  Text(vg, P.x + 16, P.y + 20, "Saira", 10, 2, 0, Rgb(150, 144, 128, 210), status);
  Text(vg, S.x, S.y + S.h + 14, "Saira", 9, 2, 0, Rgb(214, 205, 182, 170),
       midSide ? "CH1 MID   CH2 SIDE" : "CH1 LEFT   CH2 RIGHT");
  // Comes last so that the wear lies over the screen and its labels.
  DrawVintageWear(vg, P, 19);
}

}  // namespace glimra_modules
