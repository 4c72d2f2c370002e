/*
 * Turns mouse and text input into parameter changes and draws the controls from the parameters'
 * current values. Input handlers end in SetParameterFromUser, except for the gear, which calls
 * back to its owner. The Draw methods read the value again through ParameterValue and pass plain
 * arguments to free painter functions, so the controls keep no copy of the value that could drift
 * from the parameter. What they do store is hover and press state, which affects looks alone.
 */
#include "Controls.h"

#include <algorithm>
#include <cmath>

#include "EditorText.h"
#include "kit/core/IParam.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace ferrowin {

namespace {
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;
using namespace colour;

// ResponseStep searches this table from the front, so the values must stay in ascending order.
constexpr double kResponseTable[] = {0.02, 0.05, 0.1, 0.2, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 5.0, 7.5, 10.0};
constexpr int kResponseSteps = int(std::size(kResponseTable));
constexpr double kTolerance = 1e-9;

const NVGcolor kTrackFill = NvgRgba(26, 28, 31);
const NVGcolor kTrackStroke = NvgRgba(64, 67, 72);
const NVGcolor kHoverFill = NvgRgba(40, 42, 46);

void RoundedBox(NVGcontext* vg, float x, float y, float w, float h, float r, NVGcolor fill, NVGcolor stroke,
                float strokeWidth)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgFillColor(vg, fill);
  nvgFill(vg);
  nvgStrokeColor(vg, stroke);
  nvgStrokeWidth(vg, strokeWidth);
  nvgStroke(vg);
}

NVGcolor Scaled(NVGcolor c, float r, float g, float b) { return nvgRGBAf(c.r * r, c.g * g, c.b * b, 1.f); }
NVGcolor WithAlpha(NVGcolor c, float a)
{
  c.a = a;
  return c;
}
}  // namespace

// Takes a plain value, such as 12 for a range in dB, and converts it to the normalized form the
// kit expects. Constraining comes first, so callers may pass values beyond the parameter's limits;
// the step functions rely on this. A control without a parameter is left alone.
void SetParameterFromUser(iplug::igraphics::IControl& control, double plain)
{
  const iplug::IParam* param = control.GetParam();
  if (!param) return;
  control.SetValueFromUserInput(param->ToNormalized(param->Constrain(plain)));
  // Requests a repaint without triggering the control's action a second time.
  control.SetDirty(false);
}

double ParameterValue(const iplug::igraphics::IControl& control)
{
  const iplug::IParam* param = control.GetParam();
  return param ? param->Value() : 0.0;
}

// ---- Segmented selector -----------------------------------------------------------------------------------------

SegmentedControl::SegmentedControl(float x, float y, float w, float h, int paramIdx, std::vector<std::string> l,
                                   float size, bool amber)
: IControl(IRECT::MakeXYWH(x, y, w, h), paramIdx), rx(x), ry(y), rw(w), rh(h), labels(std::move(l)),
  textSize(size), firstSegmentAmber(amber)
{
}

int SegmentedControl::SegmentAt(float x) const
{
  const int n = int(labels.size());
  // Without labels the clamp below would have an upper bound of -1, below its lower one.
  if (n == 0) return 0;
  // With three segments over a width of 300, an offset of 250 gives segment 2. The right edge
  // itself, 300, would give 3 and is clamped back to 2.
  return std::clamp(int(std::floor((x - rx) / (rw / float(n)))), 0, n - 1);
}

// The segment index is used directly as the plain value, so the labels must be in the order of the
// parameter's values.
void SegmentedControl::OnMouseDown(float x, float, const IMouseMod&) { SetParameterFromUser(*this, SegmentAt(x)); }

void SegmentedControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  hoverSegment = SegmentAt(x);
  IControl::OnMouseOver(x, y, mod);
  SetDirty(false);
}

