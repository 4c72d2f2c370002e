// Drawing and input of the UNMASK button and menu.
#include "UnmaskControls.h"

#include <algorithm>

#include "Draw.h"
#include "UnmaskMenuModel.h"
#include "ValueText.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace levora {

namespace ui {

namespace {
// Uses the same mapping as the spectra, so a chip and its track's curve share one colour.
NVGcolor ChipColour(const UnmaskItem& item)
{
  const Rgba c = TrackColour(item.colour, item.slot);
  return Rgb(c.r, c.g, c.b, c.a);
}
}  // namespace

void DrawUnmaskButton(NVGcontext* vg, const Rect& r, int count, bool open, bool hovered)
{
  const bool active = open || hovered;
  kelvara::ui::FillRoundedRect(vg, r.x, r.y, r.w, r.h, 4, active ? Rgb(18, 52, 57) : Rgb(16, 44, 48));
  kelvara::ui::StrokeRoundedRect(vg, r.x + 0.5f, r.y + 0.5f, r.w - 1, r.h - 1, 4, 1.0f,
                                 Rgb(62, 232, 242, active ? 220 : 150));
  const float yc = r.y + r.h / 2;
  // 3.18 units between the letters: spacing 2 at Saira's size factor.
  DrawSpacedText(vg, r.x + 14, yc + 0.5f, "UNMASK", 12.5f, kCyan(), 2.0f, 0, "Saira");
  DrawSpacedText(vg, r.x + r.w - 30, yc + 0.5f, kelvara::ui::FormatC("%d", count), 14,
                 count > 0 ? Rgb(214, 216, 220) : Rgb(140, 143, 149), 0.0f, 2, "Rajdhani");
  DrawChevron(vg, r.x + r.w - 15, yc, open, kCyan());
}

// Expects r from UnmaskMenuRect with the same row count. The rows start 34 below its top and are
// 30 high, which has to match the hit test: 54 + 34 is the 88 where UnmaskMenuRowAt begins. A
// change to either number belongs in both places.
void DrawUnmaskMenu(NVGcontext* vg, const Rect& r, const ViewModel& vm, int hoveredRow)
{
  const float x = r.x, y = r.y, w = r.w, h = r.h;
  kelvara::ui::FillRoundedRect(vg, x, y + 3, w, h, 7, Rgb(0, 0, 0, 100));
  kelvara::ui::FillRoundedRect(vg, x, y, w, h, 6, Rgb(34, 36, 40, 252));
  kelvara::ui::StrokeRoundedRect(vg, x + 0.5f, y + 0.5f, w - 1, h - 1, 6, 1.0f, Rgb(255, 255, 255, 22));
  DrawSectionTitle(vg, x + 14, y + 18, "UNMASK", 0);

  float S = y + 34;
  const std::vector<UnmaskItem>& rows = vm.unmaskPartners;
  if (rows.empty()) {
    DrawSpacedText(vg, x + 14, S + 15, vm.unmaskText, 12, Rgb(140, 143, 149), 0.0f, 0, "Saira");
    S += 30;  // the text stands in the one row the box always has
  }
  for (size_t i = 0; i < rows.size(); ++i, S += 30) {
    const UnmaskItem& row = rows[i];
    const float yc = S + 15.5f;
    // The viewed track's own row gets a fixed highlight and no tick box, number, range or hover,
    // so it leaves the loop early.
    if (row.isSelf) {
      kelvara::ui::FillRoundedRect(vg, x + 6, S, w - 12, 30, 4, Rgb(18, 52, 57));
      kelvara::ui::StrokeRoundedRect(vg, x + 6.5f, S + 0.5f, w - 13, 29, 4, 1.0f, Rgb(62, 232, 242, 120));
      kelvara::ui::FillRoundedRect(vg, x + 18, S + 12, 6, 6, 1.5f, ChipColour(row));
      DrawFittedText(vg, x + 32, yc, row.name, 13.5f, 170, kCyan(), 0.3f, 0, "Saira");
      // The name is fitted into 170 units, so its measured width is capped likewise: a name 240
      // wide puts the status text at 32 + 170 + 8 = 210 from the left edge.
      const float nameWidth = std::min(TextWidth(vg, row.name, 13.5f, 0.3f, "Saira"), 170.0f);
      DrawSpacedText(vg, x + 32 + nameWidth + 8, yc, "wird hörbar", 11.5f, Rgb(62, 232, 242, 170), 0.3f, 0, "Saira");
      continue;
    }
    // Drawn first, so the tick box and texts lie on top of the hover tint.
    if (int(i) == hoveredRow) kelvara::ui::FillRoundedRect(vg, x + 6, S, w - 12, 30, 4, Rgb(255, 255, 255, 10));
    kelvara::ui::FillRoundedRect(vg, x + 14, S + 7, 16, 16, 3, row.keyed ? Rgb(64, 44, 14) : Rgb(26, 28, 31));
    kelvara::ui::StrokeRoundedRect(vg, x + 14.5f, S + 7.5f, 15, 15, 3, 1.0f,
                                   row.keyed ? Rgb(255, 183, 74, 220) : Rgb(64, 67, 72));
    if (row.keyed)
      DrawSpacedText(vg, x + 22, yc, kelvara::ui::FormatC("%d", row.keyedIndex), 12, kAmber(), 0.0f, 1, "Rajdhani");
    kelvara::ui::FillRoundedRect(vg, x + 38, S + 12, 6, 6, 1.5f, ChipColour(row));
    DrawFittedText(vg, x + 50, yc, row.name, 13, 130, Rgb(214, 216, 220), 0.3f, 0, "Saira");
    // Same cap as for the own row, here with the 130 units a partner's name may take.
    const float nameWidth = std::min(TextWidth(vg, row.name, 13, 0.3f, "Saira"), 130.0f);
    DrawSpacedText(vg, x + 50 + nameWidth + 8, yc, row.keyed ? "wird abgesenkt" : "im Weg", 11.5f,
                   row.keyed ? Rgb(255, 183, 74, 200) : Rgb(140, 143, 149), 0.3f, 0, "Saira");
    // A range that is empty or still 0 to 0 prints nothing.
    if (row.highHz > row.lowHz)
      DrawSpacedText(vg, x + w - 14, yc, FormatFrequencyRange(row.lowHz, row.highHz), 12.5f, kAmber(), 0.3f, 2,
                     "Rajdhani");
  }

  // S now stands just below the last row, or below the one text row of an empty list, so the rule
  // and the hint move down with the list. They fit into the 84 units that UnmaskMenuRect adds to
  // the rows.
  kelvara::ui::FillRect(vg, x + 12, S + 4, w - 24, 1, Rgb(255, 255, 255, 18));
  std::string first, second;
  // The hovered index may be older than the list, which can shrink on a refresh, so it is checked
  // against the current size before use. The own row and no row share the general hint.
  if (hoveredRow >= 0 && size_t(hoveredRow) < rows.size() && !rows[size_t(hoveredRow)].isSelf) {
    const UnmaskItem& row = rows[size_t(hoveredRow)];
    first = row.name + " wird in " + FormatFrequencyRange(row.lowHz, row.highHz) + " abgesenkt,";
    second = "solange " + vm.unmaskName + " spielt (dynamischer EQ).";
  } else {
    first = "Angehakte Spuren werden dort, wo sie " + vm.unmaskName;
    second = "verdecken, dynamisch abgesenkt, solange sie spielt.";
  }
  DrawFittedText(vg, x + 14, S + 20, first, 11.5f, w - 28, Rgb(140, 143, 149), 0.0f, 0, "Saira");
  DrawFittedText(vg, x + 14, S + 36, second, 11.5f, w - 28, Rgb(140, 143, 149), 0.0f, 0, "Saira");
}

}  // namespace ui

