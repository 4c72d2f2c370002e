// How the panel draws itself, in design units (600 x 348); the control has already scaled the context.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include <nanovg.h>

#include "Panel.h"
#include "ParamTable.h"
#include "ValueText.h"
#include "shared/ui/DrawingHelpers.h"

namespace vrenn::ui {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Passed on as a plain int, so the numbers must stay those that DrawLetterSpacedText expects.
enum Align { kLeft = 0, kCentre = 1, kRight = 2 };

using kelvara::ui::NvgRgba;

const NVGcolor kCyan = kelvara::ui::ToNVG(kelvara::ui::kAccentCyan);
const NVGcolor kAmber = kelvara::ui::ToNVG(kelvara::ui::kAccentAmber);
const NVGcolor kLightText = NvgRgba(214, 216, 220);
const NVGcolor kCaption = NvgRgba(176, 179, 185);
const NVGcolor kDimCaption = NvgRgba(140, 143, 149);
const NVGcolor kDimText = NvgRgba(88, 91, 97);
const NVGcolor kRim = NvgRgba(62, 65, 70);
const NVGcolor kLocked = NvgRgba(45, 48, 53);
const NVGcolor kOnFill = NvgRgba(14, 60, 66);
const NVGcolor kOnAccentFill = NvgRgba(72, 51, 25);
const NVGcolor kOffFill = NvgRgba(26, 28, 31);

// Indexed by the routing index: 0 is L/R in and out, 1 has M/S at the output, 2 at the input, 3 at
// both.
const char* const kStatusTexts[4] = {
    "MID/SIDE (SUM / DIFFERENCE) PROCESSING", "MID/SIDE (SUM / DIFFERENCE) ENCODE",
    "MID/SIDE (SUM / DIFFERENCE) DECODE", "MID/SIDE (SUM / DIFFERENCE) THROUGH"};
// Routing index first, then 0 for the mid section and 1 for the side section.
const char* const kSectionCaptions[4][2] = {
    {"(L+R)/2", "(L-R)/2"}, {"OUT CH 1", "OUT CH 2"}, {"IN CH 1", "IN CH 2"}, {"CH 1", "CH 2"}};

// Text set character by character with extra spacing; y is the vertical middle. Returns the width.
float DrawSpacedText(NVGcontext* vg, float x, float y, const char* text, float size, NVGcolor colour, float spacing,
                     Align align, const char* face)
{
  nvgFontFace(vg, face);
  nvgFontSize(vg, size);
  nvgFillColor(vg, colour);
  // The blur is part of the context's state, so a value left by earlier text would soften this one
  // too.
  nvgFontBlur(vg, 0.f);
  return kelvara::ui::DrawLetterSpacedText(vg, x, y, text, spacing, int(align));
}

void Line(NVGcontext* vg, float x1, float y1, float x2, float y2, NVGcolor colour, float width, int cap = NVG_BUTT)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, x1, y1);
  nvgLineTo(vg, x2, y2);
  nvgLineCap(vg, cap);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
  // Back to butt caps, as the cap outlives this call and would lengthen the ends of later strokes.
  nvgLineCap(vg, NVG_BUTT);
}

// The outline is centred on the edge, so it reaches half a unit outside the given rectangle.
void RoundedBox(NVGcontext* vg, float x, float y, float w, float h, float r, NVGcolor fill, NVGcolor stroke)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgFillColor(vg, fill);
  nvgFill(vg);
  nvgStrokeColor(vg, stroke);
  nvgStrokeWidth(vg, 1.f);
  nvgStroke(vg);
}

// A dot's x on its row: -1 .. +1 across the bar, rounded to an eighth of a unit.
float MeterDotX(double position)
{
  // The bar starts at 14 and is 146 wide, so -1 gives 14, 0 gives 87 and +1 gives 160; 0.5 gives
  // 123.5. The rounding keeps tiny changes of the reading from counting as a new view: an eighth
  // of a unit is about 0.0017 of position.
  return std::round(float((std::clamp(position, -1.0, 1.0) + 1.0) * 73.0 + 14.0) * 8.f) / 8.f;
}

