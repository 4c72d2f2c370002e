/*
 * Keeps a control's value, hover flag and dirty flag in step with the plug-in and the user. Values
 * from the delegate end in SetDirty(false), which only marks a redraw; the user's end in
 * SetDirty(true), which also reaches the graphics and the action function. The parameter is looked
 * up through the graphics, so it is null before SetGraphics has run.
 */
#include "IControl.h"

#include "IGraphics.h"

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
: mRECT(bounds), mTargetRECT(bounds), mParamIdx(paramIdx), mActionFunc(std::move(actionFunc))
{
}

void IControl::SetGraphics(IGraphics* g, int tag, const char* group)
{
  mGraphics = g;
  mTag = tag;
  mGroup = group ? group : "";
  // Written straight to the field, so attaching a control runs no action.
  if (const IParam* param = GetParam()) mValue = param->GetNormalized();
}

Plugin* IControl::GetDelegate() const { return mGraphics ? mGraphics->GetDelegate() : nullptr; }

const IParam* IControl::GetParam() const
{
  Plugin* plugin = GetDelegate();
  return plugin && mParamIdx > kNoParameter ? plugin->GetParam(mParamIdx) : nullptr;
}

void IControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  (void)x; (void)y; (void)mod;
  if (!mMouseIsOver) {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut()
{
  if (mMouseIsOver) {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

void IControl::SetValueFromDelegate(double normalized, int valIdx)
{
  (void)valIdx;
  if (normalized != mValue) {
    SetValue(normalized);
    SetDirty(false);
  }
}

void IControl::SetValueFromUserInput(double normalized, int valIdx)
{
  // The value must be stored first: SetDirty hands this control to the graphics and the action
  // function.
  SetValue(normalized);
  SetDirty(true, valIdx);
}

void IControl::SetValueToDefault()
{
  if (const IParam* param = GetParam()) SetValueFromUserInput(param->GetDefault(true));
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
  (void)valIdx;
  mDirty = true;
  if (!triggerAction) return;
  // An unbound control skips this but still runs its action function.
  if (mGraphics && mParamIdx > kNoParameter) mGraphics->OnParamEditedByControl(*this);
  if (mActionFunc) mActionFunc(this);
}

void IControl::SetTargetAndDrawRECTs(const IRECT& r)
{
  mRECT = mTargetRECT = r;
  mMouseIsOver = false;
  mDirty = true;
  OnResize();
}

void IControl::Hide(bool hide)
{
  if (mHide == hide) return;
  mHide = hide;
  if (hide) mMouseIsOver = false;
  // Hiding must also repaint what the control covered, so the whole editor is redrawn.
  if (mGraphics) mGraphics->SetAllControlsDirty();
  mDirty = true;
}

}  // namespace iplug::igraphics
