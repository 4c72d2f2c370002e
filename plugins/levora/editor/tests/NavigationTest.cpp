// Navigation between tracks and the Master's page, the redirect of edits into another instance's mailbox with its
// 0.5 s hold, the target typed as shown, and the tick following a change of the Master role.
#include <gtest/gtest.h>

#include "EditorRig.h"

namespace {

using namespace levora;
using levora::test::EditorRig;
using levora::test::FakeWindow;
using levora::test::gEditorNow;

class LevoraNavigationTest : public ::testing::Test, public EditorRig {};

TEST_F(LevoraNavigationTest, SessionOrderKeepsSimilarNamesTogether)
{
  reg->SetInstanceName(Own(), "Own Vox");
  SetParam(Own(), kSource, 17);
  reg->slots[Own()].source = 17;
  MakeMaster(Own());  // the master stays out of the order
  const int a = Track("Gtr DI", 10);
  const int b = Track("K1", 39);  // Kick In and Kick Out belong together whatever their names
  const int c = Track("Gtr Amp", 10);
  const int d = Track("Bass", 37);
  const int e = Track("K2", 40);
  EXPECT_EQ(SessionTrackOrder(*reg, Own()), (std::vector<int32_t>{a, c, b, e, d}));

  editor->ViewSlot(d);
  editor->StepTrack(+1);
  EXPECT_EQ(editor->ViewedSlot(), a);  // wraps to the first
  editor->StepTrack(-1);
  EXPECT_EQ(editor->ViewedSlot(), d);
  Editor::RefreshViewModel(vm, *engine, false, d, -1);
  EXPECT_EQ(vm.trackPosition, 5);
  EXPECT_EQ(vm.trackCount, 5);
}

TEST_F(LevoraNavigationTest, RedirectedEditsGoToTheMailboxAndHoldHalfASecond)
{
  const int t = Track("Bass", 12);
  editor->ViewSlot(t);
  Editor::ParamRedirect& r = editor->Redirect();
  ASSERT_TRUE(r.isActive());
  r.setValue(kLevelPlane, 4.0);
  EXPECT_EQ(reg->slots[t].requestMask.load(), 1u << kLevelPlane);
  EXPECT_EQ(reg->slots[t].requestValues[kLevelPlane].load(), 4.0f);
  EXPECT_EQ(r.getValue(kLevelPlane), 4.0);  // shown before the owner applied it
  EXPECT_EQ(engine->Param(kLevelPlane), 0.0f);
  gEditorNow += 0.51;
  EXPECT_EQ(r.getValue(kLevelPlane), 0.0);  // the published value again

  // Indices past the 20 parameters reach the mailbox but are not remembered.
  r.setValue(25, 1.0);
  EXPECT_TRUE(reg->slots[t].requestMask.load() & (1u << 25));
  EXPECT_EQ(r.getValue(25), 0.0);

  editor->ViewSlot(Own());
  EXPECT_FALSE(r.isActive());
}

TEST_F(LevoraNavigationTest, TypedTargetKeepsTheGroupShare)
{
  for (const char* n : {"Gtr 1", "Gtr 2"}) Track(n, 10, true);
  SetParam(Own(), kSource, 10);
  SetParam(Own(), kPeakMode, 1.0f);
  SetParam(Own(), kTargetPeak, -20.0f);
  editor->RefreshStatus(false);
  ASSERT_NEAR(vm.effectiveTarget, -24.77f, 0.01f);  // a share of 4.8 dB among three guitars
  editor->SetTypedTarget(-20.0);
  EXPECT_FLOAT_EQ(engine->Param(kTargetPeak), -15.2f);
  EXPECT_NEAR(vm.effectiveTarget, -20.0f, 0.05f);

  editor->SetTarget(-13.3f);  // a drag snaps to the half-decibel step
  EXPECT_FLOAT_EQ(engine->Param(kTargetPeak), -13.5f);
  editor->SetTarget(12.0f);
  EXPECT_FLOAT_EQ(engine->Param(kTargetPeak), 0.0f);
}

TEST_F(LevoraNavigationTest, MasterRowOpensTheMastersPage)
{
  const int m = Track("Mix", 24);
  MakeMaster(m);
  FakeWindow window;
  editor->AttachWindow(&window);
  editor->ViewSlot(m);
  EXPECT_TRUE(editor->followMaster);
  EXPECT_EQ(editor->ViewedSlot(), m);
  EXPECT_EQ(editor->ViewMode(), ui::kMasterView);
  ASSERT_FALSE(host.resizes.empty());
  EXPECT_EQ(host.resizes.back().width, 760);
  EXPECT_EQ(host.resizes.back().height, 844);
  EXPECT_EQ(host.resizes.back().view, 1);

  // The EQ view opens from the master page only for a chosen track.
  editor->ShowEqView(true);
  EXPECT_FALSE(editor->eqViewOpen);

  // The master disappears: the next tick returns to the own track.
  reg->Release(m);
  editor->Tick(false);
  EXPECT_FALSE(editor->followMaster);
  EXPECT_EQ(host.resizes.back().width, 380);
  editor->AttachWindow(nullptr);
}

TEST_F(LevoraNavigationTest, MastersOwnEditorOpensATrackFromItsMixerAndReturns)
{
  FakeWindow window;
  editor->AttachWindow(&window);
  MakeMaster(Own());
  engine->OnIdle();
  editor->Tick(false);
  ASSERT_TRUE(editor->masterActive);
  editor->SetFollowMaster(true);  // the master follows nobody
  EXPECT_FALSE(editor->followMaster);
  EXPECT_EQ(editor->ViewMode(), ui::kMasterView);

  const int t = Track("Bass", 37);
  editor->OpenTrackFromMixer(t);
  EXPECT_TRUE(editor->trackFromMaster);
  EXPECT_EQ(editor->ViewedSlot(), t);
  EXPECT_EQ(editor->ViewMode(), ui::kTrackView);
  EXPECT_EQ(host.resizes.back().width, 380);
  EXPECT_EQ(host.resizes.back().height, 724);
  editor->Tick(false);  // a chosen track keeps the track page
  EXPECT_TRUE(editor->trackFromMaster);

  editor->ViewSlot(Own());  // the master's own row leads back to its page
  EXPECT_FALSE(editor->trackFromMaster);
  EXPECT_EQ(editor->ViewMode(), ui::kMasterView);
  EXPECT_EQ(host.resizes.back().width, 760);
  EXPECT_EQ(host.resizes.back().view, 1);
  editor->AttachWindow(nullptr);
}

TEST_F(LevoraNavigationTest, TickFollowsTheMasterRole)
{
  FakeWindow window;
  editor->AttachWindow(&window);
  const int t = Track("Bass", 12);
  editor->ViewSlot(t);
  editor->foldOpen = true;
  SetParam(Own(), kMasterMode, 1.0f);
  engine->OnIdle();
  editor->Tick(false);
  EXPECT_TRUE(editor->masterActive);
  EXPECT_FALSE(editor->foldOpen);
  ASSERT_FALSE(host.resizes.empty());
  EXPECT_EQ(host.resizes.back().width, 760);
  EXPECT_EQ(host.resizes.back().height, 844);
  EXPECT_GT(window.layouts, 0);

  engine->masterWidth = 700;
  engine->masterHeight = 700;
  SetParam(Own(), kMasterMode, 0.0f);
  engine->OnIdle();
  editor->Tick(false);
  EXPECT_FALSE(editor->masterActive);
  EXPECT_EQ(host.resizes.back().width, 380);
  EXPECT_EQ(host.resizes.back().height, 724);
  EXPECT_EQ(editor->CurrentViewSize().width, 380);

  // A chosen track that leaves the session falls back to the own track.
  editor->ViewSlot(t);
  reg->Release(t);
  editor->Tick(false);
  EXPECT_EQ(editor->chosenSlot, -1);
  EXPECT_EQ(vm.viewedSlot, Own());
  editor->AttachWindow(nullptr);
}

TEST_F(LevoraNavigationTest, NoticesExpireOnTheTick)
{
  const int t = Track("A", 12);
  reg->slots[t].noSignal = 1;
  reg->slots[t].learning = 1;
  editor->ShowLearnNotice(-1, {10, 10, 50, 20});
  EXPECT_FALSE(editor->notice.visible);  // still learning
  reg->slots[t].learning = 0;
  editor->ShowLearnNotice(-1, {10, 10, 50, 20});
  EXPECT_TRUE(editor->notice.visible);
  EXPECT_EQ(editor->notice.text, "Bei einer Spur wurde nichts gemessen: \"A\". GAIN STAGE lässt ihren Gain unverändert.");
  gEditorNow += 7.9;
  editor->Tick(false);
  EXPECT_TRUE(editor->notice.visible);
  gEditorNow += 0.2;
  editor->Tick(false);
  EXPECT_FALSE(editor->notice.visible);
}

TEST_F(LevoraNavigationTest, NoticeLastsItsOwnTimeAndANewerOneReplacesIt)
{
  struct Case {
    double seconds;
  } cases[] = {{Editor::kLearnNoticeSeconds}, {Editor::kEqNoticeSeconds}};
  for (const Case& c : cases) {
    editor->ShowNotice("first", {0, 0, 10, 10}, 60.0);
    editor->ShowNotice("second", {1, 1, 10, 10}, c.seconds);
    EXPECT_EQ(editor->notice.text, "second");
    gEditorNow += c.seconds - 0.1;
    editor->Tick(false);
    EXPECT_TRUE(editor->notice.visible) << c.seconds;
    gEditorNow += 0.2;
    editor->Tick(false);
    EXPECT_FALSE(editor->notice.visible) << c.seconds;  // the first notice's minute does not linger
  }
}

TEST_F(LevoraNavigationTest, OverlapPopupOnlyForKnownSlots)
{
  const int t = Track("A", 12);
  editor->RefreshStatus(false);
  editor->ShowOverlapPopup(t, {0, 0, 10, 10});
  EXPECT_TRUE(editor->overlapPopup.visible);
  editor->ShowOverlapPopup(99, {0, 0, 10, 10});
  EXPECT_FALSE(editor->overlapPopup.visible);
  EXPECT_EQ(editor->overlapPopup.slot, -1);
}

}  // namespace
