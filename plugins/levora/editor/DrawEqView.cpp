// The large EQ view's page, its graph (grid, spectra, masking, responses, band shapes and markers) and the value
// bubble. The graph routine also draws the small preview of the track page.
#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "DrawEq.h"
#include "ValueText.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace levora::ui {

namespace {

// Paints a prepared EqGraphPicture, whose curves are already in screen coordinates and share the x
// positions in p.x. DrawEqGraph sets the clipping and layers the parts from back to front:
// overlaps, grid, spectra, masking, band shapes, response and finally markers. Markers, grid and
// bubble convert frequency and gain through the picture's frame, so they line up with the curves.
// The ViewModel passed along must match the picture, since the picture's focusEntry indexes its
// keyedBands. The full flag separates the large view from the preview, which leaves out selection,
// labels and keyed bands.
NVGcolor Col(const Rgba& c, float alphaFactor = 1.0f)
{
  // Limits the scaled alpha to the byte range before the narrowing cast.
  return nvgRGBA(c.r, c.g, c.b, uint8_t(std::clamp(float(c.a) * alphaFactor, 0.0f, 255.0f)));
}

// Moves each channel by the given share of its distance to 255 and keeps alpha. Amber 255, 183, 74
// with share 0.35 becomes 255, 208, 137.
Rgba TowardWhite(const Rgba& c, float share)
{
  auto mix = [share](uint8_t v) { return uint8_t(std::lround(float(v) + (255.0f - float(v)) * share)); };
  return {mix(c.r), mix(c.g), mix(c.b), c.a};
}

// Replaces the track colour on markers of inactive bands.
const Rgba kGrey{88, 91, 97, 255};

// Only builds the path; the caller strokes or fills it. It reads the first entries unchecked, so
// callers must rule out empty curves, and x must be at least as long as y.
void Polyline(NVGcontext* vg, const std::vector<float>& x, const std::vector<float>& y)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, x[0], y[0]);
  for (size_t j = 1; j < y.size(); ++j) nvgLineTo(vg, x[j], y[j]);
}

void StrokeLine(NVGcontext* vg, const std::vector<float>& x, const std::vector<float>& y, NVGcolor colour, float width)
{
  if (y.size() < 2) return;
  Polyline(vg, x, y);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, width);
  nvgLineJoin(vg, NVG_ROUND);
  nvgLineCap(vg, NVG_ROUND);
  nvgStroke(vg);
}

// The region between two curves: a forward, b backward.
void FillBetween(NVGcontext* vg, const std::vector<float>& x, const std::vector<float>& a, const std::vector<float>& b,
                 NVGcolor colour)
{
  // Curves of different length cannot be joined into one outline, so the fill is left out instead
  // of reading past the shorter one.
  if (a.size() < 2 || b.size() != a.size()) return;
  Polyline(vg, x, a);
  // Testing before the decrement lets the unsigned index visit 0 and then stop; a test for j >= 0
  // would always hold.
  for (size_t j = b.size(); j-- > 0;) nvgLineTo(vg, x[j], b[j]);
  nvgClosePath(vg);
  nvgFillColor(vg, colour);
  nvgFill(vg);
}

// 5 drawn, 4 gap, measured along the polyline.
void StrokeDashed(NVGcontext* vg, const std::vector<float>& x, const std::vector<float>& y, NVGcolor colour)
{
  nvgBeginPath(vg);
  float phase = 0.0f;  // position inside the 9-unit pattern
  // Writing j + 1 < size keeps an empty curve out of the loop, where size - 1 would wrap to a huge
  // number.
  for (size_t j = 0; j + 1 < y.size(); ++j) {
    const float dx = x[j + 1] - x[j], dy = y[j + 1] - y[j];
    const float len = std::hypot(dx, dy);
    float at = 0.0f;
    // The phase carries over from segment to segment, so dashes stay even across bends. Starting
    // at phase 3, a segment of length 12 draws 2, skips 4, draws 5, skips 1 and leaves phase 6. A
    // segment of length zero never enters the loop, so the divisions by len cannot hit zero.
    while (at < len) {
      const bool drawn = phase < 5.0f;
      const float step = std::min(len - at, (drawn ? 5.0f : 9.0f) - phase);
      if (drawn) {
        nvgMoveTo(vg, x[j] + dx * at / len, y[j] + dy * at / len);
        nvgLineTo(vg, x[j] + dx * (at + step) / len, y[j] + dy * (at + step) / len);
      }
      at += step;
      phase += step;
      // The small tolerance restarts the pattern even when the summed steps land just short of 9
      // through rounding.
      if (phase >= 9.0f - 1e-4f) phase = 0.0f;
    }
  }
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, 1.0f);
  nvgStroke(vg);
}