// y is the middle of the caption; the bar lies 8 to 13 units below it and the dot's centre at
// 10.5, halfway. The tick at 87 marks zero and matches MeterDotX(0). Without a signal the row
// shows its text and an empty bar.
void DrawMeterRow(NVGcontext* vg, float y, const char* caption, float dotX, bool hasSignal, const std::string& value,
                  bool warning)
{
  DrawSpacedText(vg, 14, y, caption, 8, kDimCaption, 1.2f, kLeft, "Saira");
  DrawSpacedText(vg, 162, y, value.c_str(), 9, warning ? kAmber : kCyan, 0.6f, kRight, "Rajdhani");
  RoundedBox(vg, 14, y + 8, 146, 5, 2.5f, NvgRgba(12, 13, 16), NvgRgba(62, 65, 70, 160));
  Line(vg, 87, y + 6, 87, y + 15, kDimText, 1);
  if (hasSignal) kelvara::ui::DrawGlowDot(vg, dotX, y + 10.5f, 3, warning ? kAmber : kCyan, true);
}

// The largest magnitude among the scope's points; NaN never wins.
float ScopePeak(const float* points, uint32_t n)
{
  float m = 0.f;
  // The order of the arguments matters: std::max returns its first one when the comparison with
  // NaN is false, so m survives. The loop covers 2 * n floats, as each point is a left and right
  // pair; no points give 0.
  for (uint32_t i = 0; i < 2 * n; ++i) m = std::max(m, std::fabs(points[i]));
  return m;
}

// The display gain the scope moves towards: the current one when there is next to nothing to show.
double ScopeTarget(float peak, double gain) { return peak > 1e-4f ? 1.0 / double(peak) : gain; }

}  // namespace

void Panel::Draw(NVGcontext* vg, double now)
{
  // Clamped because it indexes the tables of four texts below.
  const int r = std::clamp(Routing(), 0, 3);
  const bool bypassed = host->GetParamValue(kBypass) > 0.5;

  // Background.
  nvgBeginPath(vg);
  nvgRoundedRect(vg, 0, 0, kDesignWidth, kDesignHeight, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, 0, kDesignHeight, NvgRgba(45, 47, 51), NvgRgba(35, 37, 40)));
  nvgFill(vg);
  nvgStrokeColor(vg, kRim);
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);

  // Logo, wordmarks and status.
  kelvara::ui::DrawLogoBars(vg, 14, 19, 18, kLightText, kAmber);
  // Each piece of the header is placed after the measured width of the one before, so the status
  // dot and its text move along if a wordmark changes.
  const float maker = DrawSpacedText(vg, 46, 19, "KELVARA", 12, kLightText, 1.2f, kLeft, "Michroma");
  const float productX = 46 + maker + 7;
  const float product = DrawSpacedText(vg, productX, 19, "ORBESTIN", 12, kCaption, 1.2f, kLeft, "Michroma");
  const float dotX = productX + product + 18;
  const NVGcolor status = bypassed ? kAmber : kCyan;
  kelvara::ui::DrawGlowDot(vg, dotX, 19, 3, status, true);
  DrawSpacedText(vg, dotX + 10, 19, bypassed ? "BYPASSED" : kStatusTexts[r], 8.5f, status, 0.8f, kLeft, "Saira");

  // Top strip.
  kelvara::ui::DrawPanel(vg, 12, 38, 576, 72);
  Line(vg, 322, 46, 322, 102, kRim, 1);
  DrawSpacedText(vg, 334, 53, "SOLO", 7.5f, kDimCaption, 1, kLeft, "Saira");
  DrawSpacedText(vg, 334, 74, "MUTE", 7.5f, kDimCaption, 1, kLeft, "Saira");
  DrawSpacedText(vg, 334, 95, "PHASE", 7.5f, kDimCaption, 1, kLeft, "Saira");

  // Sections, vectorscope and meters sit 76 units lower.
  nvgSave(vg);
  // The same shift as kSectionShift in the item layout. Item positions already include it, so the
  // items are drawn after the restore; inside it they would be moved twice.
  nvgTranslate(vg, 0, 76);
  for (int s = 0; s < 2; ++s) {
    const float y0 = s == 0 ? 44.f : 154.f;
    kelvara::ui::DrawPanel(vg, 172, y0, 268, 102);
    DrawSpacedText(vg, 186, y0 + 15, s == 0 ? "MID" : "SIDE", 11, kCyan, 2, kLeft, "Saira");
    DrawSpacedText(vg, 312, y0 + 15, kSectionCaptions[r][s], 8, kDimCaption, 0.8f, kRight, "Saira");
  }
  kelvara::ui::DrawPanel(vg, 448, 44, 140, 212);
  kelvara::ui::DrawPanel(vg, 12, 44, 150, 150);
  // The scope and the meters use coordinates from before the shift, so both calls must stay inside
  // this translation.
  DrawScope(vg, bypassed);
  DrawMeters(vg);
  nvgRestore(vg);

  // Resize grip.
  for (int k = 0; k < 3; ++k) {
    // The lines cut the corner at 5, 9 and 13 units; the first runs from (591, 344) to (596, 339).
    const float a = float(5 + 4 * k);
    Line(vg, 596 - a, 344, 596, 344 - a, kDimCaption, 1.2f, NVG_ROUND);
  }

  // Items come after the frames, or the frames would cover them. The two pan knobs are dimmed
  // while the output is M/S, but unlike locked toggles they still react to the pointer.
  const bool outMS = OutputIsMS(r);
  for (const PanelItem& item : items) {
    switch (item.kind) {
      case PanelItemKind::Knob:
        DrawKnob(vg, item, (item.param == kMidPan || item.param == kSidePan) && outMS);
        break;
      case PanelItemKind::Button: DrawButton(vg, item); break;
      case PanelItemKind::Routing: DrawRoutingPair(vg, item, r); break;
      case PanelItemKind::Toggle: DrawToggle(vg, item); break;
    }
  }
  // Last, so that the tooltip lies on top of everything else.
  DrawHelp(vg, now);
}

