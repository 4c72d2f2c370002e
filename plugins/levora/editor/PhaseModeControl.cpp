// The phase-mode row of the EQ view and its list.
#include "PhaseModeControl.h"

#include <algorithm>

#include "Draw.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/CNumbers.h"

namespace levora {

namespace ui {

const char* PhaseModeName(int mode)
{
  static const char* const kNames[kPhaseModeCount] = {"Zero Latency", "Minimum Phase", "Linear Phase"};
  return kNames[std::clamp(mode, 0, kPhaseModeCount - 1)];
}

// The sample counts here are fixed text; the row itself shows the latency it is given.
const char* PhaseModeMenuText(int mode)
{
  static const char* const kTexts[kPhaseModeCount] = {"Zero Latency", "Minimum Phase  (31 Samples)",
                                                       "Linear Phase  (3072 Samples)"};
  return kTexts[std::clamp(mode, 0, kPhaseModeCount - 1)];
}

void DrawPhaseModeRow(NVGcontext* vg, const Rect& r, int mode, int latencySamples, bool hovered)
{
  const float yc = r.y + r.h / 2;
  // The card's own gradient, so the row sits on the page as if cut from it.
  nvgBeginPath(vg);
  // The gradient spans y 8 to 752 of the view instead of the bounds of r, so the fill has the
  // card's shade at whatever height the row sits.
  nvgRect(vg, r.x - 2, r.y, r.w + 4, r.h);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, 8, 0, 752, Rgb(45, 47, 51), Rgb(35, 37, 40)));
  nvgFill(vg);

  const float titleWidth = DrawSectionTitle(vg, r.x + 8, yc, "PHASE", 0);
  const float nameX = r.x + 8 + titleWidth + 10;
  // Each part starts where the one before ended, so a longer mode name pushes the chevron and
  // latency to the right.
  const float nameWidth = DrawSpacedText(vg, nameX, yc + 0.5f, PhaseModeName(mode), 12,
                                         hovered ? Rgb(214, 216, 220) : Rgb(176, 179, 185), 0.3f, 0, "Saira");
  const float d = nameX + nameWidth + 10;
  DrawChevron(vg, d, yc, false, hovered ? kCyan() : Rgb(140, 143, 149));
  if (latencySamples >= 1)
    DrawSpacedText(vg, d + 12, yc + 0.5f, kelvara::ui::FormatC("%d smp", latencySamples), 11, Rgb(88, 91, 97), 0.3f, 0,
                   "Rajdhani");
}

}  // namespace ui

// Only the address of the model is kept, so the model has to outlive the control.
PhaseControl::PhaseControl(const ui::Rect& r, const ViewModel& vm, std::function<void(int32_t)> choose_)
: GsControl(r), viewModel(&vm), choose(std::move(choose_))
{
}

void PhaseControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  // The list is rebuilt on each press, so the tick follows the mode the model holds now. It is a
  // member because the popup may still need it after this call returns.
  if (mod.R) return;
  menu.Clear();
  for (int m = 0; m < ui::kPhaseModeCount; ++m) menu.AddItem(ui::PhaseModeMenuText(m));
  menu.CheckItemAlone(std::clamp(viewModel->eqState.mode, 0, ui::kPhaseModeCount - 1));
  if (GetUI()) GetUI()->CreatePopupMenu(*this, menu, GetRECT());
}

void PhaseControl::OnPopupMenuSelection(iplug::igraphics::IPopupMenu* chosen, int)
{
  // A null menu means the popup closed without a choice.
  if (chosen) Choose(chosen->GetChosenItemIdx());
}

void PhaseControl::Choose(int entry)
{
  if (entry >= 0 && entry < ui::kPhaseModeCount && choose) choose(entry);
  // Requests a redraw without triggering the control's action; the mode shown changes only once
  // the model does.
  SetDirty(false);
}

void PhaseControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  ui::DrawPhaseModeRow(vg, layoutRect, viewModel->eqState.mode, viewModel->bandLiveE, GetMouseIsOver());
  nvgRestore(vg);
}

}  // namespace levora