// Tints each overlap range over the graph's height with a brighter strip at its top. The numbered
// badge needs the full view and a number of at least 1.
void DrawOverlaps(NVGcontext* vg, const EqGraphPicture& p)
{
  const Rect& r = p.frame.rect;
  for (const EqOverlapRange& o : p.overlaps) {
    nvgBeginPath(vg);
    nvgRect(vg, o.lowX, r.y + 1, o.highX - o.lowX, r.h - 2);
    nvgFillColor(vg, Rgb(255, 183, 74, p.full ? 12 : 16));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgRect(vg, o.lowX, r.y + 1, o.highX - o.lowX, p.full ? 2.0f : 1.5f);
    nvgFillColor(vg, Rgb(255, 183, 74, 130));
    nvgFill(vg);
    if (!p.full || o.number < 1) continue;
    const float centre = (o.lowX + o.highX) / 2;
    nvgBeginPath(vg);
    nvgRoundedRect(vg, centre - 8, r.y + 8, 16, 16, 8);
    nvgFillColor(vg, Rgb(64, 44, 14));
    nvgFill(vg);
    nvgStrokeColor(vg, Rgb(255, 183, 74, 200));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
    DrawSpacedText(vg, centre, r.y + 16.5f, kelvara::ui::FormatC("%d", o.number), 11.5f, kAmber(), 0, 1, "Rajdhani");
  }
}

void DrawGrid(NVGcontext* vg, const EqGraphPicture& p)
{
  const Rect& r = p.frame.rect;
  const struct {
    float hz;
    const char* label;
    bool mini;
  } lines[] = {{50, "50", false},   {100, "100", true}, {200, "200", false}, {500, "500", false},
               {1000, "1k", true},  {2000, "2k", false}, {5000, "5k", false}, {10000, "10k", true}};
  for (const auto& l : lines) {
    // Rounding puts the one-unit line on a whole coordinate, so it is not smeared over two columns
    // at a scale of 1.
    const float x = std::round(p.frame.XOf(l.hz));
    nvgBeginPath(vg);
    nvgRect(vg, x, r.y + 1, 1, r.h - 2);
    nvgFillColor(vg, Rgb(255, 255, 255, 10));
    nvgFill(vg);
    if (p.full)
      DrawSpacedText(vg, x + 3, r.y + r.h - 10, l.label, 11, Rgb(88, 91, 97), 0, 0, "Rajdhani");
    else if (l.mini)
      DrawSpacedText(vg, x + 3, r.y + r.h - 7, l.label, 9.5f, Rgb(88, 91, 97), 0, 0, "Rajdhani");
  }
  // Five rows are drawn around 0 dB: -24 to +24 in steps of 12 when the frame's range exceeds 20
  // dB, otherwise -12 to +12 in steps of 6. Rows outside the frame are cut by the scissor that
  // DrawEqGraph sets.
  const int step = p.frame.rangeDb > 20.0f ? 12 : 6;
  for (int g = -2 * step; g <= 2 * step; g += step) {
    const float y = std::round(p.frame.YOf(float(g)));
    nvgBeginPath(vg);
    nvgRect(vg, r.x + 1, y, r.w - 2, 1);
    nvgFillColor(vg, Rgb(255, 255, 255, g == 0 ? 24 : 8));
    nvgFill(vg);
    if (p.full && g != 0)
      DrawSpacedText(vg, r.x + r.w - 6, y - 7, kelvara::ui::FormatC(g > 0 ? "+%d" : "%d", g), 10.5f, Rgb(88, 91, 97), 0,
                     2, "Rajdhani");
  }
}