// Draws the grid, then the newest points as small squares, and moves the display gain one step
// towards its target. It also stores the points and their count, which LiveViewChanged compares
// with the next ones. Coordinates are those of the translated sections, with the centre of the
// picture at (87, 119).
void Panel::DrawScope(NVGcontext* vg, bool bypassed)
{
  nvgSave(vg);
  // The window from (14, 46) to (160, 192), two units inside the frame. The same four numbers
  // return below in device pixels and must change together with these.
  nvgScissor(vg, 14, 46, 146, 146);

  nvgBeginPath(vg);
  // Vertical, horizontal and two diagonals, all through (87, 119). A signal in one channel alone
  // falls on a diagonal, equal channels on the vertical and opposite ones on the horizontal.
  const float grid[4][4] = {{87, 52, 87, 186}, {20, 119, 154, 119}, {36, 68, 138, 170}, {138, 68, 36, 170}};
  for (const auto& g : grid) {
    nvgMoveTo(vg, g[0], g[1]);
    nvgLineTo(vg, g[2], g[3]);
  }
  nvgStrokeColor(vg, NvgRgba(60, 64, 70, 140));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);

  DrawSpacedText(vg, 32, 56, "L", 8, kDimText, 0, kCentre, "Saira");
  DrawSpacedText(vg, 142, 56, "R", 8, kDimText, 0, kCentre, "Saira");
  DrawSpacedText(vg, 94, 54, "M", 8, kDimText, 0, kCentre, "Saira");
  DrawSpacedText(vg, 153, 112, "S", 8, kDimText, 0, kCentre, "Saira");

  const uint32_t n = scopeCount = host->CopyScope(scopeBuffer.data(), kScopeCapacity);
  // The picture shrinks fast on a louder signal and grows slowly on a quieter one.
  const double target = ScopeTarget(ScopePeak(scopeBuffer.data(), n), scopeGain);
  // One step per drawn frame. From a gain of 1, a peak of 2 has the target 0.5 and gives 0.75
  // after one frame; a peak of 0.5 has the target 2 and gives only 1.08.
  scopeGain += (target - scopeGain) * (scopeGain > target ? 0.5 : 0.08);

  // The squares of the points, as one path of them would fill them, painted into pixels and shown as one image: a
  // software renderer spends a stencil pass and a fringe on each square of such a path, every frame.
  const float px = float(scopeGain * 150.0 * 0.5 * 0.62);
  float t[6];
  // Only t[0], t[3] and the shift in t[4], t[5] are used below, so a rotated or skewed context
  // would put the squares in the wrong place.
  nvgCurrentTransform(vg, t);  // a scale and a shift
  auto deviceX = [&t](float x) { return x * t[0] + t[4]; };
  auto deviceY = [&t](float y) { return y * t[3] + t[5]; };
  const float clipX0 = deviceX(14), clipY0 = deviceY(46), clipX1 = deviceX(160), clipY1 = deviceY(192);
  size_t squares = 0;
  // The bounds start inside out, with left at the window's right edge and right at its left, so
  // that the first square sets them.
  float left = clipX1, top = clipY1, right = clipX0, bottom = clipY0;
  for (uint32_t i = 0; i < n; ++i) {
    const float l = scopeBuffer[2 * i], rr = scopeBuffer[2 * i + 1];
    // A point that is not finite has no place in the picture and would spoil the bounds that size
    // the canvas.
    if (!std::isfinite(l) || !std::isfinite(rr)) continue;
    // Right minus left goes across and their sum goes up; the 0.75 centres the square of 1.5 units
    // on the point. With both channels at 0.5 and a gain of 1 the centre is (87, 72.5), straight
    // above the middle.
    const float x = 87 + (rr - l) * px - 0.75f, y = 119 - (rr + l) * px - 0.75f;
    const iplug::igraphics::CurveRaster::Rect& q = scopeSquares[squares++] =
        {deviceX(x), deviceY(y), deviceX(x + 1.5f), deviceY(y + 1.5f)};
    left = std::min(left, q.x0);
    top = std::min(top, q.y0);
    right = std::max(right, q.x1);
    bottom = std::max(bottom, q.y1);
  }
  nvgRestore(vg);
  // The canvas spans what the squares' fringes reach (half a pixel out) within the window, whole pixels.
  const int x0 = int(std::floor(std::max(left - 0.5f, clipX0))), y0 = int(std::floor(std::max(top - 0.5f, clipY0)));
  const int x1 = int(std::ceil(std::min(right + 0.5f, clipX1))), y1 = int(std::ceil(std::min(bottom + 0.5f, clipY1)));
  // Nothing to paint: no usable point, or no whole pixel of the squares within the window.
  if (squares == 0 || x1 <= x0 || y1 <= y0) return;
  iplug::igraphics::CurveRaster& raster = scopeLayer.raster;
  raster.Begin(x0, y0, x1 - x0, y1 - y0);
  // The canvas is widened to whole pixels and the scissor went with the restore, so the exact
  // window has to be applied again here.
  raster.Clip(clipX0, clipY0, clipX1, clipY1);
  raster.FillRects(scopeSquares.data(), squares, iplug::igraphics::RasterPaint::Of(
      bypassed ? NvgRgba(255, 183, 74, 120) : NvgRgba(62, 232, 242, 130)));
  iplug::igraphics::DrawCurveLayer(vg, scopeLayer);
}

