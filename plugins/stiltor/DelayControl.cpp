/*
 * Turns pointer, wheel and typed input into changes of one bound parameter and draws the value it
 * reads back. No copy of the delay is kept between gestures: DisplayedDelay derives it from the
 * control's normalized value, and SetDelay writes it there. A left press in the middle of the box
 * is undecided at first. Enough movement makes it a drag, which accumulates in dragValue, while a
 * release without a drag opens the text entry. The display unit and sample rate are asked for
 * through callbacks when needed, so texts and step sizes follow them.
 */
#include "DelayControl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "DelayRange.h"
#include "EditorStyle.h"
#include "kit/core/IParam.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace kelvara {

using namespace iplug::igraphics;

namespace {

constexpr float kDragThreshold = 3.f;
constexpr double kFineFactor = 0.1;
constexpr double kSampleStep = 10.0;
// Larger typed values only need to stay finite on their way to the clamp.
constexpr double kTypedLimit = 1e12;

// With the C rules: a host's decimal comma must not reach the texts.
std::string Format(const char* format, double value) { return kelvara::ui::FormatC(format, value); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Writes value only on success. "2,5" gives 2.5, while "1,234.5" becomes "1.234.5", where parsing
// stops at the second point and the leftover ".5" makes it fail.
bool ParseTypedNumber(const std::string& typed, double& value)
{
  std::string text = typed;
  std::replace(text.begin(), text.end(), ',', '.');
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && IsSpace(*first)) ++first;
  // from_chars accepts a leading minus but not a plus, and MainText shows positive delays with
  // one.
  if (first < last && *first == '+') ++first;
  double parsed = 0.0;
  // from_chars, unlike strtod, ignores the host's locale.
  const auto [end, error] = std::from_chars(first, last, parsed);
  // The finite test is needed because from_chars also reads "inf" and "nan" as numbers.
  if (error != std::errc() || end == first || !std::isfinite(parsed)) return false;
  for (const char* p = end; p < last; ++p)
    if (!IsSpace(*p)) return false;
  value = parsed;
  return true;
}

DelayControl::DelayControl(float x, float y, float w, float h, int paramIdx, Callbacks callbacks_)
: IControl(IRECT::MakeXYWH(x, y, w, h), paramIdx), callbacks(std::move(callbacks_))
{
  SetBox(x, y, w, h);
}

void DelayControl::SetBox(float x, float y, float w, float h)
{
  // The first call sets both rectangles to the taller area, so the hit area must be narrowed
  // afterwards. Box() reads that narrowed target back.
  SetTargetAndDrawRECTs(IRECT(x, y - kLabelRow, x + w, y + h));
  SetTargetRECT(IRECT::MakeXYWH(x, y, w, h));
}

double DelayControl::SampleRate() const
{
  const double rate = callbacks.sampleRate ? callbacks.sampleRate() : 48000.0;
  // The floor of 1 keeps the divisions by the rate in the text methods valid.
  return std::isfinite(rate) ? std::max(rate, 1.0) : 48000.0;
}

double DelayControl::DisplayedDelay() const
{
  const iplug::IParam* param = GetParam();
  return param ? double(ClampDelay(param->FromNormalized(GetValue()), SampleRate())) : 0.0;
}

void DelayControl::SetDelay(double samples)
{
  const iplug::IParam* param = GetParam();
  if (!param) return;
  SetValueFromUserInput(param->ToNormalized(double(ClampDelay(samples, SampleRate()))));
}

void DelayControl::AsHostGesture(const std::function<void()>& edit)
{
  iplug::Plugin* plugin = GetDelegate();
  if (plugin) plugin->BeginInformHostOfParamChange(GetParamIdx());
  edit();
  if (plugin) plugin->EndInformHostOfParamChange(GetParamIdx());
}

double DelayControl::Unit(double samplesWithoutMs) const
{
  // In milliseconds a unit is 0.1 ms whatever the argument, so 4.8 samples at 48 kHz. Otherwise it
  // is the caller's count: 10 for a step, 1 for a dragged pixel.
  return Milliseconds() ? SampleRate() / 10000.0 : samplesWithoutMs;
}

void DelayControl::Step(int direction, bool fineStep)
{
  // At least one sample, because SetDelay rounds: a fine step of 0.48 samples at 48 kHz would
  // round back to the current delay and never move it.
  const double step = std::max(Unit(kSampleStep) * (fineStep ? kFineFactor : 1.0), 1.0);
  SetDelay(DisplayedDelay() + direction * step);
}

void DelayControl::OpenTextEntry()
{
  IGraphics* ui = GetUI();
  if (!ui) return;
  const double d = DisplayedDelay();
  // Six decimals let an unedited entry return to the same sample: 100 samples at 48 kHz show as
  // 2.083333 ms, which converts to 99.999984 and rounds to 100.
  const std::string text = Milliseconds() ? Format("%.6f", d * 1000.0 / SampleRate()) : Format("%.0f", d);
  const IRECT box = Box();
  const IText style(25.f, COLOR_BLACK, style::kFontValue, EAlign::Center);
  ui->CreateTextEntry(*this, style, IRECT(box.L + box.H(), box.T, box.R - box.H(), box.B), text.c_str());
}

void DelayControl::OnTextEntryCompletion(const char* text, int valIdx)
{
  (void)valIdx;
  double value = 0.0;
  if (!text || !ParseTypedNumber(text, value)) return;
  value = std::clamp(value, -kTypedLimit, kTypedLimit);
  if (Milliseconds()) value *= SampleRate() / 1000.0;
  AsHostGesture([&] { SetDelay(value); });
}

std::string DelayControl::MainText() const
{
  const double d = DisplayedDelay();
  // The plus flag is left out at zero, which would otherwise read "+0.000 ms".
  if (Milliseconds()) return Format(d != 0.0 ? "%+.3f ms" : "%.3f ms", d * 1000.0 / SampleRate());
  return Format(d != 0.0 ? "%+.0f samples" : "%.0f samples", d);
}

std::string DelayControl::SecondaryText() const
{
  if (dragging) return fine ? "FINE ADJUSTMENT" : "SHIFT = FINE";
  const double d = DisplayedDelay();
  if (Milliseconds()) return Format(d != 0.0 ? "= %+.0f samples" : "= %.0f samples", d);
  return Format(d != 0.0 ? "= %+.3f ms" : "= %.3f ms", d * 1000.0 / SampleRate());
}

DelayControl::EHoverZone DelayControl::ZoneAt(float x) const
{
  const IRECT box = Box();
  // Each button is a square as wide as the box is high. Only x matters, since hits are limited to
  // the box.
  if (x < box.L + box.H()) return kHoverMinus;
  if (x > box.R - box.H()) return kHoverPlus;
  return kHoverNone;
}

// ---- Drawing -------------------------------------------------------------------------------------------------------

void DelayControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  const IRECT box = Box();
  const std::string label = callbacks.label ? callbacks.label() : std::string();
  style::TextStyle(vg, style::kFontLabel, 11.f, style::Cyan());
  ui::DrawLetterSpacedText(vg, box.L + 2.f, box.T - 10.f, label.c_str(), 2.2f, 0);
  style::TextStyle(vg, style::kFontLabel, 11.f, dragging ? style::TextHover() : style::TextDim());
  ui::DrawLetterSpacedText(vg, box.R, box.T - 10.f, SecondaryText().c_str(), 1.1f, 2);

