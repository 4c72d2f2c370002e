/*
 * Pins the geometry of the view to pixel numbers. The ViewLayout tests build a whole layout from a
 * state made of a layout text, a window size and some parameters, then compare rectangles. The
 * ModuleAreaGeometry tests call the split arithmetic directly: sizes from weights, child
 * rectangles, splitter bars, minimum extents and dragging. The ModuleInnerGeometry tests look at
 * what lies inside a module's frame. A changed margin, gap or limit shows up here as a wrong
 * number, often in several tests at once.
 */
#include <gtest/gtest.h>

#include "SettingsRows.h"
#include "ViewTestSupport.h"

using namespace glimra::test;

TEST(ViewLayout, DefaultLayoutAt1100x640)
{
  const ViewLayout l = BuildLayout(StateWith("T:0;max=-1"));
  // The area leaves 8 px at each side, 48 above and 32 below: 1100 - 16 = 1084 and 640 - 80 = 560.
  ExpectRect(l.moduleArea, 8, 48, 1084, 560, "module area");
  ExpectRect(l.moduleFrame[0], 8, 48, 1084, 560, "spectrum frame");
  // The buttons count from the frame's right edge at 1092: 1092 - 14 - 24 = 1054, then 6 px of
  // space and another 24 give 1024. The handle is centred: 8 + 1084 / 2 - 22 = 528.
  ExpectRect(l.moduleSettingsButton[0], 1054, 59, 24, 24, "settings button");
  ExpectRect(l.moduleCloseButton[0], 1024, 59, 24, 24, "close button");
  ExpectRect(l.moduleMoveHandle[0], 528, 49, 44, 16, "move handle");
  EXPECT_TRUE(l.splitBars.empty());
  for (int k = 1; k < kModuleKindCount; ++k) EXPECT_FALSE(l.moduleFrame[k].Present()) << k;
}

TEST(ViewLayout, MaximisedModuleFillsTheAreaAlone)
{
  ViewState s = StateWith("T:H(0@0.5,1@0.5);max=1");
  const ViewLayout l = BuildLayout(s);
  ASSERT_EQ(l.modules.size(), 1u);
  EXPECT_EQ(l.modules[0].kind, 1);
  ExpectRect(l.moduleFrame[1], 8, 48, 1084, 560, "maximised");
  EXPECT_TRUE(l.splitBars.empty());
  EXPECT_FALSE(l.moduleFrame[0].Present());
}

TEST(ViewLayout, EmptyTreeHasNoModulesOrBars)
{
  const ViewLayout l = BuildLayout(StateWith("T:;max=-1"));
  EXPECT_TRUE(l.modules.empty());
  EXPECT_TRUE(l.splitBars.empty());
}