// Reduces a reading to what a frame can show, so that two readings which look the same compare
// equal and cost no redraw. Without a signal both dot positions keep their 0, whatever the meter
// holds.
MeterView ViewOfMeter(const Meter& m)
{
  MeterView v;
  v.hasSignal = m.hasSignal;
  v.negative = m.hasSignal && m.correlation < 0.0;
  // Does not depend on hasSignal. Because the peak is at least 1 here, the logarithm for the
  // footer is never taken of zero; a peak of 2 reads 6.0 dBFS.
  v.peaking = m.peak >= 1.0;
  v.correlation = m.hasSignal ? FormatFixed(m.correlation, 2, true) : "NO SIGNAL";
  v.balance = "-";
  if (m.hasSignal) {
    // Within 0.05 dB of the centre no side is named. The letter carries the direction, so the
    // number is printed without its sign.
    const char* side = m.balance < -0.05 ? "L" : m.balance > 0.05 ? "R" : "";
    v.balance = std::string(side) + " " + FormatFixed(std::fabs(m.balance), 1, false) + " dB";
    v.correlationX = MeterDotX(m.correlation);
    // 12 dB to either side fills the bar: 6 dB to the right puts the dot at 123.5, and anything
    // beyond 12 stays at the end.
    v.balanceX = MeterDotX(m.balance / 12.0);
  }
  v.footer = v.peaking ? "PEAK " + FormatFixed(20.0 * std::log10(m.peak), 1, true) + " dBFS"
                           : "KELVARA AUDIO  v0.4.1";
  return v;
}

