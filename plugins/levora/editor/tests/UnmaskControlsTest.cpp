// The UNMASK menu's presses and hover, and the phase-mode list, on bare controls without a window.
#include <gtest/gtest.h>

#include <vector>

#include "PhaseModeControl.h"
#include "UnmaskControls.h"

namespace {

using namespace levora;
using iplug::igraphics::IMouseMod;

ui::UnmaskItem Row(int32_t slot, bool self = false)
{
  ui::UnmaskItem item;
  item.slot = slot;
  item.name = "Track " + std::to_string(slot);
  item.isSelf = self;
  return item;
}

struct MenuRig {
  ViewModel vm;
  std::vector<int32_t> toggled;
  int closes = 0;
  UnmaskMenuControl menu{vm, [this] { ++closes; }, [this](const ui::UnmaskItem& item) { toggled.push_back(item.slot); }};
};

TEST(LevoraUnmaskMenuTest, PressesToggleRowsCloseOutsideAndDoNothingElsewhereInTheBox)
{
  MenuRig rig;
  rig.vm.unmaskPartners = {Row(3, true), Row(5), Row(9)};  // box 636..976 x 54..228, rows from y 88
  const struct {
    float x, y;
    bool right;
    std::vector<int32_t> toggled;
    int closes;
  } cases[] = {
      {700, 90, false, {3}, 0},     // the viewed track's own row goes to the callback, which ignores it
      {700, 147.9f, false, {5}, 0}, // second row, to its last unit
      {975, 150, true, {9}, 0},     // any button; the right edge of the rows
      {700, 200, false, {}, 0},     // under the last row, inside the box
      {700, 70, false, {}, 0},      // the title
      {635, 120, false, {}, 1},     // left of the box
      {700, 228, false, {}, 1},     // under the box
      {300, 400, false, {}, 1},
  };
  for (const auto& c : cases) {
    rig.toggled.clear();
    rig.closes = 0;
    rig.menu.OnMouseDown(c.x, c.y, IMouseMod(!c.right, c.right));
    EXPECT_EQ(rig.toggled, c.toggled) << c.x << ", " << c.y;
    EXPECT_EQ(rig.closes, c.closes) << c.x << ", " << c.y;
  }
}

TEST(LevoraUnmaskMenuTest, EmptyListHasNoRowToHitAndHoverFollowsThePointer)
{
  MenuRig rig;
  rig.vm.unmaskText = "Keine Überlappung mit anderen Spuren.";
  rig.menu.OnMouseDown(700, 100, IMouseMod(true));
  EXPECT_TRUE(rig.toggled.empty());
  EXPECT_EQ(rig.closes, 0);  // the box keeps one row's height: 54..168
  rig.menu.OnMouseDown(700, 170, IMouseMod(true));
  EXPECT_EQ(rig.closes, 1);

  rig.vm.unmaskPartners = {Row(1, true), Row(2)};
  rig.menu.OnMouseOver(800, 125, IMouseMod());
  EXPECT_EQ(rig.menu.HoveredRow(), 1);
  rig.menu.OnMouseOver(800, 160, IMouseMod());
  EXPECT_EQ(rig.menu.HoveredRow(), -1);
  rig.menu.OnMouseOver(800, 100, IMouseMod());
  rig.menu.OnMouseOut();
  EXPECT_EQ(rig.menu.HoveredRow(), -1);
}

TEST(LevoraPhaseModeTest, ListNamesTheLatencyChecksTheModeAndPassesOnlyModes)
{
  ViewModel vm;
  vm.eqState.mode = 2;
  std::vector<int32_t> chosen;
  PhaseControl control({16, 727, 250, 22}, vm, [&](int32_t m) { chosen.push_back(m); });
  control.OnMouseDown(20, 730, IMouseMod(false, true));
  EXPECT_EQ(control.Menu().NItems(), 0);  // right presses open nothing
  control.OnMouseDown(20, 730, IMouseMod(true));
  ASSERT_EQ(control.Menu().NItems(), 3);
  EXPECT_STREQ(control.Menu().GetItemText(0), "Zero Latency");
  EXPECT_STREQ(control.Menu().GetItemText(1), "Minimum Phase  (31 Samples)");
  EXPECT_STREQ(control.Menu().GetItemText(2), "Linear Phase  (3072 Samples)");
  EXPECT_TRUE(control.Menu().IsItemChecked(2));
  EXPECT_FALSE(control.Menu().IsItemChecked(0));

  for (int k : {1, 3, -1, 0}) control.Choose(k);
  EXPECT_EQ(chosen, (std::vector<int32_t>{1, 0}));

  const struct {
    int mode;
    const char* name;
  } names[] = {{-4, "Zero Latency"}, {0, "Zero Latency"}, {1, "Minimum Phase"}, {2, "Linear Phase"}, {7, "Linear Phase"}};
  for (const auto& n : names) EXPECT_STREQ(ui::PhaseModeName(n.mode), n.name) << n.mode;
}

}  // namespace