UnmaskButtonControl::UnmaskButtonControl(const ui::Rect& r, const ViewModel& vm, std::function<bool()> isOpen_,
                                         std::function<void()> click_)
: GsControl(r), viewModel(&vm), isOpen(std::move(isOpen_)), click(std::move(click_))
{
}

// The click callback changes the open state, not the button; the redraw afterwards picks up what
// isOpen then reports.
void UnmaskButtonControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (mod.R) return;
  if (click) click();
  SetDirty(false);
}

void UnmaskButtonControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  // The number is the count of ticked partners without the viewed track. A missing isOpen callback
  // draws the button as closed.
  ui::DrawUnmaskButton(vg, layoutRect, viewModel->keyedPartnerCount, isOpen && isOpen(), GetMouseIsOver());
  nvgRestore(vg);
}

UnmaskMenuControl::UnmaskMenuControl(const ViewModel& vm, std::function<void()> close_,
                                     std::function<void(const ui::UnmaskItem&)> toggleItem_)
: GsControl({0, 0, float(ui::kEqWidth), float(ui::kEqHeight)}), viewModel(&vm), close(std::move(close_)),
  toggleItem(std::move(toggleItem_))
{
}

void UnmaskMenuControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  // Any button: a row toggles, a press outside the box closes, the rest of the box does nothing.
  const std::vector<ui::UnmaskItem>& rows = viewModel->unmaskPartners;
  // The hit test and the box below use the same row count, so both describe the menu as it stands
  // before the toggle. Row 0 of a filled list is the viewed track, and a press there reaches the
  // callback too, with isSelf set.
  const int r = ui::UnmaskMenuRowAt(rows.size(), x, y);
  if (r >= 0) {
    // A copy: the toggle refreshes the view model and with it the list.
    const ui::UnmaskItem item = rows[size_t(r)];
    if (toggleItem) toggleItem(item);
  } else if (!ui::UnmaskMenuRect(rows.size()).Contains(x, y) && close) {
    close();
  }
  SetDirty(false);
}

void UnmaskMenuControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  // The base call keeps the mouse-over state that Draw asks for, so it must stay.
  IControl::OnMouseOver(x, y, mod);
  const int r = ui::UnmaskMenuRowAt(viewModel->unmaskPartners.size(), x, y);
  // Redraws only when the row changes, not on each movement within a row.
  if (r != hoverRow) {
    hoverRow = r;
    SetDirty(false);
  }
}

void UnmaskMenuControl::OnMouseOut()
{
  IControl::OnMouseOut();
  // Clears the row so that no highlight is left over when the pointer comes back elsewhere.
  hoverRow = -1;
  SetDirty(false);
}

void UnmaskMenuControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  // The box is worked out anew on each draw, so it grows and shrinks with the list without a
  // resize of the control.
  ui::DrawUnmaskMenu(vg, ui::UnmaskMenuRect(viewModel->unmaskPartners.size()), *viewModel,
                     GetMouseIsOver() ? hoverRow : -1);
  nvgRestore(vg);
}

}  // namespace levora
