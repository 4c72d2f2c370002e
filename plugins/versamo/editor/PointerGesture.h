#pragma once
// One press of the pointer in the comparison editor, from press to release: it becomes a value drag on TRIM or
// DRY / WET, a slot drag once a non-empty slot is pulled more than 6 units, a menu on a right press, or a click
// performed on release when press and release hit the same target.
#include <cstdint>

#include "Geometry.h"

namespace pc {

enum class PressAction { None, StartValueDrag, ShowSlotMenu, ShowChainMenu };
enum class ReleaseAction { None, EndValueDrag, SwapSlots, EndSlotDrag, Click };

struct PointerGesture {
  static constexpr float kSlotDragDistance = 6;

  float pressX = 0, pressY = 0;
  HitResult pressed;
  int32_t valueDragKind = kHitNoKind;  // kHitTrim or kHitDryWet while a value drag runs
  int32_t valueDragChain = -1;
  bool slotDrag = false;
  int32_t dragChain = -1, dragSlot = -1;
  int32_t dropChain = -1, dropSlot = -1;

  // leftActs: the left button, or any button while the browser is open or the blind test runs.
  PressAction Press(const HitResult& hit, float x, float y, bool leftActs);
  // Starts a slot drag when due and follows its drop target; pressedStatus is the pressed slot's status.
  void Drag(float x, float y, int32_t pressedStatus, const HitResult& under);
  struct Outcome {
    ReleaseAction action = ReleaseAction::None;
    int32_t fromChain = -1, fromSlot = -1, toChain = -1, toSlot = -1;  // of a swap
  };
  // Ends whatever runs; the drag and drop fields are cleared.
  Outcome Release(const HitResult& under);
};

// What a click on a target asks for; the caller performs it.
enum class ClickCommand {
  None,
  SelectChain,
  ToggleSlotBypass,
  OpenPluginEditor,
  ShowSlotMenu,
  OpenBrowser,
  ToggleMatch,
  ToggleChainBypass,
  ListenBlindPosition,
  LoadBrowserRow,
  SelectGroup,
  StartRescan,
  ToggleSettings,
  SetMode,
  ToggleBlindTest,
  SetMeasure,
  StepResponse,
  StepRange,
  ResetIntegrated,
  CloseBrowser,
  SetFormatFilter,
  SetGrouping,
  OpenAbout,
  CloseAbout,
  OpenWebSite,
};

// slotStatus: the status of the clicked slot for slot targets.
ClickCommand ResolveClick(const HitResult& target, int32_t slotStatus, bool aboutOpen, bool blindActive);

}  // namespace pc