  DrawValueBox(g, MainText());
  if (dragging) style::StrokeRoundedRect(vg, box.L, box.T, box.W(), box.H(), 6.f, 1.2f, style::Cyan());
}

void DelayControl::DrawValueBox(IGraphics& g, const std::string& text)
{
  NVGcontext* vg = g.GetDrawContext();
  const IRECT box = Box();
  const float x = box.L, y = box.T, w = box.W(), h = box.H();
  style::FillRoundedRect(vg, x, y, w, h, 6.f, style::BoxFill());
  style::StrokeRoundedRect(vg, x, y, w, h, 6.f, 1.f, style::BoxStroke());
  for (const float divider : {x + h, x + w - h})
    ui::FillRect(vg, divider, y + 5.f, 1.f, h - 10.f, style::NvgRgba(52, 54, 59));

  const int zone = mMouseIsOver ? hoverZone : kHoverNone;
  const float cy = y + h / 2.f;
  const float minusX = x + h / 2.f, plusX = x + w - h / 2.f;
  const NVGcolor minusColor = zone == kHoverMinus ? style::Cyan() : style::TextNormal();
  const NVGcolor plusColor = zone == kHoverPlus ? style::Cyan() : style::TextNormal();
  ui::FillRect(vg, minusX - 5.f, cy - 0.75f, 10.f, 1.5f, minusColor);
  ui::FillRect(vg, plusX - 5.f, cy - 0.75f, 10.f, 1.5f, plusColor);
  ui::FillRect(vg, plusX - 0.75f, cy - 5.f, 1.5f, 10.f, plusColor);

  nvgFontFace(vg, style::kFontValue);
  nvgFontSize(vg, h >= 38.f ? 30.f : 25.f);
  nvgFillColor(vg, style::Amber());
  nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
  nvgText(vg, x + w / 2.f, y + h / 2.f + 1.f, text.c_str(), nullptr);
}

