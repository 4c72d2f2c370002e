// Offscreen renders of the editor as an insert and on a generated kit, and synthetic events: hit, line and chip
// drags, unlinking, double clicks, the wheel, arrow keys, typed values and tooltips.
#include "EditorFixture.h"
#include "LaneGeometry.h"

namespace brakkor::test {
namespace {

using iplug::igraphics::IKeyPress;
using iplug::igraphics::IMouseMod;

bool Amber(std::array<uint8_t, 4> p) { return p[0] > 200 && p[1] > 140 && p[1] < 210 && p[2] < 120; }
bool Light(std::array<uint8_t, 4> p) { return p[0] > 120 && p[1] > 120 && p[2] > 120; }

TEST(EditorWithoutSnapshot, EventsDoNothing)
{
  for (EditorControl::SnapshotLink link : {EditorControl::SnapshotLink{}, EditorControl::SnapshotLink{[] {
                                             return static_cast<ViewModel*>(nullptr);
                                           }}}) {
    EditorControl control({0, 0, 1280, 760}, link, {}, {});
    EXPECT_NO_THROW(control.OnMouseDown(300, 300, IMouseMod(true)));
    control.OnMouseDrag(310, 300, 10, 0, IMouseMod(true));
    control.OnMouseUp(310, 300, IMouseMod(true));
    control.OnMouseWheel(300, 300, IMouseMod(), 1.0f);
    control.OnMouseOver(300, 300, IMouseMod());
    control.OnTextEntryCompletion("3", 0);
    EXPECT_FALSE(control.OnKeyDown(0, 0, IKeyPress("", iplug::igraphics::kVK_LEFT)));
    EXPECT_EQ(control.DragMode(), 0);
  }
}

class InsertEditor : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string error;
    if (!inst.Open(error)) GTEST_SKIP() << "no offscreen GL: " << error;
    ASSERT_TRUE(inst.editor->Render());
  }
  EditorInstance inst;
};

TEST_F(InsertEditor, DrawsTheLiveViewAndWritesParameters)
{
  EXPECT_TRUE(Near(inst.At(3, 3), 17, 19, 23));
  EXPECT_TRUE(inst.Vm().snapshot.insertMode);
  // Live mode has no group selector: its place stays the frame's body.
  EXPECT_EQ(inst.Count(400, 30, 100, 16, Light), 0);
  // The focus selector's SNARE segment is selected (cyan text inside it).
  const ui::Rect& focus = ui::SharedLayout().focusSelector;
  EXPECT_GT(inst.Count(focus.x + focus.w * 2 / 5, focus.y, focus.w / 5, focus.h,
                       [](auto p) { return p[1] > 150 && p[2] > 150 && p[0] < 120; }),
            10);

  auto& g = inst.G();
  const IMouseMod left(true);
  // The focus selector writes the detection record through the parameters.
  g.OnMouseDown(focus.x + focus.w * 0.1f, focus.y + 10, left);
  g.OnMouseUp(focus.x + focus.w * 0.1f, focus.y + 10, left);
  EXPECT_EQ(inst.plug.GetParam(kFocus)->Int(), 0);
  // A press on a control cell sets the value under the pointer: MAX BOOST at its right end.
  const ui::Rect& cell = ui::SharedLayout().controlCells[3];
  g.OnMouseDown(cell.Right() - 12, cell.y + 40, left);
  g.OnMouseUp(cell.Right() - 12, cell.y + 40, left);
  EXPECT_DOUBLE_EQ(inst.plug.GetParam(kMaxBoost)->Value(), 18.0);
  // Double click resets it; the wheel steps it by 2 % of the range.
  g.OnMouseDblClick(cell.x + 40, cell.y + 40, left);
  g.OnMouseUp(cell.x + 40, cell.y + 40, left);
  EXPECT_DOUBLE_EQ(inst.plug.GetParam(kMaxBoost)->Value(), 6.0);
  g.OnMouseWheel(cell.x + 40, cell.y + 40, IMouseMod(), 1.0f);
  EXPECT_NEAR(inst.plug.GetParam(kMaxBoost)->Value(), 6.4, 1e-6);  // 6.36 on the parameter's 0.1 dB steps
  // The bypass button switches the live engine's bypass.
  const ui::Rect& bypass = ui::SharedLayout().bypassButton;
  g.OnMouseDown(bypass.x + 20, bypass.y + 10, left);
  g.OnMouseUp(bypass.x + 20, bypass.y + 10, left);
  EXPECT_TRUE(inst.plug.GetParam(kBypass)->Bool());
  // Typed levelling in percent, with a comma and the Unicode minus, clamped.
  const ui::Rect box = ui::LevellingValueBox();
  g.OnMouseDblClick(box.x + 20, box.y + 10, left);
  inst.Type("\xE2\x88\x92" "25,4");
  EXPECT_NEAR(inst.plug.GetParam(kLevelling)->Value(), -25.0, 1e-4);  // whole percent steps
  inst.Type("150");
  EXPECT_NEAR(inst.plug.GetParam(kLevelling)->Value(), 100.0, 1e-4);
  for (const char* ignored : {"nan", "abc", ""}) {
    inst.Type(ignored);
    EXPECT_NEAR(inst.plug.GetParam(kLevelling)->Value(), 100.0, 1e-4) << ignored;
  }
  EXPECT_TRUE(inst.editor->Render());
}

