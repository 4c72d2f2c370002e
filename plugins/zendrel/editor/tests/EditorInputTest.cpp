// Pointer events played into offscreen editors: the trim's gestures, the group and unit switches, the about page
// and editors of several instances, each with its own scroll and regions.
#include <algorithm>

#include "EditorFixture.h"

namespace zendrel::test {
namespace {

using iplug::igraphics::IMouseMod;

// Compares whole entries, so "begin 3" does not match a logged "begin 30". The cast makes the
// count a plain int for the comparisons with int literals.
int CountCalls(const iplug::test::RecordingHost& host, const std::string& call)
{
  return int(std::count(host.calls.begin(), host.calls.end(), call));
}

// Opens one editor and draws a first frame before each test, because hit regions such as the unit
// switch are filled in by drawing. Skipping in SetUp also skips the test body, so a machine
// without GL reports a skip and not a failure.
class ZendrelEditorInput : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string error;
    if (!inst.Open(error)) GTEST_SKIP() << "no offscreen GL: " << error;
    ASSERT_TRUE(inst.editor->Render());
  }
  double Trim() { return inst.plug.GetParam(Zendrel::kDelayTrim)->Value(); }
  EditorInstance inst{"Kick In"};
};

TEST_F(ZendrelEditorInput, TrimDragWheelAndResetsKeepGesturesClosed)
{
  auto& g = inst.G();
  const IMouseMod left(true);
  // 100 units up of 200 for the range: half of 0..5 ms, in one gesture.
  g.OnMouseDown(78, 434, left);
  // The last two numbers are the step since the previous event and not the total: two steps of -50
  // make the 100 units.
  g.OnMouseDrag(78, 384, 0, -50, left);
  g.OnMouseDrag(78, 334, 0, -50, left);
  g.OnMouseUp(78, 334, left);
  EXPECT_NEAR(Trim(), 2.5, 1e-6);
  // Two drag steps must still give the host a single begin and end pair. The log is not cleared
  // before this, so a gesture opened while the editor was starting up would be counted too.
  EXPECT_EQ(CountCalls(inst.host, "begin 3"), 1);
  EXPECT_EQ(CountCalls(inst.host, "end 3"), 1);

  // With Shift 800 units cover the range: 80 down is a tenth of it.
  g.OnMouseDown(78, 434, IMouseMod(true, false, true));
  // 80 of 800 units is 0.5 ms of the 5 ms range, and downwards lowers the value: 2.5 becomes 2.0.
  g.OnMouseDrag(78, 514, 0, 80, IMouseMod(true, false, true));
  g.OnMouseUp(78, 514, IMouseMod(true, false, true));
  EXPECT_NEAR(Trim(), 2.0, 1e-6);

  // A notch is 1 % of the range, 0.2 % with Shift; never past the ends.
  g.OnMouseWheel(78, 434, left, 1.0f);
  // One per cent of 5 ms is 0.05 ms, added to the 2.0 left by the Shift drag.
  EXPECT_NEAR(Trim(), 2.05, 1e-6);
  // Shift is the third flag, and a notch is then 0.01 ms. The minus sign turns the wheel down,
  // from 2.05 to 2.04.
  g.OnMouseWheel(78, 434, IMouseMod(false, false, true), -1.0f);
  EXPECT_NEAR(Trim(), 2.04, 1e-6);
  // 500 notches would add 25 ms, so the exact 5.0 below shows the clamp at the upper end.
  g.OnMouseWheel(78, 434, left, 500.0f);
  EXPECT_NEAR(Trim(), 5.0, 1e-6);

  // Ctrl-press resets without leaving a gesture open; so does a double click after a plain press.
  inst.host.calls.clear();
  g.OnMouseDown(78, 434, IMouseMod(true, false, false, true));
  g.OnMouseUp(78, 434, IMouseMod(true, false, false, true));
  EXPECT_EQ(Trim(), 0.0);
  // Only the balance is checked: the Ctrl press may or may not open a gesture, but one that it
  // opens has to be closed again.
  EXPECT_EQ(CountCalls(inst.host, "begin 3"), CountCalls(inst.host, "end 3"));
  // Ten notches lift the trim from 0 to 0.5 ms, so the double click has something to reset. The
  // log is cleared afterwards, which keeps the wheel's own host calls out of the counts below.
  g.OnMouseWheel(78, 434, left, 10.0f);
  inst.host.calls.clear();
  g.OnMouseDown(78, 434, left);
  g.OnMouseUp(78, 434, left);
  g.OnMouseDblClick(78, 434, left);
  g.OnMouseUp(78, 434, left);
  EXPECT_EQ(Trim(), 0.0);
  // One pair belongs to the plain press that moved nothing, the other to the reset by the double
  // click.
  EXPECT_EQ(CountCalls(inst.host, "begin 3"), 2);
  EXPECT_EQ(CountCalls(inst.host, "end 3"), 2);
}

