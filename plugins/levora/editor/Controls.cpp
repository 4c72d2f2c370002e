// The behaviour of the editor's controls: parameter binding with the redirect to another instance, buttons, pills,
// lists, faders, sliders and the target bar.
#include "Controls.h"

#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "ValueText.h"
#include "kit/core/IParam.h"
#include "kit/graphics/IGraphics.h"

namespace levora {

using iplug::igraphics::IRECT;

// IRECT takes edges and Rect a size: {10, 20, 30, 40} becomes left 10, top 20, right 40, bottom
// 60.
IRECT ToIRECT(const ui::Rect& r) { return IRECT(r.x, r.y, r.x + r.w, r.y + r.h); }

namespace {
NVGcontext* VG(IGraphics& g) { return g.GetDrawContext(); }

// The shown value of a parameter in its own units: its range and step from the parameter table.
double ToNormalizedUnits(int param, double v)
{
  const ParamInfo& p = kParamTable[param];
  return std::clamp((v - p.minValue) / (p.maxValue - p.minValue), 0.0, 1.0);
}
double FromNormalizedUnits(int param, double n)
{
  // Steps are counted from zero, not from the minimum. The last clamp is needed because rounding
  // can leave the range: with a range of 0 to 1 and a step of 0.4, n = 1 gives 2.5 steps, rounds
  // to 3 and would end at 1.2.
  const ParamInfo& p = kParamTable[param];
  double v = p.minValue + std::clamp(n, 0.0, 1.0) * (p.maxValue - p.minValue);
  if (p.step > 0.0f) v = std::round(v / p.step) * p.step;
  return std::clamp(v, double(p.minValue), double(p.maxValue));
}
bool ValidParam(int param) { return param >= 0 && param < kNumParams; }
}  // namespace

// ---- base ----------------------------------------------------------------------------------------------------------

GsControl::GsControl(const ui::Rect& r, int param) : IControl(ToIRECT(r), param), layoutRect(r) {}

// The area that takes the mouse grows by hitMargin on each side, while layoutRect keeps the given
// size. Drawing and drag distances use layoutRect, so a margin changes neither.
void GsControl::Place(const ui::Rect& r)
{
  layoutRect = r;
  SetTargetAndDrawRECTs(ToIRECT({r.x - hitMargin, r.y - hitMargin, r.w + 2 * hitMargin, r.h + 2 * hitMargin}));
}

bool GsControl::Redirected() const
{
  // The order guards each step: the redirect may be null, the control may have no parameter, and
  // isActive may be an empty function, which would throw if called.
  return paramRedirect && ValidParam(GetParamIdx()) && paramRedirect->isActive && paramRedirect->isActive();
}

double GsControl::ParamValue() const
{
  // An active redirect goes before the bound parameter, which would show this instance's value
  // instead of the viewed track's. Without either the value is 0.
  if (Redirected()) return paramRedirect->getValue(GetParamIdx());
  if (const iplug::IParam* p = GetParam()) return p->Value();
  return 0.0;
}

double GsControl::NormalizedParamValue() const
{
  // The control's own value belongs to the bound parameter and does not follow the redirect, so
  // the redirected value is converted afresh on each call.
  if (Redirected()) return ToNormalizedUnits(GetParamIdx(), ParamValue());
  return GetValue();
}

void GsControl::SetNormalizedValue(double v)
{
  // std::clamp lets NaN through, so a value that is not finite becomes 0 first.
  v = std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0);
  if (Redirected()) {
    paramRedirect->setValue(GetParamIdx(), FromNormalizedUnits(GetParamIdx(), v));
    // False asks for a redraw only. True, as in the path below, would also send the control's
    // value to this instance's parameter, though the edit belongs to the other track.
    SetDirty(false);
    return;
  }
  SetValue(v);
  SetDirty(true);
}

// ---- buttons -------------------------------------------------------------------------------------------------------

ButtonControl::ButtonControl(const ui::Rect& r, std::function<Look()> look_, std::function<void()> click_, int param)
: GsControl(r, param), look(std::move(look_)), click(std::move(click_))
{
}

void ButtonControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (mod.R) return;
  // The look is asked for again at the click, so a button disabled since the last drawing does not
  // react.
  if (!look().enabled) return;
  pressed = true;
  // The parameter is flipped before the callback runs, so the callback already finds the new
  // value.
  if (ValidParam(GetParamIdx())) SetNormalizedValue(NormalizedParamValue() > 0.5 ? 0.0 : 1.0);
  if (click) click();
  SetDirty(false);
}

void ButtonControl::OnMouseUp(float, float, const IMouseMod&)
{
  pressed = false;
  SetDirty(false);
}

void ButtonControl::Draw(IGraphics& g)
{
  NVGcontext* vg = VG(g);
  // Fetched once per drawing, so label, colours and icon come from the same moment.
  const Look l = look();
  nvgSave(vg);
  if (l.big)
    ui::DrawButton(vg, layoutRect, l.label, GetMouseIsOver(), l.on, l.tone == 1 ? 1 : 0, l.emphasis == 2, l.enabled,
                   l.sizingText);
  else
    ui::DrawSmallButton(vg, layoutRect, l.icon ? "" : l.label, l.on, GetMouseIsOver() && l.enabled,
                        pressed && l.enabled, l.tone, l.enabled, 0);
  if (l.icon) ui::DrawUndoArrow(vg, layoutRect, l.icon == 2, l.enabled ? ui::Rgb(214, 216, 220) : ui::Rgb(88, 91, 97));
  nvgRestore(vg);
}

PillControl::PillControl(const ui::Rect& r, std::string label_, int param, std::function<bool()> isOn_,
                         std::function<void()> click_, std::function<bool()> isEnabled_)
: GsControl(r, param), label(std::move(label_)), isOn(std::move(isOn_)), click(std::move(click_)),
  isEnabled(std::move(isEnabled_))
{
}

// A given isOn callback goes before the parameter, which lets the pill show a state no single
// parameter holds.
bool PillControl::On() const { return isOn ? isOn() : NormalizedParamValue() > 0.5; }

void PillControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  // A disabled pill only looks different: its click decides (the MASTER pill then opens the other master).
  if (mod.R) return;
  // The callback replaces the parameter toggle here, whereas ButtonControl does both.
  if (click)
    click();
  else if (ValidParam(GetParamIdx()))
    SetNormalizedValue(NormalizedParamValue() > 0.5 ? 0.0 : 1.0);
  SetDirty(false);
}

void PillControl::Draw(IGraphics& g)
{
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawPill(vg, layoutRect, label, On(), GetMouseIsOver(), !isEnabled || isEnabled());
  nvgRestore(vg);
}

ArrowControl::ArrowControl(const ui::Rect& r, int direction_, std::function<void()> click_,
                           std::function<bool()> isEnabled_)
: GsControl(r), direction(direction_), click(std::move(click_)), isEnabled(std::move(isEnabled_))
{
}

void ArrowControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  // Unlike a pill, a disabled arrow ignores the click. With no isEnabled callback the arrow counts
  // as enabled.
  if (mod.R || (isEnabled && !isEnabled())) return;
  if (click) click();
  SetDirty(false);
}

void ArrowControl::Draw(IGraphics& g)
{
  NVGcontext* vg = VG(g);
  const bool enabled = !isEnabled || isEnabled();
  nvgSave(vg);
  ui::DrawSmallButton(vg, layoutRect, "", false, GetMouseIsOver() && enabled, false, 0, enabled, 0);
  const float cx = layoutRect.x + layoutRect.w / 2, cy = layoutRect.y + layoutRect.h / 2;
  const float s = -float(direction);  // the tip points the way the arrow steps
  nvgBeginPath(vg);
  // For direction 1, s is -1: both ends lie at cx - 2 and the tip at cx + 2.5, so the arrow points
  // right. Direction -1 mirrors it.
  nvgMoveTo(vg, cx + 2 * s, cy - 4.5f);
  nvgLineTo(vg, cx - 2.5f * s, cy);
  nvgLineTo(vg, cx + 2 * s, cy + 4.5f);
  nvgStrokeColor(vg, enabled ? ui::Rgb(214, 216, 220) : ui::Rgb(88, 91, 97));
  nvgStrokeWidth(vg, 1.6f);
  nvgLineCap(vg, NVG_ROUND);
  nvgStroke(vg);
  nvgRestore(vg);
}