bool Panel::LiveViewChanged()
{
  // The short comparison comes first; the scope points are copied only if the meters look the
  // same. The new points go to scopeProbe, so scopeBuffer still holds what was last drawn.
  if (ViewOfMeter(host->GetMeter()) != shownMeter) return true;
  const uint32_t n = host->CopyScope(scopeProbe.data(), kScopeCapacity);
  // The counts are compared first, so memcmp looks only at floats that both copies have filled. It
  // compares bytes, so an unchanged NaN counts as the same; with == it would ask for a frame each
  // time.
  if (n != scopeCount || std::memcmp(scopeProbe.data(), scopeBuffer.data(), 2 * n * sizeof(float)) != 0) return true;
  // Same points: only a gain still moving by more than a fraction of a unit would show.
  const double target = ScopeTarget(ScopePeak(scopeProbe.data(), n), scopeGain);
  // Each frame covers only a part of the remaining distance, so waiting for equality could keep
  // the editor redrawing long after the picture stands still. At 46.5 units, 0.2 percent is less
  // than a tenth of a unit.
  return std::fabs(target - scopeGain) > 0.002 * target;
}

void Panel::DrawMeters(NVGcontext* vg)
{
  // Remembered as shown, which is what LiveViewChanged compares the next reading with.
  const MeterView& v = shownMeter = ViewOfMeter(host->GetMeter());
  DrawMeterRow(vg, 206, "CORRELATION", v.correlationX, v.hasSignal, v.correlation, v.negative);
  DrawMeterRow(vg, 230, "BALANCE", v.balanceX, v.hasSignal, v.balance, false);
  DrawSpacedText(vg, 14, 258, v.footer.c_str(), 8, v.peaking ? kAmber : kDimText, 1, kLeft, "Saira");
}