TEST_F(InsertEditor, TooltipsFollowTheElementAndFlipAtTheEdges)
{
  auto& g = inst.G();
  const ui::Rect& gear = ui::SharedLayout().settingsButton;
  g.OnMouseOver(gear.x + 5, gear.y + 5, IMouseMod());
  EXPECT_EQ(inst.Control().TooltipText(), "Settings: tooltips, manual and about");
  g.OnMouseOver(gear.x + 15, gear.y + 15, IMouseMod());  // inside the same element the bubble stays put
  ASSERT_TRUE(inst.editor->Render());
  // Near the right edge the bubble sits left of the pointer.
  EXPECT_GT(inst.Count(gear.x - 200, gear.y + 25, 190, 20, [](auto p) { return p[0] > 230 && p[2] > 230; }), 200);
  EXPECT_EQ(inst.Count(gear.x + 20, gear.y + 25, 20, 20, [](auto p) { return p[0] > 230 && p[2] > 230; }), 0);
  // A cell near the bottom flips it above the pointer.
  const ui::Rect& cell = ui::SharedLayout().controlCells[5];
  g.OnMouseOver(cell.x + 20, 745, IMouseMod());
  EXPECT_EQ(inst.Control().TooltipText(), "Fade: how fast the gain moves into a hit");
  ASSERT_TRUE(inst.editor->Render());
  EXPECT_GT(inst.Count(cell.x + 40, 745 - 34, 100, 24, [](auto p) { return p[0] > 230 && p[2] > 230; }), 200);
  // Live mode: no text for the solo button; the bypass button has its own.
  const ui::Rect& solo = ui::SharedLayout().soloButton;
  g.OnMouseOver(solo.x + 10, solo.y + 10, IMouseMod());
  EXPECT_EQ(inst.Control().TooltipText(), "");
  g.OnMouseOver(ui::SharedLayout().bypassButton.x + 10, solo.y + 10, IMouseMod());
  EXPECT_EQ(inst.Control().TooltipText(), "Bypass: no levelling");
}

class KitEditor : public ::testing::Test {
protected:
  void SetUp() override
  {
    inst.BindKit(0);
    std::string error;
    if (!inst.Open(error)) GTEST_SKIP() << "no offscreen GL: " << error;
    ASSERT_TRUE(inst.editor->Render());
  }
  ui::HitMarkShape Shape(int i) { return ui::ComputeHitMarkShape(inst.Vm().snapshot, i, i == inst.Vm().snapshot.focusIndex); }
  float Offset(int64_t pos)
  {
    const auto& o = inst.Group(0)->overrides;
    const auto it = o.find(pos);
    return it == o.end() ? 0.0f : it->second.manualLevel;
  }
  EditorInstance inst;
};

TEST_F(KitEditor, DrawsTheClipWithItsHitsAndLines)
{
  const auto& s = inst.Vm().snapshot;
  ASSERT_EQ(s.points.size(), 11u);
  EXPECT_TRUE(s.hintTitle.empty());
  // Amber dots at the levelled levels.
  const ui::HitMarkShape m = Shape(0);
  EXPECT_TRUE(Amber(inst.At(m.cx, m.levelledY))) << int(inst.At(m.cx, m.levelledY)[0]);
  // The overview strip shows amber hit ticks.
  const ui::Rect& strip = ui::SharedLayout().overviewStrip;
  EXPECT_GT(inst.Count(strip.x, strip.y, strip.w, strip.h, Amber), 5);
  // Without a clip to show the lane holds only the hint.
  inst.Vm().manualTarget = nullptr;
  ASSERT_TRUE(inst.editor->Render());
  EXPECT_EQ(inst.Vm().snapshot.hintTitle, "SELECT A CLIP");
  const ui::Rect& lane = ui::SharedLayout().laneRect;
  EXPECT_GT(inst.Count(lane.x + lane.w / 2 - 150, lane.y + lane.h / 2 - 24, 300, 24, Light), 50);
  EXPECT_EQ(inst.Count(lane.x + 100, lane.y + 40, 300, 60, Amber), 0);
}

