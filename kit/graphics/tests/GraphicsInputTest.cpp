// Hit testing, pointer and key dispatch, the frame loop's dirty checks, groups, cursors and the corner resizer.
#include "kit/graphics/ICornerResizerControl.h"

#include "TestEditor.h"

namespace iplug::igraphics::test {
namespace {

// Drives an offscreen editor by calling the pointer, key, cursor and resize entry points of
// IGraphics directly, then checks what the controls recorded, the dirty state or single pixels.
// InputTest opens one 200 x 100 window with three overlapping ProbeControls. The tests reach them
// through raw pointers that the layout function fills in while Open runs. Tests that need other
// behaviour attach a small control of their own on top. The ResizerTest cases open their own
// windows, because there the layout function itself is under test: it may run again on a resize.
class InputTest : public EditorTest {
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    // Attach order is stacking order, the last on top. base fills the window, hidden covers x 0 to
    // 100 and glass x 50 to 150, so each hit test below depends on which of the upper two lets the
    // pointer through.
    Open(200, 100, 1.f, [this](IGraphics* g) {
      base = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(g->GetBounds(), COLOR_BLACK), 1));
      hidden = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 100, 100), COLOR_WHITE), 2, "panel"));
      glass = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(50, 0, 150, 100), COLOR_WHITE), 3, "panel"));
      hidden->Hide(true);
      glass->SetIgnoreMouse(true);
      g->EnableMouseOver(true);
    });
  }

  // Set by the layout function in SetUp and not owned here. They may only be used while the
  // controls are attached.
  ProbeControl* base = nullptr;
  ProbeControl* hidden = nullptr;
  ProbeControl* glass = nullptr;
};

TEST_F(InputTest, HiddenAndIgnoringControlsLetThePointerThrough)
{
  EXPECT_EQ(G().GetMouseControl(20, 20), base);
  // x 120 lies inside glass, which ignores the mouse, so the hit falls through to base.
  EXPECT_EQ(G().GetMouseControl(120, 20), base);
  hidden->Hide(false);
  EXPECT_EQ(G().GetMouseControl(20, 20), hidden);
  // Here glass lies above hidden as well. It is skipped, and the next control down takes the hit.
  EXPECT_EQ(G().GetMouseControl(99.9f, 20), hidden);
  EXPECT_EQ(G().GetMouseControl(100, 20), base);  // right edge is outside
  EXPECT_EQ(G().GetMouseControl(250, 20), nullptr);
  EXPECT_EQ(G().GetControlWithTag(3), glass);
  // Hiding a control or ignoring the mouse affects hit testing only. Both controls still count and
  // can be found by tag.
  EXPECT_EQ(G().NControls(), 3);
}

TEST_F(InputTest, GroupsAreShownAndHiddenTogether)
{
  // The second argument is the hidden state, so false shows the group. The group name is the one
  // given to AttachControl after the tag; base was attached without one and must stay as it is.
  G().HideControlGroup("panel", false);
  EXPECT_FALSE(hidden->IsHidden());
  EXPECT_FALSE(glass->IsHidden());
  G().HideControlGroup("panel", true);
  EXPECT_TRUE(hidden->IsHidden());
  EXPECT_TRUE(glass->IsHidden());
  EXPECT_FALSE(base->IsHidden());
}

TEST_F(InputTest, ShiftDragReachesThePressedControlOnly)
{
  G().OnMouseDown(10, 10, IMouseMod(true));
  // The arguments are the position followed by the distance moved: 10 + 290 = 300 and 10 + 40 =
  // 50. The third IMouseMod argument sets S, the fourth sets C.
  G().OnMouseDrag(300, 50, 290, 40, IMouseMod(true, false, true));  // far outside: still the pressed control
  G().OnMouseUp(300, 50, IMouseMod(true, false, true));
  // ASSERT and not EXPECT, since the lines below index into events and would read past the end if
  // the drag were lost.
  ASSERT_EQ(base->Kinds(), (std::vector<std::string>{"down", "drag", "up"}));
  EXPECT_TRUE(base->events[1].mod.S);
  EXPECT_FALSE(base->events[1].mod.C);
  EXPECT_FLOAT_EQ(base->events[1].dX, 290.f);
  EXPECT_FLOAT_EQ(base->events[1].dY, 40.f);
  // After the release a drag goes nowhere.
  G().OnMouseDrag(20, 20, 1, 1, IMouseMod(true));
  EXPECT_EQ(base->events.size(), 3u);
}

