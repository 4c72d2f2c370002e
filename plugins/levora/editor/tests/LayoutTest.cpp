/*
 * Pins the editor's geometry as plain numbers, without opening a window. Each test passes sizes or
 * drag distances to the layout functions and compares what they return with literal values. The
 * tests share no state, so they can run in any order. Apart from the zoom checks, floats are
 * compared exactly, so even a one-unit shift fails.
 */
#include <gtest/gtest.h>

#include "Layout.h"

namespace {

using namespace levora::ui;

TEST(LevoraLayout, MasterPageGrowsMapAndMixerWithTheHeight)
{
  struct Case {
    // In each row mixerTop is mapHeight + 282 and 44 units stay free below the mixer, as in 740 -
    // 411 - 285.
    float height, mapHeight, mixerTop, mixerHeight;
  } cases[] = {{740, 129, 411, 285}, {844, 170, 452, 348}, {944, 220, 502, 398}};
  for (const Case& c : cases) {
    const MasterLayout L = ComputeMainLayout(760, c.height);
    EXPECT_EQ(L.mapHeight, c.mapHeight) << c.height;
    EXPECT_EQ(L.mixerTop, c.mixerTop) << c.height;
    EXPECT_EQ(L.mixerHeight, c.mixerHeight) << c.height;
  }
  const MasterLayout L = ComputeMainLayout(760, 740);
  EXPECT_EQ(L.learnAll.w, 173);
  EXPECT_EQ(L.stageAll.x, 202);
  EXPECT_EQ(L.resetAll.x, 384);
  EXPECT_EQ(L.modeSwitch.x, 760 - 312);
  // Both sit 6 units inside their areas: 129 - 2 * 6 = 117, and 411 + 6 = 417 for the mixer.
  EXPECT_EQ(L.pinkMap.h, 117);
  EXPECT_EQ(L.mixer.y, 417);
  EXPECT_EQ(L.dcaFader.x, 760 - 194);
}

TEST(LevoraLayout, ViewSizesAndLimits)
{
  struct Case {
    int view;
    float scale;
    // The track page's upper limit follows the scale only between 1 and 2: 3.0 gives 2 * 380 =
    // 760, 0.5 gives 380.
    int minW, maxW, minH, maxH;
  } cases[] = {{kTrackView, 3.0f, 380, 760, 724, 1448},  {kTrackView, 0.5f, 380, 380, 724, 724},
               {kTrackView, 1.5f, 380, 570, 724, 1086},  {kMasterView, 3.0f, 760, 2400, 740, 1600},
               {kEqView, 1.0f, 1040, 1040, 760, 760}};
  for (const Case& c : cases) {
    const SizeRange r = SizeLimits(c.view, c.scale);
    EXPECT_EQ(r.min.width, c.minW) << c.view << " " << c.scale;
    EXPECT_EQ(r.max.width, c.maxW) << c.view << " " << c.scale;
    EXPECT_EQ(r.min.height, c.minH) << c.view << " " << c.scale;
    EXPECT_EQ(r.max.height, c.maxH) << c.view << " " << c.scale;
  }
  // A master size below the minimum is raised to 760 x 740.
  EXPECT_EQ(ViewSize(kMasterView, 700, 700).width, 760);
  EXPECT_EQ(ViewSize(kMasterView, 700, 700).height, 740);
  EXPECT_EQ(ViewSize(kMasterView, 1200, 900).width, 1200);
  EXPECT_EQ(ViewSize(kMasterView, 1200, 900).height, 900);
  EXPECT_EQ(ViewSize(kTrackView, 1200, 900).width, 380);
  EXPECT_EQ(ViewSize(kEqView, 0, 0).height, 760);
}

TEST(LevoraLayout, CornerDragProposesZoomInSteps)
{
  // The width alone would give 1.10, the height about 1.052.
  EXPECT_FLOAT_EQ(ProposedZoom(1.0f, 380, 724, 38, 38), 1.05f);
  EXPECT_FLOAT_EQ(ProposedZoom(1.0f, 380, 724, -20, -20), 1.0f);
  EXPECT_FLOAT_EQ(ProposedZoom(1.5f, 380, 724, 1000, 2000), 2.0f);
  EXPECT_FLOAT_EQ(ProposedZoom(1.0f, 0, 0, 5, 5), 2.0f);  // a collapsed window cannot divide by zero
}

TEST(LevoraLayout, ListRowsAndTitle)
{
  // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ((Rect{0, 0, 100, 116}.ListRowCount(4)), 5);
  // The height caps the rows, here at 6 for 116 units.
  EXPECT_EQ((Rect{0, 0, 100, 116}.ListRowCount(10)), 6);
  EXPECT_EQ((Rect{0, 0, 100, 30}.ListRowCount(3)), 1);
  EXPECT_EQ((Rect{0, 0, 100, 116}.ListRowCount(0)), 5);
  const Rect track = TitleRect(kTrackView, 380, 724);
  EXPECT_EQ(track.x, 110);
  EXPECT_EQ(track.y, 682);
  const Rect master = TitleRect(kMasterView, 760, 740);
  EXPECT_EQ(master.x, 400);
  EXPECT_EQ(master.w, 150);
  const BandPanelLayout panel = ComputePanelLayout({10, 20, 328, 170});
  EXPECT_EQ(panel.firstRow[1].x, 24 + 75);
  // The third box starts three 75-unit columns plus 40 after the inset edge at 10 + 14.
  EXPECT_EQ(panel.boxes[2].x, 24 + 225 + 40);
}

}  // namespace