// Column j spans p.x[j] to p.x[j + 1], so p.x needs one entry more than maskAlpha. Each column is
// split into a fade-in, a solid middle and a fade-out; at a height of 200 these are 24, 150 and 24
// units.
void DrawMaskColumns(NVGcontext* vg, const EqGraphPicture& p)
{
  const Rect& r = p.frame.rect;
  const float top = r.y + 1, bottom = r.y + r.h - 1, fade = 0.12f * r.h;
  // Antialiased edges of touching columns would show as thin seams, so smoothing is off here and
  // must be switched on again for the curves that follow.
  nvgShapeAntiAlias(vg, 0);
  for (size_t j = 0; j < p.maskAlpha.size(); ++j) {
    const uint8_t a = p.maskAlpha[j];
    if (a < 2) continue;
    const float x0 = p.x[j], w = p.x[j + 1] - p.x[j];
    const NVGcolor solid = Rgb(240, 60, 50, a), clear = Rgb(240, 60, 50, 0);
    nvgBeginPath(vg);
    nvgRect(vg, x0, top, w, fade);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, top, 0, top + fade, clear, solid));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgRect(vg, x0, top + fade, w, bottom - top - 2 * fade);
    nvgFillColor(vg, solid);
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgRect(vg, x0, bottom - fade, w, fade);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, bottom - fade, 0, bottom, solid, clear));
    nvgFill(vg);
  }
  nvgShapeAntiAlias(vg, 1);
}

// Stacks up to three layers for one band: the static shape, the area out to its dynamic range with
// a dashed border, and the current reduction as the strongest fill. The selected band uses higher
// opacity for the static and range layers.
void DrawBandShape(NVGcontext* vg, const EqGraphPicture& p, const EqBandShape& s, bool selected)
{
  const float zero = p.frame.YOf(0.0f);
  const std::vector<float>& x = p.x;
  nvgBeginPath(vg);
  // The outline starts and ends on the 0 dB line, so a boost is filled down to it and a cut up to
  // it.
  nvgMoveTo(vg, x.front(), zero);
  for (size_t j = 0; j < s.staticY.size(); ++j) nvgLineTo(vg, x[j], s.staticY[j]);
  nvgLineTo(vg, x.back(), zero);
  nvgClosePath(vg);
  nvgFillColor(vg, Col(s.colour, selected ? 0.22f : 0.12f));
  nvgFill(vg);
  StrokeLine(vg, x, s.staticY, Col(s.colour, selected ? 0.95f : 0.6f), selected ? 1.6f : 1.2f);
  if (s.dynamic) {
    FillBetween(vg, x, s.staticY, s.rangeY, Col(s.colour, selected ? 0.14f : 0.08f));
    StrokeDashed(vg, x, s.rangeY, Col(s.colour, 0.6f));
  }
  if (s.reducing) {
    FillBetween(vg, x, s.staticY, s.liveY, Col(s.colour, 0.55f));
    StrokeLine(vg, x, s.liveY, Col(s.colour), 2.0f);
  }
}

// What DrawMarker cannot read from the band itself; live is the current gain change in dB and must
// be finite, which the callers ensure.
struct MarkerLook {
  Rgba colour;
  bool square = false, selected = false, hovered = false;
  std::string label, sourceName;
  Rgba sourceColour;
  float live = 0.0f;
};