ActionControl::ActionControl(const ui::Rect& r, Painter paint_, std::function<void()> click_)
: GsControl(r), paint(std::move(paint_)), click(std::move(click_))
{
}

void ActionControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (mod.R) return;
  if (click) click();
  SetDirty(false);
}

void ActionControl::Draw(IGraphics& g)
{
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  // The painter is called without a test and so has to be given, while the click callback may be
  // empty.
  paint(vg, layoutRect, GetMouseIsOver());
  nvgRestore(vg);
}

// ---- lists and switches ------------------------------------------------------------------------------------------

ComboControl::ComboControl(const ui::Rect& r, std::vector<std::string> items_, std::vector<int32_t> order_,
                           std::function<int32_t()> current_, std::function<void(int32_t)> choose_)
: GsControl(r), items(std::move(items_)), order(std::move(order_)), current(std::move(current_)),
  choose(std::move(choose_))
{
  // An empty order means the items in their own sequence. In a given order, an entry outside the
  // item list, such as -1, stands for a separator.
  if (order.empty())
    for (size_t i = 0; i < items.size(); ++i) order.push_back(int32_t(i));
}

// Translates a menu position into an item number. With three items and the order {2, -1, 0},
// position 0 gives 2, position 2 gives 0, and the separator at 1 gives -1, as does any position
// past the end.
int32_t ComboControl::ItemAt(int position) const
{
  if (position < 0 || size_t(position) >= order.size()) return -1;
  const int32_t item = order[size_t(position)];
  return item >= 0 && size_t(item) < items.size() ? item : -1;
}

void ComboControl::Choose(int position)
{
  const int32_t item = ItemAt(position);
  if (item >= 0 && choose) choose(item);
  SetDirty(false);
}

void ComboControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (mod.R) return;
  // The menu is a member and still holds the entries of the last opening, so it is emptied before
  // it is filled again.
  menu.Clear();
  const int32_t now = current ? current() : -1;
  // Each entry of order adds exactly one menu entry, separators included. The menu's index
  // therefore equals the position in order, on which the check mark and OnPopupMenuSelection rely.
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] < 0 || size_t(order[i]) >= items.size()) {
      menu.AddSeparator();
      continue;
    }
    menu.AddItem(items[size_t(order[i])].c_str());
    if (order[i] == now) menu.CheckItemAlone(int(i));
  }
  if (GetUI()) GetUI()->CreatePopupMenu(*this, menu, GetRECT());
}

void ComboControl::OnPopupMenuSelection(iplug::igraphics::IPopupMenu* chosen, int)
{
  // The menu pointer is null when the popup is closed without a choice; the current item then
  // stays.
  if (!chosen || chosen->GetChosenItemIdx() < 0) return;
  Choose(chosen->GetChosenItemIdx());
}

void ComboControl::Draw(IGraphics& g)
{
  NVGcontext* vg = VG(g);
  const int32_t now = current ? current() : -1;
  // A current item outside the list, or no callback for it, shows an empty box.
  const std::string text = now >= 0 && size_t(now) < items.size() ? items[size_t(now)] : "";
  nvgSave(vg);
  ui::DrawSmallButton(vg, layoutRect, "", false, GetMouseIsOver(), false, 0, true, 0);
  ui::DrawFittedText(vg, layoutRect.x + 10, layoutRect.y + layoutRect.h / 2 + 0.5f, text, 12, layoutRect.w - 30,
                     ui::Rgb(214, 216, 220), 0.3f, 0, "Saira");
  ui::DrawChevron(vg, layoutRect.x + layoutRect.w - 12, layoutRect.y + layoutRect.h / 2, false, ui::kCyan());
  nvgRestore(vg);
}

ModeSwitchControl::ModeSwitchControl(const ui::Rect& r, std::function<int()> mode_, std::function<void(bool)> setMode_)
: GsControl(r), mode(std::move(mode_)), setMode(std::move(setMode_))
{
}

