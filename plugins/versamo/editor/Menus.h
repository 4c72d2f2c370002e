#pragma once
// The entries of the chain menu, the slot menu and the effect chooser. The editor turns them into the kit's pop-up
// menus and answers a choice by its tag.
#include <cstdint>
#include <string>
#include <vector>

#include "ChainEngine.h"

namespace pc {

enum MenuFlag : int32_t { kMenuDisabled = 1, kMenuTitle = 2, kMenuChecked = 4, kMenuSeparator = 8 };

enum MenuTag : int32_t {
  kTagNone = -1,
  // Slot menu.
  kTagOpenPlugin = 1,
  kTagReplace = 2,
  kTagSlotBypass = 3,
  kTagRemove = 4,
  kTagTryAgain = 5,
  // Chain menu.
  kTagSelectChain = 1,
  kTagChainBypass = 2,
  kTagCopyToChain = 10,  // + target chain
  kTagClearChain = 20,
  // Effect chooser.
  kTagEffect = 1000,  // + position in the effect list
};

struct MenuEntry {
  std::string text;
  int32_t flags = 0;
  int32_t tag = kTagNone;
  std::vector<MenuEntry> submenu;
  bool operator==(const MenuEntry&) const = default;
};

std::vector<MenuEntry> ChainMenuEntries(int32_t chain, bool rackMode, bool rackOn, bool chainBypassed);
// Empty for a slot without a plug-in reference: it gets the browser instead of a menu.
std::vector<MenuEntry> SlotMenuEntries(const SlotInfo& slot);
std::vector<MenuEntry> EffectChooserEntries(const std::vector<PluginRef>& effects);

}  // namespace pc