// ---- Input ---------------------------------------------------------------------------------------------------------

void DelayControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (!mod.L) return;
  // Only the last branch sets pressed again, so a press on a button or an Alt-click can neither
  // start a drag nor open the text entry on release.
  pressed = dragging = false;
  const EHoverZone zone = ZoneAt(x);
  if (zone == kHoverMinus) {
    Step(-1, mod.S);
  } else if (zone == kHoverPlus) {
    Step(+1, mod.S);
  } else if (mod.A) {
    SetDelay(0.0);
  } else {
    pressed = true;
    pressX = x;
    pressY = y;
    fine = mod.S;
    dragValue = DisplayedDelay();
  }
  SetDirty(false);
}

void DelayControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (!pressed) return;
  fine = mod.S;
  float movement = 0.f;
  if (!dragging) {
    const float fromX = x - pressX, fromY = y - pressY;
    // Below the threshold the press still counts as a click, and OnMouseUp will open the text
    // entry.
    if (std::max(std::abs(fromX), std::abs(fromY)) < kDragThreshold) return;
    dragging = true;
    horizontal = std::abs(fromX) >= std::abs(fromY);
    // The first movement covers the whole way from the press, so the pixels spent on the threshold
    // are not lost. The axis then stays fixed for this drag. Y grows downwards, hence the minus:
    // dragging up raises the delay.
    movement = horizontal ? fromX : -fromY;
  } else {
    movement = horizontal ? dX : -dY;
  }
  const double latency = LatencyForSampleRate(SampleRate());
  // The sum keeps its fractions while SetDelay rounds a copy: ten fine pixels of 0.1 sample add up
  // to one sample instead of vanishing one by one. Clamping the sum itself makes the value respond
  // at once when the pointer turns back at a limit.
  dragValue = std::clamp(dragValue + double(movement) * Unit(1.0) * (fine ? kFineFactor : 1.0), -latency,
                         double(kMaxParamDelay));
  SetDelay(dragValue);
  SetDirty(false);
}

void DelayControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  (void)mod;
  // Has to be read before the next line clears both flags.
  const bool clicked = pressed && !dragging;
  pressed = dragging = false;
  SetDirty(false);
  if (clicked) OpenTextEntry();
}

void DelayControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  // The second press of a quick double click on a button counts as one more step.
  if (ZoneAt(x) != kHoverNone)
    OnMouseDown(x, y, mod);
  else
    OpenTextEntry();
}

void DelayControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  (void)x;
  (void)y;
  if (d == 0.f) return;
  // Only the sign of d is used, so one wheel event is one step however large its movement.
  AsHostGesture([&] { Step(d > 0.f ? +1 : -1, mod.S); });
}

// Lets Shift switch the drag speed and the hint without waiting for the pointer to move. Only
// Shift during a drag is reported as handled; other keys are passed on.
bool DelayControl::FineKey(const IKeyPress& key)
{
  if (!dragging) return false;
  fine = key.S;
  SetDirty(false);
  return key.VK == kVK_SHIFT;
}

bool DelayControl::OnKeyDown(float x, float y, const IKeyPress& key)
{
  (void)x;
  (void)y;
  return FineKey(key);
}

bool DelayControl::OnKeyUp(float x, float y, const IKeyPress& key)
{
  (void)x;
  (void)y;
  return FineKey(key);
}

void DelayControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  const EHoverZone zone = ZoneAt(x);
  // Redraws only when the zone changes, not on every pointer move.
  if (zone != hoverZone) {
    hoverZone = zone;
    SetDirty(false);
  }
  if (IGraphics* ui = GetUI()) ui->SetMouseCursor(zone == kHoverNone ? ECursor::SIZEALL : ECursor::ARROW);
}

void DelayControl::OnMouseOut()
{
  IControl::OnMouseOut();
  hoverZone = kHoverNone;
  if (IGraphics* ui = GetUI()) ui->SetMouseCursor(ECursor::ARROW);
  SetDirty(false);
}

}  // namespace kelvara
