// The four chain columns of the rack and the four listening columns of a running blind test.
#include <algorithm>
#include <cmath>
#include <string>

#include "Drawing.h"
#include "PageTexts.h"
#include "RackTexts.h"
#include "shared/ui/DrawingHelpers.h"

namespace pc {

namespace {

// Decides whether a column is drawn lit. Chain bypass wins in both modes. In mode 1 each chain
// follows its own rackOn flag, so several columns can be lit at once; otherwise only the listening
// chain is. c indexes the arrays unchecked and must lie in 0..kNumChains - 1.
bool ChainActive(const ViewState& view, int c)
{
  const size_t k = size_t(c);
  if (view.chainBypass[k]) return false;
  return view.mode == 1 ? view.rackOn[k] : view.listeningChain == c;
}

bool Hovered(const ViewState& view, int c, int kind) { return view.hoverChain == c && view.hoverKind == kind; }

// Draws a power symbol. The two arc angles add up to pi, so the arc is symmetric about straight
// down and leaves its gap of about 1.5 rad at the top, where the vertical stroke from 123 to 132
// passes through.
void DrawBypassIcon(NVGcontext* vg, const ViewState& view, int c, bool active)
{
  const float cx = ColumnLeft(c) + 183, cy = 133;
  auto symbol = [&](NVGcolor colour, float width) {
    nvgBeginPath(vg);
    nvgArc(vg, cx, cy, 8, -0.820796f, 3.962389f, NVG_CW);
    nvgMoveTo(vg, cx, 123);
    nvgLineTo(vg, cx, 132);
    nvgLineCap(vg, NVG_ROUND);
    nvgStrokeColor(vg, colour);
    nvgStrokeWidth(vg, width);
    nvgStroke(vg);
  };
  if (view.chainBypass[size_t(c)]) {
    kelvara::ui::DrawGlowDot(vg, cx, cy, 8, Warning(0), true);
    // The wide translucent pass has to come first: it forms a halo that the thin opaque pass then
    // covers in the middle.
    symbol(Warning(90), 5);
    symbol(Warning(), 1.8f);
  } else {
    symbol(active ? TextOnAccent() : Hovered(view, c, kHitChainBypass) ? PrimaryText() : DimText(), 1.8f);
  }
}

void DrawSlot(NVGcontext* vg, const ViewState& view, int c, int s, bool active)
{
  const float x0 = ColumnLeft(c);
  const Rect r = SlotRect(c, s);
  // The vertical middle of the 35-unit slot, for example 168 + 17.5 = 185.5 for slot 0. Texts, dot
  // and ring all hang on it.
  const float m = r.y + 17.5f;
  const SlotView& slot = view.slots[size_t(c)][size_t(s)];
  const bool hovered = view.hoverChain == c && view.hoverKind == kHitSlot && view.hoverSlot == s;
  // The slot being dragged is no target for itself, so holding it over its own place shows no
  // accent outline.
  const bool dropTarget = view.dropChain == c && view.dropSlot == s && !(view.dragChain == c && view.dragSlot == s);

  FillRounded(vg, r, 6, slot.status == kSlotEmpty ? Rgba(22, 24, 28) : Rgba(30, 32, 36));
  if (dropTarget)
    StrokeRounded(vg, r, 6, Accent(), 2);
  else
    StrokeRounded(vg, r, 6, hovered ? Rgba(90, 94, 100) : Rgba(44, 47, 52));
  Text(vg, x0 + 20, m + 1, std::to_string(s + 1), kFontNumber, 15, DimText());

  if (slot.status == kSlotEmpty) {
    Text(vg, x0 + 115.5f, m, "+", kFontLabel, 18, hovered ? SecondaryText() : DimText(), 0, 1);
    return;
  }
  const NVGcolor bar = slot.status == kSlotLoaded ? (active ? Accent() : MutedText()) : DimText();
  FillRounded(vg, {x0 + 11.5f, r.y + 7, 3, 21}, 1.5f, bar);
  // Right edge for the name, lowered by the branches below to clear their label. The name starts
  // at 38 and keeps 4 units of space, which leaves 177 - 38 - 4 = 135 units when loaded, 87 when
  // bypassed and 105 when missing.
  float nameLimit = x0 + 177;
  if (slot.status == kSlotLoaded) {
    if (active) {
      nvgBeginPath(vg);
      nvgCircle(vg, x0 + 194, m, 15);
      nvgFillPaint(vg, nvgRadialGradient(vg, x0 + 194, m, 2.5f, 15, Accent(115), Accent(0)));
      nvgFill(vg);
    }
    // The dot, like the ring of a bypassed slot, lies in the part from x0 + 179 rightwards that
    // HitRack reports as onButton.
    nvgBeginPath(vg);
    nvgCircle(vg, x0 + 194, m, 5);
    nvgFillColor(vg, Accent());
    nvgFill(vg);
  } else if (slot.status == kSlotBypassed) {
    nvgBeginPath(vg);
    nvgCircle(vg, x0 + 194, m, 5);
    nvgStrokeColor(vg, Warning());
    nvgStrokeWidth(vg, 1.5f);
    nvgStroke(vg);
    Text(vg, x0 + 177, m + 0.5f, "BYPASS", kFontLabel, 10, Warning(), 1, 2);
    nameLimit = x0 + 129;
  } else {
    Text(vg, x0 + 199, m + 0.5f, "MISSING", kFontLabel, 10, Alert(), 1, 2);
    nameLimit = x0 + 147;
  }
  DrawTruncatedText(vg, x0 + 38, m + 0.5f, nameLimit - (x0 + 38) - 4, slot.name, 14.5f,
                    slot.status == kSlotLoaded ? PrimaryText() : MutedText());
}

}  // namespace

// Draws one chain's column over the ground. The lit state is worked out once and handed to the
// header, icon, slots and bars, so they cannot disagree within a frame.
void DrawChainColumn(NVGcontext* vg, const ViewState& view, int c)
{
  const size_t k = size_t(c);
  const float x0 = ColumnLeft(c);
  const bool active = ChainActive(view, c);
  if (active) StrokeRounded(vg, {x0, 96, kColumnWidth, 578}, 10, Accent(150), 1.5f);

  // The button is 199 wide and so spans both the header's hit area (155) and the bypass icon's
  // (44), but lights up for the header alone. It must be drawn before the letter, the state word
  // and the icon that lie on it.
  DrawButton(vg, {x0 + 10, 106, 199, 52}, active, Hovered(view, c, kHitChainHeader), 8);
  Text(vg, x0 + 26, 133, ChainLetter(c), kFontTitle, 26, active ? TextOnAccent() : BrightText());
  const NVGcolor wordColour = active ? TextOnAccent() : view.blindRevealed ? Warning() : SecondaryText();
  Text(vg, x0 + 163, 133, ChainStateWord(view, c), kFontLabel, 21, wordColour, 1, 2);
  DrawBypassIcon(vg, view, c, active);

  for (int s = 0; s < kSlotsPerChain; ++s) DrawSlot(vg, view, c, s, active);

  Text(vg, x0 + 12, 524, "LUFS", kFontLabel, 22, SecondaryText(), 2, 0);
  Text(vg, x0 + 207, 524, FormatLufs(view.chainLoudness[k]), kFontNumber, 44, active ? Accent() : PrimaryText(), 0, 2);

  const bool matchOn = view.matchOn[k];
  kelvara::ui::DrawToggleSwitch(vg, x0 + 10, 554, 48, 26, matchOn, Hovered(view, c, kHitMatch));
  Text(vg, x0 + 67, 567.5f, "MATCH", kFontLabel, 16.5f, matchOn ? SecondaryText() : MutedText(), 1.2f, 0);
  if (matchOn) {
    const float gain = view.matchGainDb[k];
    Text(vg, x0 + 207, 567.5f, FormatDb(gain), kFontNumber, 22, MatchAtLimit(gain, view.rangeDb) ? Alert() : Warning(),
         0.5f, 2);
  } else {
    Text(vg, x0 + 207, 567.5f, "OFF", kFontNumber, 22, DimText(), 0.5f, 2);
  }

  DrawValueBar(vg, TrimRect(c), "TRIM", FormatDb(view.trimDb[k]), 0.5f, TrimSpanEnd(view.trimDb[k]), active, true,
               Hovered(view, c, kHitTrim), 15);
  // A tick at the bar's centre (10 + 199 / 2 = 109.5), where the trim span starts with 0.5. It is
  // drawn after the bar so that it stays on top.
  kelvara::ui::FillRect(vg, x0 + 109, 593, 1, 28, DimText());
  const bool rack = view.mode == 1;
  // Outside rack mode the bar is passed as full and disabled, whatever dryWet holds. HitRack
  // reports no hit there either.
  DrawValueBar(vg, DryWetRect(c), "DRY / WET", DryWetText(view, c), 0, rack ? view.dryWet[k] : 1, active, rack,
               Hovered(view, c, kHitDryWet), 20);
}

// p is a position on screen, not a chain: blindOrder gives the chain behind it. Only the
// position's number is drawn, never the chain letter. Hovering is compared with p because HitTest
// puts the position in the chain field for these columns.
void DrawListeningColumn(NVGcontext* vg, const ViewState& view, int p)
{
  const float x0 = ColumnLeft(p);
  const int chain = view.blindOrder[size_t(std::clamp(p, 0, 3))];
  const bool heard = view.listeningChain == chain;
  const bool hovered = Hovered(view, p, kHitBlindColumn);
  const Rect r = BlindColumnRect(p);
  if (heard)
    StrokeRounded(vg, r, 10, Accent(170), 1.5f);
  else
    StrokeRounded(vg, r, 10, hovered ? Rgba(70, 73, 78) : Rgba(34, 36, 40));

  const std::string number = std::to_string(p + 1);
  if (heard) {
    // A blurred copy laid down first, as a glow beneath the sharp number. It calls NanoVG directly
    // because Text has no blur argument.
    nvgFontBlur(vg, 18);
    nvgFontFace(vg, kFontTitle);
    nvgFontSize(vg, 120);
    nvgFillColor(vg, Accent(120));
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgText(vg, x0 + 109.5f, 365, number.c_str(), nullptr);
  }
  Text(vg, x0 + 109.5f, 365, number, kFontTitle, 120, heard ? Accent() : hovered ? SecondaryText() : Rgba(58, 61, 66),
       0, 1);
  if (heard)
    Text(vg, x0 + 109.5f, 465, "LISTENING", kFontLabel, 12, Accent(), 2.5f, 1);
  else
    Text(vg, x0 + 109.5f, 465, "CLICK TO LISTEN", kFontLabel, 12, hovered ? SecondaryText() : DimText(), 2.5f, 1);
}

void DrawDragGhost(NVGcontext* vg, const ViewState& view, float x, float y)
{
  // Out-of-range drag indices draw nothing, which also protects the lookup in view.slots below.
  if (view.dragChain < 0 || view.dragChain >= kNumChains || view.dragSlot < 0 || view.dragSlot >= kSlotsPerChain)
    return;
  const Rect box{x - 90, y - 16, 180, 32};
  FillRounded(vg, box, 6, Rgba(30, 32, 36, 230));
  StrokeRounded(vg, box, 6, Accent());
  DrawTruncatedText(vg, x - 80, y, 160, view.slots[size_t(view.dragChain)][size_t(view.dragSlot)].name, 13.5f,
                    PrimaryText());
}

}  // namespace pc
