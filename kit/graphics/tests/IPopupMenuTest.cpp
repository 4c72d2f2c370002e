/*
 * Walks one menu through adding, checking, disabling, removing and choosing items, so the later
 * expectations rest on the indices left by the calls before them.
 */
#include "kit/graphics/IPopupMenu.h"

#include <gtest/gtest.h>

namespace iplug::igraphics {
namespace {

TEST(IPopupMenuTest, ItemsChecksAndChoosability)
{
  IPopupMenu menu("Root", {"A", "B", "C"});
  EXPECT_EQ(menu.NItems(), 3);
  menu.AddSeparator(1);
  // The separator takes index 1, pushing B to 2 and C to 3.
  EXPECT_STREQ(menu.GetItemText(2), "B");
  EXPECT_FALSE(menu.GetItem(1)->GetIsChoosable());
  menu.CheckItemAlone(3);
  EXPECT_TRUE(menu.IsItemChecked(3));
  EXPECT_FALSE(menu.IsItemChecked(0));
  menu.SetItemEnabled(0, false);
  EXPECT_FALSE(menu.GetItem(0)->GetIsChoosable());
  EXPECT_EQ(menu.GetItem(9), nullptr);
  EXPECT_STREQ(menu.GetItemText(-1), "");
  menu.RemoveItem(1);
  EXPECT_EQ(menu.NItems(), 3);
  auto* item = menu.AddItem("Sub", new IPopupMenu("", {"x"}));
  EXPECT_FALSE(item->GetIsChoosable());
  EXPECT_EQ(item->GetSubmenu()->NItems(), 1);
  // With the separator gone the rows are A, B, C, Sub, so index 2 is C.
  menu.SetChosenItemIdx(2);
  EXPECT_STREQ(menu.GetChosenItem()->GetText(), "C");
  menu.Clear();
  EXPECT_EQ(menu.GetChosenItem(), nullptr);
}

}  // namespace
}  // namespace iplug::igraphics
