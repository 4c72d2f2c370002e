/*
 * Drives PointerGesture through press, drag and release and checks the action each step reports,
 * then checks how ResolveClick turns a clicked target into a command. The gesture keeps what was
 * pressed and any drag under way between calls, so the order of calls matters. ResolveClick works
 * from its arguments alone: the target, the slot status and whether the about page or blind test
 * is showing.
 */
#include <gtest/gtest.h>

#include "PointerGesture.h"

namespace {

using namespace pc;

// The first two values are chain and slot, counted from 0, with -1 where the target has none. For
// a browser row the second value is the row.
const HitResult kSlotB3{1, 3, kHitSlot, kCodeNone, false};
const HitResult kSlotD0{3, 0, kHitSlot, kCodeNone, false};
const HitResult kTrimA{0, -1, kHitTrim, kCodeNone, false};
const HitResult kHeaderC{2, -1, kHitChainHeader, kCodeNone, false};
const HitResult kMatchA{0, -1, kHitMatch, kCodeNone, false};

TEST(VersamoPointerGesture, ASlotPulledPastSixUnitsIsDraggedAndDroppedOnAnotherSlot)
{
  // The press is at x 300, so a move to 305 stays a click and one to 307 starts a drag if the slot
  // is not empty.
  struct Case {
    float moveX;
    int32_t status;
    HitResult releasedOver;
    ReleaseAction action;
  } cases[] = {
      {5, kSlotLoaded, kSlotB3, ReleaseAction::Click},        // within 6 units: a click on the slot
      {7, kSlotLoaded, kSlotD0, ReleaseAction::SwapSlots},
      {7, kSlotMissing, kSlotD0, ReleaseAction::SwapSlots},   // a missing slot can be moved
      {7, kSlotEmpty, kSlotD0, ReleaseAction::None},          // an empty one cannot: press and release differ
      {7, kSlotLoaded, kSlotB3, ReleaseAction::EndSlotDrag},  // back onto itself
      {7, kSlotLoaded, kMatchA, ReleaseAction::EndSlotDrag},  // not a slot
  };
  for (const Case& c : cases) {
    PointerGesture gesture;
    EXPECT_EQ(gesture.Press(kSlotB3, 300, 300, true), PressAction::None);
    // The first call crosses the distance while still over the pressed slot, the second brings the
    // pointer over the place of release, as a real drag would.
    gesture.Drag(300 + c.moveX, 300, c.status, kSlotB3);
    gesture.Drag(300 + c.moveX, 300, c.status, c.releasedOver);
    const PointerGesture::Outcome outcome = gesture.Release(c.releasedOver);
    EXPECT_EQ(outcome.action, c.action) << c.moveX << " " << c.status;
    // The source comes from the press and the target from the release: slot 3 of chain 1 goes to
    // slot 0 of chain 3.
    if (outcome.action == ReleaseAction::SwapSlots) {
      EXPECT_EQ(outcome.fromChain, 1);
      EXPECT_EQ(outcome.fromSlot, 3);
      EXPECT_EQ(outcome.toChain, 3);
      EXPECT_EQ(outcome.toSlot, 0);
    }
    // Whatever the outcome, a release clears the drag, so nothing of it can leak into the next
    // press.
    EXPECT_FALSE(gesture.slotDrag);
    EXPECT_EQ(gesture.dragChain, -1);
    EXPECT_EQ(gesture.dropSlot, -1);
  }
}

TEST(VersamoPointerGesture, ValueDragsAndRightPresses)
{
  PointerGesture gesture;
  // A value drag starts with the press itself, with no distance to cross first.
  EXPECT_EQ(gesture.Press(kTrimA, 100, 600, true), PressAction::StartValueDrag);
  EXPECT_EQ(gesture.valueDragKind, kHitTrim);
  // Moving 200 units onto a slot must not turn the value drag into a slot drag, and the release
  // there still ends the value drag: the press decides the kind.
  gesture.Drag(300, 600, kSlotEmpty, kSlotB3);
  EXPECT_FALSE(gesture.slotDrag);
  EXPECT_EQ(gesture.Release(kSlotB3).action, ReleaseAction::EndValueDrag);
  EXPECT_EQ(gesture.valueDragKind, kHitNoKind);

  // The last argument of Press is false for the right button. The cases share one gesture, so each
  // also shows that the previous one left nothing behind.
  struct Case {
    HitResult hit;
    PressAction press;
  } rightPresses[] = {{kSlotB3, PressAction::ShowSlotMenu},
                      {kHeaderC, PressAction::ShowChainMenu},
                      {kMatchA, PressAction::None},
                      {kTrimA, PressAction::None}};
  for (const Case& c : rightPresses) {
    EXPECT_EQ(gesture.Press(c.hit, 0, 0, false), c.press);
    EXPECT_EQ(gesture.Release(c.hit).action, ReleaseAction::None) << "the release after a right press does nothing";
  }
}

TEST(VersamoPointerGesture, ClicksResolveToCommands)
{
  // The same slot as kSlotB3, but with the last field set: the hit is on the slot's bypass button,
  // not its body.
  const HitResult button{1, 3, kHitSlot, kCodeNone, true};
  // For a slot body the status picks the command: loaded opens the editor, missing the menu, empty
  // the browser. Codes with an added number carry a choice, such as kCodeMeasure + 2. A blind
  // column answers only while the blind test is on, and a hit on nothing matters only when the
  // about page is open to be closed.
  struct Case {
    HitResult target;
    int32_t status;
    bool about, blind;
    ClickCommand command;
  } cases[] = {
      {button, kSlotLoaded, false, false, ClickCommand::ToggleSlotBypass},
      {button, kSlotBypassed, false, false, ClickCommand::ToggleSlotBypass},
      {kSlotB3, kSlotLoaded, false, false, ClickCommand::OpenPluginEditor},
      {kSlotB3, kSlotMissing, false, false, ClickCommand::ShowSlotMenu},
      {kSlotB3, kSlotEmpty, false, false, ClickCommand::OpenBrowser},
      {kHeaderC, 0, false, false, ClickCommand::SelectChain},
      {kMatchA, 0, false, false, ClickCommand::ToggleMatch},
      {{2, -1, kHitBlindColumn, kCodeNone, false}, 0, false, true, ClickCommand::ListenBlindPosition},
      {{2, -1, kHitBlindColumn, kCodeNone, false}, 0, false, false, ClickCommand::None},
      {{-1, 4, kHitBrowserRow, kCodeNone, false}, 0, false, false, ClickCommand::LoadBrowserRow},
      {{-1, -1, kHitNoKind, kCodeBlind, false}, 0, false, false, ClickCommand::ToggleBlindTest},
      {{-1, -1, kHitNoKind, kCodeMeasure + 2, false}, 0, false, false, ClickCommand::SetMeasure},
      {{-1, -1, kHitNoKind, kCodeFormatFilter + 3, false}, 0, false, false, ClickCommand::SetFormatFilter},
      {{-1, -1, kHitNoKind, kCodeSearchField, false}, 0, false, false, ClickCommand::None},
      {{-1, -1, kHitNoKind, kCodeLogo, false}, 0, false, false, ClickCommand::OpenAbout},
      {{-1, -1, kHitNoKind, kCodeWebLink, false}, 0, true, false, ClickCommand::OpenWebSite},
      {HitResult{}, 0, true, false, ClickCommand::CloseAbout},
      {HitResult{}, 0, false, false, ClickCommand::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveClick(c.target, c.status, c.about, c.blind), c.command)
        << "kind " << c.target.kind << " code " << c.target.code << " status " << c.status;
}

}  // namespace
