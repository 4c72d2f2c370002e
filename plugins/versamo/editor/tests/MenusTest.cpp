/*
 * Checks the entry lists built for a chain, a slot and the effect chooser. Texts reduces a menu to
 * its wording, so one comparison fixes both content and order, with separators showing up as empty
 * strings. Flags and tags are then read by position, so an entry added to a menu shifts the
 * indexes used here.
 */
#include <gtest/gtest.h>

#include "Menus.h"

namespace {

using namespace pc;

std::vector<std::string> Texts(const std::vector<MenuEntry>& entries)
{
  std::vector<std::string> texts;
  for (const MenuEntry& e : entries)
    texts.push_back(e.text);
  return texts;
}

TEST(VersamoMenus, ChainMenuFollowsModeAndSwitches)
{
  const std::vector<MenuEntry> compare = ChainMenuEntries(2, false, false, false);
  EXPECT_EQ(Texts(compare),
            (std::vector<std::string>{"Chain C", "Listen", "Bypass chain", "Copy (with settings)", "", "Clear chain"}));
  EXPECT_EQ(compare[0].flags, kMenuTitle);
  EXPECT_EQ(compare[4].flags, kMenuSeparator);
  EXPECT_EQ(compare[5].tag, kTagClearChain);
  // The submenu leaves out the chain it is opened for. Tags carry the target chain, not the
  // position: the third entry, at index 2, is chain D and has offset 3.
  const std::vector<MenuEntry>& copy = compare[3].submenu;
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(Texts(copy), (std::vector<std::string>{"to chain A", "to chain B", "to chain D"}));
  EXPECT_EQ(copy[2].tag, kTagCopyToChain + 3);

  // The rack switch words the second entry only in rack mode; the last case has rackOn set and
  // still reads "Listen". The tag stays the same for all three wordings.
  struct Case {
    bool rackMode, rackOn, bypassed;
    const char* select;
    int32_t bypassFlags;
  } cases[] = {{true, true, false, "Switch off", 0}, {true, false, true, "Switch on", kMenuChecked},
               {false, true, true, "Listen", kMenuChecked}};
  for (const Case& c : cases) {
    const std::vector<MenuEntry> menu = ChainMenuEntries(0, c.rackMode, c.rackOn, c.bypassed);
    EXPECT_EQ(menu[1].text, c.select);
    EXPECT_EQ(menu[1].tag, kTagSelectChain);
    EXPECT_EQ(menu[2].flags, c.bypassFlags);
  }
  // A chain index past the end is named as the last chain.
  EXPECT_EQ(ChainMenuEntries(7, false, false, false)[0].text, "Chain D");
}

TEST(VersamoMenus, SlotMenuForLoadedBypassedMissingAndEmptySlots)
{
  PluginRef ref;
  ref.path = "/usr/lib/vst3/Echo.vst3";
  ref.name = "Echo";

  SlotInfo bypassed{ref, true, true, ""};
  const std::vector<MenuEntry> loaded = SlotMenuEntries(bypassed);
  EXPECT_EQ(Texts(loaded), (std::vector<std::string>{"Open plugin", "Replace \xE2\x80\xA6", "Bypass", "", "Remove"}));
  EXPECT_EQ(loaded[0].flags, 0);
  EXPECT_EQ(loaded[2].flags, kMenuChecked);

  // A slot with a plug-in set but not loaded puts its error text on top as a title and adds the
  // retry entry. Bypass is disabled yet keeps its check mark, so the two flags are combined.
  SlotInfo missing{ref, false, true, "PLUGIN NOT FOUND"};
  const std::vector<MenuEntry> menu = SlotMenuEntries(missing);
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"PLUGIN NOT FOUND", "Try loading again", "Open plugin",
                                                   "Replace \xE2\x80\xA6", "Bypass", "", "Remove"}));
  EXPECT_EQ(menu[0].flags, kMenuTitle);
  EXPECT_EQ(menu[1].tag, kTagTryAgain);
  EXPECT_EQ(menu[2].flags, kMenuDisabled);
  EXPECT_EQ(menu[4].flags, kMenuDisabled | kMenuChecked);
  EXPECT_EQ(menu[6].tag, kTagRemove);

  // A default SlotInfo has no plug-in set, and the empty list means there is no menu to show.
  EXPECT_TRUE(SlotMenuEntries(SlotInfo{}).empty());
}

TEST(VersamoMenus, EffectChooserTagsByPosition)
{
  PluginRef a, b;
  a.name = "Left";
  b.name = "Right";
  const std::vector<MenuEntry> entries = EffectChooserEntries({a, b});
  EXPECT_EQ(Texts(entries), (std::vector<std::string>{"Left", "Right"}));
  EXPECT_EQ(entries[1].tag, kTagEffect + 1);
}

}  // namespace
