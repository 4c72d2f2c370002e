/*
 * Turns pointer events in design units into parameter edits and tooltip state. One list of items,
 * built in the constructor, serves both hit testing and drawing, while parameter values are read
 * from the host whenever they are needed. A press on a knob opens an edit that lasts until the
 * release; toggles, buttons, routing pairs, the wheel and double clicks make one complete edit
 * through SetParam instead. pressedItem tells whether a knob edit is open, so a path that has
 * closed its own edit must clear it.
 */
#include "Panel.h"

#include <algorithm>
#include <cmath>

#include "ParamTable.h"
#include "ValueText.h"

namespace vrenn::ui {

namespace {

constexpr float kDeadZone = 3.f;
constexpr float kDragRange = 180.f;  // units of travel for the whole range
// Must equal the 76 units by which Draw translates the sections, or the controls would leave their
// frames.
constexpr float kSectionShift = 76.f;

using K = PanelItemKind;

bool IsKnob(const PanelItem& item) { return item.kind == K::Knob; }

}  // namespace

Panel::Panel(PanelHost* h) : host(h)
{
  // The mid and side rows are laid out on their section bases (44 and 154) and then moved down together.
  for (const auto& [base, gain, pan, solo, mute, invert] :
       {std::array<int, 6>{44, kMidGain, kMidPan, kSoloMid, kMuteMid, kInvertMid},
        std::array<int, 6>{154, kSideGain, kSidePan, kSoloSide, kMuteSide, kInvertSide}}) {
    // The mid row gets y = 120, which puts its knobs at 150; the side row gets 230 and 260.
    const float y = float(base) + kSectionShift;
    items.push_back({K::Knob, gain, 186, y + 30, 56, 66, "GAIN", false});
    items.push_back({K::Knob, pan, 252, y + 30, 56, 66, "PAN", false});
    items.push_back({K::Toggle, solo, 360, y + 22, 24, 22, "S", false});
    items.push_back({K::Toggle, mute, 360, y + 48, 24, 22, "M", true});
    items.push_back({K::Toggle, invert, 360, y + 74, 24, 22, "", false});
  }
  // Solo and mute of mid and side appear here a second time with the same parameters, so both
  // copies show and change one value.
  const PanelItem rest[] = {
      {K::Knob, kWidth, 456, 128, 56, 66, "WIDTH", false},
      {K::Knob, kRotation, 524, 128, 56, 66, "ROTATE", false},
      {K::Knob, kMonoBass, 456, 198, 56, 66, "MONO BASS", false},
      {K::Knob, kBalance, 524, 198, 56, 66, "BALANCE", false},
      {K::Button, kMono, 456, 290, 124, 24, "MONO", false},
      {K::Knob, kInputGain, 20, 41, 56, 66, "INPUT", false},
      {K::Routing, kRouting, 104, 48, 72, 20, "IN", false},
      {K::Routing, kRouting, 104, 78, 72, 20, "OUT", true},
      {K::Button, kBypass, 186, 63, 56, 20, "BYPASS", true},
      {K::Knob, kOutput, 252, 41, 56, 66, "OUTPUT", false},
      {K::Toggle, kSoloLeft, 376, 43, 20, 20, "L", false},
      {K::Toggle, kMuteLeft, 376, 64, 20, 20, "L", true},
      {K::Toggle, kSoloRight, 396, 43, 20, 20, "R", false},
      {K::Toggle, kMuteRight, 396, 64, 20, 20, "R", true},
      {K::Toggle, kSoloMid, 416, 43, 20, 20, "M", false},
      {K::Toggle, kMuteMid, 416, 64, 20, 20, "M", true},
      {K::Toggle, kSoloSide, 436, 43, 20, 20, "S", false},
      {K::Toggle, kMuteSide, 436, 64, 20, 20, "S", true},
      {K::Toggle, kInvertLeft, 376, 85, 30, 20, "L", false},
      {K::Toggle, kInvertRight, 416, 85, 30, 20, "R", false},
      {K::Button, kSoloInPlace, 470, 48, 108, 20, "SOLO IN PLACE", false},
      {K::Button, kSwap, 470, 78, 108, 20, "SWAP L/R", false},
  };
  items.insert(items.end(), std::begin(rest), std::end(rest));

  helpRegions = {
      {12, 120, 150, 150,
       "Vector scope of the output. Vertical = mono / centre, horizontal = out of phase. Normalised, so the picture "
       "does not depend on level."},
      {12, 276, 152, 22,
       "Correlation of the output: +1 mono-compatible, 0 very wide, below 0 phase problems (cancels in mono)."},
      {12, 300, 152, 22, "Level difference between the left and right output channels."},
  };
}

int Panel::Routing() const { return RoutingIndex(host->GetParamValue(kRouting)); }

int Panel::HitTest(float x, float y) const
{
  // Backwards, so that an item added later wins where two overlap. Contains leaves out the right
  // and bottom edges, so x = 396 between two neighbouring toggles belongs to the right one alone.
  for (int i = int(items.size()) - 1; i >= 0; --i)
    if (items[size_t(i)].Contains(x, y)) return i;
  return -1;
}

// Phase inversion of left and right is locked while the input is M/S, their solo and mute while
// the output is. This blocks clicks and greys the toggles; SetParam itself does not check it.
bool Panel::IsLockedByRouting(int param) const
{
  const int r = Routing();
  switch (param) {
    case kInvertLeft:
    case kInvertRight:
      return InputIsMS(r);
    case kMuteLeft:
    case kMuteRight:
    case kSoloLeft:
    case kSoloRight:
      return OutputIsMS(r);
    default:
      return false;
  }
}

// One complete edit: begin, clamped value, end. param must be a valid index into the table.
void Panel::SetParam(int param, double value)
{
  const ParamSpec& spec = kParamTable[size_t(param)];
  host->BeginEdit(param);
  host->SetParamValue(param, std::clamp(value, spec.minimum, spec.maximum));
  host->EndEdit(param);
}

void Panel::OnMouseDown(float x, float y, bool shift, bool alt)
{
  (void)shift;
  // Hides the item's tooltip until the pointer reaches another target.
  clickedSinceHover = true;
  pressedItem = HitTest(x, y);
  dragged = false;
  if (pressedItem < 0) return;
  const PanelItem& item = items[size_t(pressedItem)];

  switch (item.kind) {
    case K::Routing: {
      const bool rightHalf = x >= item.x + item.w / 2.f;
      const int r = Routing();
      bool inMS = InputIsMS(r), outMS = OutputIsMS(r);
      (item.accent ? outMS : inMS) = rightHalf;
      // The index is 2 for an M/S input plus 1 for an M/S output. From L/R on both, a click on the
      // right half of OUT gives 1, and one on the right half of IN then gives 3.
      SetParam(kRouting, inMS ? 2 + int(outMS) : int(outMS));
      // SetParam has already ended its edit, so the release must find nothing to end.
      pressedItem = -1;
      return;
    }
    case K::Toggle:
    case K::Button:
      if (!IsLockedByRouting(item.param)) SetParam(item.param, host->GetParamValue(item.param) > 0.5 ? 0.0 : 1.0);
      pressedItem = -1;
      return;
    case K::Knob:
      if (alt) {
        SetParam(item.param, kParamTable[size_t(item.param)].defaultValue);
        pressedItem = -1;
        return;
      }
      dragX = x;
      dragY = y;
      dragValue = host->GetParamValue(item.param);
      // Stays open for the whole drag; OnMouseUp ends it.
      host->BeginEdit(item.param);
      return;
  }
}

void Panel::OnMouseUp()
{
  if (pressedItem < 0) return;
  const PanelItem& item = items[size_t(pressedItem)];
  pressedItem = -1;
  host->EndEdit(item.param);
  // A click without a drag on the value strip under the dial opens the text entry.
  const bool inStrip = dragX >= item.x - 6 && dragX < item.x + item.w + 6 && dragY >= item.y + item.h - 14 &&
                       dragY < item.y + item.h + 2;
  // Without a drag, dragX and dragY still hold the press position. On a knob 66 units high the
  // strip starts 52 units down.
  if (!dragged && inStrip) {
    const std::string text = FormatValue(item.param, host->GetParamValue(item.param), OutputIsMSNow());
    host->PromptValueEntry(item.param, {item.x - 6, item.y + item.h - 14, item.w + 12, 16}, text.c_str());
  }
  dragged = false;
}

void Panel::OnMouseDrag(float x, float y, bool shift)
{
  if (pressedItem < 0) return;
  const PanelItem& item = items[size_t(pressedItem)];
  if (!dragged) {
    if (std::max(std::fabs(x - dragX), std::fabs(y - dragY)) < kDeadZone) return;
    // Start again from where the dead zone was left, so the knob does not jump by the first three
    // units.
    dragX = x;
    dragY = y;
    dragValue = host->GetParamValue(item.param);
    dragged = true;
  }
  const ParamSpec& spec = kParamTable[size_t(item.param)];
  const double f = shift ? 0.1 : 1.0;
  // Right and up both raise the value, as y grows downwards: 18 units up is a tenth of the range,
  // while 10 right and 10 down cancel out.
  const double travel = double((x - dragX) - (y - dragY));
  // Without shift the anchor stays put, so travel beyond the end of the range must be undone
  // before the value moves again.
  const double value =
      std::clamp(dragValue + travel / kDragRange * (spec.maximum - spec.minimum) * f, spec.minimum, spec.maximum);
  host->SetParamValue(item.param, value);
  if (shift) {
    // Fine steps accumulate from where the last one ended. Not from the parameter's value: it is snapped to the
    // step, which would swallow every move smaller than one step, so a slow fine drag would never move the knob.
    dragValue = value;
    dragX = x;
    dragY = y;
  }
}

void Panel::OnMouseWheel(float x, float y, float delta, bool shift)
{
  const int idx = HitTest(x, y);
  if (idx < 0 || !IsKnob(items[size_t(idx)])) return;
  const int param = items[size_t(idx)].param;
  // Steps per unit of delta. With shift and a delta of 1, the gains and the output move 5 x 0.2 =
  // 1 step; other knobs would get 0.4 of a step, which is raised to a whole one below.
  const double m = (param == kMidGain || param == kSideGain || param == kOutput) ? 5.0 : 2.0;
  const double f = shift ? 0.2 : 1.0;
  const double step = kParamTable[size_t(param)].step;
  double change = double(delta) * step * m * f;
  // The parameter snaps to its step, so a smaller change (a fine notch on most knobs) would do nothing at all.
  if (change != 0.0 && std::fabs(change) < step) change = std::copysign(step, change);
  SetParam(param, host->GetParamValue(param) + change);
}

void Panel::OnMouseDblClick(float x, float y)
{
  const int idx = HitTest(x, y);
  if (idx < 0 || !IsKnob(items[size_t(idx)])) return;
  const int param = items[size_t(idx)].param;
  SetParam(param, kParamTable[size_t(param)].defaultValue);
}

void Panel::OnMouseOver(float x, float y, double now)
{
  const int item = HitTest(x, y);
  int region = -1;
  if (item < 0) {
    for (size_t i = 0; i < helpRegions.size(); ++i) {
      if (helpRegions[i].Contains(x, y)) {
        region = int(i);
        break;
      }
    }
  }
  // Moves within the same target leave hoverSince alone, so the delay counts from entry and not
  // from the last movement.
  const bool newTarget = item != hoverItem || region != hoverRegion;
  if (newTarget) {
    hoverItem = item;
    hoverRegion = region;
    clickedSinceHover = false;
    hoverSince = now;
  }
  // A shown tooltip stays where it appeared; the next target's tooltip opens at the pointer, not where the last one
  // was shown.
  if (!helpShown || newTarget) {
    mouseX = x;
    mouseY = y;
  }
}

// With both at -1 the next item or region entered is a new target, which restarts the delay.
void Panel::OnMouseOut() { hoverItem = hoverRegion = -1; }

// The control compares this with helpShown to decide on a redraw. A click silences an item's help
// but not a region's.
bool Panel::HelpWanted(double now) const
{
  return ((hoverItem >= 0 && !clickedSinceHover) || hoverRegion >= 0) && pressedItem < 0 &&
         now - hoverSince >= kHelpDelaySeconds;
}

std::optional<HelpText> Panel::ChooseHelp(double now) const
{
  if (pressedItem >= 0 || now - hoverSince < kHelpDelaySeconds) return std::nullopt;
  if (hoverItem >= 0) {
    if (clickedSinceHover) return std::nullopt;
    const PanelItem& item = items[size_t(hoverItem)];
    const char* text = ItemHelpText(item, Routing());
    if (!text) return std::nullopt;
    return HelpText{text, IsKnob(item)};
  }
  if (hoverRegion >= 0) return HelpText{helpRegions[size_t(hoverRegion)].text, false};
  return std::nullopt;
}

}  // namespace vrenn::ui