void Panel::DrawKnob(NVGcontext* vg, const PanelItem& item, bool dim)
{
  const ParamSpec& spec = kParamTable[size_t(item.param)];
  const float cx = item.x + item.w / 2, cy = item.y + 33;
  const double value = host->GetParamValue(item.param);
  // Angles run clockwise from the lower left, as y grows downwards: the minimum is at 0.75 pi, the
  // middle of the range points straight up at 1.5 pi and the maximum is at 2.25 pi. The range must
  // not be empty, as it is the divisor.
  auto angle = [&spec](double v) {
    return float((v - spec.minimum) / (spec.maximum - spec.minimum) * 1.5 * std::numbers::pi + 0.75 * std::numbers::pi);
  };

  DrawSpacedText(vg, cx, item.y + 6, item.label, 8, dim ? kDimText : kCaption, 1, kCentre, "Saira");

  nvgBeginPath(vg);
  nvgArc(vg, cx, cy, 17, 0.75f * kPi, 2.25f * kPi, NVG_CW);
  nvgLineCap(vg, NVG_ROUND);
  nvgStrokeColor(vg, NvgRgba(40, 43, 48));
  nvgStrokeWidth(vg, 6);
  nvgStroke(vg);
  nvgLineCap(vg, NVG_BUTT);

  // Ranges that cross zero fill from zero to either side, others from their minimum. For a range
  // of -10 to 10, a value of 5 fills from 1.5 pi to 1.875 pi, and -5 from 1.125 pi to 1.5 pi.
  // Taking min and max below keeps the arc clockwise in both cases.
  const double origin = spec.minimum < 0.0 && spec.maximum > 0.0 ? 0.0 : spec.minimum;
  const float a0 = angle(std::min(value, origin)), a1 = angle(std::max(value, origin));
  if (a1 - a0 > 0.001f) {
    nvgBeginPath(vg);
    nvgArc(vg, cx, cy, 17, a0, a1, NVG_CW);
    nvgStrokeColor(vg, dim ? kDimText : (item.param == kMonoBass || item.param == kOutput) ? kAmber : kCyan);
    nvgStrokeWidth(vg, 6);
    nvgStroke(vg);
  }

  // The pointer runs from radius 12.5 to 21.5, across the groove, which covers 14 to 20.
  const float a = angle(value), ca = std::cos(a), sa = std::sin(a);
  Line(vg, cx + 12.5f * ca, cy + 12.5f * sa, cx + 21.5f * ca, cy + 21.5f * sa, dim ? kDimCaption : kLightText, 2.5f,
       NVG_ROUND);

  const std::string text = FormatValue(item.param, value, OutputIsMSNow());
  // Six units above the item's lower edge, the middle of the strip that OnMouseUp tests for a
  // click and where the text entry opens.
  DrawSpacedText(vg, cx, item.y + item.h - 6, text.c_str(), 13, dim ? kDimText : kAmber, 0, kCentre, "Rajdhani");
}

void Panel::DrawButton(NVGcontext* vg, const PanelItem& item)
{
  // The same threshold as in OnMouseDown, so a click always turns over the state that is shown.
  const bool on = host->GetParamValue(item.param) > 0.5;
  const NVGcolor fill = on ? (item.accent ? kOnAccentFill : kOnFill) : kOffFill;
  const NVGcolor edge = on ? (item.accent ? kAmber : kCyan) : kRim;
  RoundedBox(vg, item.x, item.y, item.w, item.h, 4, fill, edge);
  DrawSpacedText(vg, item.x + item.w / 2, item.y + item.h / 2, item.label, 8.5f, on ? edge : kCaption, 0.9f, kCentre,
                 "Saira");
}

void Panel::DrawRoutingPair(NVGcontext* vg, const PanelItem& item, int routing)
{
  const float cy = item.y + item.h / 2;
  DrawSpacedText(vg, item.x - 6, cy, item.label, 7.5f, kDimCaption, 1, kRight, "Saira");
  const bool msSelected = item.accent ? OutputIsMS(routing) : InputIsMS(routing);
  const float half = item.w / 2;
  for (int h = 0; h < 2; ++h) {
    // The left half is selected for L/R and the right half for M/S. Each box is one unit narrower
    // than its half, which leaves a gap, but clicks are split exactly at the middle of the item.
    const bool selected = (h == 1) == msSelected;
    const float x = item.x + float(h) * half;
    RoundedBox(vg, x, item.y, half - 1, item.h, 4, selected ? kOnFill : kOffFill, selected ? kCyan : kRim);
    DrawSpacedText(vg, x + (half - 1) / 2, cy, h == 0 ? "L/R" : "M/S", 8.5f, selected ? kCyan : kCaption, 0.9f,
                   kCentre, "Saira");
  }
}