TEST_F(InputTest, DoubleClickAndWheel)
{
  G().OnMouseDblClick(30, 40, IMouseMod(true, false, false, true));
  G().OnMouseUp(30, 40, IMouseMod(true));
  G().OnMouseWheel(30, 40, IMouseMod(false, false, true), -2.f);
  // The double click arrives as "dbl" alone, with no "down" before it, and the release still
  // follows. The wheel needs no pressed button; it goes to the control under the pointer.
  ASSERT_EQ(base->Kinds(), (std::vector<std::string>{"dbl", "up", "wheel"}));
  EXPECT_TRUE(base->events[0].mod.C);
  EXPECT_FLOAT_EQ(base->events[2].d, -2.f);
  EXPECT_TRUE(base->events[2].mod.S);
}

TEST_F(InputTest, DoubleClickActsAsAPressByDefault)
{
  // Derives from IControl and not from ProbeControl, which records double clicks as "dbl". Only
  // this way does the base class's own double click handling run, and it must call OnMouseDown.
  struct Plain : IControl {
    using IControl::IControl;
    void Draw(IGraphics&) override {}
    void OnMouseDown(float, float, const IMouseMod&) override { ++presses; }
    int presses = 0;
  };
  auto* plain = static_cast<Plain*>(G().AttachControl(new Plain(IRECT(0, 0, 10, 10))));
  G().OnMouseDblClick(5, 5, IMouseMod(true));
  EXPECT_EQ(plain->presses, 1);
}

TEST_F(InputTest, MouseOverAndOutFollowThePointer)
{
  hidden->Hide(false);
  G().OnMouseOver(20, 20, IMouseMod());
  // Moving from x 20 to x 120 leaves hidden and enters base, so one call yields an "out" for the
  // first and an "over" for the second. OnMouseOut then ends the hover on base.
  G().OnMouseOver(120, 20, IMouseMod());
  G().OnMouseOut();
  EXPECT_EQ(hidden->Kinds(), (std::vector<std::string>{"over", "out"}));
  EXPECT_EQ(base->Kinds(), (std::vector<std::string>{"over", "out"}));
  EXPECT_FALSE(base->GetMouseIsOver());
}

TEST_F(InputTest, MouseOverIsSilentUntilEnabled)
{
  // SetUp switched this on, so it has to be switched off again here.
  G().EnableMouseOver(false);
  G().OnMouseOver(20, 20, IMouseMod());
  EXPECT_TRUE(base->events.empty());
}

TEST_F(InputTest, KeysGoToTheKeyHandlerFirstThenTheControlUnderThePointer)
{
  std::vector<int> handled;
  // Returning true consumes the key. The handler claims Escape only, so Shift and A go on to base,
  // while all three are noted in handled.
  G().SetKeyHandlerFunc([&](const IKeyPress& key, bool isUp) {
    if (!isUp) handled.push_back(key.VK);
    return key.VK == kVK_ESCAPE;
  });
  EXPECT_TRUE(G().OnKeyDown(10, 10, IKeyPress("", kVK_ESCAPE)));
  EXPECT_TRUE(G().OnKeyDown(10, 10, IKeyPress("", kVK_SHIFT, true)));
  EXPECT_FALSE(G().OnKeyDown(10, 10, IKeyPress("a", kVK_A)));
  EXPECT_EQ(handled, (std::vector<int>{kVK_ESCAPE, kVK_SHIFT, kVK_A}));
  // No entry for Escape: the handler took it before any control was asked.
  ASSERT_EQ(base->Kinds(), (std::vector<std::string>{"keydown", "keydown"}));
  EXPECT_EQ(base->events[0].vk, kVK_SHIFT);
  EXPECT_FALSE(G().OnKeyUp(10, 10, IKeyPress("", kVK_SHIFT)));
}

TEST_F(InputTest, FrameLoopRedrawsOnlyWhatIsDirty)
{
  // Render(false) draws only if something is dirty and tells whether it drew. The first frame
  // leaves everything clean, which the next two checks rely on.
  ASSERT_TRUE(editor->Render(false));
  EXPECT_FALSE(G().IsDirty());
  EXPECT_FALSE(editor->Render(false));
  const int draws = base->draws;
  // The argument does not mean "not dirty": the control is marked for redrawing either way, as the
  // next line shows.
  glass->SetDirty(false);
  EXPECT_TRUE(G().IsDirty());
  EXPECT_TRUE(editor->Render(false));
  EXPECT_EQ(base->draws, draws + 1);  // the whole frame is drawn again
  EXPECT_FALSE(editor->Render(false));
  // Whole frames were drawn twice, yet a hidden control is left out of each.
  EXPECT_EQ(hidden->draws, 0);
}