void SegmentedControl::Draw(iplug::igraphics::IGraphics& g)
{
  const int selected = int(ParameterValue(*this));
  const NVGcolor accent = firstSegmentAmber && selected == 0 ? kAmber : kCyan;
  // hoverSegment keeps its last value after the mouse has left, so it counts only while the mouse
  // is over the control.
  DrawSegments(g.GetDrawContext(), rx, ry, rw, rh, labels, selected, GetMouseIsOver() ? hoverSegment : -1, accent,
               textSize);
}

void DrawSegments(NVGcontext* vg, float x, float y, float w, float h, const std::vector<std::string>& labels,
                  int selected, int hover, NVGcolor accent, float textSize)
{
  RoundedBox(vg, x, y, w, h, 6.f, kTrackFill, kTrackStroke, 1.f);
  const int n = int(labels.size());
  if (n == 0) return;
  TextStyleScope style(false, 1.1f);
  const float segment = w / float(n);
  for (int i = 0; i < n; ++i) {
    // Each cell is inset by 3 pixels on every side: a segment 100 wide gets a highlight 94 wide,
    // and its label may take up to 78.
    const float sx = x + float(i) * segment + 3.f, sy = y + 3.f, sw = segment - 6.f, sh = h - 6.f;
    NVGcolor label = kGrey;
    if (i == selected) {
      RoundedBox(vg, sx, sy, sw, sh, 4.f, Scaled(accent, 0.22f, 0.26f, 0.27f), WithAlpha(accent, 0.8f), 1.f);
      label = accent;
    } else if (i == hover) {
      nvgBeginPath(vg);
      nvgRoundedRect(vg, sx, sy, sw, sh, 4.f);
      nvgFillColor(vg, kHoverFill);
      nvgFill(vg);
    }
    DrawFittedText(vg, sx + sw / 2.f, sy + sh / 2.f + 0.5f, labels[size_t(i)].c_str(), textSize, label, 2.f,
                   kAlignCentre, sw - 16.f, "Saira");
  }
}

// ---- Stepper ------------------------------------------------------------------------------------------------------

StepperControl::StepperControl(float x, float y, float w, float h, int paramIdx, StepFunction s, DisplayFunction d)
: IControl(IRECT::MakeXYWH(x, y, w, h), paramIdx), rx(x), ry(y), rw(w), rh(h), step(std::move(s)),
  display(std::move(d))
{
}

int StepperControl::ZoneAt(float x) const
{
  // The arrow zones are squares with the control's height as their side. At 200 by 40, offsets
  // below 40 step down, those above 160 step up, and the rest is the middle.
  if (x < rx + rh) return -1;
  if (x > rx + rw - rh) return 1;
  return 0;
}

void StepperControl::Step(int direction, bool shift)
{
  SetParameterFromUser(*this, step(ParameterValue(*this), direction, shift));
}

void StepperControl::OnMouseDown(float x, float, const IMouseMod& mod)
{
  const int zone = ZoneAt(x);
  // The arrows take precedence over Alt; in the middle, Alt-click restores the default and a plain
  // click opens the text entry.
  if (zone != 0) {
    Step(zone, mod.S);
  } else if (mod.A) {
    if (const iplug::IParam* param = GetParam()) SetParameterFromUser(*this, param->GetDefault());
  } else if (iplug::igraphics::IGraphics* g = GetUI()) {
    using iplug::igraphics::IColor;
    // IColor takes alpha as its first argument, whereas the NvgRgba calls here put it last.
    const iplug::igraphics::IText text(18.f, IColor(255, 255, 183, 74), "Saira", iplug::igraphics::EAlign::Center,
                                       iplug::igraphics::EVAlign::Middle, IColor(255, 30, 32, 36),
                                       IColor(255, 214, 216, 220));
    // The entry field spans the area between the two arrow squares. What is typed comes back
    // through OnTextEntryCompletion.
    g->CreateTextEntry(*this, text, IRECT(rx + rh, ry + 1.f, rx + rw - rh, ry + rh - 1.f),
                       Format("%g", ParameterValue(*this)).c_str());
  }
}

void StepperControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  // Treats the second click of a fast pair on an arrow as another press, so quick clicking steps
  // each time. In the middle it is ignored, as the first click has already acted.
  if (ZoneAt(x) != 0) OnMouseDown(x, y, mod);
}

// One step per wheel event, whatever the size of d; the pointer may be anywhere on the control.
void StepperControl::OnMouseWheel(float, float, const IMouseMod& mod, float d) { Step(d > 0.f ? 1 : -1, mod.S); }

void StepperControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  hoverZone = ZoneAt(x);
  IControl::OnMouseOver(x, y, mod);
  SetDirty(false);
}

void StepperControl::OnTextEntryCompletion(const char* text, int)
{
  std::string s = text ? text : "";
  // Accepts a decimal comma: "2,5" is read as 2.5.
  std::replace(s.begin(), s.end(), ',', '.');
  const char* end = nullptr;
  const double v = kelvara::ui::ParseLeadingNumberC(s.c_str(), &end);
  // If no characters were consumed, or the number is not finite, the parameter keeps its value.
  if (end == s.c_str() || !std::isfinite(v)) return;
  // The sign is dropped, so -6 sets 6; SetParameterFromUser then applies the limits.
  SetParameterFromUser(*this, std::abs(v));
}

void StepperControl::Draw(iplug::igraphics::IGraphics& g)
{
  const bool hovered = GetMouseIsOver();
  DrawStepper(g.GetDrawContext(), rx, ry, rw, rh, display(ParameterValue(*this)), hovered && hoverZone == -1,
              hovered && hoverZone == 1, 23.f);
}

void DrawStepper(NVGcontext* vg, float x, float y, float w, float h, const std::string& text, bool leftLit,
                 bool rightLit, float size)
{
  RoundedBox(vg, x, y, w, h, 6.f, kTrackFill, kTrackStroke, 1.f);
  const NVGcolor divider = NvgRgba(52, 54, 59);
  // The dividers stand one control height in from each end, where ZoneAt switches zones. Changing
  // one means changing the other.
  for (float dx : {x + h - 0.5f, x + w - h + 0.5f}) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, dx, y + 1.f);
    nvgLineTo(vg, dx, y + h - 1.f);
    nvgStrokeColor(vg, divider);
    nvgStrokeWidth(vg, 1.f);
    nvgStroke(vg);
  }
  const float cy = y + h / 2.f, arm = h * 0.14f;
  // dir mirrors the arrow: -1 points left, 1 points right. At a height of 40, arm is 5.6, which
  // gives a chevron 11.2 high and 5.6 wide.
  const auto chevron = [&](float cx, float dir, bool lit) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, cx - dir * arm * 0.5f, cy - arm);
    nvgLineTo(vg, cx + dir * arm * 0.5f, cy);
    nvgLineTo(vg, cx - dir * arm * 0.5f, cy + arm);
    nvgStrokeColor(vg, lit ? kCyan : kGrey);
    nvgStrokeWidth(vg, 1.5f);
    nvgLineCap(vg, NVG_ROUND);
    nvgLineJoin(vg, NVG_ROUND);
    nvgStroke(vg);
  };
  chevron(x + h / 2.f, -1.f, leftLit);
  chevron(x + w - h / 2.f, 1.f, rightLit);

  TextStyleScope style(false, 1.1f);
  nvgFontFace(vg, "Rajdhani");
  SetFontSize(vg, size);
  nvgFillColor(vg, kAmber);
  nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
  nvgText(vg, x + w / 2.f, y + h / 2.f + 1.f, text.c_str(), nullptr);
}

// May return values outside the parameter's range; the limits are applied when the value is set.
double LinkChannelStep(double v, int direction, bool shift) { return v + direction * (shift ? 4 : 1); }