// Over its backdrop (the still picture with the lane's plot painted in) a frame drawn over the last one shows what a
// frame drawn whole shows, through changes of the painted plot and of what lies over it.
TEST_F(KitEditor, FramesOverTheLastOneShowWhatWholeFramesShow)
{
  auto& g = inst.G();
  const ui::Rect& plot = ui::SharedLayout().lanePlot;
  const float targetY = ui::DbToY(inst.Vm().snapshot, inst.Vm().snapshot.targetLine, true);
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"nothing changed", [] {}},
      {"a level line under the pointer", [&] { g.OnMouseOver(plot.x + 300, targetY, IMouseMod()); }},
      {"the pointer off it", [&] { g.OnMouseOver(plot.x + 300, plot.y + plot.h / 2 + 20, IMouseMod()); }},
      {"the view zoomed", [&] { g.OnMouseWheel(plot.x + plot.w / 2, plot.y + 30, IMouseMod(), 1.0f); }},
      {"a hit selected",
       [&] {
         const ui::HitMarkShape m = Shape(0);
         g.OnMouseDown(m.cx, m.levelledY, IMouseMod(true));
         g.OnMouseUp(m.cx, m.levelledY, IMouseMod(true));
       }},
  };
  for (const auto& [name, step] : steps) {
    step();
    g.SetFramebufferHoldsLastFrame(true);
    ASSERT_TRUE(inst.editor->Render());
    const std::vector<uint8_t> over = inst.editor->Pixels();
    ASSERT_TRUE(inst.editor->Render());
    EXPECT_TRUE(over == inst.editor->Pixels()) << name;
  }
  EXPECT_GE(inst.Vm().snapshot.focusIndex, 0);
}

TEST_F(KitEditor, HitDragsNudgesAndTypedLevels)
{
  auto& g = inst.G();
  const IMouseMod left(true), shift(true, false, true);
  ui::HitMarkShape m = Shape(2);
  g.OnMouseDown(m.cx, m.levelledY, left);
  const int64_t pos = inst.Vm().focusHit;
  ASSERT_EQ(pos, inst.Vm().visibleHits[2]);
  EXPECT_EQ(inst.Control().DragMode(), 2);
  g.OnMouseDrag(m.cx, m.levelledY - 10, 0, -10, left);
  EXPECT_FLOAT_EQ(Offset(pos), 1.0f);  // 0.1 dB per pixel, sent on the step
  g.OnMouseDrag(m.cx, m.levelledY - 30, 0, -20, left);
  EXPECT_FLOAT_EQ(Offset(pos), 3.0f);
  g.OnMouseDrag(m.cx, m.levelledY + 600, 0, 630, left);
  EXPECT_FLOAT_EQ(Offset(pos), -24.0f);
  g.OnMouseUp(m.cx, m.levelledY + 600, left);
  EXPECT_EQ(inst.Control().DragMode(), 0);

  // The arrows nudge by 0.5 dB (0.1 with Shift) and step through the hits.
  EXPECT_TRUE(g.OnKeyDown(0, 0, IKeyPress("", iplug::igraphics::kVK_UP)));
  EXPECT_FLOAT_EQ(Offset(pos), -23.5f);
  g.OnKeyDown(0, 0, IKeyPress("", iplug::igraphics::kVK_DOWN, true));
  EXPECT_FLOAT_EQ(Offset(pos), -23.6f);
  g.OnKeyDown(0, 0, IKeyPress("", iplug::igraphics::kVK_RIGHT));
  EXPECT_EQ(inst.Vm().focusHit, inst.Vm().visibleHits[3]);
  EXPECT_FALSE(g.OnKeyDown(0, 0, IKeyPress("a", 'A')));

  // Typing into the hit inspector's level box: comma and Unicode minus.
  ASSERT_TRUE(inst.editor->Render());
  const ui::InspectorParts parts = ui::ComputeInspectorParts(inst.Vm().snapshot);
  g.OnMouseDblClick(parts.levelBox.x + 40, parts.levelBox.y + 10, left);
  inst.Type("\xE2\x88\x92" "3,5");
  EXPECT_FLOAT_EQ(Offset(inst.Vm().visibleHits[3]), -3.5f);
  g.OnMouseDblClick(parts.levelBox.x + 40, parts.levelBox.y + 10, left);
  inst.Type("40");
  EXPECT_FLOAT_EQ(Offset(inst.Vm().visibleHits[3]), 24.0f);
  g.OnMouseDblClick(parts.levelBox.x + 40, parts.levelBox.y + 10, left);
  inst.Type("nan");
  EXPECT_FLOAT_EQ(Offset(inst.Vm().visibleHits[3]), 24.0f);

  // Shift drags ten times finer; a double click on the hit sends it back to automatic.
  ASSERT_TRUE(inst.editor->Render());
  m = Shape(3);
  g.OnMouseDown(m.cx, m.levelledY, shift);
  g.OnMouseUp(m.cx, m.levelledY, shift);
  g.OnMouseDown(m.cx, m.levelledY, left);
  g.OnMouseDrag(m.cx, m.levelledY + 30, 0, 30, shift);
  g.OnMouseUp(m.cx, m.levelledY + 30, left);
  EXPECT_FLOAT_EQ(Offset(inst.Vm().visibleHits[3]), 23.7f);
  ASSERT_TRUE(inst.editor->Render());
  m = Shape(3);
  g.OnMouseDblClick(m.cx, m.levelledY, left);
  g.OnMouseUp(m.cx, m.levelledY, left);
  EXPECT_EQ(inst.Group(0)->overrides.count(inst.Vm().visibleHits[3]), 0u);
}