TEST_F(ZendrelEditorInput, SwitchesAndPolarityToggleTheirParameters)
{
  struct Case {
    float x, y;
    int param;
  };
  // Each point lies inside its control. The test compares with the value read just before the
  // press, so it does not depend on the parameters' defaults.
  for (const Case c : {Case{30, 330, Zendrel::kAlign}, Case{140, 340, Zendrel::kSpectral},
                       Case{182, 430, Zendrel::kPolarityFlip}}) {
    const double before = inst.plug.GetParam(c.param)->Value();
    inst.G().OnMouseDown(c.x, c.y, IMouseMod(true));
    inst.G().OnMouseUp(c.x, c.y, IMouseMod(true));
    EXPECT_NE(inst.plug.GetParam(c.param)->Value(), before) << c.param;
  }
  // The half-open rectangles: the ALIGN switch ends before x 124.
  EXPECT_EQ(inst.Control().HitTest(123.9f, 330).kind, kHitAlignToggle);
  // At exactly 124 the point is already outside, whereas 123.9 still hits.
  EXPECT_EQ(inst.Control().HitTest(124.0f, 330).kind, kHitNone);
  // The knob's circle includes its rim.
  EXPECT_EQ(inst.Control().HitTest(78 + 42, 434).kind, kHitTrimKnob);
  // The polarity button is round as well: 26 units above its centre is still a hit, as 42 units
  // beside the centre is for the knob.
  EXPECT_EQ(inst.Control().HitTest(182, 430 - 26).kind, kHitPolarityButton);
}

TEST_F(ZendrelEditorInput, AboutPageTakesEveryPress)
{
  auto& g = inst.G();
  const double align = inst.plug.GetParam(Zendrel::kAlign)->Value();
  g.OnMouseDown(60, 558, IMouseMod(true));  // the footer logo
  g.OnMouseUp(60, 558, IMouseMod(true));
  ASSERT_TRUE(inst.Control().AboutOpen());
  ASSERT_TRUE(inst.editor->Render());
  g.OnMouseDown(200, 235, IMouseMod(true));  // the link line keeps the page open
  g.OnMouseUp(200, 235, IMouseMod(true));
  EXPECT_TRUE(inst.Control().AboutOpen());
  // The pointer is over the trim knob, where five notches would give 0.25 ms if they got past the
  // page.
  g.OnMouseWheel(78, 434, IMouseMod(), 5.0f);
  EXPECT_EQ(Trim(), 0.0);
  g.OnMouseDown(30, 330, IMouseMod(true));  // over the ALIGN switch: closes the page, switches nothing
  g.OnMouseUp(30, 330, IMouseMod(true));
  EXPECT_FALSE(inst.Control().AboutOpen());
  EXPECT_EQ(inst.plug.GetParam(Zendrel::kAlign)->Value(), align);
}

// The delay unit lives in the hub that the instances share, so a press in one editor must show in
// the snapshot of the other without that editor being touched.
TEST_F(ZendrelEditorInput, UnitSwitchChangesEveryOpenEditor)
{
  EditorInstance other("Kick Out");
  std::string error;
  ASSERT_TRUE(other.Open(error));
  ASSERT_TRUE(other.editor->Render());
  const bool before = inst.plug.Client().hub->delaysInSamples.load();
  // A copy, so the rectangle stays as it was even if the press makes the control rebuild its
  // regions.
  const RegionRect r = inst.Control().Regions().unitSwitch;
  ASSERT_GT(r.w, 0.0f);
  inst.G().OnMouseDown(r.x + r.w / 2, r.y + r.h / 2, IMouseMod(true));
  inst.G().OnMouseUp(r.x + r.w / 2, r.y + r.h / 2, IMouseMod(true));
  EXPECT_NE(inst.plug.Client().hub->delaysInSamples.load(), before);
  EXPECT_EQ(other.Control().MakeSnapshot().showSamples, !before);
  EXPECT_EQ(inst.Control().MakeSnapshot().showSamples, !before);
  // The unit belongs to the shared hub and not to one editor, so it is put back for whoever uses
  // the hub next.
  inst.plug.Client().hub->delaysInSamples.store(before);
}