TEST_F(InputTest, OverriddenIsDirtyKeepsTheFramesComing)
{
  struct Animated : ProbeControl {
    using ProbeControl::ProbeControl;
    // The frame loop asks this virtual method and not a stored flag, so drawing a frame cannot
    // clear it and every later Render(false) draws again.
    bool IsDirty() override { return true; }
  };
  G().AttachControl(new Animated(IRECT(0, 0, 5, 5), COLOR_WHITE));
  EXPECT_TRUE(editor->Render(false));
  EXPECT_TRUE(editor->Render(false));
}

TEST_F(InputTest, TooltipAppearsAfterTheDelay)
{
  double now = 100.0;
  // The test's own clock stands in for real time, so the delay passes without sleeping. The lambda
  // refers to the local now, which must outlive every call that reads the clock.
  G().SetClock([&now] { return now; });
  G().EnableTooltips(true);
  base->SetTooltip("Input gain");
  editor->Render();
  G().OnMouseOver(150, 50, IMouseMod());
  // Clears whatever the hover itself marked dirty. Otherwise the check below could not tell that
  // the tooltip is still waiting.
  editor->Render();
  EXPECT_FALSE(G().IsDirty());
  now += 0.7;
  // Nothing but the time has changed: IsDirty itself has to notice that the tooltip is due, or no
  // frame would be drawn to show it.
  EXPECT_TRUE(G().IsDirty());
  // The expected colour is the bubble's times 245 / 255: 240 gives 230.6, 242 gives 232.5 and 245
  // gives 235.4, hence 231, 233 and 235.
  ASSERT_TRUE(editor->Render(false));
  // The bubble below right of the pointer: 240, 242, 245 at alpha 245 over black.
  EXPECT_TRUE(Near(editor->PixelAt(170, 69), 231, 233, 235));
  G().OnMouseDown(150, 50, IMouseMod(true));
  EXPECT_TRUE(G().IsDirty());  // a press hides it
}

TEST_F(InputTest, LongTooltipIsWrappedInsideTheWindow)
{
  double now = 100.0;
  G().SetClock([&now] { return now; });
  G().EnableTooltips(true);
  const std::string help = "Input gain of the channel before the meter, in decibels from minus twenty to plus twenty";
  base->SetTooltip(help.c_str());
  G().OnMouseOver(150, 50, IMouseMod());
  now += 0.7;
  struct Line {
    std::string text;
    IRECT bounds;
  };
  std::vector<Line> lines;
  // Reports each text as it is drawn, together with its rectangle, so the wrapping can be checked
  // without reading pixels.
  G().SetTextObserver([&lines](const IText&, const char* text, const IRECT& r) { lines.push_back({text, r}); });
  ASSERT_TRUE(editor->Render(false));
  // The observer writes to the local lines, so it is removed before they are examined.
  G().SetTextObserver(nullptr);
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    // Joining with single spaces must give back the whole text, so a line may break only at a
    // space, and no word may be lost or repeated.
    joined += (i ? " " : "") + l.text;
    EXPECT_GE(l.bounds.L, 8.f) << l.text;
    // The right edge is worked out from the measured width, not from the rectangle's own R. The
    // limits 8 and 192 leave 8 units free on both sides of the 200 wide window.
    EXPECT_LE(l.bounds.L + G().MeasureText(IText(12.f), l.text.c_str()), 192.f) << l.text;
    EXPECT_GE(l.bounds.T, 0.f) << l.text;
    EXPECT_LE(l.bounds.B, 100.f) << l.text;
    if (i) {
      EXPECT_FLOAT_EQ(l.bounds.T - lines[i - 1].bounds.T, 16.f);
    }
  }
  EXPECT_EQ(joined, help);
}

TEST_F(InputTest, HiddenControlShowsNoTooltip)
{
  // A page switch hides the hovered control while the pointer rests: its bubble must not come up over the new page.
  double now = 100.0;
  G().SetClock([&now] { return now; });
  G().EnableTooltips(true);
  hidden->Hide(false);
  hidden->SetTooltip("Open the large view");
  editor->Render();
  G().OnMouseOver(20, 50, IMouseMod());
  // Hidden after the hover has begun but before the delay has run out, with no pointer event in
  // between to end the hover.
  hidden->Hide(true);
  editor->Render();
  now += 0.7;
  EXPECT_FALSE(G().IsDirty());
  editor->Render();
  // The same offset from the pointer, 20 right and 19 down, at which the tooltip test above finds
  // the bubble.
  EXPECT_TRUE(Near(editor->PixelAt(40, 69), 0, 0, 0));  // the black base, no bubble below right of the pointer
}