void ModeSwitchControl::OnMouseDown(float x, float, const IMouseMod& mod)
{
  if (mod.R) return;
  // The left half passes false and the right half true; the exact middle belongs to the right.
  setMode(x >= layoutRect.x + layoutRect.w / 2);
  SetDirty(false);
}

void ModeSwitchControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  const int zone = x >= layoutRect.x + layoutRect.w / 2 ? 1 : 0;
  // Redraws only when the pointer changes halves, not on each mouse move.
  if (zone != hovered) {
    hovered = zone;
    SetDirty(false);
  }
}

void ModeSwitchControl::Draw(IGraphics& g)
{
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawModeSwitch(vg, layoutRect, mode(), GetMouseIsOver() ? hovered : -1);
  nvgRestore(vg);
}

// ---- value controls ----------------------------------------------------------------------------------------------

FaderControl::FaderControl(const ui::Rect& r, int param, bool compact_, std::function<const MeterHold*()> meter_)
: GsControl(r, param), compact(compact_), meter(std::move(meter_))
{
}

void FaderControl::SetValueUnits(double v)
{
  if (!ValidParam(GetParamIdx())) return;
  // Goes through the normalized value, so a fader edit takes the same path to the host or the
  // redirect as any other control's.
  SetNormalizedValue(ToNormalizedUnits(GetParamIdx(), v));
}

void FaderControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (mod.R || !ValidParam(GetParamIdx())) return;
  // A reset returns before dragging is set, so moving the mouse with the button still down leaves
  // the default in place.
  if (mod.C && mod.L) {
    SetValueUnits(kParamTable[GetParamIdx()].defaultValue);
    return;
  }
  dragging = true;
  // The drag keeps its own running value. Stored values may be rounded to a step, and starting
  // from them each time would lose movements smaller than half a step.
  dragValue = ParamValue();
}

void FaderControl::OnMouseUp(float, float, const IMouseMod&)
{
  dragging = false;
  SetDirty(false);
}

void FaderControl::OnMouseDrag(float, float, float, float dY, const IMouseMod& mod)
{
  if (!dragging || !ValidParam(GetParamIdx())) return;
  const ParamInfo& p = kParamTable[GetParamIdx()];
  // The floor of 1 keeps the division below valid for a fader of 24 pixels or less.
  const double travel = std::max(double(layoutRect.h) - 24.0, 1.0);
  // Moving up gives a negative dY, hence the subtraction. On a layout height of 224 the travel is
  // 200 pixels, so with a range of 48 units 10 pixels up add 2.4, or 0.288 with mod.S.
  dragValue -= double(dY) * (p.maxValue - p.minValue) / travel * (mod.S ? 0.12 : 1.0);
  // Limited here as well, so that after pulling past an end the fader answers at once when the
  // mouse turns back.
  dragValue = std::clamp(dragValue, double(p.minValue), double(p.maxValue));
  SetValueUnits(dragValue);
}

void FaderControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  if (ValidParam(GetParamIdx())) SetValueUnits(kParamTable[GetParamIdx()].defaultValue);
}

void FaderControl::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  if (!ValidParam(GetParamIdx())) return;
  // Only the sign of d counts, not its size: 0.5 units per wheel event, or 0.1 with mod.S.
  SetValueUnits(ParamValue() + (d > 0 ? 1.0 : -1.0) * (mod.S ? 0.1 : 0.5));
}

void FaderControl::Draw(IGraphics& g)
{
  if (!ValidParam(GetParamIdx())) return;
  NVGcontext* vg = VG(g);
  const ParamInfo& p = kParamTable[GetParamIdx()];
  nvgSave(vg);
  ui::DrawFader(vg, layoutRect, float(ParamValue()), p.minValue, p.maxValue, GetMouseIsOver() || dragging,
                meter ? meter() : nullptr, compact);
  nvgRestore(vg);
}

BarSliderControl::BarSliderControl(const ui::Rect& r, int param, std::string format_, bool lineLook_,
                                   std::function<bool()> isEnabled_)