// Moves along kResponseTable, also from a value between two entries. From 0.4, up gives 0.5 and
// down gives 0.3; from 0.3, up gives 0.5 and down gives 0.2. Past either end the result stays at
// the first or last entry.
double ResponseStep(double v, int direction, bool shift)
{
  int i = kResponseSteps - 1;
  for (int k = 0; k < kResponseSteps; ++k)
    if (kResponseTable[k] >= v - kTolerance) {
      i = k;
      break;
    }
  if (direction > 0) {
    // Entry i is the first one not below v. It is already the next step up unless it equals v
    // within the tolerance, and then one more is needed.
    if (kResponseTable[i] <= v + kTolerance) i += 1;
  } else {
    i -= 1;
  }
  // Shift adds two entries to the one already taken: up from 0.3 goes to 1.0 instead of 0.5.
  if (shift) i += 2 * (direction > 0 ? 1 : -1);
  return kResponseTable[std::clamp(i, 0, kResponseSteps - 1)];
}

// Rounds before stepping, so the result is whole: 11.6 steps up to 13, because it is first rounded
// to 12.
double RangeStep(double v, int direction, bool shift) { return std::round(v) + direction * (shift ? 6 : 1); }

std::string LinkChannelDisplay(double v)
{
  // Rounding comes before the test, so a value that is nearly 0 also reads AUTO.
  const long n = std::lround(v);
  return n == 0 ? "AUTO" : std::to_string(n);
}

std::string RangeDisplay(double v) { return Format("\u00B1%.0f dB", v); }

// ---- Match toggle -------------------------------------------------------------------------------------------------

ToggleControl::ToggleControl(int paramIdx) : IControl(IRECT(142.f, 164.f, 214.f, 206.f), paramIdx)
{
  // The clickable area extends 4 pixels beyond the drawn 56 by 26 switch on each side.
  SetTargetRECT(IRECT(146.f, 168.f, 210.f, 202.f));
  // The knob's glow (three times its radius of 26 / 2 - 4) is round and reaches past the bounds.
  SetDrawMargin(3.f * (26.f / 2.f - 4.f));
}

void ToggleControl::OnMouseDown(float, float, const IMouseMod&)
{
  SetParameterFromUser(*this, ParameterValue(*this) > 0.5 ? 0.0 : 1.0);
}

void ToggleControl::Draw(iplug::igraphics::IGraphics& g)
{
  kelvara::ui::DrawToggleSwitch(g.GetDrawContext(), 150.f, 172.f, 56.f, 26.f, ParameterValue(*this) > 0.5,
                                GetMouseIsOver());
}

// ---- Gear ---------------------------------------------------------------------------------------------------------

GearControl::GearControl(float x, float y, float w, float h, std::function<void()> a, std::function<bool()> act)
: IControl(IRECT::MakeXYWH(x, y, w, h)), rx(x), ry(y), rw(w), rh(h), action(std::move(a)), active(std::move(act))
{
}

void GearControl::OnMouseDown(float, float, const IMouseMod&)
{
  // Calling an empty std::function would throw, hence the test. The repaint follows the action
  // because the action may change what active() returns.
  if (action) action();
  SetDirty(false);
}

void GearControl::Draw(iplug::igraphics::IGraphics& g)
{
  DrawGear(g.GetDrawContext(), rx, ry, rw, rh, active && active(), GetMouseIsOver());
}