TEST_F(KitEditor, LevelLinesMoveInHalfDecibelsWithinTheirLimits)
{
  auto& g = inst.G();
  const IMouseMod left(true);
  const auto& s = inst.Vm().snapshot;
  // Between two hits, where no dot lies.
  const float x = (s.points[0].x + s.points[1].x) / 2;
  const float y = ui::DbToY(s, s.targetLine, true);
  g.OnMouseDown(x, y, left);
  ASSERT_EQ(inst.Control().DragMode(), 6);
  g.OnMouseDrag(x, ui::DbToY(s, -9.2f, true), 0, 0, left);
  EXPECT_FLOAT_EQ(inst.Group(0)->level.target, -9.0f);
  EXPECT_FLOAT_EQ(inst.Group(0)->level.target - inst.Group(0)->level.thresholdRange, -30.0f);  // threshold stays
  g.OnMouseDrag(x, ui::DbToY(s, 0.0f, true) - 50, 0, 0, left);
  EXPECT_FLOAT_EQ(inst.Group(0)->level.target, -6.5f);  // half a dB under the ceiling
  g.OnMouseUp(x, 0, left);
}

TEST_F(KitEditor, WheelZoomsAroundThePointerAndChipsJoinAndUnlink)
{
  auto& g = inst.G();
  const IMouseMod left(true);
  const ui::Rect& plot = ui::SharedLayout().lanePlot;
  const double span = inst.Vm().viewSpan;
  const float x = plot.x + plot.w / 2;
  g.OnMouseWheel(x, plot.y + 30, IMouseMod(), 1.0f);
  EXPECT_NEAR(inst.Vm().viewSpan, span * 0.8, 1e-9);
  EXPECT_NEAR(inst.Vm().viewStart, 0.3, 1e-9);  // the middle stays at 1.5 s
  for (int i = 0; i < 40; ++i) g.OnMouseWheel(x, plot.y + 30, IMouseMod(), 1.0f);
  EXPECT_DOUBLE_EQ(inst.Vm().viewSpan, 0.05);
  g.OnMouseWheel(x, plot.y + 30, IMouseMod(), -100.0f);
  EXPECT_LE(inst.Vm().viewSpan, 3.0);

  // Drag the ungrouped chip onto the snare's chip: both in the snare's group.
  ASSERT_TRUE(inst.editor->Render());
  const auto chips = ui::SharedStrip().trackChips;
  ASSERT_EQ(chips.size(), 4u);
  g.OnMouseDown(chips[3].x + 5, chips[3].y + 5, left);
  g.OnMouseDrag(chips[2].x + 5, chips[2].y + 5, 0, 0, left);
  g.OnMouseUp(chips[2].x + 5, chips[2].y + 5, left);
  EXPECT_EQ(inst.Group(3), inst.Group(2));
  // The link between the two kick chips unlinks a group of two completely.
  ASSERT_TRUE(inst.editor->Render());
  const auto links = ui::SharedStrip().linkMarks;
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(links[0].second, 1);
  g.OnMouseDown(links[0].first.x + 8, links[0].first.y + 9, left);
  g.OnMouseUp(links[0].first.x + 8, links[0].first.y + 9, left);
  EXPECT_EQ(inst.Group(0)->id, 0);
  EXPECT_EQ(inst.Group(1)->id, 0);
  EXPECT_NE(inst.Group(0), inst.Group(1));
}

