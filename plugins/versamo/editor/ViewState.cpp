#include "ViewState.h"

namespace pc {

int32_t SlotStatusOf(const SlotInfo& slot)
{
  if (!slot.ref.IsSet())
    return kSlotEmpty;
  if (!slot.loaded)
    return kSlotMissing;
  return slot.bypass ? kSlotBypassed : kSlotLoaded;
}

HitContext MakeHitContext(const ViewState& view, bool aboutOpen)
{
  HitContext context;
  context.aboutOpen = aboutOpen;
  context.browserOpen = view.browser.open;
  context.settingsOpen = view.settingsOpen;
  context.blindActive = view.blindActive;
  context.mode = view.mode;
  for (int c = 0; c < kNumChains; ++c)
    for (int s = 0; s < kSlotsPerChain; ++s)
      context.slotStatus[c][s] = view.slots[static_cast<size_t>(c)][static_cast<size_t>(s)].status;
  context.groupScroll = view.browser.groupScroll;
  context.groupCount = static_cast<int32_t>(view.browser.groups.size());
  context.listScroll = view.browser.listScroll;
  context.rowCount = static_cast<int32_t>(view.browser.rows.size());
  return context;
}

}  // namespace pc
