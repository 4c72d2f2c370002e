/*
 * Maps a point in the design space to what lies under it, and provides the rectangles that drawing
 * shares with that test. HitTest goes from the page that covers everything down to the rack, and
 * the first area that claims the point decides the result. A result carries either a code for a
 * single control or a kind with chain and slot; a default HitResult means nothing was hit. No
 * state is kept here: open pages, scroll positions and slot states arrive in HitContext. The page
 * controls are literal rectangles, so moving one means changing its drawing as well.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

int32_t Floor(float v) { return static_cast<int32_t>(std::floor(v)); }

HitResult Code(int32_t code)
{
  HitResult r;
  r.code = code;
  return r;
}

HitResult Kind(int32_t kind, int32_t chain, int32_t slot = -1)
{
  HitResult r;
  r.kind = kind;
  r.chain = chain;
  r.slot = slot;
  return r;
}

constexpr Rect kModeSwitch{414, 38, 270, 40};

HitResult HitHeader(float x, float y)
{
  if (Rect{40, 32, 360, 54}.Contains(x, y))
    return Code(kCodeLogo);
  if (Rect{802, 38, 102, 40}.Contains(x, y))
    return Code(kCodeRescan);
  if (Rect{694, 38, 98, 40}.Contains(x, y))
    return Code(kCodeBlind);
  if (Rect{914, 38, 40, 40}.Contains(x, y))
    return Code(kCodeSettingsGear);
  return {};
}

HitResult HitBrowser(const HitContext& context, float x, float y)
{
  if (Rect{898, 106, 44, 42}.Contains(x, y))
    return Code(kCodeBrowserClose);
  if (Rect{64, 158, 540, 52}.Contains(x, y))
    return Code(kCodeSearchField);
  // Four filters of 79 units fill the 316. At x = 780 the offset 160 / 79 floors to filter 2. The
  // min keeps the result at 3 or below.
  if (Rect{620, 158, 316, 52}.Contains(x, y))
    return Code(kCodeFormatFilter + std::min(3, Floor((x - 620) / 79)));
  if (Rect{64, 224, 236, 42}.Contains(x, y))
    return Code(x < 182 ? kCodeGroupByType : kCodeGroupByVendor);
  if (Rect{64, 276, 236, 384}.Contains(x, y)) {
    // Rows are counted from the scroll position: with groupScroll 3 and y = 400, 124 / 38 floors
    // to 3, giving row 6. Points below the last group hit nothing. The row travels in the result's
    // slot field.
    const int32_t row = context.groupScroll + Floor((y - 276) / 38);
    return row >= 0 && row < context.groupCount ? Kind(kHitGroupRow, -1, row) : HitResult{};
  }
  if (Rect{316, 260, 620, 400}.Contains(x, y)) {
    const int32_t row = context.listScroll + Floor((y - 260) / 40);
    return row >= 0 && row < context.rowCount ? Kind(kHitBrowserRow, -1, row) : HitResult{};
  }
  return {};
}

HitResult HitSettings(float x, float y)
{
  if (Rect{80, 202, 504, 48}.Contains(x, y))
    return Code(kCodeMeasure + std::min(2, Floor((x - 80) / 168)));
  // The outer 52 units at each end are the minus and plus buttons; the value between them gives no
  // hit.
  if (Rect{80, 374, 232, 52}.Contains(x, y))
    return x < 132 ? Code(kCodeResponseMinus) : x >= 260 ? Code(kCodeResponsePlus) : HitResult{};
  if (Rect{352, 374, 232, 52}.Contains(x, y))
    return x < 404 ? Code(kCodeRangeMinus) : x >= 532 ? Code(kCodeRangePlus) : HitResult{};
  if (Rect{80, 480, 250, 44}.Contains(x, y))
    return Code(kCodeResetIntegrated);
  return {};
}

HitResult HitRack(const HitContext& context, float x, float y)
{
  for (int32_t c = 0; c < kNumChains; ++c) {
    if (ChainBypassIconRect(c).Contains(x, y))
      return Kind(kHitChainBypass, c);
    if (ChainHeaderRect(c).Contains(x, y))
      return Kind(kHitChainHeader, c);
    if (MatchRect(c).Contains(x, y))
      return Kind(kHitMatch, c);
    if (TrimRect(c).Contains(x, y))
      return Kind(kHitTrim, c);
    if (DryWetRect(c).Contains(x, y))
      return context.mode == 1 ? Kind(kHitDryWet, c) : HitResult{};
    for (int32_t s = 0; s < kSlotsPerChain; ++s) {
      if (!SlotRect(c, s).Contains(x, y))
        continue;
      HitResult r = Kind(kHitSlot, c, s);
      const int32_t status = context.slotStatus[c][s];
      // Only a loaded or bypassed slot has the button, in its last 30 units. On an empty or
      // missing one the whole width counts as the slot.
      r.onButton = (status == kSlotLoaded || status == kSlotBypassed) && x >= ColumnLeft(c) + 179;
      return r;
    }
  }
  return {};
}

}  // namespace

Rect ChainHeaderRect(int chain) { return {ColumnLeft(chain) + 10, 106, 155, 52}; }
// Starts exactly where the header rectangle ends (10 + 155 = 165). Contains excludes the right
// edge, so x = 165 belongs to the icon alone.
Rect ChainBypassIconRect(int chain) { return {ColumnLeft(chain) + 165, 106, 44, 52}; }
// Slots repeat every 40 units but are 35 high, so 5 units between them hit nothing: slot 2 covers
// y 248 to 283.
Rect SlotRect(int chain, int slot) { return {ColumnLeft(chain) + 10, 168 + 40.0f * static_cast<float>(slot), 199, 35}; }
Rect MatchRect(int chain) { return {ColumnLeft(chain) + 10, 550, 199, 34}; }
Rect TrimRect(int chain) { return {ColumnLeft(chain) + 10, 590, 199, 34}; }
Rect DryWetRect(int chain) { return {ColumnLeft(chain) + 10, 630, 199, 34}; }
Rect BlindColumnRect(int position) { return {ColumnLeft(position), 96, kColumnWidth, 578}; }

Rect MenuAnchor(int chain, int slot)
{
  return slot < 0 ? Rect{ColumnLeft(chain) + 10, 106, 199, 52} : SlotRect(chain, slot);
}

HitResult HitTest(const HitContext& context, float x, float y)
{
  if (context.aboutOpen)
    return Rect{226, 303, 250, 28}.Contains(x, y) ? Code(kCodeWebLink) : HitResult{};
  // The header and the mode switch are tested before the pages, so they keep working while the
  // browser or settings are open.
  if (const HitResult header = HitHeader(x, y); header != HitResult{})
    return header;
  if (kModeSwitch.Contains(x, y))
    return context.blindActive ? HitResult{} : Code(x < 549 ? kCodeModeCompare : kCodeModeRack);
  if (context.browserOpen)
    return HitBrowser(context, x, y);
  if (context.settingsOpen)
    return HitSettings(x, y);
  if (context.blindActive) {
    for (int32_t p = 0; p < kNumChains; ++p)
      if (BlindColumnRect(p).Contains(x, y))
        return Kind(kHitBlindColumn, p);
    return {};
  }
  return HitRack(context, x, y);
}

}  // namespace pc