void Panel::DrawToggle(NVGcontext* vg, const PanelItem& item)
{
  const float cx = item.x + item.w / 2, cy = item.y + item.h / 2;
  const bool on = host->GetParamValue(item.param) > 0.5;
  // The lock comes first: a locked toggle looks the same whether its parameter is on or off, and
  // the value itself is left alone.
  const NVGcolor colour = IsLockedByRouting(item.param) ? kLocked : !on ? kDimCaption : item.accent ? kAmber : kCyan;

  auto glyph = [&](float gx, float radius, float slash, float width) {
    nvgBeginPath(vg);
    nvgCircle(vg, gx, cy, radius);
    nvgMoveTo(vg, gx - slash, cy + slash);
    nvgLineTo(vg, gx + slash, cy - slash);
    nvgLineCap(vg, NVG_ROUND);
    nvgStrokeColor(vg, colour);
    nvgStrokeWidth(vg, width);
    nvgStroke(vg);
    nvgLineCap(vg, NVG_BUTT);
  };

  // Three forms: left and right inversion show the crossed circle beside their letter, an empty
  // label gives the circle alone, and the rest show only a letter. Toggles 22 units high get the
  // larger letter, those of 20 the smaller.
  if (item.param == kInvertLeft || item.param == kInvertRight) {
    glyph(cx - 5, 4.5f, 5.5f, 1.4f);
    DrawSpacedText(vg, cx + 8, cy + 0.5f, item.label, 11, colour, 0, kCentre, "Michroma");
  } else if (item.label[0] == '\0') {
    glyph(cx, 5.5f, 7, 1.6f);
  } else {
    DrawSpacedText(vg, cx, cy + 0.5f, item.label, item.h > 20 ? 15 : 12, colour, 0, kCentre, "Michroma");
  }
}

void Panel::DrawHelp(NVGcontext* vg, double now)
{
  const std::optional<HelpText> help = ChooseHelp(now);
  // Stored even when there is nothing to show: OnMouseOver needs it to let the tooltip follow the
  // pointer again, and the control to see that the change has been drawn.
  helpShown = help.has_value();
  if (!help) return;

  // The box is the wrap width plus 7 units of padding on each side. Inside this function kWidth
  // hides the parameter of the same name.
  constexpr float kWrap = 190, kWidth = 204;
  float bounds[4];
  // Measuring must use the same face, sizes, spacing and line height as the drawing below, or the
  // text would not fit its box.
  nvgFontFace(vg, "Saira");
  nvgFontSize(vg, 9);
  nvgTextLetterSpacing(vg, 0.2f);
  nvgTextLineHeight(vg, 1.25f);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
  nvgTextBoxBounds(vg, 0, 0, kWrap, help->text.c_str(), nullptr, bounds);
  const float h = bounds[3] - bounds[1];
  float extra = 0;
  if (help->knobHint) {
    nvgFontSize(vg, 8);
    nvgTextBoxBounds(vg, 0, 0, kWrap, kKnobHint, nullptr, bounds);
    // The height of the hint plus the gap of 4 units above it.
    extra = bounds[3] - bounds[1] + 4;
  }

  const float boxH = h + extra + 14;
  // At most 390, so that the right edge stays at 594 or less, 6 units from the border.
  const float x = std::clamp(mouseX + 12, 6.f, 390.f);
  // Opens below the pointer unless the box would pass 342; then it goes above. With the pointer at
  // 300 and a box 40 high, the bottom would be at 358, so the box starts at 252.
  const float y = mouseY + 18 + boxH > 342 ? mouseY - boxH - 8 : mouseY + 18;
  RoundedBox(vg, x, y, kWidth, boxH, 5, NvgRgba(10, 11, 13, 240), NvgRgba(62, 232, 242, 160));

  // Measuring the hint may have left the size at 8.
  nvgFontSize(vg, 9);
  nvgFillColor(vg, kLightText);
  nvgTextBox(vg, x + 7, y + 7, kWrap, help->text.c_str(), nullptr);
  if (help->knobHint) {
    nvgFontSize(vg, 8);
    nvgFillColor(vg, kDimCaption);
    nvgTextBox(vg, x + 7, y + 7 + h + 4, kWrap, kKnobHint, nullptr);
  }
  // DrawSpacedText sets face, size, colour and blur but not these two, so they are put back for
  // whatever is drawn next.
  nvgTextLetterSpacing(vg, 0);
  nvgTextLineHeight(vg, 1);
}

}  // namespace vrenn::ui
