/*
 * Turns mouse and text input on the editor's widgets into parameter edits or callbacks, and passes
 * the drawing itself to painter functions. Parameter-bound controls read their value through
 * RealValue when they draw and write it through SetRealValue, so they keep no copy that could
 * drift from the parameter. Local members hold only passing interaction state such as pressed,
 * hovered or armed, and a handler that changes one requests a redraw with SetDirty(false). The
 * other controls reach the plug-in through callbacks given at construction, which are tested
 * before use.
 */
#include "Controls.h"

#include <cmath>

#include "PageText.h"
#include "kit/core/IParam.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/ResizeGripControl.h"

namespace chronalt {

using iplug::igraphics::EAlign;
using iplug::igraphics::ECursor;
using iplug::igraphics::EVAlign;
using iplug::igraphics::IColor;
using iplug::igraphics::IText;

IText EntryStyle(float size, EAlign align)
{
  return IText(size, IColor(255, 255, 255, 255), "Saira", align, EVAlign::Middle, IColor(255, 30, 32, 36),
               IColor(255, 255, 255, 255));
}

namespace {

// Draws with the painter inside a saved state; a disabled control at 30 % opacity.
template <typename Paint>
void Painted(IControl& control, IGraphics& g, Paint&& paint)
{
  // Save and restore bracket the painter so that the dimmed alpha, or any state the painter sets,
  // doesn't leak into whatever is drawn next.
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  if (control.IsDisabled()) nvgGlobalAlpha(vg, 0.3f);
  paint(vg);
  nvgRestore(vg);
}

}  // namespace

// Returns the value in the parameter's own units, not normalized. Without a parameter it gives 0,
// which the on/off controls draw as off.
double ParamControl::RealValue() const
{
  const iplug::IParam* param = GetParam();
  return param ? param->Value() : 0.0;
}

void ParamControl::SetRealValue(double value)
{
  const iplug::IParam* param = GetParam();
  if (!param) return;
  // User input is delivered in normalized form, so the real value is converted first.
  SetValueFromUserInput(param->ToNormalized(value));
}

// Ignoring the mouse lets clicks reach the controls that share this area.
DisplayControl::DisplayControl(const IRECT& rect) : IControl(rect) { SetIgnoreMouse(true); }

void DisplayControl::Draw(IGraphics& g)
{
  // The view toggle's hover belongs to the click areas over it.
  mState.viewToggleHover = false;
  // This control gets no mouse events, so it asks the two tagged controls on each draw. A missing
  // or hidden area counts as not hovered.
  for (int tag : {11, 12})
    if (IControl* area = g.GetControlWithTag(tag); area && !area->IsHidden() && area->GetMouseIsOver())
      mState.viewToggleHover = true;
  Painted(*this, g, [&](NVGcontext* vg) {
    // The compact view replaces everything else. In the full view the frame is still drawn under
    // an open overlay, but the main page is left out.
    if (mState.compact) {
      DrawCompactView(vg, mState);
    } else {
      DrawEditorFrame(vg, mState);
      if (!mState.overlayOpen) DrawMainPage(vg, mState);
    }
  });
}

// The control's rectangle is 32 units larger than the button on each side, leaving the painter
// room outside the box. mBox stays the true button area.
MainButtonControl::MainButtonControl(const Box& box, int paramIdx) : ParamControl(box.Rect(32.f), paramIdx), mBox(box)
{
}

void MainButtonControl::Draw(IGraphics& g)
{
  Painted(*this, g, [&](NVGcontext* vg) {
    DrawMainButton(vg, mBox.x, mBox.y, mBox.w, mBox.h, RealValue() > 0.5, GetMouseIsOver(), mPressed);
  });
}

void MainButtonControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  mPressed = true;
  SetDirty(false);
}

void MainButtonControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  (void)mod;
  mPressed = false;
  // The toggle happens on release and only inside the box, so dragging off the button cancels the
  // click. A cancelled click changes no value and needs its own redraw to drop the pressed look.
  if (!mBox.Empty() && mBox.Contains(x, y)) SetRealValue(RealValue() > 0.5 ? 0.0 : 1.0);
  else SetDirty(false);
}

SettingsButtonControl::SettingsButtonControl(const Box& box, std::function<void()> onClick)
: IControl(box.Rect(14.f)), mBox(box), mOnClick(std::move(onClick))
{
}

void SettingsButtonControl::Draw(IGraphics& g)
{
  Painted(*this, g, [&](NVGcontext* vg) {
    DrawSettingsButton(vg, mBox.x, mBox.y, mBox.w, mBox.h, GetMouseIsOver(), mPressed);
  });
}

void SettingsButtonControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  mPressed = true;
  SetDirty(false);
}

void SettingsButtonControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  (void)mod;
  mPressed = false;
  if (!mBox.Empty() && mBox.Contains(x, y) && mOnClick) mOnClick();
  SetDirty(false);
}

ToggleControl::ToggleControl(const Box& box, int paramIdx) : ParamControl(box.Rect(8.f), paramIdx), mBox(box)
{
  // Drawing may reach 8 units beyond the box, but the mouse responds only within 4.
  SetTargetRECT(box.Rect(4.f));
}

