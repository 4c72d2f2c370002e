// The comparison editor's larger commands: the plug-in browser and its loading path, the RESCAN sequence, the
// chain menu, the slot menu and the effect chooser.
#include <algorithm>

#include "ContainerControl.h"
#include "KVVersamo.h"
#include "Menus.h"
#include "PageTexts.h"
#include "hosting/Discovery.h"
#include "kit/graphics/IGraphics.h"

namespace pc {

namespace ig = iplug::igraphics;

namespace {

constexpr double kScanDelay = 0.1;      // the header shows SCANNING before the scan blocks the UI thread
constexpr double kScanningShown = 0.5;  // at least this long
constexpr double kFinishedShown = 2.0;

// Turns menu entries into a popup menu, calling itself for submenus. The separator flag is checked
// first and a submenu second, so a submenu entry contributes just its text: its tag and other
// flags are not used.
std::unique_ptr<ig::IPopupMenu> BuildMenu(const std::vector<MenuEntry>& entries)
{
  auto menu = std::make_unique<ig::IPopupMenu>();
  for (const MenuEntry& entry : entries) {
    if (entry.flags & kMenuSeparator) {
      menu->AddSeparator();
      continue;
    }
    if (!entry.submenu.empty()) {
      menu->AddItem(entry.text.c_str(), BuildMenu(entry.submenu).release());
      continue;
    }
    int flags = ig::IPopupMenu::Item::kNoFlags;
    if (entry.flags & kMenuDisabled) flags |= ig::IPopupMenu::Item::kDisabled;
    if (entry.flags & kMenuTitle) flags |= ig::IPopupMenu::Item::kTitle;
    if (entry.flags & kMenuChecked) flags |= ig::IPopupMenu::Item::kChecked;
    menu->AddItem(new ig::IPopupMenu::Item(entry.text.c_str(), flags, entry.tag));
  }
  return menu;
}

}  // namespace

// ---- Browser ---------------------------------------------------------------------------------------------------------

void ContainerControl::RebuildRows() { view.browser.Rebuild(plugin.GetPlugins()); }

// Stores the target slot that LoadBrowserRow reads once a row is picked. Search, scroll and
// selection start afresh, while this method leaves the chosen group and format filter as they
// were.
void ContainerControl::OpenBrowser(int chain, int slot)
{
  BrowserState& browser = view.browser;
  browser.open = true;
  browser.targetChain = chain;
  browser.targetSlot = slot;
  browser.searchText.clear();
  browser.listScroll = 0;
  browser.selectedRow = 0;
  view.settingsOpen = false;
  RebuildRows();
  Redraw();
}

void ContainerControl::RefreshBrowser()
{
  if (view.browser.open) RebuildRows();
  Redraw();
}

// Follows a row to its index in the plug-in list and from there to the reference to load. The
// browser closes before the load, and the file's contents decide the rest: no effect gives a
// status message, one loads directly, several bring up the chooser.
void ContainerControl::LoadBrowserRow(int row)
{
  BrowserState& browser = view.browser;
  if (row < 0 || row >= int(browser.rows.size())) return;
  const std::vector<PluginRef>& plugins = plugin.GetPlugins();
  const int32_t index = browser.rows[size_t(row)].index;
  if (index < 0 || index >= int32_t(plugins.size())) return;
  // Copied, so the reference does not depend on the list staying unchanged during the load.
  const PluginRef ref = plugins[size_t(index)];
  const int chain = browser.targetChain, slot = browser.targetSlot;
  browser.open = false;
  Redraw();
  // This format goes straight to the slot, without listing the effects in a file first.
  if (ref.format == kFormatAu) {
    plugin.LoadIntoSlot(chain, slot, ref);
    return;
  }
  std::string error;  // the status line says enough
  // Kept in a member because the chooser's answer arrives later and picks from this list by
  // position.
  effects = ListEffectsInFile(ref, error);
  if (effects.empty())
    plugin.ShowStatus(status::kNoEffectInFile);
  else if (effects.size() == 1)
    plugin.LoadIntoSlot(chain, slot, effects.front());
  else
    ShowEffectChooser(chain, slot);
}

void ContainerControl::StartRescan()
{
  // A request during a running scan is ignored; while the finished state is still shown, a new one
  // may start.
  if (view.scanState == 1) return;
  view.scanState = 1;
  rescanRequested = plugin.Now();
  scanRan = false;
  Redraw();
}

// Drives work that has to wait for a later tick: the deferred browser opening and the rescan
// states 1 (scanning), 2 (finished) and 0 (idle). For a request at 10.0 s, the scan runs on the
// first tick after 10.1 s, state 2 begins on a tick at 10.5 s or later, and state 0 follows more
// than 2 s after that.
void ContainerControl::Tick(double now)
{
  if (deferredPending) {
    deferredPending = false;
    OpenBrowser(deferredChain, deferredSlot);
  }
  if (view.scanState == 1) {
    // scanRan limits the scan to one run per request, since state 1 lasts for further ticks after
    // it.
    if (!scanRan && now - rescanRequested > kScanDelay) {
      plugin.RescanPlugins();
      RefreshBrowser();
      scanRan = true;
    }
    if (scanRan && now - rescanRequested >= kScanningShown) {
      view.scanState = 2;
      rescanFinished = now;
      Redraw();
    }
  } else if (view.scanState == 2 && now - rescanFinished > kFinishedShown) {
    view.scanState = 0;
    Redraw();
  }
}

// ---- Menus -----------------------------------------------------------------------------------------------------------

void ContainerControl::ShowMenu(int32_t kind, int chain, int slot, std::unique_ptr<ig::IPopupMenu> entries)
{
  // The selection callback receives the menu but not its target, so kind, chain and slot are
  // stored first, before the menu can be answered.
  menuKind = kind;
  menuChain = chain;
  menuSlot = slot;
  const Rect anchor = MenuAnchor(chain, slot);
  if (ig::IGraphics* g = GetUI())
    g->CreatePopupMenu(*this, *entries, ig::IRECT(anchor.x, anchor.y, anchor.x + anchor.w, anchor.y + anchor.h));
  // The previous menu goes only once the kit shows the new one.
  menu = std::move(entries);
}

void ContainerControl::ShowChainMenu(int chain)
{
  chain = std::clamp(chain, 0, kNumChains - 1);
  const size_t k = size_t(chain);
  // Slot -1 marks a menu that belongs to the chain as a whole.
  ShowMenu(kMenuChain, chain, -1, BuildMenu(ChainMenuEntries(chain, view.mode == 1, view.rackOn[k], view.chainBypass[k])));
}

void ContainerControl::ShowSlotMenu(int chain, int slot)
{
  const std::vector<MenuEntry> entries = SlotMenuEntries(plugin.Engine().GetSlotInfo(chain, slot));
  // A slot that has no menu entries leads directly to choosing a plug-in.
  if (entries.empty()) {
    OpenBrowser(chain, slot);
    return;
  }
  ShowMenu(kMenuSlot, chain, slot, BuildMenu(entries));
}

void ContainerControl::ShowEffectChooser(int chain, int slot)
{
  ShowMenu(kMenuEffectChooser, chain, slot, BuildMenu(EffectChooserEntries(effects)));
}

void ContainerControl::OnPopupMenuSelection(ig::IPopupMenu* chosen, int)
{
  // Nothing was chosen, for example because the menu was dismissed.
  if (!chosen || !chosen->GetChosenItem()) return;
  const int tag = chosen->GetChosenItem()->GetTag();
  if (menuKind == kMenuEffectChooser) {
    // The chooser's tags count up from kTagEffect: kTagEffect + 2 loads effects[2]. The check
    // against the list size keeps other tags from indexing it.
    const int position = tag - kTagEffect;
    if (tag >= kTagEffect && position < int(effects.size()))
      plugin.LoadIntoSlot(menuChain, menuSlot, effects[size_t(position)]);
  } else if (menuKind == kMenuSlot) {
    AnswerSlotMenu(tag, menuChain, menuSlot);
  } else if (menuKind == kMenuChain) {
    AnswerChainMenu(tag, menuChain);
  }
  Redraw();
}

void ContainerControl::AnswerSlotMenu(int tag, int chain, int slot)
{
  ChainEngine& engine = plugin.Engine();
  switch (tag) {
    case kTagOpenPlugin:
      plugin.OpenPluginEditor(chain, slot);
      break;
    case kTagReplace:
      // Opening the browser from inside the menu's answer would draw it under the closing menu.
      deferredPending = true;
      // The target waits here until the next Tick opens the browser for it.
      deferredChain = chain;
      deferredSlot = slot;
      break;
    case kTagSlotBypass:
      plugin.ToggleSlotBypass(chain, slot);
      break;
    case kTagRemove:
      engine.ClearSlot(chain, slot);
      plugin.CommitChainChange();
      break;
    case kTagTryAgain:
      // Looks up the entry the engine holds for this slot and loads it again with its own
      // reference, state and bypass, so a plug-in that is found this time comes back with its
      // settings.
      for (const ChainEntry& entry : engine.CollectEntries()) {
        if (entry.chain != chain || entry.slot != slot) continue;
        const std::string error = engine.LoadPlugin(chain, slot, entry.ref, &entry.state, entry.bypass);
        // LoadPlugin reports success as an empty error text.
        plugin.ShowStatus(error.empty() ? status::kPluginLoaded : status::kPluginStillMissing);
        break;
      }
      plugin.CommitChainChange();
      break;
    default:
      break;
  }
}

void ContainerControl::AnswerChainMenu(int tag, int chain)
{
  ChainEngine& engine = plugin.Engine();
  if (tag == kTagSelectChain) {
    plugin.SelectChain(chain);
  } else if (tag == kTagChainBypass) {
    plugin.ToggleChainBypass(chain);
  } else if (tag >= kTagCopyToChain && tag < kTagCopyToChain + kNumChains) {
    // The target chain is encoded in the tag: kTagCopyToChain + 2 means chain C. Choosing the
    // chain itself changes nothing, so it leaves without a status or a commit.
    const int target = tag - kTagCopyToChain;
    if (target == chain) return;
    engine.CopyChain(chain, target);
    plugin.ShowStatus(status::kChainCopied);
    plugin.CommitChainChange();
  } else if (tag == kTagClearChain) {
    // All slots are emptied before the single commit, so clearing a chain counts as one change.
    for (int s = 0; s < kSlotsPerChain; ++s) engine.ClearSlot(chain, s);
    plugin.CommitChainChange();
  }
}

}  // namespace pc