void DrawGear(NVGcontext* vg, float x, float y, float w, float h, bool active, bool hovered)
{
  NVGcolor icon = NvgRgba(150, 153, 158);
  // The active colours win over the hover colours when both apply.
  if (active || hovered) {
    nvgBeginPath(vg);
    nvgRoundedRect(vg, x, y, w, h, 6.f);
    nvgFillColor(vg, active ? NvgRgba(14, 60, 66) : kHoverFill);
    nvgFill(vg);
    icon = active ? kCyan : kLight;
  }
  const float cx = x + w / 2.f, cy = y + h / 2.f;
  constexpr int kPoints = 32;
  constexpr float kPi = 3.14159265358979f;
  nvgBeginPath(vg);
  for (int i = 0; i < kPoints; ++i) {
    const float angle = 2.f * kPi * float(i) / kPoints - kPi / kPoints;
    // Each group of four points has two on the outer radius and two on the inner one, so 32 points
    // make eight teeth.
    const float r = (i % 4 == 1 || i % 4 == 2) ? 9.5f : 7.41f;
    const float px = cx + r * std::cos(angle), py = cy + r * std::sin(angle);
    if (i == 0)
      nvgMoveTo(vg, px, py);
    else
      nvgLineTo(vg, px, py);
  }
  nvgClosePath(vg);
  nvgCircle(vg, cx, cy, 3.42f);
  // Applies to the subpath added last, so it must follow the circle directly; this cuts the centre
  // out of the gear and lets the background show.
  nvgPathWinding(vg, NVG_HOLE);
  nvgFillColor(vg, icon);
  nvgFill(vg);
}

// ---- Chain button -------------------------------------------------------------------------------------------------

ChainButtonControl::ChainButtonControl(int paramIdx) : IControl(IRECT(22.f, 402.f, 538.f, 494.f), paramIdx)
{
  // Clicks count within the drawn 480 by 56 button, while the control's bounds reach 18 pixels
  // further on each side.
  SetTargetRECT(IRECT(40.f, 420.f, 520.f, 476.f));
}

void ChainButtonControl::OnMouseDown(float, float, const IMouseMod&)
{
  // The parameter switches on the press, not on the release; pressed merely selects the darker or
  // brighter fill until OnMouseUp.
  pressed = true;
  SetParameterFromUser(*this, ParameterValue(*this) > 0.5 ? 0.0 : 1.0);
}

void ChainButtonControl::OnMouseUp(float, float, const IMouseMod&)
{
  pressed = false;
  SetDirty(false);
}

void ChainButtonControl::Draw(iplug::igraphics::IGraphics& g)
{
  DrawChainButton(g.GetDrawContext(), 40.f, 420.f, 480.f, 56.f, ParameterValue(*this) > 0.5, GetMouseIsOver(),
                  pressed);
}

void DrawChainButton(NVGcontext* vg, float x, float y, float w, float h, bool on, bool hovered, bool pressed)
{
  TextStyleScope style(false, 1.1f);
  NVGcolor fill, border;
  if (!on) {
    fill = pressed ? NvgRgba(90, 62, 20) : NvgRgba(64, 44, 14);
    border = kAmber;
  } else {
    // In the on state a press outranks hovering for the fill, while the border follows hovering
    // alone.
    fill = pressed ? NvgRgba(14, 60, 66) : hovered ? kHoverFill : kTrackFill;
    border = hovered ? kCyan : kTrackStroke;
  }
  RoundedBox(vg, x, y, w, h, 8.f, fill, border, 1.5f);

  const float cx = x + w / 2.f, cy = y + h / 2.f;
  const NVGcolor main = on ? kCyan : kAmber;
  const char* label = on ? "CHAIN  ON" : "CHAIN  OFF";
  nvgFontFace(vg, "Saira");
  SetFontSize(vg, 21.f);
  nvgFillColor(vg, main);
  // The returned width places the dot 18 pixels left of the centred label, so it moves along when
  // the label changes length.
  const float width = DrawSpacedText(vg, cx, cy - 7.f, label, 4.f, kAlignCentre);
  kelvara::ui::DrawGlowDot(vg, cx - width / 2.f - 18.f, cy - 7.f, 5.f, main, true);

  nvgFontFace(vg, "Saira");
  SetFontSize(vg, 10.5f);
  nvgFillColor(vg, on ? kCaption : NvgRgba(255, 183, 74, 200));
  DrawSpacedText(vg, cx, cy + 14.f,
                 on ? "PLUG-INS BETWEEN SEND AND RECEIVE ARE HEARD" : "PLUG-INS MUTED  -  YOU HEAR THE SENDER INPUT",
                 1.5f, kAlignCentre);
}

}  // namespace ferrowin
