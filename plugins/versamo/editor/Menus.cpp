/*
 * Builds the pop-up menus as plain data, each entry pairing its text and flags with the tag that
 * reports the choice. The entries depend only on the state passed in. Some tags of the chain and
 * slot menus share numbers, so a tag can be read only together with the menu it came from.
 */
#include "Menus.h"

#include <algorithm>

#include "PageTexts.h"

namespace pc {

std::vector<MenuEntry> ChainMenuEntries(int32_t chain, bool rackMode, bool rackOn, bool chainBypassed)
{
  chain = std::clamp(chain, 0, 3);
  std::vector<MenuEntry> copyTargets;
  // The source chain is left out and the tag carries the target: chain B offers A, C and D with
  // tags 10, 12 and 13.
  for (int32_t target = 0; target < 4; ++target)
    if (target != chain)
      copyTargets.push_back({std::string("to chain ") + ChainLetter(target), 0, kTagCopyToChain + target, {}});
  return {
      {std::string("Chain ") + ChainLetter(chain), kMenuTitle, kTagNone, {}},
      {rackMode ? (rackOn ? "Switch off" : "Switch on") : "Listen", 0, kTagSelectChain, {}},
      {"Bypass chain", chainBypassed ? kMenuChecked : 0, kTagChainBypass, {}},
      {"Copy (with settings)", 0, kTagNone, copyTargets},
      {"", kMenuSeparator, kTagNone, {}},
      {"Clear chain", 0, kTagClearChain, {}},
  };
}

std::vector<MenuEntry> SlotMenuEntries(const SlotInfo& slot)
{
  std::vector<MenuEntry> entries;
  if (!slot.ref.IsSet())
    return entries;
  if (!slot.error.empty()) {
    entries.push_back({slot.error, kMenuTitle, kTagNone, {}});
    entries.push_back({"Try loading again", 0, kTagTryAgain, {}});
  }
  // Without a loaded plug-in, opening and bypass are disabled, while replacing and removing stay
  // available.
  const int32_t whenLoaded = slot.loaded ? 0 : kMenuDisabled;
  entries.push_back({"Open plugin", whenLoaded, kTagOpenPlugin, {}});
  entries.push_back({"Replace \xE2\x80\xA6", 0, kTagReplace, {}});
  entries.push_back({"Bypass", whenLoaded | (slot.bypass ? kMenuChecked : 0), kTagSlotBypass, {}});
  entries.push_back({"", kMenuSeparator, kTagNone, {}});
  entries.push_back({"Remove", 0, kTagRemove, {}});
  return entries;
}

std::vector<MenuEntry> EffectChooserEntries(const std::vector<PluginRef>& effects)
{
  std::vector<MenuEntry> entries;
  for (size_t i = 0; i < effects.size(); ++i)
    entries.push_back({effects[i].name, 0, kTagEffect + static_cast<int32_t>(i), {}});
  return entries;
}

}  // namespace pc