TEST_F(InputTest, CursorIsKeptForTheWindow)
{
  // The return value is the cursor set before, so a caller can put it back later. A new window
  // starts with ARROW.
  EXPECT_EQ(G().SetMouseCursor(ECursor::SIZEALL), ECursor::ARROW);
  EXPECT_EQ(G().GetMouseCursor(), ECursor::SIZEALL);
  EXPECT_EQ(G().SetMouseCursor(), ECursor::SIZEALL);
}

TEST_F(InputTest, SetTargetAndDrawRECTsMovesTheControl)
{
  struct Resizable : ProbeControl {
    using ProbeControl::ProbeControl;
    void OnResize() override { ++resized; }
    int resized = 0;
  };
  auto* c = static_cast<Resizable*>(G().AttachControl(new Resizable(IRECT(0, 0, 10, 10), COLOR_WHITE)));
  G().OnMouseOver(5, 5, IMouseMod());
  ASSERT_TRUE(c->GetMouseIsOver());
  c->SetTargetAndDrawRECTs(IRECT(20, 20, 40, 40));
  EXPECT_EQ(c->GetRECT(), IRECT(20, 20, 40, 40));
  EXPECT_EQ(c->GetTargetRECT(), IRECT(20, 20, 40, 40));
  // The pointer was last at (5, 5), outside the new rectangle, so the hover has to end without
  // waiting for the next pointer event.
  EXPECT_FALSE(c->GetMouseIsOver());
  // Both rectangles change in one call, yet OnResize runs once. Attaching the control does not
  // count as a resize.
  EXPECT_EQ(c->resized, 1);
}

TEST_F(InputTest, ControlsMayRemoveThemselvesFromTheirOwnHandlers)
{
  struct SelfRemoving : ProbeControl {
    using ProbeControl::ProbeControl;
    // The call returns into a member function of the control just removed, so removal must not
    // destroy it while its handler is still running.
    void OnMouseUp(float, float, const IMouseMod&) override { GetUI()->RemoveControl(this); }
    void OnMouseDown(float, float, const IMouseMod&) override { mColor = COLOR_WHITE; }
  };
  struct ClearsAll : ProbeControl {
    using ProbeControl::ProbeControl;
    void OnMouseDown(float, float, const IMouseMod&) override
    {
      GetUI()->RemoveAllControls();
      mColor = COLOR_WHITE;  // still alive until the next event
    }
  };
  G().AttachControl(new SelfRemoving(IRECT(0, 0, 10, 10), COLOR_BLACK, 0));
  G().OnMouseDown(5, 5, IMouseMod(true));
  G().OnMouseUp(5, 5, IMouseMod(true));
  // Only the three controls from SetUp are left.
  EXPECT_EQ(G().NControls(), 3);
  G().AttachControl(new ClearsAll(IRECT(0, 0, 10, 10), COLOR_BLACK));
  G().OnMouseDown(5, 5, IMouseMod(true));
  // The pressed control was removed during the press, so this release has no target and must pass
  // without touching it.
  G().OnMouseUp(5, 5, IMouseMod(true));
  EXPECT_EQ(G().NControls(), 0);
  EXPECT_TRUE(editor->Render());
}

// ---- Corner resizer -------------------------------------------------------------------------------------------------

class ResizerTest : public EditorTest {};

TEST_F(ResizerTest, ScaleModeIsHeldWithinTheScaleLimits)
{
  int layouts = 0;
  Open(200, 100, 1.f, [&](IGraphics* g) {
    ++layouts;
    // Guards against a second ProbeControl if the layout runs again.
    if (g->NControls() == 0) g->AttachControl(new ProbeControl(g->GetBounds(), COLOR_BLACK));
    g->AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, 20.f);
    g->SetScaleConstraints(0.75f, 2.f);
  });
  ICornerResizerControl* grip = G().GetCornerResizer();
  ASSERT_NE(grip, nullptr);
  // The last argument of AttachCornerResizer is the grip's side: 200 - 20 = 180 and 100 - 20 = 80.
  EXPECT_EQ(grip->GetRECT(), IRECT(180, 80, 200, 100));
  EXPECT_EQ(G().GetMouseControl(195, 95), grip);

  G().OnMouseDown(195, 95, IMouseMod(true));
  EXPECT_TRUE(G().GetResizingInProcess());
  G().OnMouseDrag(300, 150, 105, 55, IMouseMod(true));  // 1.5 times the size
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.5f);
  // Events arrive in editor units at the new scale; the pointer far away reaches the upper limit.
  G().OnMouseDrag(1000, 1000, 700, 850, IMouseMod(true));
  // The drag asks for far more than the 2.f set in the layout function and is held there. The next
  // drag is held at 0.75f in the same way.
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 2.f);
  G().OnMouseDrag(10, 10, -990, -990, IMouseMod(true));
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 0.75f);
  G().OnMouseUp(10, 10, IMouseMod(true));
  EXPECT_FALSE(G().GetResizingInProcess());
  EXPECT_EQ(G().Width(), 200);
  // Scale mode changes only the draw scale. The logical size stays at 200 x 100, so there is
  // nothing to lay out again.
  EXPECT_EQ(layouts, 1);
  // The grip keeps 20 screen pixels.
  EXPECT_FLOAT_EQ(grip->GetRECT().W(), 20.f / 0.75f);
  ASSERT_TRUE(editor->Render());
  // 200 units at scale 0.75 are 150 pixels.
  EXPECT_EQ(editor->Width(), 150);
}