TEST_F(KitEditor, PlayheadFollowsTheHostSmoothlyAndNeverStepsBackForLittle)
{
  double now = 100.0;
  inst.G().SetClock([&] { return now; });
  ViewModel& vm = inst.Vm();
  struct Case {
    double reported;   // the host's playhead, reported at this frame's time
    double low, high;  // where the shown playhead (1.0 before) ends after one frame of 1/60 s
  };
  for (const Case c : {Case{1.4, 1.02, 1.05}, Case{1.6, 1.6, 1.6}, Case{0.8, 1.0, 1.0166}, Case{0.3, 0.3, 0.3}}) {
    vm.snapshot.playing = true;
    vm.snapshot.playhead = 1.0;
    vm.editorTime = now;
    now += 1.0 / 60.0;
    vm.lastPlayhead = c.reported;
    vm.playheadChangedAt = now;
    EXPECT_TRUE(inst.Control().IsDirty());
    ASSERT_TRUE(inst.editor->Render());
    EXPECT_GE(vm.snapshot.playhead, c.low - 1e-9) << c.reported;
    EXPECT_LE(vm.snapshot.playhead, c.high + 1e-9) << c.reported;
  }
  // Leaving the view while playing inside the clip moves the view so the playhead sits 10 % in.
  vm.viewSpan = 1.0;
  vm.viewStart = 0.0;
  vm.snapshot.playhead = 2.0;
  vm.lastPlayhead = 2.0;
  vm.editorTime = now;
  vm.playheadChangedAt = now;
  ASSERT_TRUE(inst.editor->Render());
  EXPECT_NEAR(vm.viewStart, 1.9, 1e-6);
  // Stopped: no more frames unless something changed.
  vm.snapshot.playing = false;
  inst.editor->Render();
  EXPECT_FALSE(inst.Control().IsDirty());
}

TEST_F(KitEditor, TheHostsSelectionInThisInstancesViewPicksTheClip)
{
  BrakkorEditorView* view = inst.plug.GetEditorView();
  ASSERT_NE(view, nullptr);
  view->selectedModification = inst.document->Track(2).modification;
  ASSERT_NE(inst.plug.ResolveEditorTarget(), nullptr);
  EXPECT_EQ(inst.Vm().target, inst.Track(2));  // a new choice of the host replaces the track picked in the editor
  EXPECT_EQ(inst.Vm().manualTarget, nullptr);
  inst.Vm().SelectTrackRow(0);
  ASSERT_NE(inst.plug.ResolveEditorTarget(), nullptr);
  EXPECT_EQ(inst.Vm().target, inst.Vm().tracks.empty() ? nullptr : inst.Vm().tracks[0]);
}

TEST_F(KitEditor, LaneClickSeeksAndBandSelects)
{
  auto& g = inst.G();
  const IMouseMod left(true);
  const ui::Rect& plot = ui::SharedLayout().lanePlot;
  // A double click on empty lane space asks the host to move its playback position there.
  const ui::Rect& lane = ui::SharedLayout().laneRect;
  g.OnMouseDblClick(plot.x + plot.w / 2, lane.Bottom() - 8, left);
  g.OnMouseUp(plot.x + plot.w / 2, lane.Bottom() - 8, left);
  ASSERT_EQ(inst.document->seeks.size(), 1u);
  EXPECT_NEAR(inst.document->seeks[0], 1.5, 1e-3);
  // A band dragged across the ruler selects every hit it spans.
  g.OnMouseDown(plot.x + 1, lane.Bottom() - 8, left);
  g.OnMouseDrag(plot.Right() - 1, lane.Bottom() - 8, 0, 0, left);
  g.OnMouseUp(plot.Right() - 1, lane.Bottom() - 8, left);
  EXPECT_EQ(inst.Vm().selection.size(), 11u);
  ASSERT_TRUE(inst.editor->Render());
  EXPECT_EQ(inst.Vm().snapshot.selectionCount, 11);
}

}  // namespace
}  // namespace brakkor::test
