/*
 * Draws the preset button and its menu and turns clicks into preset numbers. The control stores no
 * preset of its own: drawing asks the currentPreset callback, and a click on a row calls
 * applyPreset with the row number. The open flag decides both what is painted and how much of the
 * editor is hit. Drawing and hit testing share the row constants, so what lights up is what a
 * click selects.
 */
#include "PresetControl.h"

#include "EditorStyle.h"
#include "Stiltor.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/DrawingHelpers.h"

namespace kelvara {

using namespace iplug::igraphics;

namespace {

// Three rows of 32 cover y 160 to 256 and x 40 to 328, which leaves a 6 unit border inside the
// menu box drawn at 34, 154 with size 300 x 108.
constexpr float kRowLeft = 40.f, kRowTop = 160.f, kRowWidth = 288.f, kRowHeight = 32.f;
// Indexed by preset number, so the order must follow EStiltorPreset.
constexpr const char* kDescriptions[kNumStiltorPresets] = {"0 / 0 ms", "L 0  |  R +10 ms", "L +10 ms  |  R 0"};

}  // namespace

// The top edge at 270 lies below the menu box, which ends at 262, so no point belongs to both the
// button and a row.
const IRECT PresetControl::kButton = IRECT::MakeXYWH(34.f, 270.f, 184.f, 36.f);

PresetControl::PresetControl(const IRECT& bounds, std::function<int()> currentPreset_,
                             std::function<void(int)> applyPreset_)
: IControl(bounds), currentPreset(std::move(currentPreset_)), applyPreset(std::move(applyPreset_))
{
}

// Rows are half-open, so a shared edge belongs to the lower one: y 192 gives row 1, and y 256 is
// past the last row and gives -1. The result does not depend on whether the menu is open; callers
// check that.
int PresetControl::PresetMenuRowAt(float x, float y)
{
  if (x < kRowLeft || x >= kRowLeft + kRowWidth) return -1;
  for (int i = 0; i < kNumStiltorPresets; ++i) {
    const float top = kRowTop + kRowHeight * float(i);
    if (y >= top && y < top + kRowHeight) return i;
  }
  return -1;
}

bool PresetControl::IsHit(float x, float y) const
{
  return open ? GetRECT().Contains(x, y) : kButton.Contains(x, y);
}

void PresetControl::Close()
{
  open = false;
  hoveredRow = -1;
  SetDirty(false);
}

void PresetControl::Draw(IGraphics& g)
{
  DrawPresetButton(g);
  if (open) DrawPresetMenu(g);
}

void PresetControl::DrawPresetButton(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  const float x = kButton.L, y = kButton.T, w = kButton.W(), h = kButton.H();
  const bool hover = buttonHover && mMouseIsOver;
  if (open)
    style::FillRoundedRect(vg, x, y, w, h, 8.f, style::MenuFill());
  else if (hover)
    style::FillRoundedRect(vg, x, y, w, h, 8.f, style::HoverFill(160));

  const float cy = y + h / 2.f;
  const bool lit = open || hover;
  style::TextStyle(vg, style::kFontLabel, 10.5f, style::NvgRgba(88, 91, 97));
  const float captionWidth = ui::DrawLetterSpacedText(vg, x + 6.f, cy, "PRESET", 2.2f, 0);
  style::TextStyle(vg, style::kFontLabel, 12.5f, lit ? style::Cyan() : style::TextNormal());
  // Without a callback the number is -1, which PresetName shows as "CUSTOM".
  ui::DrawLetterSpacedText(vg, x + 6.f + captionWidth + 12.f, cy, PresetName(currentPreset ? currentPreset() : -1),
                           1.8f, 0);

  // Chevron: down while closed, up while open.
  const float cx = x + w - 14.f, tip = open ? -2.f : 2.f;
  nvgBeginPath(vg);
  nvgMoveTo(vg, cx - 4.f, cy - tip);
  nvgLineTo(vg, cx, cy + tip);
  nvgLineTo(vg, cx + 4.f, cy - tip);
  nvgStrokeWidth(vg, 1.3f);
  nvgStrokeColor(vg, lit ? style::Cyan() : style::TextDim());
  nvgStroke(vg);
}

void PresetControl::DrawPresetMenu(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  nvgBeginPath(vg);
  // The shadow reaches down to y 282, over the top of the button at 270, so it relies on Draw
  // painting the button first.
  nvgRect(vg, 14.f, 134.f, 340.f, 148.f);
  nvgFillPaint(vg, nvgBoxGradient(vg, 34.f, 158.f, 300.f, 108.f, 8.f, 18.f, style::NvgRgba(0, 0, 0, 170),
                                  style::NvgRgba(0, 0, 0, 0)));
  nvgFill(vg);
  style::FillRoundedRect(vg, 34.f, 154.f, 300.f, 108.f, 8.f, style::MenuFill());
  style::StrokeRoundedRect(vg, 34.f, 154.f, 300.f, 108.f, 8.f, 1.f, style::NvgRgba(70, 82, 87));

  // A custom setting gives -1, which equals no row index, so no row is ticked.
  const int current = currentPreset ? currentPreset() : -1;
  for (int i = 0; i < kNumStiltorPresets; ++i) {
    const float top = kRowTop + kRowHeight * float(i), middle = top + kRowHeight / 2.f;
    const bool hovered = i == hoveredRow;
    // Hover and current can fall on the same row; the hover fill then wins, but the tick is still
    // drawn.
    const bool marked = hovered || i == current;
    if (marked)
      style::FillRoundedRect(vg, kRowLeft, top, kRowWidth, kRowHeight, 5.f,
                             hovered ? style::RowHoverFill() : style::RowCurrentFill());
    style::TextStyle(vg, style::kFontLabel, 14.f, marked ? style::Cyan() : style::TextHover());
    ui::DrawLetterSpacedText(vg, 54.f, middle, PresetName(i), 2.f, 0);
    style::TextStyle(vg, style::kFontLabel, 11.f, style::TextDim());
    ui::DrawLetterSpacedText(vg, 298.f, middle, kDescriptions[i], 1.f, 2);
    if (i == current) {
      nvgBeginPath(vg);
      nvgMoveTo(vg, 307.f, middle);
      nvgLineTo(vg, 311.f, middle + 4.f);
      nvgLineTo(vg, 318.f, middle - 5.f);
      nvgStrokeWidth(vg, 1.6f);
      nvgStrokeColor(vg, style::Cyan());
      nvgStroke(vg);
    }
  }
}

void PresetControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (!mod.L) return;
  if (kButton.Contains(x, y)) {
    open = !open;
    hoveredRow = -1;
  } else if (open) {
    // The row is worked out first and the menu closed before the callback runs, so the callback
    // already finds IsOpen false. A click outside the rows gives -1 and only closes the menu.
    const int row = PresetMenuRowAt(x, y);
    Close();
    if (row >= 0 && applyPreset) applyPreset(row);
  }
  SetDirty(false);
}

void PresetControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  const int row = open ? PresetMenuRowAt(x, y) : -1;
  const bool onButton = kButton.Contains(x, y);
  // Repaints only when the highlight changes, not on every mouse movement.
  if (row != hoveredRow || onButton != buttonHover) {
    hoveredRow = row;
    buttonHover = onButton;
    SetDirty(false);
  }
}

void PresetControl::OnMouseOut()
{
  IControl::OnMouseOut();
  hoveredRow = -1;
  buttonHover = false;
  SetDirty(false);
}

bool PresetControl::OnKeyDown(float x, float y, const IKeyPress& key)
{
  (void)x;
  (void)y;
  // Returning false leaves the key unhandled, so Escape is consumed only while there is a menu to
  // close.
  if (!open || key.VK != kVK_ESCAPE) return false;
  Close();
  return true;
}

}  // namespace kelvara
