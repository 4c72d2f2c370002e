// Region rectangles at the default size, the smallest size and each size threshold; control cells; lane picking.
#include <gtest/gtest.h>

#include "EditorDrawing.h"
#include "EditorLayout.h"
#include "LaneGeometry.h"

namespace brakkor::ui {
namespace {

void ExpectRect(const Rect& r, float x, float y, float w, float h, const char* what)
{
  EXPECT_FLOAT_EQ(r.x, x) << what;
  EXPECT_FLOAT_EQ(r.y, y) << what;
  EXPECT_FLOAT_EQ(r.w, w) << what;
  EXPECT_FLOAT_EQ(r.h, h) << what;
}

TEST(BrakkorLayout, DefaultSizeRegions)
{
  const EditorLayout& l = ComputeEditorLayout(1280, 760);
  ExpectRect(l.laneRect, 16, 76, 1248, 494, "lane");
  ExpectRect(l.lanePlot, 78, 114, 1174, 426, "plot");
  ExpectRect(l.overviewStrip, 16, 576, 1248, 18, "strip");
  ExpectRect(l.levellingBarRow, 16, 600, 1248, 40, "bar row");
  ExpectRect(l.controlPanel, 16, 646, 1248, 104, "panel");
  ExpectRect(l.bypassButton, 1064, 23, 156, 30, "bypass");
  ExpectRect(l.soloButton, 906, 23, 150, 30, "solo");
  ExpectRect(l.phaseButton, 760, 22, 134, 32, "phase");
  ExpectRect(l.analyseButton, 616, 22, 136, 32, "analyse");
  EXPECT_FLOAT_EQ(l.controlCells[0].w, 183.6f);
  EXPECT_FLOAT_EQ(l.controlCells[5].y, 700);
  // The cells end 12 px left of the detection mode selector.
  EXPECT_NEAR(l.controlCells[4].Right(), l.detectionModeSelector.x - 12, 1e-3);
  // The snapshot's lane rectangles, in order.
  const LaneLayout& lanes = SharedLaneLayout();
  EXPECT_FLOAT_EQ(lanes.lane.y, 76);
  EXPECT_FLOAT_EQ(lanes.plot.x, 78);
  EXPECT_FLOAT_EQ(lanes.plot.w, 1174);
  EXPECT_FLOAT_EQ(lanes.overview.w, 1248);
  EXPECT_FLOAT_EQ(lanes.barRow.h, 40);
}

TEST(BrakkorLayout, SmallestSizeAndClamping)
{
  for (const auto& [w, h] : {std::pair{1100.f, 440.f}, std::pair{400.f, 100.f}}) {
    const EditorLayout& l = ComputeEditorLayout(w, h);
    EXPECT_FLOAT_EQ(l.width, 1100);
    EXPECT_FLOAT_EQ(l.laneRect.h, 198);
    EXPECT_FLOAT_EQ(l.overviewStrip.h, 0);
    EXPECT_FLOAT_EQ(l.levellingBarRow.y, 280);
  }
}

TEST(BrakkorLayout, Thresholds)
{
  struct Case {
    float w, h;
    bool compact, wide, twoRows, tall;
  };
  for (const Case c : {Case{1239, 760, true, false, true, true}, Case{1240, 760, false, false, true, true},
                       Case{1359, 760, false, false, true, true}, Case{1360, 760, false, true, true, true},
                       Case{1512, 760, false, true, true, true}, Case{1513, 760, false, true, false, true},
                       Case{1280, 539, false, false, true, false}, Case{1280, 540, false, false, true, true}}) {
    const EditorLayout& l = ComputeEditorLayout(c.w, c.h);
    EXPECT_EQ(l.compactTopBar, c.compact) << c.w;
    EXPECT_FLOAT_EQ(l.analyseButton.w, c.compact ? 38 : 136) << c.w;
    EXPECT_EQ(l.wideHeader, c.wide) << c.w;
    EXPECT_FLOAT_EQ(l.focusSelector.x, c.wide ? 290 : 168) << c.w;
    EXPECT_FLOAT_EQ(l.controlPanel.h, c.twoRows ? 104 : 50) << c.w;
    EXPECT_EQ(l.tall, c.tall) << c.h;
    EXPECT_FLOAT_EQ(l.overviewStrip.h, c.tall ? 18 : 0) << c.h;
  }
  // With the strip shown the bar row sits 24 px below the strip's top, else on it.
  for (const float h : {539.f, 540.f}) {
    const EditorLayout& l = ComputeEditorLayout(1280, h);
    EXPECT_FLOAT_EQ(l.levellingBarRow.y, l.overviewStrip.y + (h >= 540 ? 24 : 0));
  }
}

TEST(BrakkorLayout, ControlCells)
{
  const EditorLayout& l = ComputeEditorLayout(1280, 760);
  const Rect& cell = l.controlCells[3];  // MAX BOOST
  EXPECT_EQ(ControlCellAt(cell.x + 1, cell.y + 1), 4);
  EXPECT_EQ(ControlCellAt(l.controlCells[0].Right() + 1, cell.y + 10), -1);  // the gap
  EXPECT_EQ(ControlCellAt(l.controlCells[8].x + 5, l.controlCells[8].y + 5), 8);
  struct Case {
    float x;
    float expected;
  };
  for (const Case c : {Case{cell.x + 12, 0}, Case{cell.Right() - 12, 1}, Case{cell.x, 0}, Case{cell.Right() + 50, 1},
                       Case{cell.x + cell.w / 2, 0.5f}})
    EXPECT_NEAR(ControlValueFromX(4, c.x), c.expected, 1e-5) << c.x;
  for (int noCell : {2, 3, 6}) EXPECT_EQ(ControlValueFromX(noCell, cell.x + 40), 0.0f);
}

TEST(BrakkorLaneGeometry, LevelScaleAndLines)
{
  ComputeEditorLayout(1280, 760);  // plot y 114, h 426: centre 327, 209 px per half
  ViewModel::Snapshot s;
  EXPECT_FLOAT_EQ(DbToY(s, 0.0f, true), 118);
  EXPECT_FLOAT_EQ(DbToY(s, 0.0f, false), 536);
  EXPECT_FLOAT_EQ(LevelToY(s, 0.0f, true), 327);
  EXPECT_FLOAT_EQ(YToLevelDb(s, 118), 0.0f);
  EXPECT_FLOAT_EQ(YToLevelDb(s, 20), 0.0f);
  EXPECT_NEAR(YToLevelDb(s, DbToY(s, -12.0f, false)), -12.0f, 1e-4);

  // Target -12 and threshold -30; a point 4.9 px from each picks the target (checked first).
  s.targetLine = -12;
  s.thresholdLine = -30;
  s.ceilingLine = 6;
  const float yt = DbToY(s, -12, true), yh = DbToY(s, -30, true);
  s.thresholdLine = YToLevelDb(s, yt + 9.8f);
  EXPECT_EQ(LevelLineAt(s, 300, yt + 4.9f), kTargetLine);
  EXPECT_EQ(LevelLineAt(s, 300, yh - 100), kNoLine);
  EXPECT_EQ(LevelLineAt(s, 77, yt), kNoLine);
  EXPECT_EQ(LevelLineAt(s, 1252, yt), kNoLine);
  EXPECT_EQ(LevelLineAt(s, 300, DbToY(s, -12, false) + 2), kTargetLine);
}

TEST(BrakkorLaneGeometry, HitPickingAndInspector)
{
  ComputeEditorLayout(1280, 760);
  ViewModel::Snapshot s;
  s.secondsPerColumn = 0.005;
  EXPECT_EQ(HitAt(s, 300, 300), -1);
  EXPECT_EQ(HitInspectorRect(s).w, 0.0f);
  s.points = {{200, -20, -12}, {400, -20, -20}, {1240, -6, -6}};
  s.points[1].bleed = true;
  const HitMarkShape a = ComputeHitMarkShape(s, 0, false);
  EXPECT_FLOAT_EQ(a.radius, 7.5f);
  EXPECT_EQ(HitAt(s, a.cx, a.levelledY), 0);
  EXPECT_EQ(HitAt(s, a.cx + 12, a.levelledY), -1);
  const HitMarkShape b = ComputeHitMarkShape(s, 1, false);
  EXPECT_FLOAT_EQ(b.cx, 404);
  EXPECT_FLOAT_EQ(b.levelledY, b.detectedY);
  EXPECT_EQ(HitAt(s, 404, b.detectedY), 1);
  // The last mark's 15 ms gain line stops 2 px before the plot's right end.
  s.secondsPerColumn = 0.001;
  EXPECT_FLOAT_EQ(ComputeHitMarkShape(s, 2, false).gainLength, 10);
  EXPECT_FLOAT_EQ(ComputeHitMarkShape(s, 0, false).gainLength, 15);

  // The inspector box follows the selected mark and stays inside the lane.
  for (const auto& [focus, left] : {std::pair{0, 24.0f}, std::pair{2, 1264.0f - 8 - 456}}) {
    s.focusIndex = focus;
    const Rect r = HitInspectorRect(s);
    EXPECT_FLOAT_EQ(r.x, left);
    EXPECT_FLOAT_EQ(r.y, 540 - 92);
  }
  s.focusIndex = 1;
  EXPECT_FLOAT_EQ(HitInspectorRect(s).x, 400 - 228);
  s.focusIndex = 7;
  EXPECT_EQ(HitInspectorRect(s).w, 0.0f);
}

TEST(BrakkorPhaseWindow, RowsOfALowLaneAndItsPlace)
{
  ComputeEditorLayout(1280, 440);  // lane bottom 274
  ViewModel::Snapshot s;
  s.rows.resize(40);
  PhaseWindowLayout w = ComputePhaseWindowLayout(s);
  EXPECT_FLOAT_EQ(w.rowHeight, 17);
  EXPECT_FLOAT_EQ(w.window.x, 174);  // its right edge meets the phase button's {760, 22, 134, 32}
  EXPECT_FLOAT_EQ(w.window.Right(), 894);
  EXPECT_FLOAT_EQ(w.window.h, 192);
  EXPECT_FLOAT_EQ(w.correctionButton.y, 224);
  // Five rows fit above the buttons; the sixth is neither drawn nor hit.
  EXPECT_EQ(PhaseWindowRowAt(s, 300, 126 + 4 * 17 + 1), 4);
  EXPECT_EQ(PhaseWindowRowAt(s, 300, 126 + 5 * 17 + 1), -1);
  EXPECT_EQ(PhaseWindowRowAt(s, 300, 125), -1);
  EXPECT_EQ(PhaseWindowRowAt(s, 900, 130), -1);
  s.rows.clear();
  w = ComputePhaseWindowLayout(s);
  EXPECT_FLOAT_EQ(w.window.h, 26 + 106);  // sized for one row
  EXPECT_EQ(PhaseWindowRowAt(s, 300, 130), -1);
  // A wide editor keeps the window inside the lane.
  ComputeEditorLayout(4096, 760);
  w = ComputePhaseWindowLayout(s);
  EXPECT_LE(w.window.Right(), SharedLayout().laneRect.Right() - 8);
}

}  // namespace
}  // namespace brakkor::ui
