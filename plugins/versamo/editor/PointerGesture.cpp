/*
 * Follows one press of the pointer to its release and names what a click on a target asks for.
 * Press notes the target and start point, Drag may turn that press into a slot drag, and Release
 * reports the result and ends the running drag. A value drag outranks a slot drag, and a slot drag
 * outranks a click. ResolveClick keeps no state: it answers from its arguments alone and leaves
 * the work to the caller.
 */
#include "PointerGesture.h"

#include <cmath>

namespace pc {

PressAction PointerGesture::Press(const HitResult& hit, float x, float y, bool leftActs)
{
  pressX = x;
  pressY = y;
  // Both drag marks are reset here too, so a drag whose release never arrived cannot carry over
  // into this press.
  slotDrag = false;
  valueDragKind = kHitNoKind;
  pressed = hit;
  if (leftActs) {
    if (hit.kind == kHitTrim || hit.kind == kHitDryWet) {
      valueDragKind = hit.kind;
      valueDragChain = hit.chain;
      return PressAction::StartValueDrag;
    }
    return PressAction::None;
  }
  // A right press opens a menu at most and never becomes a click.
  pressed = HitResult{};
  if (hit.kind == kHitSlot)
    return PressAction::ShowSlotMenu;
  if (hit.kind == kHitChainHeader)
    return PressAction::ShowChainMenu;
  return PressAction::None;
}

void PointerGesture::Drag(float x, float y, int32_t pressedStatus, const HitResult& under)
{
  if (valueDragKind != kHitNoKind)
    return;
  // The distance is measured from the press point and must exceed 6: a pull of (6, 0) is still a
  // click, (5, 4) with about 6.4 starts the drag. Once started, moving back does not cancel it.
  if (!slotDrag && pressed.kind == kHitSlot && pressedStatus != kSlotEmpty &&
      std::hypot(x - pressX, y - pressY) > kSlotDragDistance) {
    slotDrag = true;
    dragChain = pressed.chain;
    dragSlot = pressed.slot;
  }
  if (slotDrag) {
    const bool onSlot = under.kind == kHitSlot;
    // Leaving the slots resets the target to -1, so a release there ends the drag without a swap
    // to the last slot passed.
    dropChain = onSlot ? under.chain : -1;
    dropSlot = onSlot ? under.slot : -1;
  }
}

PointerGesture::Outcome PointerGesture::Release(const HitResult& under)
{
  Outcome outcome;
  if (valueDragKind != kHitNoKind) {
    valueDragKind = kHitNoKind;
    outcome.action = ReleaseAction::EndValueDrag;
  } else if (slotDrag) {
    // Dropping onto an empty slot is a swap with nothing, a move.
    if (dropChain >= 0 && (dropChain != dragChain || dropSlot != dragSlot))
      outcome = {ReleaseAction::SwapSlots, dragChain, dragSlot, dropChain, dropSlot};
    else
      outcome.action = ReleaseAction::EndSlotDrag;
    // Cleared only now, because the swap outcome above copies these indices.
    slotDrag = false;
    dragChain = dragSlot = dropChain = dropSlot = -1;
  } else if (under == pressed) {
    outcome.action = ReleaseAction::Click;
  }
  return outcome;
}

ClickCommand ResolveClick(const HitResult& target, int32_t slotStatus, bool aboutOpen, bool blindActive)
{
  // While the about page is open it takes every click, so nothing beneath it can be reached.
  if (aboutOpen)
    return target.code == kCodeWebLink ? ClickCommand::OpenWebSite : ClickCommand::CloseAbout;
  // The kind decides first; only kinds not listed here go on to the switch over the code.
  switch (target.kind) {
    case kHitChainHeader:
      return ClickCommand::SelectChain;
    case kHitSlot:
      if (slotStatus == kSlotEmpty)
        return ClickCommand::OpenBrowser;
      // A missing plug-in offers its menu even when the click is on the button, so this check
      // stands before onButton.
      if (slotStatus == kSlotMissing)
        return ClickCommand::ShowSlotMenu;
      return target.onButton ? ClickCommand::ToggleSlotBypass : ClickCommand::OpenPluginEditor;
    case kHitMatch:
      return ClickCommand::ToggleMatch;
    case kHitChainBypass:
      return ClickCommand::ToggleChainBypass;
    case kHitBlindColumn:
      return blindActive ? ClickCommand::ListenBlindPosition : ClickCommand::None;
    case kHitBrowserRow:
      return ClickCommand::LoadBrowserRow;
    case kHitGroupRow:
      return ClickCommand::SelectGroup;
    default:
      break;
  }
  switch (target.code) {
    case kCodeRescan:
      return ClickCommand::StartRescan;
    case kCodeSettingsGear:
      return ClickCommand::ToggleSettings;
    case kCodeModeCompare:
    case kCodeModeRack:
      return ClickCommand::SetMode;
    case kCodeBlind:
      return ClickCommand::ToggleBlindTest;
    // The command does not say which of the three measures was hit; the caller has to take that
    // from the target's code.
    case kCodeMeasure:
    case kCodeMeasure + 1:
    case kCodeMeasure + 2:
      return ClickCommand::SetMeasure;
    case kCodeResponseMinus:
    case kCodeResponsePlus:
      return ClickCommand::StepResponse;
    case kCodeRangeMinus:
    case kCodeRangePlus:
      return ClickCommand::StepRange;
    case kCodeResetIntegrated:
      return ClickCommand::ResetIntegrated;
    case kCodeBrowserClose:
      return ClickCommand::CloseBrowser;
    case kCodeFormatFilter:
    case kCodeFormatFilter + 1:
    case kCodeFormatFilter + 2:
    case kCodeFormatFilter + 3:
      return ClickCommand::SetFormatFilter;
    case kCodeGroupByType:
    case kCodeGroupByVendor:
      return ClickCommand::SetGrouping;
    case kCodeLogo:
      return ClickCommand::OpenAbout;
    default:
      return ClickCommand::None;
  }
}

}  // namespace pc