TEST(ModuleAreaGeometry, SplitSizes)
{
  // The 6 px gaps come off first and the weights share the rest: 1000 - 6 = 994, of which 0.7 is
  // 695.8. Three children need 12 px for gaps alone, so a length of 8 leaves them 0 each.
  struct Case {
    float length;
    std::vector<float> weights, sizes;
  } cases[] = {
      {1000, {0.7f, 0.3f}, {695.8f, 298.2f}},
      {1000, {0.0f, 1.0f}, {994.0f * 0.01f / 1.01f, 994.0f / 1.01f}},  // weight 0 counts as 0.01
      {8, {1.0f, 1.0f, 1.0f}, {0, 0, 0}},                           // shorter than the gaps
      {500, {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<float> got = SplitSizes(c.length, c.weights);
    ASSERT_EQ(got.size(), c.sizes.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.sizes[i], 1e-3) << c.length << " " << i;
  }
}

TEST(ModuleAreaGeometry, ChildrenStillAdvanceByTheGapWhenTooShort)
{
  const ModuleLayout layout = LayoutFromText("T:H(0@0.3333,1@0.3333,2@0.3334);max=-1");
  // Only 8 px for two gaps of 6: the children get width 0 but still start at 100, 106 and 112, the
  // last one beyond the area's right edge at 108.
  const ViewRect area{100, 0, 8, 50};
  EXPECT_FLOAT_EQ(ChildRect(layout.root, area, 1).x, 106);
  EXPECT_FLOAT_EQ(ChildRect(layout.root, area, 2).x, 112);
}

TEST(ModuleAreaGeometry, SideBySideBarSitsBehindTheFirstChild)
{
  const ModuleLayout layout = LayoutFromText("T:H(0@0.7,1@0.3);max=-1");
  std::vector<SplitterBar> bars;
  std::vector<int32_t> path;
  CollectSplitters(layout.root, {0, 0, 1000, 400}, path, bars);
  ASSERT_EQ(bars.size(), 1u);
  ExpectRect(bars[0].rect, 695.8f, 0, 6, 400, "bar");
  // The flag tells the direction of the split, not of the bar: side by side gives false although
  // the bar stands upright. An empty path means the root split.
  EXPECT_FALSE(bars[0].vertical);
  EXPECT_TRUE(bars[0].path.empty());
}

TEST(ModuleAreaGeometry, BarsOfNestedSplitsInTreeOrder)
{
  // H(V(0,5), 1): each split's bar is listed before the bars inside the child in front of it.
  const ModuleLayout layout = LayoutFromText("T:H(V(0@0.5,5@0.5)@0.6,1@0.4);max=-1");
  std::vector<SplitterBar> bars;
  std::vector<int32_t> path;
  CollectSplitters(layout.root, {0, 0, 1000, 600}, path, bars);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_FALSE(bars[0].vertical);
  EXPECT_TRUE(bars[0].path.empty());
  EXPECT_TRUE(bars[1].vertical);
  // A path lists the child indices from the root down to the split, so {0} is the root's first
  // child.
  EXPECT_EQ(bars[1].path, std::vector<int32_t>{0});
  // The inner bar spans the whole first child, which starts at x = 0 and ends where the root's bar
  // begins, at 994 * 0.6 = 596.4.
  EXPECT_FLOAT_EQ(bars[1].rect.w, bars[0].rect.x);
}

TEST(ModuleAreaGeometry, MinimumExtent)
{
  const ModuleLayout layout = LayoutFromText("T:V(5@0.5,6@0.5);max=-1");
  // Along the split the children's minimum heights and the gap add up, here to 296; across it, in
  // the next line, they are not added.
  EXPECT_FLOAT_EQ(MinimumExtent(layout.root, true), 140 + 150 + 6);
  EXPECT_FLOAT_EQ(MinimumExtent(layout.root, false), 280);
}

TEST(ModuleAreaGeometry, SplitDragStopsAtMinimumSizes)
{
  // SPECTRUM (min width 300) beside LOUDNESS (min width 230) in 1000 px.
  const ModuleLayout start = LayoutFromText("T:H(0@0.5,1@0.5);max=-1");
  const ViewRect area{0, 0, 1000, 500};
  std::vector<SplitterBar> bars;
  std::vector<int32_t> path;
  CollectSplitters(start.root, area, path, bars);
  ASSERT_EQ(bars.size(), 1u);
  struct Case {
    float delta, leftWidth;
  } cases[] = {{0, 497}, {-100, 397}, {-500, 300}, {+100, 597}, {+1000, 994 - 230}};
  // The drag starts from (1000 - 6) / 2 = 497. Moving by -500 would give -3 and stops at 300;
  // moving by +1000 stops at 764, which leaves LOUDNESS its 230.
  for (const Case& c : cases) {
    // A fresh copy for each case, because DragSplitter changes the weights in the tree and the
    // deltas here count from the starting position.
    LayoutNode root = start.root;
    DragSplitter(root, bars[0], c.delta, area);
    EXPECT_NEAR(ChildRect(root, area, 0).w, c.leftWidth, 0.05) << c.delta;
  }
  // A bar whose path no longer leads to a split of its orientation changes nothing.
  SplitterBar stale = bars[0];
  stale.vertical = true;
  LayoutNode root = start.root;
  DragSplitter(root, stale, -100, area);
  EXPECT_FLOAT_EQ(root.children[0].weight, start.root.children[0].weight);
  stale = bars[0];
  // The root has two children, so index 3 leads nowhere and the drag must leave the weights alone.
  stale.path = {3};
  DragSplitter(root, stale, -100, area);
  EXPECT_FLOAT_EQ(root.children[0].weight, start.root.children[0].weight);
}

TEST(ViewLayout, AudioPillNeedsRoom)
{
  struct Case {
    float width;
    bool present;
    ViewRect pill;
  } cases[] = {{900, true, {386, 10, 162, 28}}, {887, false, {}}, {1100, true, {488, 10, 260, 28}}};
  for (const Case& c : cases) {
    ViewState s = StateWith("T:0;max=-1", c.width, 640);
    s.audio.hasHost = true;
    const ViewLayout l = BuildLayout(s);
    EXPECT_EQ(l.audioPill.Present(), c.present) << c.width;
    if (c.present) ExpectRect(l.audioPill, c.pill.x, c.pill.y, c.pill.w, c.pill.h, "pill");
  }
  EXPECT_FALSE(BuildLayout(StateWith("T:0;max=-1", 900, 640)).audioPill.Present()) << "plug-ins have none";
}

TEST(ViewLayout, PresetsMenuGrowsWithUserPresets)
{
  ViewState s = StateWith("T:0;max=-1");
  ViewLayout l = BuildLayout(s);
  EXPECT_FLOAT_EQ(l.savePresetRow.y, 254);
  EXPECT_FLOAT_EQ(l.presetsMenu.h, 250);
  EXPECT_EQ(l.presetRows.size(), 3u);
  s.userPresets.resize(2);
  l = BuildLayout(s);
  EXPECT_FLOAT_EQ(l.savePresetRow.y, 286);
  EXPECT_FLOAT_EQ(l.presetsMenu.h, 282);
  EXPECT_EQ(l.presetRows.size(), 5u);
  // Only user presets have a delete box, so index 1 here belongs to the last of the five preset
  // rows.
  ASSERT_EQ(l.presetDeleteButtons.size(), 2u);
  ExpectRect(l.presetDeleteButtons[1], 1100 - 470 + 240, 248, 28, 24, "delete box");
}

TEST(ViewLayout, SettingsGridPitchIsLimited)
{
  struct Case {
    // The pitch is (height - 278) / 6, kept between 34 and 50: height 450 would give 28.7 and 640
    // would give 60.3.
    float height, pitch;
  } cases[] = {{450, 34}, {540, (540 - 278) / 6.0f}, {640, 50}, {1600, 50}};
  for (const Case& c : cases) {
    const ViewLayout l = BuildLayout(StateWith("T:0;max=-1", 1100, c.height));
    EXPECT_NEAR(l.gridRowY[1] - l.gridRowY[0], c.pitch, 1e-3) << c.height;
  }
}

TEST(ViewLayout, SettingsRowsOfAModule)
{
  ViewState s = StateWith("T:0;max=-1");
  s.settingsOpen = true;
  // GONIOMETER's seven rows are all in the right column of the catalogue: they flow down the left column.
  s.settingsModule = 4;
  ViewLayout l = BuildLayout(s);
  // Rows are indexed by their place in the whole catalogue, whichever module is shown; row - 31 is
  // the place on this page.
  for (int row = 31; row <= 37; ++row) {
    EXPECT_FLOAT_EQ(l.settingsRowLabelX[size_t(row)], l.gridLeftX) << row;
    const ViewRect& r = l.settingsRowRects[size_t(row)];
    EXPECT_FLOAT_EQ(r.y + r.h / 2, l.gridRowY[row - 31]) << row;
    EXPECT_FLOAT_EQ(r.x + r.w, l.gridLeftColumnRight) << row;
  }
  // SPECTRUM keeps the catalogue's columns: "Peak hold" is the first right row, a 26 px switch.
  s.settingsModule = 0;
  l = BuildLayout(s);
  EXPECT_FLOAT_EQ(l.settingsRowLabelX[6], l.gridRightColumnX);
  ExpectRect(l.settingsRowRects[6], l.gridRightX - 52, l.gridRowY[0] - 13, 52, 26, "switch row");
  // The eighth left row of SPECTRUM ("Level colours") lies over the seventh.
  EXPECT_FLOAT_EQ(l.settingsRowRects[13].y + 15, l.gridRowY[6]);
  EXPECT_EQ(l.settingsRowRects.size(), SettingsRows().size());
}

TEST(ViewLayout, AudioPageChannelPairs)
{
  struct Case {
    int channels;
    size_t pairs;
  } cases[] = {{0, 1}, {4, 2}, {5, 3}, {17, 8}, {64, 8}};
  for (const Case& c : cases) {
    ViewState s = StateWith("T:0;max=-1");
    s.audio.hasHost = true;
    s.settingsOpen = true;
    s.settingsTab = 7;
    s.audio.inputChannelCount = c.channels;
    EXPECT_EQ(BuildLayout(s).channelPairButtons.size(), c.pairs) << c.channels;
  }
}

TEST(ModuleInnerGeometry, LevelIsWideOnlyWhenWiderThanTallAndBroadEnough)
{
  struct Case {
    float w, h;
    bool wide;
  } cases[] = {{400, 200, true}, {300, 200, false}, {400, 500, false}};
  for (const Case& c : cases) {
    const LevelGeometry g = LevelModuleGeometry({0, 0, c.w, c.h}, false);
    EXPECT_EQ(g.wide, c.wide) << c.w << "x" << c.h;
    if (c.wide) {
      EXPECT_FLOAT_EQ(g.readout.w, 230);
      EXPECT_FLOAT_EQ(g.readout.x + g.readout.w, c.w - 14);
      EXPECT_FLOAT_EQ(g.scale.h, 26);
      EXPECT_FLOAT_EQ(g.bars[1].y - (g.bars[0].y + g.bars[0].h), 34);
    } else {
      EXPECT_FLOAT_EQ(g.bars[0].x, 14);
      EXPECT_FLOAT_EQ(g.bars[1].x + g.bars[1].w, c.w - 14);
      EXPECT_FLOAT_EQ(g.button.y + g.button.h, c.h - 14);
    }
  }
}

TEST(ModuleInnerGeometry, SpectrumHeaderRow)
{
  ViewState s = StateWith("T:0;max=-1");
  s.params[2] = 4;  // LEFT and RIGHT
  const ViewLayout l = BuildLayout(s);
  ExpectRect(l.spectrumHeaderItems[0], 8 + 19, 48 + 23 - 12, 82.4f, 24, "LEFT");
  ExpectRect(l.spectrumHeaderItems[1], 8 + 19 + 82.4f + 14, 59, 93, 24, "RIGHT");
  EXPECT_NEAR(l.spectrumHeaderItems[2].w, 135.4f, 1e-3);
  s.params[2] = 2;
  EXPECT_FALSE(BuildLayout(s).spectrumHeaderItems[1].Present());
}

TEST(ModuleInnerGeometry, PhaseBandsAlignWithTheSpectrumAbove)
{
  const ViewLayout l = BuildLayout(StateWith("T:V(0@0.6,9@0.4);max=-1"));
  EXPECT_FLOAT_EQ(l.phasePlot.x, l.spectrumPlot.x);
  EXPECT_FLOAT_EQ(l.phasePlot.w, l.spectrumPlot.w);
}

TEST(ModuleInnerGeometry, LoudnessArrangement)
{
  struct Case {
    float w, h;
    bool curve;
    bool graph, historyButton, beside;
  } cases[] = {
      {600, 300, true, true, true, true},
      {450, 500, true, true, true, false},
      {600, 300, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The window is the wanted frame plus the margins around the module area, so 616x380 gives a
    // 600x300 frame. The ASSERT below guards this sum.
    ViewState s = StateWith("T:1;max=-1", c.w + 16, c.h + 80);
    s.params[46] = c.curve ? 1 : 0;
    const ViewLayout l = BuildLayout(s);
    ASSERT_FLOAT_EQ(l.moduleFrame[1].w, c.w);
    EXPECT_EQ(l.loudnessGraph.Present(), c.graph) << c.w << "x" << c.h;
    EXPECT_EQ(l.loudnessHistoryButton.Present(), c.historyButton) << c.w << "x" << c.h;
    if (c.graph) {
      EXPECT_EQ(l.loudnessGraph.x < l.loudnessReadout.x, c.beside) << c.w << "x" << c.h;
    }
  }
}

TEST(ModuleInnerGeometry, MonoVuHasOneFace)
{
  ViewState s = StateWith("T:2;max=-1");
  s.params[19] = 1;
  ViewLayout l = BuildLayout(s);
  EXPECT_TRUE(l.vuFaces[0].Present());
  EXPECT_FALSE(l.vuFaces[1].Present());
  s.params[19] = 0;
  l = BuildLayout(s);
  EXPECT_TRUE(l.vuFaces[1].Present());
}

TEST(ViewLayout, AboutCardScalesWithTheWindow)
{
  ViewLayout l = BuildLayout(StateWith("T:0;max=-1", 900, 540));
  // The scale is (height - 40) / 372, at most 1.35. In the large window the cap holds: 540 * 1.35
  // = 729 wide and, rounded, 372 * 1.35 = 502 high, centred at (1600 - 502) / 2 = 549 from the
  // top.
  EXPECT_NEAR(l.aboutScale, 500.0f / 372, 1e-5);
  l = BuildLayout(StateWith("T:0;max=-1", 2600, 1600));
  EXPECT_FLOAT_EQ(l.aboutScale, 1.35f);
  ExpectRect(l.aboutCard, 936, 549, 729, 502, "card");
}
