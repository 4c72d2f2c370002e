/*
 * Derives a slot's status, the context for hit testing and the answer whether two views would draw
 * the same plug-in values. All three only read what they are given. The comparison uses the same
 * text functions that PageTexts and RackTexts provide for the read-outs.
 */
#include "ViewState.h"

#include "PageTexts.h"
#include "RackTexts.h"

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
  // The context is a copy, so it has to be made anew after the view changes. The about flag is
  // passed in because ViewState does not hold it.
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

bool PluginValuesDrawAlike(const ViewState& a, const ViewState& b)
{
  for (size_t c = 0; c < static_cast<size_t>(kNumChains); ++c) {
    if (FormatLufs(a.chainLoudness[c]) != FormatLufs(b.chainLoudness[c])) return false;
    // With the match off the value reads OFF, whatever gain the engine still winds back to 0 dB.
    const bool gainShown = a.matchOn[c] || b.matchOn[c];
    // MatchAtLimit depends on the range as well as the gain, so equal gain texts alone do not
    // settle it.
    if (gainShown && (FormatDb(a.matchGainDb[c]) != FormatDb(b.matchGainDb[c]) ||
                      MatchAtLimit(a.matchGainDb[c], a.rangeDb) != MatchAtLimit(b.matchGainDb[c], b.rangeDb)))
      return false;
    for (size_t s = 0; s < a.slots[c].size(); ++s)
      if (a.slots[c][s].name != b.slots[c][s].name || a.slots[c][s].status != b.slots[c][s].status)
        return false;
  }
  // Trim, dry/wet, response and range are compared exactly, not by text. Hover, drag, browser and
  // settings state are left out, so a change in them does not show in the result. A new field
  // copied from the plug-in has to be added here, or its changes are taken for no change.
  return FormatLufs(a.inputLoudness) == FormatLufs(b.inputLoudness) && a.mode == b.mode &&
         a.listeningChain == b.listeningChain && a.rackOn == b.rackOn && a.chainBypass == b.chainBypass &&
         a.blindActive == b.blindActive && a.blindRevealed == b.blindRevealed && a.blindOrder == b.blindOrder &&
         a.trimDb == b.trimDb && a.matchOn == b.matchOn && a.dryWet == b.dryWet && a.measure == b.measure &&
         a.responseSeconds == b.responseSeconds && a.rangeDb == b.rangeDb && a.pluginCount == b.pluginCount &&
         a.statusText == b.statusText && a.versionText == b.versionText && a.formatName == b.formatName;
}

}  // namespace pc
