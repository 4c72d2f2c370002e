/*
 * Lays out and draws the goniometer in its two looks, a modern panel and a vintage scope. One
 * geometry function places the square and both meters, and the painters and the glow update derive
 * their positions from it, so they agree as long as they pass the same frame and look. In the
 * modern Glow style the signal goes through PrepareGoniometerGlow into the GoniometerImage held in
 * the data, whose pixels are later stretched over the square. Otherwise the stored blocks are
 * drawn directly as lines or dots. The correlation colour and meter take plain values and do not
 * depend on goniometer data.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Goniometer.h"
#include "ModuleDrawers.h"
#include "ViewDrawing.h"
#include "VintageKit.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

constexpr int kCurve1 = 0, kGlow = 3, kGrid = 4, kInTarget = 8, kOver = 9;

// Replaces the alpha instead of scaling it, so a colour's own transparency is lost; callers that
// want it kept pass a value worked out from c.a.
NVGcolor WithAlpha(NVGcolor c, float a)
{
  c.a = a;
  return c;
}

// One factor for both styles: it widens lines and dots, and it divides the glow picture's side, so
// thicker means fewer, larger cells.
float ThicknessFactor(const ViewState& s) { return GoniometerThickness(s.ParamInt(49)); }

bool GlowStyle(const ViewState& s) { return std::clamp(s.ParamInt(41), 0, 1) == 1; }

// The diamond is the outline of full scale at zoom 1: left = right = 1 lands on the top corner,
// left = 1 with right = -1 on the left corner. A left-only sample of 1 lands at (cx - r/2, cy -
// r/2), the upper end of the L diagonal.
void DrawGoniometerGrid(NVGcontext* vg, const GoniometerGeometry& g, NVGcolor line, NVGcolor label)
{
  const float cx = g.cx, cy = g.cy, r = g.r, h = r / 2;
  nvgBeginPath(vg);
  nvgMoveTo(vg, cx, cy - r);
  nvgLineTo(vg, cx + r, cy);
  nvgLineTo(vg, cx, cy + r);
  nvgLineTo(vg, cx - r, cy);
  nvgClosePath(vg);
  nvgMoveTo(vg, cx, cy - r);
  nvgLineTo(vg, cx, cy + r);
  nvgMoveTo(vg, cx - r, cy);
  nvgLineTo(vg, cx + r, cy);
  nvgMoveTo(vg, cx - h, cy - h);
  nvgLineTo(vg, cx + h, cy + h);
  nvgMoveTo(vg, cx + h, cy - h);
  nvgLineTo(vg, cx - h, cy + h);
  nvgStrokeColor(vg, line);
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  // A new path drops the lines already stroked but keeps stroke colour and width, so the circle
  // matches them.
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, r / 2);
  nvgStroke(vg);
  const float s = std::clamp(0.09f * r, 11.0f, 15.0f);
  Text(vg, cx + 8, cy - r + 0.7f * s, "Saira", s, 1, 0, label, "M");
  Text(vg, cx - h - 10, cy - h - 10, "Saira", s, 1, 1, label, "L");
  Text(vg, cx + h + 10, cy - h - 10, "Saira", s, 1, 1, label, "R");
  Text(vg, cx + r - 6, cy - 0.8f * s, "Saira", s, 1, 2, label, "S");
}

// Draws the blocks from oldest to newest so the newest lies on top. A glow alpha of 0 turns the
// halo off.
void DrawGoniometerTrace(NVGcontext* vg, const ViewState& st, const GoniometerGeometry& g, const GoniometerData& d,
                         NVGcolor trace, NVGcolor glow, float lineWidth, float blur)
{
  const float zoom = GoniometerZoom(st, d);
  const bool dots = st.ParamInt(24) == 1;
  const float v = ThicknessFactor(st) * std::clamp(g.r / 110, 1.1f, 2.0f);
  const size_t t = d.blocks.size();
  for (size_t i = 1; i <= t; ++i) {
    const std::vector<float>& b = d.blocks[i - 1];
    // Fewer than two sample pairs cannot form a line.
    if (b.size() < 4) continue;
    // Brightness rises with the square of a block's age rank: of four blocks the oldest gets 0.12
    // + 0.88 x 0.0625 = 0.175, the newest 1.
    const float q = float(i) / float(t), D = 0.12f + 0.88f * q * q;
    const bool newest = i == t && glow.a > 0;
    // Adds one square per taken pair to a single path, filled once by the caller. `every` counts
    // pairs, so 2 steps four floats; the k + 1 test ignores an unpaired last float.
    auto squares = [&](float side, size_t every) {
      nvgBeginPath(vg);
      for (size_t k = 0; k + 1 < b.size(); k += 2 * every) {
        const GoniometerXY p = GoniometerPoint(g, zoom, b[k], b[k + 1]);
        nvgRect(vg, p.x - side / 2, p.y - side / 2, side, side);
      }
    };
    if (dots) {
      if (newest) {
        // The halo goes first so the dots stay on top, and uses every second pair. With blur 1 its
        // squares are three times the dot's side.
        squares((2 * blur + 1) * v, 2);
        nvgFillColor(vg, WithAlpha(glow, glow.a / 2));
        nvgFill(vg);
      }
      squares(v, 1);
      nvgFillColor(vg, WithAlpha(trace, 0.9f * D));
      nvgFill(vg);
      continue;
    }
    nvgBeginPath(vg);
    for (size_t k = 0; k + 1 < b.size(); k += 2) {
      const GoniometerXY p = GoniometerPoint(g, zoom, b[k], b[k + 1]);
      k == 0 ? nvgMoveTo(vg, p.x, p.y) : nvgLineTo(vg, p.x, p.y);
    }
    // Stroking leaves the path in place, so the wide halo and then the thin trace use the same
    // points.
    if (newest) {
      nvgStrokeColor(vg, glow);
      nvgStrokeWidth(vg, (3 * blur + 1) * lineWidth);
      nvgStroke(vg);
    }
    nvgStrokeColor(vg, WithAlpha(trace, 0.85f * D));
    nvgStrokeWidth(vg, lineWidth);
    nvgStroke(vg);
  }
}

}  // namespace

// The square takes the smaller of the free height and width and is centred in the rest. A modern
// 300 x 260 frame at 0, 0 leaves 174 high and 232 wide, so the side is 174 at x = 39, y = 40. The
// side never drops below 40, so in a tiny frame the parts can reach beyond it.
GoniometerGeometry GoniometerGeometryOf(const ViewRect& F, bool vintage)
{
  const ViewRect area = vintage ? ViewRect{F.x + 8, F.y + 8, F.w - 16, F.h - 16} : F;
  const float top = F.y + (vintage ? 42.0f : 40.0f), margin = vintage ? 8.0f : 10.0f;
  const float height = area.h + area.y - margin - top - 36, width = area.w - 68;
  const float l = std::max(std::min(height, width), 40.0f);
  GoniometerGeometry g;
  const float x = area.x + 10 + std::max((width - l) / 2, 0.0f), y = top + std::max((height - l) / 2, 0.0f);
  g.square = {x, y, l, l};
  g.cx = x + l / 2;
  g.cy = y + l / 2;
  g.r = l / 2 - 3;
  const float thick = vintage ? 5.0f : 4.0f;
  // Starts 40 below the square's top because the modern look writes its caption and value above
  // the meter.
  g.correlationMeter = {x + l + 12, y + 40, thick, std::max(l - 58, 20.0f)};
  g.balanceMeter = {x + 2, y + l + 8, l - 4, thick};
  return g;
}

float GoniometerZoom(const ViewState& s, const GoniometerData& d)
{
  static constexpr float k[4] = {0, 1, 2, 4};
  const int item = std::clamp(s.ParamInt(26), 0, 3);
  // Item 0 takes the zoom carried in the data; k[0] is only a placeholder for it.
  return item == 0 ? d.zoom : k[item];
}

void PrepareGoniometerGlow(GoniometerData& d, const ViewState& s, const ViewRect& frame, double dt)
{
  if (s.IsVintage(4) || !GlowStyle(s) || frame.w <= 0 || frame.h <= 0) return;
  GoniometerImage& img = d.glow;
  // Must use the same modern square as PaintGoniometerGlow. A square of 300 at thickness 1 gives
  // 200 cells a side; when that number changes, Resize empties the picture.
  img.Resize(GoniometerImage::SideFor(GoniometerGeometryOf(frame, false).square.w, ThicknessFactor(s)));
  // Blur and colours are set before Update because Update ends by painting the pixels with them.
  img.blur = std::clamp(s.ParamInt(50), 0, 4);
  img.base = s.colours.moduleColours[4][0];
  img.hotColour = s.colours.moduleColours[4][2];
  static const std::vector<float> none;
  // Without a new block an empty list is passed, so the picture only fades. newBlock is read but
  // not cleared here.
  img.Update(d.newBlock && !d.blocks.empty() ? d.blocks.back() : none, GoniometerZoom(s, d), dt,
             GoniometerFadeSeconds(s.ParamInt(25), s.ParamInt(51)));
}

void FormatBalance(const GoniometerData& d, char* out, int size)
{
  // A balance of -0.3 dB gives "L0.3", 12 dB gives "R9.9"; exactly 0.25 still counts as centre.
  if (!d.balanceValid) std::snprintf(out, size_t(size), "-.-");
  else if (std::fabs(d.balanceDb) <= 0.25) std::snprintf(out, size_t(size), "C");
  else std::snprintf(out, size_t(size), "%s%.1f", d.balanceDb < 0 ? "L" : "R", std::min(std::fabs(d.balanceDb), 9.9));
}

::Rgb CorrelationColour(const ColourSet& set, double c)
{
  // ::Rgb is the colour set's type; plain Rgb in this file is glimra_draw's.
  const ::Rgb in = set[20], wide = set[21], out = set[22];
  auto blend = [&](::Rgb to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto ch = [&](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + t * (double(b) - a))); };
    return ::Rgb{ch(wide.r, to.r), ch(wide.g, to.g), ch(wide.b, to.b)};
  };
  if (c >= 0.5) return in;
  // Both blends start from `wide` at 0, so the colour has no jump there: 0.25 is halfway to `in`,
  // -0.15 halfway to `out`, and the clamp holds `out` below -0.3.
  if (c >= 0) return blend(in, 2 * c);
  return blend(out, -c / 0.3);
}

// The longer side decides the direction. Values run from -1 to 1, upwards or to the right, and the
// bar grows from the centre; when not valid only the track, centre mark and labels are drawn.
void DrawCorrelationMeter(NVGcontext* vg, const ViewRect& R, double value, bool valid, NVGcolor colour,
                          const char* const labels[3])
{
  const bool vertical = R.h > R.w;
  const float r = std::min(R.w, R.h) / 2;
  glimra_draw::FillRoundRect(vg, R, r, Rgb(30, 32, 36));
  const float centre = vertical ? R.y + R.h - R.h / 2 : R.x + R.w / 2;
  if (valid) {
    const float f = float((std::clamp(value, -1.0, 1.0) + 1) / 2);
    // Screen y grows downwards, so the vertical case subtracts: a value of 0.5 gives f = 0.75, a
    // quarter of the height below the top.
    const float pos = vertical ? R.y + R.h - f * R.h : R.x + f * R.w;
    const float a = std::min(centre, pos), b = std::max(centre, pos);
    glimra_draw::FillRoundRect(vg, vertical ? ViewRect{R.x, a, R.w, b - a} : ViewRect{a, R.y, b - a, R.h}, 0,
                               WithAlpha(colour, 0.55f));
    glimra_draw::FillRoundRect(vg, vertical ? ViewRect{R.x - 1.5f, pos - 1, R.w + 3, 2} : ViewRect{pos - 1, R.y - 1.5f, 2, R.h + 3},
                               0, Rgb(240, 241, 243, 217));
  }
  glimra_draw::FillRoundRect(vg, vertical ? ViewRect{R.x - 1.5f, centre - 0.5f, R.w + 3, 1} : ViewRect{centre - 0.5f, R.y - 1.5f, 1, R.h + 3},
                             0, Rgb(88, 91, 97, 153));
  // labels[0] belongs to the -1 end, at the bottom or left, and labels[2] to the +1 end.
  for (int i = 0; i < 3; ++i) {
    if (vertical) Text(vg, R.x + R.w + 4, R.y + R.h - R.h * float(i) / 2, "Rajdhani", 14, 0, 0, Rgb(88, 91, 97, 204), labels[i]);
    else Text(vg, R.x + R.w * float(i) / 2, R.y + R.h + 10, "Rajdhani", 14, 0, 1, Rgb(88, 91, 97, 204), labels[i]);
  }
}

bool PaintGoniometerGlow(const ViewState& st, const ViewLayout& l, const GoniometerData& d, float scale,
                         CurveRaster& raster, const uint8_t* base, size_t stride)
{
  const GoniometerImage& img = d.glow;
  // The pixel count is checked against the side before the pattern is given a raw pointer to side
  // x side RGBA pixels.
  if (!GlowStyle(st) || img.side < 1 || img.pixels.size() < size_t(img.side) * size_t(img.side) * 4) return false;
  // Binding the reference to a member of the temporary geometry keeps the whole temporary alive to
  // the end of the function.
  const ViewRect& q = GoniometerGeometryOf(l.moduleFrame[4], false).square;
  return PaintModuleImage(st, l, 4, q,
                          RasterImage::Pattern(img.pixels.data(), img.side, img.side, false, q.x, q.y, q.w, q.h, scale),
                          scale, raster, base, stride);
}

void DrawGoniometerModern(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const GoniometerData& d,
                          CurveLayer& glow)
{
  const ViewRect& F = l.moduleFrame[4];
  const GoniometerGeometry g = GoniometerGeometryOf(F, false);
  // Still and moving parts are tested separately, so one call may draw either or both, with the
  // moving parts on top.
  if (DrawsStill()) {
    glimra_draw::DrawModulePanel(vg, F);
    glimra_draw::DrawModuleTitle(vg, F, "GONIOMETER");
    DrawGoniometerGrid(vg, g, PaletteColour(st, 4, kGrid, 24 / 255.0f), Rgb(88, 91, 97, 153));
  }
  if (!DrawsMoving()) return;
  const int blur = st.ParamInt(50);
  nvgSave(vg);
  // Zoomed samples can fall outside the square; the clip ends at nvgRestore, before the readouts
  // that lie beyond it.
  nvgIntersectScissor(vg, g.square.x, g.square.y, g.square.w, g.square.h);
  if (GlowStyle(st)) {
    DrawPaintedLayer(vg, glow, [&](float scale, CurveRaster& r) { return PaintGoniometerGlow(st, l, d, scale, r); });
  } else {
    // The halo gain scales the alpha, cut to a whole 1/255 step: gain 1 gives 30/255, and blur
    // item 0 gives 0, which leaves the halo out.
    const NVGcolor glow = PaletteColour(st, 4, kGlow, float(int(255 * 0.12f * GoniometerHaloGain(blur))) / 255.0f);
    DrawGoniometerTrace(vg, st, g, d, PaletteColour(st, 4, kCurve1), glow, 1.1f * ThicknessFactor(st),
                        GoniometerBlurScale(blur));
  }
  nvgRestore(vg);
  if (std::clamp(st.ParamInt(26), 0, 3) == 0) {
    char zoom[16];
    std::snprintf(zoom, sizeof zoom, "x%.1f", double(d.zoom));
    Text(vg, g.square.x + 4, g.square.y + g.square.h - 6, "Rajdhani", 12, 0.5f, 0, Rgb(88, 91, 97, 153), zoom);
  }
  const ViewRect& C = g.correlationMeter;
  const float mx = C.x + C.w / 2;
  Text(vg, mx, C.y - 33, "Saira", 12, 1.2f, 1, Rgb(88, 91, 97, 179), "CORR");
  char corr[16];
  if (d.correlationValid) std::snprintf(corr, sizeof corr, "%+.2f", d.correlation);
  else std::snprintf(corr, sizeof corr, "-.--");
  const NVGcolor negative = PaletteColour(st, 4, kOver);
  Text(vg, mx, C.y - 17, "Rajdhani", 15, 0.2f, 1,
       WithAlpha(d.correlationValid && d.correlation < 0 ? negative : Rgb(214, 216, 220), 0.8f), corr);
  static constexpr const char* kCorrLabels[3] = {"-1", "0", "+1"};
  static constexpr const char* kBalLabels[3] = {"L", "C", "R"};
  // The colour may be picked without testing validity, since the meter uses it only for a valid
  // value.
  DrawCorrelationMeter(vg, C, d.correlation, d.correlationValid,
                       d.correlation < 0 ? negative : PaletteColour(st, 4, kInTarget), kCorrLabels);
  const ViewRect& B = g.balanceMeter;
  DrawCorrelationMeter(vg, B, d.balance, d.balanceValid, PaletteColour(st, 4, kCurve1), kBalLabels);
  const float bx = B.x + B.w / 2 + 2, by = B.y + B.h / 2;
  Text(vg, bx, by - 8, "Saira", 12, 1.2f, 1, Rgb(88, 91, 97, 179), "BAL");
  char bal[16];
  FormatBalance(d, bal, sizeof bal);
  Text(vg, bx, by + 9, "Rajdhani", 15, 0.2f, 1, Rgb(214, 216, 220, 204), bal);
}

// Draws the trace whatever the style setting, as the glow picture is not updated in this look. The
// order builds the layers: rim, dark disc, grid and trace, then the highlight over them, and the
// wear last over the meters too.
void DrawPhaseScopeVintage(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const GoniometerData& d)
{
  const ViewRect P = DrawVintagePanel(vg, l.moduleFrame[4]);
  const GoniometerGeometry g = GoniometerGeometryOf(l.moduleFrame[4], true);
  // Half the square, 3 more than the geometry's r, so the grid's corners stay just inside the
  // disc.
  const float f = std::min(g.square.w, g.square.h) / 2, cx = g.cx, cy = g.cy;
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, f + 6);
  nvgFillPaint(vg, nvgLinearGradient(vg, cx, cy - f, cx, cy + f, Rgb(60, 58, 54), Rgb(12, 12, 11)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, f);
  nvgFillPaint(vg, nvgRadialGradient(vg, cx, cy, 0.2f * f, f, Rgb(14, 30, 20), Rgb(4, 10, 6)));
  nvgFill(vg);
  nvgSave(vg);
  nvgIntersectScissor(vg, cx - f, cy - f, 2 * f, 2 * f);
  DrawGoniometerGrid(vg, g, Rgb(110, 255, 150, 40), Rgb(110, 255, 150, 110));
  DrawGoniometerTrace(vg, st, g, d, Rgb(110, 255, 150), Rgb(110, 255, 150, 40), 1.2f, 1.0f);
  nvgRestore(vg);
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, f);
  nvgFillPaint(vg, nvgRadialGradient(vg, cx - 0.35f * f, cy - 0.45f * f, 0, 0.9f * f, Rgb(255, 255, 255, 30),
                                     Rgb(255, 255, 255, 0)));
  nvgFill(vg);
  static constexpr const char* kCorrLabels[3] = {"-1", "0", "+1"};
  static constexpr const char* kBalLabels[3] = {"L", "C", "R"};
  DrawLedBar(vg, g.correlationMeter, d.correlation, d.correlationValid, true, "PHASE", kCorrLabels);
  DrawLedBar(vg, g.balanceMeter, d.balance, d.balanceValid, false, nullptr, kBalLabels);
  Text(vg, g.correlationMeter.x + g.correlationMeter.w / 2, g.balanceMeter.y + g.balanceMeter.h / 2, "Saira", 12, 1.5f,
       1, Rgb(214, 205, 182, 170), "BAL");
  DrawVintageWear(vg, P, 17);
}

}  // namespace glimra_modules