TEST_F(ResizerTest, SizeModeChangesTheLogicalSizeAndLaysOutAgain)
{
  int layouts = 0;
  Open(200, 100, 1.f, [&](IGraphics* g) {
    ++layouts;
    // On a later run the layout only moves the existing control. It does not touch the grip, which
    // must still end up in the new corner.
    if (g->NControls() > 0) {
      g->GetControl(0)->SetTargetAndDrawRECTs(g->GetBounds());
      return;
    }
    g->AttachControl(new ProbeControl(g->GetBounds(), COLOR_BLACK));
    // The order is minimum and maximum width, then minimum and maximum height.
    g->SetSizeConstraints(150, 400, 80, 300);
    g->AttachCornerResizer(EUIResizerMode::Size, true);
  });
  G().OnMouseDown(195, 95, IMouseMod(true));
  G().OnMouseDrag(260, 140, 65, 45, IMouseMod(true));
  EXPECT_EQ(G().Width(), 260);
  EXPECT_EQ(G().Height(), 140);
  EXPECT_EQ(G().GetControl(0)->GetRECT(), IRECT(0, 0, 260, 140));
  EXPECT_EQ(G().GetCornerResizer()->GetRECT(), IRECT(240, 120, 260, 140));
  // Each axis is held on its own: a width of 20 is raised to 150, while a height of 1000 is cut to
  // 300.
  G().OnMouseDrag(20, 1000, -240, 860, IMouseMod(true));
  EXPECT_EQ(G().Width(), 150);
  EXPECT_EQ(G().Height(), 300);
  G().OnMouseUp(20, 1000, IMouseMod(true));
  // One run for opening and one for each of the two drags. The release adds none.
  EXPECT_EQ(layouts, 3);
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.f);
}

TEST_F(ResizerTest, LayoutMayReplaceTheResizerDuringItsOwnDrag)
{
  Open(200, 100, 1.f, [](IGraphics* g) {
    g->SetSizeConstraints(100, 400, 50, 300);
    // Attached on every run without a guard, so the first drag replaces the very grip that is
    // handling it.
    g->AttachCornerResizer(EUIResizerMode::Size, true);
  });
  G().OnMouseDown(195, 95, IMouseMod(true));
  G().OnMouseDrag(250, 120, 55, 25, IMouseMod(true));
  G().OnMouseDrag(260, 130, 10, 10, IMouseMod(true));  // the pressed resizer was replaced by the layout
  G().OnMouseUp(260, 130, IMouseMod(true));
  // Still the width from the first drag. The second drag belonged to a grip that is gone, so its
  // 260 x 130 has no effect.
  EXPECT_EQ(G().Width(), 250);
  EXPECT_EQ(G().GetCornerResizer()->GetRECT(), IRECT(230, 100, 250, 120));
}

TEST_F(ResizerTest, RefusedResizeKeepsTheSize)
{
  Open(200, 100, 1.f, [](IGraphics*) {});
  // The window has the last word: when its handler returns false, Resize fails and the old size
  // stays in force.
  G().SetWindowResizeHandler([](int, int) { return false; });
  EXPECT_FALSE(G().Resize(300, 100, 1.f));
  EXPECT_EQ(G().Width(), 200);
  // The handler is given pixels and not logical units: 150 x 100 at scale 2 is 300 x 200.
  G().SetWindowResizeHandler([](int w, int h) { return w == 300 && h == 200; });
  EXPECT_TRUE(G().Resize(150, 100, 2.f));
  EXPECT_EQ(G().WindowWidth(), 300);
  // NaN compares false with every number, so it has to be refused explicitly and not left to range
  // checks.
  EXPECT_FALSE(G().Resize(150, 100, std::numeric_limits<float>::quiet_NaN()));
}

}  // namespace
}  // namespace iplug::igraphics::test