void DrawMarker(NVGcontext* vg, const EqGraphFrame& f, bool full, const eq::Band& band, const MarkerLook& m)
{
  const Rgba c = band.active ? m.colour : kGrey;
  const float x = f.XOf(band.frequencyHz);
  // Bands without a gain sit on the 0 dB line.
  const float g = band.HasGain() ? band.gainDb : 0.0f;
  const float y = f.YOf(g);
  const bool ring = band.dynamic && band.HasGain();
  float lowest = y;
  if (ring) {
    const float depthY = f.YOf(band.gainDb + band.rangeDb);
    // Screen y grows downward, so the larger value is the lower point; the source tag is later
    // placed beneath it.
    lowest = std::max(lowest, depthY);
    // A reduction under 0.05 dB would print as zero with one decimal, so it gets neither bar nor
    // number.
    if (band.active && m.live < -0.05f) {
      // The bar stops at the band's range while the number shows the full reading: with live at -8
      // and a range of -6, the bar covers 6 dB beside the text -8.0. A range that is not negative
      // gives a bar of no height.
      const float l = std::max(m.live, band.rangeDb < 0.0f ? band.rangeDb : 0.0f);
      const float w = full ? 5.0f : 3.0f;
      const float end = f.YOf(band.gainDb + l);
      nvgBeginPath(vg);
      nvgRoundedRect(vg, x - w / 2, std::min(y, end), w, std::fabs(end - y), w / 2);
      nvgFillColor(vg, Col(c, 0.95f));
      nvgFill(vg);
      if (full)
        DrawSpacedText(vg, x + 13, end + 0.5f, FormatRounded("%.1f", m.live), 11, Col(c), 0.2f, 0, "Rajdhani");
    }
    if (full) {
      nvgBeginPath(vg);
      nvgMoveTo(vg, x, y);
      nvgLineTo(vg, x, depthY);
      nvgStrokeColor(vg, Col(c, 0.7f));
      nvgStrokeWidth(vg, 1);
      nvgStroke(vg);
      nvgBeginPath(vg);
      // A diamond marks where the gain would end at full range.
      nvgMoveTo(vg, x, depthY - 6);
      nvgLineTo(vg, x + 6, depthY);
      nvgLineTo(vg, x, depthY + 6);
      nvgLineTo(vg, x - 6, depthY);
      nvgClosePath(vg);
      nvgFillColor(vg, m.selected ? Col(c) : Rgb(24, 26, 30));
      nvgFill(vg);
      nvgStrokeColor(vg, Col(c));
      nvgStrokeWidth(vg, 1.5f);
      nvgStroke(vg);
    }
  }
  const float r = full ? (m.hovered ? 9.0f : 8.0f) : 4.5f;
  // The ring parts lie edge to edge outside the marker. With r 8 and t 2, the dark gap covers 8 to
  // 10, the track 10 to 16, and the thin outer line sits at 16.
  if (ring) {
    const float t = full ? 2.0f : 1.0f;
    nvgBeginPath(vg);
    nvgCircle(vg, x, y, r + t / 2);
    nvgStrokeColor(vg, Rgb(16, 17, 20, 230));
    nvgStrokeWidth(vg, t);
    nvgStroke(vg);
    nvgBeginPath(vg);
    nvgCircle(vg, x, y, r + 2.5f * t);
    nvgStrokeColor(vg, Col(c, 0.22f));
    nvgStrokeWidth(vg, 3 * t);
    nvgStroke(vg);
    // The range becomes a share of a full turn, with -30 dB as the whole circle. The square root
    // gives small ranges a visible arc: -7.5 dB is a quarter of the scale but fills half the ring.
    const float depth = std::sqrt(std::clamp(band.rangeDb / -30.0f, 0.0f, 1.0f));
    if (depth > 0.001f) {
      const float start = -0.5f * float(M_PI);
      nvgBeginPath(vg);
      // A closed circle avoids a seam where the two ends of a complete arc would meet at the top.
      if (depth >= 0.9999f)
        nvgCircle(vg, x, y, r + 2.5f * t);
      else
        nvgArc(vg, x, y, r + 2.5f * t, start, start + depth * 2.0f * float(M_PI), NVG_CW);
      nvgStrokeColor(vg, Col(c, 0.95f));
      nvgStrokeWidth(vg, 3 * t);
      nvgStroke(vg);
    }
    nvgBeginPath(vg);
    nvgCircle(vg, x, y, r + 4 * t);
    nvgStrokeColor(vg, Col(c, 0.9f));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
  }
  nvgBeginPath(vg);
  if (m.square)
    nvgRect(vg, x - (r - 1), y - (r - 1), 2 * r - 2, 2 * r - 2);
  else
    nvgCircle(vg, x, y, r);
  nvgFillColor(vg, m.selected ? Col(c) : Rgb(24, 26, 30));
  nvgFill(vg);
  nvgStrokeColor(vg, Col(c));
  nvgStrokeWidth(vg, m.hovered ? 2.0f : 1.5f);
  nvgStroke(vg);
  if (!full) return;
  DrawSpacedText(vg, x, y + 0.5f, m.label, 11, m.selected ? Rgb(20, 22, 25) : Col(c), 0, 1, "Rajdhani");
  if (m.selected || m.sourceName.empty()) return;
  const float tagY = lowest + 19;
  const float textW = TextWidth(vg, m.sourceName, 10, 1, "Saira");
  // The swatch takes 6 units and its gap 4, so the 10 added to the text width centres swatch and
  // name together under the marker.
  const float left = x - (10 + textW) / 2;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, left, tagY - 3, 6, 6, 1.5f);
  nvgFillColor(vg, Col(m.sourceColour));
  nvgFill(vg);
  DrawSpacedText(vg, left + 10, tagY, m.sourceName, 10, Rgb(176, 179, 185), 1, 0, "Saira");
}

}  // namespace