: GsControl(r, param), format(std::move(format_)), lineLook(lineLook_), isEnabled(std::move(isEnabled_))
{
}

void BarSliderControl::SetUnits(double v)
{
  if (!ValidParam(GetParamIdx())) return;
  // The targets' host parameters take any value (the target box stores typed tenths); here they keep their step.
  const double step = kParamTable[GetParamIdx()].step;
  // Rounds only where the host parameter has no step of its own but the table has one. With a step
  // of 0.5, -14.3 is 28.6 steps below zero and becomes -14.5.
  if (const iplug::IParam* p = GetParam(); p && p->GetStep() <= 0.0 && step > 0.0) v = std::round(v / step) * step;
  SetNormalizedValue(ToNormalizedUnits(GetParamIdx(), v));
}

void BarSliderControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (mod.R || !Enabled() || !ValidParam(GetParamIdx())) return;
  // A plain press changes nothing: the value does not jump to the pointer but moves by dragging.
  if (mod.L && (mod.C || mod.A)) SetUnits(kParamTable[GetParamIdx()].defaultValue);
}

void BarSliderControl::OnMouseDrag(float, float, float dX, float, const IMouseMod& mod)
{
  if (!Enabled() || !ValidParam(GetParamIdx())) return;
  const ParamInfo& p = kParamTable[GetParamIdx()];
  const double travel = std::max(double(layoutRect.w), 1.0);
  SetUnits(ParamValue() + double(dX) * (p.maxValue - p.minValue) / travel * (mod.S ? 0.12 : 1.0));
}

void BarSliderControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  if (!Enabled() || !ValidParam(GetParamIdx()) || !GetUI()) return;
  iplug::igraphics::IText style(16.0f, iplug::igraphics::IColor(255, 255, 183, 74), "Rajdhani");
  style.mTextEntryBGColor = iplug::igraphics::IColor(255, 26, 28, 31);
  style.mTextEntryFGColor = iplug::igraphics::IColor(255, 255, 183, 74);
  // The entry opens with the current value to one decimal; the typed text arrives later in
  // OnTextEntryCompletion.
  GetUI()->CreateTextEntry(*this, style, GetRECT(), ui::FormatRounded("%.1f", ParamValue()).c_str());
}

void BarSliderControl::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  if (!Enabled() || !ValidParam(GetParamIdx())) return;
  // The floor of 0.01 lets the wheel move a parameter whose table step is 0. Without mod.S an
  // event moves two steps, so a step of 0.5 gives 1.0.
  const double step = std::max(double(kParamTable[GetParamIdx()].step), 0.01);
  SetUnits(ParamValue() + (d > 0 ? 1.0 : -1.0) * step * (mod.S ? 1.0 : 2.0));
}

void BarSliderControl::OnTextEntryCompletion(const char* text, int)
{
  double v = 0.0;
  // Enabled is tested again because the state can change while the entry is open. A null text is
  // read as empty, and text that is not a number leaves the value alone.
  if (Enabled() && ValidParam(GetParamIdx()) && ui::ParseTypedNumber(text ? text : "", v)) SetUnits(v);
}

void BarSliderControl::Draw(IGraphics& g)
{
  if (!ValidParam(GetParamIdx())) return;
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawBarSlider(vg, layoutRect, float(NormalizedParamValue()), ui::FormatRounded(format.c_str(), ParamValue()),
                    GetMouseIsOver(), Enabled(), lineLook);
  nvgRestore(vg);
}

// ---- the target bar ------------------------------------------------------------------------------------------------

FoldBarControl::FoldBarControl(const ui::Rect& r, Editor& e) : GsControl(r), editor(&e) {}

ui::Rect FoldBarControl::ValueBox() const
{
  // The box spans from 96 to 26 pixels before the right edge, which leaves room for the chevron
  // centred 12 pixels from that edge.
  return {layoutRect.x + layoutRect.w - 96, layoutRect.y + 3, 70, layoutRect.h - 6};
}

void FoldBarControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  const bool inBox = ValueBox().Contains(x, y);
  if (mod.C && mod.L && inBox) {
    // The source serves as a table index, so it is limited to the table's range first. The default
    // comes from the peak or the LUFS column according to the mode in view.
    const int source = std::clamp(editor->Model().source, 0, kNumSources - 1);
    editor->SetTarget(editor->Model().peakMode ? kSourceTable[source].targetPeakDb : kSourceTable[source].targetLufs);
  } else if (mod.R) {
    return;
  } else if (inBox) {
    dragging = true;
    dragValue = editor->TargetValue();
  } else {
    const bool masterView = (editor->masterActive || editor->followMaster) && !editor->trackFromMaster;
    // A master view counts as open, so a click there ends with foldOpen false whatever it was;
    // elsewhere the click toggles it.
    editor->foldOpen = !(editor->foldOpen || masterView);
    editor->ApplyPanelVisibility();
  }
  SetDirty(false);
}

void FoldBarControl::OnMouseUp(float, float, const IMouseMod&)
{
  dragging = false;
  SetDirty(false);
}

void FoldBarControl::OnMouseDrag(float, float, float, float dY, const IMouseMod& mod)
{
  if (!dragging) return;
  // Each pixel is worth 0.1, or 0.025 with mod.S, whatever the bar's size: 10 pixels up raise the
  // target by 1.0.
  dragValue -= dY * (mod.S ? 0.025f : 0.1f);
  editor->SetTarget(dragValue);
  SetDirty(false);
}

void FoldBarControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  if (!ValueBox().Contains(x, y)) {
    // Outside the box the second press of a quick pair counts as a normal click, so two fast
    // clicks toggle the fold twice.
    OnMouseDown(x, y, mod);
    return;
  }
  // The first press in the box started a drag, which has to end before the text entry opens or
  // later movement would change the target.
  dragging = false;
  if (!GetUI()) return;
  iplug::igraphics::IText style(16.0f, iplug::igraphics::IColor(255, 255, 183, 74), "Rajdhani");
  style.mTextEntryBGColor = iplug::igraphics::IColor(255, 26, 28, 31);
  style.mTextEntryFGColor = iplug::igraphics::IColor(255, 255, 183, 74);
  GetUI()->CreateTextEntry(*this, style, ToIRECT(ValueBox()),
                           ui::FormatRounded("%.1f", editor->Model().effectiveTarget).c_str());
}

void FoldBarControl::OnMouseWheel(float x, float y, const IMouseMod&, float d)
{
  // The wheel acts over the value box alone; elsewhere on the bar it does nothing.
  if (!ValueBox().Contains(x, y)) return;
  editor->SetTarget(editor->TargetValue() + (d > 0 ? 0.5f : -0.5f));
  SetDirty(false);
}

void FoldBarControl::OnTextEntryCompletion(const char* text, int)
{
  double t = 0.0;
  // Typed numbers have their own way into the editor, apart from the SetTarget used by drag and
  // wheel. Unreadable text keeps the old target.
  if (ui::ParseTypedNumber(text ? text : "", t)) editor->SetTypedTarget(t);
  SetDirty(false);
}

void FoldBarControl::Draw(IGraphics& g)
{
  NVGcontext* vg = VG(g);
  const ViewModel& vm = editor->Model();
  const ui::Rect r = layoutRect;
  nvgSave(vg);
  ui::DrawSmallButton(vg, r, "", editor->foldOpen, GetMouseIsOver(), false, 0, true, 0);
  ui::DrawSpacedText(vg, r.x + 10, r.y + r.h / 2 + 0.5f, "TARGET", 11.5f, ui::Rgb(140, 143, 149), 1.8f, 0, "Saira");
  const ui::Rect box = ValueBox();
  ui::DrawSpacedText(vg, box.x + box.w, box.y + box.h / 2 + 0.5f,
                     ui::FormatRounded(vm.peakMode ? "%.1f dBFS" : "%.1f LUFS", vm.effectiveTarget), 17, ui::kAmber(),
                     0.5f, 2, "Rajdhani");
  ui::DrawChevron(vg, r.x + r.w - 12, r.y + r.h / 2, editor->foldOpen, ui::kCyan());
  nvgRestore(vg);
}

}  // namespace levora