// Four linked tracks of one group: a press on the group's switch writes each owner's command word, and each owner
// switches its own Align off at its next idle tick with its own host notification.
TEST(ZendrelEditorGroups, GroupSwitchTurnsEveryOwnersAlignOff)
{
  std::vector<std::unique_ptr<EditorInstance>> toms;
  for (const char* name : {"Tom 1", "Tom 2", "Tom 3", "Tom 4"}) toms.push_back(std::make_unique<EditorInstance>(name));
  // Publishing state 1 and group 0 for each slot is what gathers the four tracks under one group
  // row with a common switch. Only the first of them needs an open editor.
  for (auto& t : toms) {
    TrackClient& c = t->plug.Client();
    c.status.state = 1;
    c.status.group = 0;
    c.hub->PublishStatus(c.slot, c.status);
  }
  std::string error;
  if (!toms[0]->Open(error)) GTEST_SKIP() << "no offscreen GL: " << error;
  ASSERT_TRUE(toms[0]->editor->Render());
  const SwitchRegion* group = nullptr;
  // The pointer refers to an element of the control's own list, so it is used only until the next
  // frame can rebuild that list.
  for (const SwitchRegion& r : toms[0]->Control().Regions().switches)
    if (r.id == kIdGroup && r.column == SwitchColumn::Align && r.slots.size() == 4) group = &r;
  ASSERT_NE(group, nullptr) << "a group switch over the four toms";
  EXPECT_TRUE(group->shownOn);
  const float x = group->rect.x + group->rect.w / 2, y = group->rect.y + group->rect.h / 2;
  EXPECT_EQ(toms[0]->Control().HitTest(x, y).kind, kHitAlignSwitch);
  toms[0]->G().OnMouseDown(x, y, IMouseMod(true));
  toms[0]->G().OnMouseUp(x, y, IMouseMod(true));
  for (auto& t : toms) {
    // The press itself changes no parameter, not even in the instance whose editor was pressed.
    EXPECT_EQ(t->plug.GetParam(Zendrel::kAlign)->Value(), 1.0) << "nothing changes before the owner's tick";
    t->host.calls.clear();
    t->plug.OnIdle();
    EXPECT_EQ(t->plug.GetParam(Zendrel::kAlign)->Value(), 0.0);
    // The whole list is compared, so an extra or missing host call fails as well. Clearing just
    // before the tick leaves only that tick's calls in it.
    EXPECT_EQ(t->host.calls, (std::vector<std::string>{"begin 0", "set 0", "end 0"}));
  }
}