void DrawEqPage(NVGcontext* vg, const ViewModel& vm, const std::string& version)
{
  DrawEditorFrame(vg, kEqWidth, kEqHeight, version, true, true, nullptr);
  const NVGcolor band = DrawTrackColourBand(vg, kEqWidth, 72, vm.unmaskColour, vm.unmaskTint);
  NVGcolor title = vm.unmaskViewingOther ? kAmber() : band;
  DrawFittedText(vg, 22, 30, vm.unmaskName, 27, 402, title, 0.6f, 0, "Saira");
  // The name above is already drawn, so lowering the alpha now fades only the source line beneath
  // it.
  title.a *= 0.75f;
  DrawFittedText(vg, 23, 56, vm.unmaskSourceName, 12, 400, title, 1.2f, 0, "Saira");
  DrawSpacedText(vg, 518, 34.5f, "AMOUNT", 13, kCyan(), 1.6f, 2, "Saira");
}

void DrawShrinkButton(NVGcontext* vg, const Rect& r, bool hovered)
{
  DrawSmallButton(vg, r, "", false, hovered, false, 0, true, 0);
  // Four corner brackets pointing inward: the view closes to the small one.
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2, a = 1.5f, b = 5.5f;
  nvgBeginPath(vg);
  // The sign pairs mirror one L shape into the four quadrants. Each has its corner 1.5 from the
  // centre and arms reaching out to 5.5, and one stroke call draws them all.
  for (const float sx : {-1.0f, 1.0f})
    for (const float sy : {-1.0f, 1.0f}) {
      nvgMoveTo(vg, cx + sx * a, cy + sy * b);
      nvgLineTo(vg, cx + sx * a, cy + sy * a);
      nvgLineTo(vg, cx + sx * b, cy + sy * a);
    }
  nvgStrokeColor(vg, hovered ? kCyan() : Rgb(176, 179, 185));
  nvgStrokeWidth(vg, 1.4f);
  nvgLineCap(vg, NVG_ROUND);
  nvgStroke(vg);
}

// Convenience form that builds the picture for this one call and hands the same selection to both
// steps.
void DrawEqGraph(NVGcontext* vg, const Rect& rect, const ViewModel& vm, bool full, int selected, int hovered)
{
  DrawEqGraph(vg, BuildEqGraphPicture(vm, rect, full, selected, hovered), vm, selected, hovered);
}

void DrawEqGraph(NVGcontext* vg, const EqGraphPicture& p, const ViewModel& vm, int selected, int hovered)
{
  const Rect& r = p.frame.rect;
  DrawPanelFrame(vg, r);
  nvgSave(vg);
  // Clips the drawing to the inside of the panel frame, so the frame is drawn before it;
  // nvgRestore at the end lifts the clipping for whatever is drawn next.
  nvgScissor(vg, r.x + 1, r.y + 1, r.w - 2, r.h - 2);
  DrawOverlaps(vg, p);
  DrawGrid(vg, p);
  for (const EqOtherSpectrum& o : p.others) StrokeLine(vg, p.x, o.y, Col(o.colour, 0.85f), p.full ? 1.5f : 1.1f);
  if (p.ownLevels) {
    DrawMaskColumns(vg, p);
    StrokeLine(vg, p.x, p.spectrumY, Col(vm.unmaskRgba, 0.95f), p.full ? 1.6f : 1.2f);
  }
  // The large view shows each band's own shape, while the preview shades only the combined curves,
  // and only if a dynamic band is present.
  if (p.full) {
    for (const EqBandShape& s : p.shapes) DrawBandShape(vg, p, s, s.point == selected);
  } else if (p.dynamicPresent) {
    FillBetween(vg, p.x, p.staticY, p.limitY, Rgb(62, 232, 242, 26));
    FillBetween(vg, p.x, p.staticY, p.liveY, Rgb(255, 183, 74, 115));
  }

  const Rgba amber{255, 183, 74, 255};
  // With a focused keyed band, the shown track's response shrinks to a thin faint line and the
  // other track's curve takes the bright stroke in its lightened colour.
  if (p.focusEntry >= 0) {
    StrokeLine(vg, p.x, p.liveY, Rgb(255, 183, 74, 115), 1.0f);
    StrokeLine(vg, p.x, p.focusY, Col(TowardWhite(vm.keyedBands[size_t(p.focusEntry)].rgba, 0.35f)), 2.4f);
  } else if (p.full) {
    StrokeLine(vg, p.x, p.liveY, Col(TowardWhite(amber, 0.35f)), 2.4f);
  } else {
    StrokeLine(vg, p.x, p.liveY, Col(amber), 1.6f);
  }

  for (int b = 0; b < eq::kBandCount; ++b) {
    const eq::Band& band = vm.eqState.bands[b];
    if (!band.used) continue;
    MarkerLook m;
    m.colour = vm.unmaskRgba;
    m.selected = p.full && selected == b;
    m.hovered = p.full && hovered == b;
    m.label = kelvara::ui::FormatC("%d", b + 1);
    if (band.dynamic && band.sourceSlot >= 0) {
      m.sourceName = vm.bandSourceNames[size_t(b)];
      m.sourceColour = vm.bandSourceColours[size_t(b)];
    }
    // A non-finite reading would spoil the bar's coordinates and number in DrawMarker, so it is
    // taken as no change.
    m.live = std::isfinite(vm.bandLiveA[size_t(b)]) ? vm.bandLiveA[size_t(b)] : 0.0f;
    DrawMarker(vg, p.frame, p.full, band, m);
  }
  if (p.full) {
    for (size_t n = 0; n < vm.keyedBands.size(); ++n) {
      const KeyedBand& k = vm.keyedBands[n];
      if (k.band < 0 || k.band >= eq::kBandCount) continue;
      const eq::Band& band = k.state.bands[k.band];
      // The number uses the position in keyedBands, skipped entries included, so MakeBandView
      // finds the same band from it.
      const int point = eq::kBandCount + int(n);
      MarkerLook m;
      m.colour = k.rgba;
      m.square = true;
      m.selected = selected == point;
      m.hovered = hovered == point;
      m.sourceName = k.name;
      m.sourceColour = k.rgba;
      m.live = std::isfinite(k.liveA) ? k.liveA : 0.0f;
      // A band flagged as unmask takes the keyedIndex of the partner in the same slot, ignoring
      // the entry for the track itself. If none matches or the index is below 1, the label is the
      // one-based band number.
      int number = 0;
      if (band.unmask)
        for (const UnmaskItem& item : vm.unmaskPartners)
          if (!item.isSelf && item.slot == k.slot) number = item.keyedIndex;
      m.label = kelvara::ui::FormatC("%d", number >= 1 ? number : k.band + 1);
      DrawMarker(vg, p.frame, true, band, m);
    }
  }
  nvgRestore(vg);
}

