/*
 * Checks how a point on the editor's page is turned into a target, and where menus are anchored,
 * without creating an editor or a plug-in. A test fills a HitContext by hand with page flags, slot
 * states and scroll offsets, then sends a table of points through HitTest and compares complete
 * results. Points sit in pairs around the edges: an area owns its left and top edge but not its
 * right and bottom one. Some tests change the context between two tables, so the order of those
 * assignments matters.
 */
#include <gtest/gtest.h>

#include "Geometry.h"

namespace {

using namespace pc;

// A target outside the chains carries only a code; chain and slot must be -1, or the comparison in
// ExpectHits fails.
HitResult Code(int32_t code) { return {-1, -1, kHitNoKind, code, false}; }
// Targets found by position carry a kind and no code. Group and browser rows reuse the slot
// argument for their row index, with chain -1.
HitResult Kind(int32_t kind, int32_t chain, int32_t slot = -1, bool onButton = false)
{
  return {chain, slot, kind, kCodeNone, onButton};
}

// An expected value of {} is a default HitResult, meaning the point hits nothing.
struct Case {
  float x, y;
  HitResult expected;
};

void ExpectHits(const HitContext& context, std::initializer_list<Case> cases)
{
  // EXPECT_EQ doesn't stop the loop, so one run reports each wrong point with its coordinates.
  for (const Case& c : cases) {
    const HitResult r = HitTest(context, c.x, c.y);
    EXPECT_EQ(r, c.expected) << "at " << c.x << ", " << c.y << ": chain " << r.chain << " slot " << r.slot
                             << " kind " << r.kind << " code " << r.code << " button " << r.onButton;
  }
}

// One slot in each state that matters to the bypass button, indexed [chain][slot]; the other slots
// keep their default.
HitContext RackWithSlots()
{
  HitContext context;
  context.slotStatus[1][3] = kSlotLoaded;
  context.slotStatus[2][0] = kSlotBypassed;
  context.slotStatus[3][7] = kSlotMissing;
  return context;
}

TEST(VersamoGeometry, RackTargetsPerChainColumn)
{
  HitContext context = RackWithSlots();
  // Columns start at 44, 275, 506 and 737 and are 219 wide. Slots are 40 apart but 35 high, so
  // slot 0 covers y 168 to 203 and 203.5 falls in the gap.
  ExpectHits(context, {
      {43.9f, 200, {}},                                    // left of chain A
      {54, 106, Kind(kHitChainHeader, 0)},                 // first point of a header
      {208.9f, 106, Kind(kHitChainHeader, 0)},             // header's last column
      {209, 106, Kind(kHitChainBypass, 0)},
      {252.9f, 157.9f, Kind(kHitChainBypass, 0)},
      {263, 130, {}},                                      // the gap after chain A's column
      {275 + 165, 157.9f, Kind(kHitChainBypass, 1)},
      {275 + 10, 168, Kind(kHitSlot, 1, 0)},
      {275 + 178.9f, 290, Kind(kHitSlot, 1, 3)},           // loaded slot, just left of its button
      {275 + 179, 290, Kind(kHitSlot, 1, 3, true)},        // loaded slot's bypass button
      {275 + 100, 203.5f, {}},                             // between two slots
      {506 + 200, 170, Kind(kHitSlot, 2, 0, true)},        // bypassed slot keeps its button
      {737 + 200, 168 + 7 * 40, Kind(kHitSlot, 3, 7)},     // missing slot has no button
      {737 + 200, 168, Kind(kHitSlot, 3, 0)},              // nor an empty one
      {100, 560, Kind(kHitMatch, 0)},
      {100, 600, Kind(kHitTrim, 0)},
      {100, 640, {}},                                      // DRY / WET only in rack mode
      {500, 10, {}},
  });
  // The point that missed in the previous table now hits; x 960 lies right of chain D, which ends
  // at 737 + 219 = 956.
  context.mode = 1;
  ExpectHits(context, {{100, 640, Kind(kHitDryWet, 0)}, {960, 640, {}}});
}

TEST(VersamoGeometry, HeaderTargetsAndTheModeSwitchDuringTheBlindTest)
{
  HitContext context;
  // Kept in a named list because the same points must give the same results before and during the
  // blind test.
  const std::initializer_list<Case> header = {
      {40, 32, Code(kCodeLogo)},           {399.9f, 85.9f, Code(kCodeLogo)},
      {802, 38, Code(kCodeRescan)},        {694, 77.9f, Code(kCodeBlind)},
      {953.9f, 38, Code(kCodeSettingsGear)}, {904, 50, {}},
  };
  ExpectHits(context, header);
  ExpectHits(context, {{548.9f, 50, Code(kCodeModeCompare)}, {549, 50, Code(kCodeModeRack)}});
  context.blindActive = true;
  ExpectHits(context, header);
  ExpectHits(context, {{500, 50, {}}, {600, 50, {}}});
}

TEST(VersamoGeometry, BlindTestTurnsTheRackIntoListeningColumns)
{
  HitContext context = RackWithSlots();
  context.blindActive = true;
  // The point at 375, 290 lies on chain B's loaded slot, yet the column must win and report no
  // slot.
  ExpectHits(context, {
      {44, 96, Kind(kHitBlindColumn, 0)},
      {262.9f, 673.9f, Kind(kHitBlindColumn, 0)},
      {263, 300, {}},
      {494, 290, {}},  // the gap after column B
      {275 + 100, 290, Kind(kHitBlindColumn, 1)},
      {737, 400, Kind(kHitBlindColumn, 3)},
      {955.9f, 674, {}},
  });
}

TEST(VersamoGeometry, BrowserPageTargetsAndRowsThatExist)
{
  HitContext context = RackWithSlots();
  context.browserOpen = true;
  context.settingsOpen = true;  // the browser wins
  context.groupCount = 12;
  context.groupScroll = 2;
  context.rowCount = 20;
  context.listScroll = 14;
  // Row index is scroll plus rows down from the top: y 619 is (619 - 276) / 38 = 9 rows down, plus
  // 2 gives group 11.
  ExpectHits(context, {
      {898, 106, Code(kCodeBrowserClose)},
      {64, 158, Code(kCodeSearchField)},
      {620, 180, Code(kCodeFormatFilter)},
      {698.9f, 180, Code(kCodeFormatFilter)},
      {699, 180, Code(kCodeFormatFilter + 1)},
      {935.9f, 180, Code(kCodeFormatFilter + 3)},  // the last segment takes the remainder
      {181.9f, 240, Code(kCodeGroupByType)},
      {182, 240, Code(kCodeGroupByVendor)},
      {100, 276, Kind(kHitGroupRow, -1, 2)},
      {100, 276 + 38 * 9 + 1, Kind(kHitGroupRow, -1, 11)},
      {100, 659.9f, {}},  // row 12 of 12 groups does not exist
      {400, 260, Kind(kHitBrowserRow, -1, 14)},
      {400, 260 + 40 * 5 + 39, Kind(kHitBrowserRow, -1, 19)},
      {400, 260 + 40 * 6, {}},  // row 20 of 20 rows does not exist
      {605, 180, {}},
      {310, 300, {}},  // a loaded slot of the rack lies under the browser's gap
  });
  // Unscrolled with 25 rows, the list's last visible row is (659.9 - 260) / 40, cut to 9.
  context.listScroll = 0;
  context.rowCount = 25;
  ExpectHits(context, {{400, 659.9f, Kind(kHitBrowserRow, -1, 9)}});
}

TEST(VersamoGeometry, SettingsPageTargets)
{
  HitContext context;
  context.settingsOpen = true;
  ExpectHits(context, {
      {80, 202, Code(kCodeMeasure)},
      {248, 249.9f, Code(kCodeMeasure + 1)},
      {583.9f, 220, Code(kCodeMeasure + 2)},
      {131.9f, 400, Code(kCodeResponseMinus)},
      {200, 400, {}},
      {260, 400, Code(kCodeResponsePlus)},
      {403.9f, 400, Code(kCodeRangeMinus)},
      {532, 425.9f, Code(kCodeRangePlus)},
      {80, 480, Code(kCodeResetIntegrated)},
      {330, 500, {}},
      {100, 560, {}},  // MATCH of the rack is hidden
  });
}

TEST(VersamoGeometry, AboutPageBlocksEverythingButTheLink)
{
  HitContext context = RackWithSlots();
  context.aboutOpen = true;
  context.browserOpen = true;
  // The browser is open too, so this also proves that the about page takes precedence over it.
  ExpectHits(context, {
      {226, 303, Code(kCodeWebLink)},
      {475.9f, 330.9f, Code(kCodeWebLink)},
      {476, 310, {}},
      {802, 50, {}},   // RESCAN
      {100, 50, {}},   // logo
      {275 + 179, 290, {}},
  });
}

TEST(VersamoGeometry, MenusOpenAtTheirChainHeaderOrSlot)
{
  // Slot -1 selects the chain header. Otherwise the top is 168 + 40 * slot, so slot 7 gives 448;
  // the left is the column's plus 10.
  EXPECT_EQ(MenuAnchor(2, -1), (Rect{516, 106, 199, 52}));
  EXPECT_EQ(MenuAnchor(3, 7), (Rect{747, 448, 199, 35}));
  EXPECT_EQ(MenuAnchor(0, 0), (Rect{54, 168, 199, 35}));
}

}  // namespace