// SET MASTER without a live solution owner: the choice goes through every member's edit mailbox; with a live owner
// it goes to the owner as a reference request and nothing else is written.
TEST(ZendrelEditorGroups, SetMasterBothWays)
{
  for (bool ownerAlive : {false, true}) {
    SCOPED_TRACE(ownerAlive ? "solution owner alive" : "no solution owner");
    std::vector<std::unique_ptr<EditorInstance>> mics;
    for (const char* name : {"Kick In", "Kick Out", "Kick Sub"}) mics.push_back(std::make_unique<EditorInstance>(name));
    const float offsets[] = {0.0f, 5.0f, 12.0f};
    for (size_t i = 0; i < mics.size(); ++i) {
      TrackClient& c = mics[i]->plug.Client();
      c.status.state = 1;
      c.status.group = 0;
      c.status.isReference = i == 0;
      c.status.relativeDelay = offsets[i];
      c.status.solutionId = 7;
      c.hub->PublishStatus(c.slot, c.status);
    }
    PhaseHub& hub = *mics[0]->plug.Client().hub;
    // The owner is the third track, which is neither the one with the editor nor the new master,
    // so a request cannot land there by coincidence.
    hub.solutionOwnerSlot.store(ownerAlive ? mics[2]->plug.Client().slot : -1);
    hub.referenceRequest.store(-1);
    std::string error;
    if (!mics[0]->Open(error)) GTEST_SKIP() << "no offscreen GL: " << error;
    ASSERT_TRUE(mics[0]->editor->Render());
    const int target = mics[1]->plug.Client().slot;
    const MasterRegion* cell = nullptr;
    for (const MasterRegion& r : mics[0]->Control().Regions().masters)
      if (r.slot == target) cell = &r;
    ASSERT_NE(cell, nullptr);
    const float x = cell->rect.x + 10, y = cell->rect.y + 8;
    ASSERT_EQ(mics[0]->Control().HitTest(x, y).kind, kHitSetMaster);
    mics[0]->G().OnMouseDown(x, y, IMouseMod(true));
    mics[0]->G().OnMouseUp(x, y, IMouseMod(true));
    // Held to the end of the pass, so it also covers the clean-up of the mailboxes. Declared after
    // the instances, it is released before they are destroyed.
    std::lock_guard<std::mutex> guard(hub.lock);
    if (ownerAlive) {
      EXPECT_EQ(hub.referenceRequest.load(), target);
      EXPECT_FALSE(hub.edits[size_t(target)].pending);
    } else {
      EXPECT_EQ(hub.referenceRequest.load(), -1);
      for (size_t i = 0; i < mics.size(); ++i) {
        const EditMailbox& m = hub.edits[size_t(mics[i]->plug.Client().slot)];
        EXPECT_TRUE(m.pending) << i;
        // The offsets are rebased on the new master by subtracting its 5: 0, 5 and 12 become -5, 0
        // and 7.
        EXPECT_FLOAT_EQ(m.status.relativeDelay, offsets[i] - 5.0f) << i;
        EXPECT_EQ(m.status.isReference, i == 1) << i;
      }
    }
    // Without this clean-up the next pass could find a mailbox still pending and fail the check
    // that a live owner leaves the mailboxes alone.
    hub.solutionOwnerSlot.store(-1);
    hub.referenceRequest.store(-1);
    for (auto& m : mics) hub.edits[size_t(m->plug.Client().slot)].pending = false;
  }
}

TEST(ZendrelEditorGroups, TwoEditorsKeepTheirOwnScrollAndRegions)
{
  std::vector<std::unique_ptr<EditorInstance>> tracks;
  const char* names[] = {"Kick In", "Kick Out", "Snare Top", "Snare Bottom", "Hi Hat", "Tom 1", "Tom 2",
                         "Overhead L", "Overhead R", "Room L", "Room R", "Bass DI", "Bass Amp", "Guitar 1",
                         "Guitar 2", "Vocal", "Piano L", "Piano R", "Organ", "Synth", "Strings"};
  for (const char* n : names) tracks.push_back(std::make_unique<EditorInstance>(n));
  std::string error;
  if (!tracks[0]->Open(error) || !tracks[1]->Open(error)) GTEST_SKIP() << "no offscreen GL: " << error;
  ASSERT_TRUE(tracks[0]->editor->Render());
  ASSERT_TRUE(tracks[1]->editor->Render());
  const float height = tracks[0]->Control().Regions().contentHeight;
  // 404 is the visible height of the table; with less content there would be no scroll to test.
  ASSERT_GT(height, 404.0f) << "enough rows to scroll";
  tracks[0]->G().OnMouseWheel(300, 300, IMouseMod(), -2.0f);
  // Two notches down move the table by 48 units, 24 for each.
  EXPECT_FLOAT_EQ(tracks[0]->Control().Scroll(), 48.0f);
  EXPECT_FLOAT_EQ(tracks[1]->Control().Scroll(), 0.0f);
  tracks[0]->G().OnMouseWheel(300, 300, IMouseMod(), -1000.0f);
  // Scrolling stops where the end of the content meets the bottom of the view, however many
  // notches arrive.
  EXPECT_FLOAT_EQ(tracks[0]->Control().Scroll(), height - 404.0f);
  // The regions follow the scroll only when a frame is drawn, so both editors draw again before
  // their rectangles are compared.
  ASSERT_TRUE(tracks[0]->editor->Render());
  ASSERT_TRUE(tracks[1]->editor->Render());
  const auto& a = tracks[0]->Control().Regions().groups;
  const auto& b = tracks[1]->Control().Regions().groups;
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_FLOAT_EQ(b.front().rect.y, 126.0f);
  // Group rectangles already include the scroll: with 1000 units of content the scroll is 596 and
  // the first group starts at -470.
  EXPECT_FLOAT_EQ(a.front().rect.y, 126.0f - (height - 404.0f));
}

}  // namespace
}  // namespace zendrel::test