// Used for both measuring and drawing, so the bubble's width fits the text it shows.
std::string EqBubbleText(const eq::Band& band, bool rangeEdit)
{
  if (rangeEdit) return FormatRounded("RANGE   %.1f dB", band.rangeDb);
  const std::string f = FormatFrequency(band.frequencyHz);
  if (band.HasGain()) return f + FormatRounded("   %+.1f dB", band.gainDb);
  return f + FormatRounded("   Q %.2f", band.q);
}

Rect EqBubbleRect(NVGcontext* vg, const EqGraphFrame& f, const eq::Band& band, bool rangeEdit)
{
  const Rect& r = f.rect;
  const float ax = f.XOf(band.frequencyHz);
  float e = 0.0f;
  // While the range of a dynamic band is edited, the bubble follows the end of the range instead
  // of the marker.
  if (band.HasGain()) e = rangeEdit && band.dynamic ? band.gainDb + band.rangeDb : band.gainDb;
  const float ay = f.YOf(e);
  const float w = TextWidth(vg, EqBubbleText(band, rangeEdit), 12, 0.4f, "Rajdhani") + 16;
  float top = ay - 38;
  // Above the point, the 20 high bubble leaves a gap of 18. If it would come within 4 units of the
  // graph's top it moves below: with the top at 100 and the point at 130, 92 is too high and 146
  // is used.
  if (top < r.y + 4) top = ay + 16;
  float left = std::min(ax - w / 2, r.x + r.w - 4 - w);
  // The left limit is applied last, so a bubble wider than the graph keeps its start visible and
  // runs over on the right.
  left = std::max(left, r.x + 4);
  return {left, top, w, 20};
}

void DrawEqBandBubble(NVGcontext* vg, const EqGraphFrame& f, const eq::Band& band, bool rangeEdit)
{
  const Rect b = EqBubbleRect(vg, f, band, rangeEdit);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, b.x, b.y, b.w, b.h, 4);
  nvgFillColor(vg, Rgb(20, 22, 25, 230));
  nvgFill(vg);
  DrawSpacedText(vg, b.x + b.w / 2, b.y + 10.5f, EqBubbleText(band, rangeEdit), 12, Rgb(214, 216, 220), 0.4f, 1,
                 "Rajdhani");
}

}  // namespace levora::ui