void ToggleControl::Draw(IGraphics& g)
{
  Painted(*this, g, [&](NVGcontext* vg) {
    DrawToggle(vg, mBox.x, mBox.y, mBox.w, mBox.h, RealValue() > 0.5, GetMouseIsOver());
  });
}

void ToggleControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  SetRealValue(RealValue() > 0.5 ? 0.0 : 1.0);
}

StepperControl::StepperControl(const Box& box, int paramIdx, StepperSettings settings)
: ParamControl(box.Rect(), paramIdx), mBox(box), mSettings(std::move(settings))
{
  SetText(EntryStyle(18.f, EAlign::Center));
}

// The two ends are squares as wide as the box is high. With x 100, w 120 and h 30, positions below
// 130 give -1, above 190 give 1, and 130 to 190 give 0.
int StepperControl::Zone(float x) const
{
  if (x < mBox.x + mBox.h) return -1;
  if (x > mBox.x + mBox.w - mBox.h) return 1;
  return 0;
}

// Rounds to the nearest multiple of the quantum: with 5, 12 becomes 10 and 13 becomes 15. A zero
// quantum turns rounding off and avoids a division by zero.
double StepperControl::Quantize(double value) const
{
  if (!(mSettings.quantum > 0.0)) return value;
  return std::round(value / mSettings.quantum) * mSettings.quantum;
}

void StepperControl::Step(double delta)
{
  if (!GetParam()) return;
  // Rounding follows the addition, so an off-grid value returns to the grid: 12 plus 5 with
  // quantum 5 gives 15, not 17.
  SetRealValue(Quantize(RealValue() + delta));
}

void StepperControl::Draw(IGraphics& g)
{
  const std::string text = mSettings.display ? mSettings.display(RealValue()) : "";
  // mHoverZone keeps its last value after the pointer leaves, so it counts only while the pointer
  // is over the control.
  const bool over = GetMouseIsOver();
  Painted(*this, g, [&](NVGcontext* vg) {
    DrawStepper(vg, mBox.x, mBox.y, mBox.w, mBox.h, text, over && mHoverZone == -1, over && mHoverZone == 1);
  });
}

void StepperControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)y;
  if (!GetParam()) return;
  const int zone = Zone(x);
  const double step = mod.S ? mSettings.bigStep : mSettings.step;
  if (zone != 0) {
    // The zone's sign sets the direction, and Shift selects the larger step.
    Step(zone * step);
    return;
  }
  const double value = RealValue();
  const std::string text = mSettings.edit ? mSettings.edit(value) : FormatEditNumber(value);
  // The field covers only the middle zone, leaving both step ends visible.
  if (IGraphics* g = GetUI())
    g->CreateTextEntry(*this, GetText(),
                       IRECT(mBox.x + mBox.h, mBox.y + 1.f, mBox.x + mBox.w - mBox.h, mBox.y + mBox.h - 1.f),
                       text.c_str());
}

void StepperControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  // The second press of a fast pair arrives here, so forwarding it keeps rapid clicking stepping.
  // The middle is skipped so that its text entry isn't opened twice.
  if (Zone(x) != 0) OnMouseDown(x, y, mod);
}

void StepperControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  (void)x; (void)y;
  const double step = mod.S ? mSettings.bigStep : mSettings.step;
  Step(d > 0.f ? step : -step);
}

void StepperControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  mHoverZone = Zone(x);
  SetDirty(false);
}

void StepperControl::OnTextEntryCompletion(const char* text, int valIdx)
{
  (void)valIdx;
  if (!text || !GetParam()) return;
  const double value = mSettings.parse ? mSettings.parse(text) : ParseNumber(text);
  // A parse result that is NaN, infinite or negative leaves the parameter unchanged.
  if (!std::isfinite(value) || value < 0.0) return;
  SetRealValue(Quantize(value));
}

SegmentedControl::SegmentedControl(const Box& box, int paramIdx, std::vector<std::string> labels)
: ParamControl(box.Rect(), paramIdx), mBox(box), mLabels(std::move(labels))
{
}

int SegmentedControl::SegmentAt(float x) const
{
  const int n = int(mLabels.size());
  if (n < 1) return 0;
  // With three labels over 90 units each segment is 30 wide, so offset 65 gives 2. Offset 90 gives
  // 3, which the clamp brings back to 2.
  const int i = int((x - mBox.x) / (mBox.w / float(n)));
  return i < 0 ? 0 : i > n - 1 ? n - 1 : i;
}

void SegmentedControl::Draw(IGraphics& g)
{
  const int selected = int(RealValue());
  const int hovered = GetMouseIsOver() ? mHovered : -1;
  Painted(*this, g, [&](NVGcontext* vg) {
    DrawSegmented(vg, mBox.x, mBox.y, mBox.w, mBox.h, mLabels, selected, hovered);
  });
}

void SegmentedControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)y; (void)mod;
  // The segment index is itself the parameter value, so the label order must match the parameter's
  // values.
  if (GetParam()) SetRealValue(double(SegmentAt(x)));
}

void SegmentedControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  mHovered = SegmentAt(x);
  SetDirty(false);
}

ResetControl::ResetControl(const Box& box, std::function<void()> onConfirmed)
: IControl(box.Rect()), mBox(box), mOnConfirmed(std::move(onConfirmed))
{
}

void ResetControl::Draw(IGraphics& g)
{
  Painted(*this, g, [&](NVGcontext* vg) {
    DrawResetButton(vg, mBox.x, mBox.y, mBox.w, mBox.h, mArmed, GetMouseIsOver());
  });
}

void ResetControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  // The first press arms and the second confirms. Disarming before the callback means it already
  // sees the button at rest, and each arming restarts the tick count.
  if (mArmed) {
    mArmed = false;
    if (mOnConfirmed) mOnConfirmed();
  } else {
    mArmed = true;
    mArmedTicks = 0;
  }
  SetDirty(false);
}

void ResetControl::Tick()
{
  if (!mArmed) return;
  // Ticks 1 to 30 leave the button armed; the 31st disarms it.
  if (++mArmedTicks > 30) {
    mArmed = false;
    SetDirty(false);
  }
}

ClickAreaControl::ClickAreaControl(const Box& box, std::function<void()> onClick, std::function<void()> onHoverChange)
: IControl(box.Rect()), mOnClick(std::move(onClick)), mOnHoverChange(std::move(onHoverChange))
{
}

void ClickAreaControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  if (mOnClick) mOnClick();
}

void ClickAreaControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  // Must be read before the base call, which marks the pointer as over. That way the hover
  // callback runs on entry and not on every move.
  const bool was = GetMouseIsOver();
  IControl::OnMouseOver(x, y, mod);
  if (IGraphics* g = GetUI()) g->SetMouseCursor(ECursor::HAND);
  if (!was && mOnHoverChange) mOnHoverChange();
}

void ClickAreaControl::OnMouseOut()
{
  IControl::OnMouseOut();
  if (IGraphics* g = GetUI()) g->SetMouseCursor(ECursor::ARROW);
  if (mOnHoverChange) mOnHoverChange();
}

ProjectNameControl::ProjectNameControl(const Box& box, std::function<std::string()> getText,
                                       std::function<void(const std::string&)> setText,
                                       std::function<bool()> editable)
: IControl(box.Rect()), mGetText(std::move(getText)), mSetText(std::move(setText)), mEditable(std::move(editable))
{
  SetText(EntryStyle(18.f, EAlign::Near));
}

void ProjectNameControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  if (!Editable()) return;
  const IRECT& r = GetRECT();
  const std::string text = mGetText ? mGetText() : "";
  // The field is 32 units high from the top edge, whatever the control's own height.
  if (IGraphics* g = GetUI()) g->CreateTextEntry(*this, GetText(), IRECT(r.L, r.T, r.R, r.T + 32.f), text.c_str());
}

void ProjectNameControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  if (!Editable()) return;
  if (IGraphics* g = GetUI()) g->SetMouseCursor(ECursor::IBEAM);
}

void ProjectNameControl::OnMouseOut()
{
  IControl::OnMouseOut();
  // Runs even when editing is off, so the beam can't linger if that changed while the pointer was
  // inside.
  if (IGraphics* g = GetUI()) g->SetMouseCursor(ECursor::ARROW);
}

void ProjectNameControl::OnTextEntryCompletion(const char* text, int valIdx)
{
  (void)valIdx;
  // Null is dropped, but an empty string is passed on, so the name can be cleared.
  if (text && mSetText) mSetText(text);
}

ResizeGripControl::ResizeGripControl(const IRECT& graphicsBounds, float size)
: ICornerResizerControl(graphicsBounds, size)
{
}

void ResizeGripControl::Draw(IGraphics& g)
{
  const IRECT& r = GetRECT();
  // The grip is anchored to the bottom right corner of the control's rectangle.
  kelvara::ui::DrawResizeGrip(g.GetDrawContext(), r.R, r.B, GetSize(), g.GetDrawScale(), IsDragging(),
                              GetMouseIsOver());
}

AboutPanelControl::AboutPanelControl(const IRECT& rect, AboutData data) : IControl(rect), mData(std::move(data)) {}

void AboutPanelControl::Draw(IGraphics& g)
{
  Painted(*this, g, [&](NVGcontext* vg) { DrawAboutPanel(vg, mData, mLinkHover); });
}

void AboutPanelControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  // The panel is hidden, not removed, so it can be shown again with the same data.
  Hide(true);
}

void AboutPanelControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  // The link's area is fixed in design units, with right and bottom edges excluded. A redraw is
  // requested only when the pointer crosses its border.
  const bool hover = x >= 202.f && x < 638.f && y >= 160.f && y < 180.f;
  if (hover != mLinkHover) {
    mLinkHover = hover;
    SetDirty(false);
  }
}

}  // namespace chronalt
