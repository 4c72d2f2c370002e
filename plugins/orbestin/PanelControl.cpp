/*
 * Connects the panel model to the kit in both directions. Pointer events are converted from window
 * to design units and passed on, and the panel's edits, scope copies and text prompts come back
 * through the PanelHost methods. A typed value takes two steps: the prompt remembers the
 * parameter, and the completion callback later parses the text and sets it. IsDirty decides
 * whether a frame is needed, and it shares one clock with the hover events and Draw so that
 * tooltip delays agree.
 */
#include "PanelControl.h"

#include <chrono>

#include "ParamTable.h"
#include "ValueText.h"
#include "kit/core/Plugin.h"
#include "kit/graphics/IGraphics.h"

namespace vrenn {

namespace ig = iplug::igraphics;

// The panel receives this object before it is fully built, so the panel's constructor may store
// the pointer but must not call through it.
PanelControl::PanelControl(const ig::IRECT& bounds, MeterFunc meterFunc, const ScopeRing* ring)
: IControl(bounds), mPanel(std::make_unique<ui::Panel>(this)), mMeterFunc(std::move(meterFunc)), mRing(ring),
  mEntryStyle(20.f, ig::COLOR_WHITE, "Rajdhani", ig::EAlign::Center, ig::EVAlign::Middle, ig::IColor(255, 10, 11, 13),
              ig::COLOR_WHITE)
{
}

// Taken from the width alone: 900 wide gives 1.5. An empty rectangle gives 1, which keeps DesignX
// and DesignY from dividing by zero.
float PanelControl::Scale() const
{
  const float s = GetRECT().W() / ui::kDesignWidth;
  return s > 0.f ? s : 1.f;
}

float PanelControl::DesignX(float x) const { return (x - GetRECT().L) / Scale(); }
float PanelControl::DesignY(float y) const { return (y - GetRECT().T) / Scale(); }

double PanelControl::Now() const
{
  if (GetUI()) return GetUI()->Now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- Events --------------------------------------------------------------------------------------------------------

void PanelControl::OnMouseDown(float x, float y, const ig::IMouseMod& mod)
{
  if (!mod.L) return;
  mPanel->OnMouseDown(DesignX(x), DesignY(y), mod.S, mod.A);
  SetDirty(false);
}

void PanelControl::OnMouseUp(float, float, const ig::IMouseMod&)
{
  mPanel->OnMouseUp();
  SetDirty(false);
}

void PanelControl::OnMouseDrag(float x, float y, float, float, const ig::IMouseMod& mod)
{
  mPanel->OnMouseDrag(DesignX(x), DesignY(y), mod.S);
  SetDirty(false);
}

void PanelControl::OnMouseWheel(float x, float y, const ig::IMouseMod& mod, float d)
{
  mPanel->OnMouseWheel(DesignX(x), DesignY(y), d, mod.S);
  SetDirty(false);
}

void PanelControl::OnMouseDblClick(float x, float y, const ig::IMouseMod&)
{
  mPanel->OnMouseDblClick(DesignX(x), DesignY(y));
  SetDirty(false);
}

void PanelControl::OnMouseOver(float x, float y, const ig::IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  // No redraw is requested here: IsDirty notices when a tooltip becomes due or has to go.
  mPanel->OnMouseOver(DesignX(x), DesignY(y), Now());
}

void PanelControl::OnMouseOut()
{
  IControl::OnMouseOut();
  mPanel->OnMouseOut();
  SetDirty(false);
}

void PanelControl::OnTextEntryCompletion(const char* text, int)
{
  const int param = mPendingEntry;
  // Cleared first, so one prompt accepts one completion, even when the text is null or cannot be
  // parsed.
  mPendingEntry = -1;
  if (!text || param < 0) return;
  const auto [ok, value] = ui::ParseValue(param, text);
  if (ok) mPanel->SetParam(param, value);
}

bool PanelControl::IsDirty()
{
  // Tested first, as it is cheaper than copying and comparing the scope points.
  if (mPanel->HelpWanted(Now()) != mPanel->HelpShown()) return true;
  // Every processed block moves the scope ring, silent ones too: only a different picture is worth a frame.
  return IControl::IsDirty() || mPanel->LiveViewChanged();
}

void PanelControl::Draw(ig::IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  // Shift before scaling, so that the shift stays in window units.
  nvgTranslate(vg, GetRECT().L, GetRECT().T);
  const float s = Scale();
  nvgScale(vg, s, s);
  mPanel->Draw(vg, Now());
  nvgRestore(vg);
}

// ---- PanelHost -----------------------------------------------------------------------------------------------------

double PanelControl::GetParamValue(int index)
{
  const iplug::Plugin* plugin = GetDelegate();
  const iplug::IParam* param = plugin ? plugin->GetParam(index) : nullptr;
  // Without a plug-in or a parameter the panel shows the table's default.
  return param ? param->Value() : kParamTable[size_t(index)].defaultValue;
}

void PanelControl::BeginEdit(int index)
{
  if (iplug::Plugin* plugin = GetDelegate()) plugin->BeginInformHostOfParamChange(index);
}

// Takes a plain value, as the table's ranges use, and hands the plug-in the normalised one. The
// caller brackets it with BeginEdit and EndEdit.
void PanelControl::SetParamValue(int index, double plainValue)
{
  iplug::Plugin* plugin = GetDelegate();
  const iplug::IParam* param = plugin ? plugin->GetParam(index) : nullptr;
  if (!param) return;
  plugin->SetParameterValue(index, param->ToNormalized(plainValue));
  SetDirty(false);
}

void PanelControl::EndEdit(int index)
{
  if (iplug::Plugin* plugin = GetDelegate()) plugin->EndInformHostOfParamChange(index);
}

void PanelControl::PromptValueEntry(int index, const ui::PanelRect& rect, const char* text)
{
  if (!GetUI()) return;
  // Set before the entry is created, so that the completion finds its parameter. At scale 1.5 a
  // strip at x = 450 and 68 wide opens 675 to the right of the control's left edge and 102 wide.
  mPendingEntry = index;
  const float s = Scale();
  const ig::IRECT bounds = ig::IRECT::MakeXYWH(GetRECT().L + rect.x * s, GetRECT().T + rect.y * s, rect.w * s,
                                               rect.h * s);
  GetUI()->CreateTextEntry(*this, mEntryStyle, bounds, text);
}

// The capacity and the result count points of two floats each, so destination must hold twice the
// capacity. Without a ring there are no points.
uint32_t PanelControl::CopyScope(float* destination, uint32_t capacity)
{
  return mRing ? mRing->CopyNewest(destination, capacity) : 0;
}

// ---- Layout --------------------------------------------------------------------------------------------------------

void LayoutEditor(ig::IGraphics* g, MeterFunc meterFunc, const ScopeRing* ring)
{
  // A repeated call leaves an editor that already has controls as it is.
  if (g->NControls() > 0) return;
  // The drawing code selects its faces by these three names.
  g->LoadFont("Michroma", "Michroma-Regular.ttf");
  g->LoadFont("Saira", "Saira-Medium.ttf");
  g->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
  g->EnableMouseOver(true);
  g->AttachControl(new PanelControl(g->GetBounds(), std::move(meterFunc), ring));
  // For a 600 x 348 editor this allows about 400 x 232 up to 1200 x 696.
  g->SetScaleConstraints(0.6667f, 2.0f);
  g->AttachCornerResizer(ig::EUIResizerMode::Scale, false, ig::IColor(10, 0, 0, 0), ig::IColor(50, 62, 232, 242),
                         ig::IColor(90, 62, 232, 242), 30.f);
}

}  // namespace vrenn
