// The comparison editor's frame and its pointer, wheel, key and text input.
#include "ContainerControl.h"

#include <algorithm>

#include "BrowserInput.h"
#include "Drawing.h"
#include "KVVersamo.h"
#include "PageTexts.h"
#include "Params.h"
#include "ValueSteps.h"
#include "kit/graphics/IGraphics.h"

namespace pc {

namespace ig = iplug::igraphics;

namespace {
// The wheel scrolls the groups while the pointer is in this area and the plug-in rows anywhere
// else.
constexpr Rect kGroupList{64, 276, 236, 384};
}

ContainerControl::ContainerControl(const ig::IRECT& bounds, KVVersamo& plugin) : IControl(bounds), plugin(plugin) {}

// Keeps the ground, which changes rarely, as a picture and redraws it when its content, the window
// size or the scale differs from the stored key. Returns true when the picture was used as the
// backdrop; otherwise Draw paints the ground itself.
bool ContainerControl::DrawBackdrop(ig::IGraphics& g)
{
  groundCopied = false;
  const int width = g.WindowWidth(), height = g.WindowHeight();
  const float scale = g.GetTotalScale();
  const GroundKey key{GroundOf(view), width, height, scale};
  if (!groundKey || !(*groundKey == key) || !groundPicture.Valid()) {
    // The key is dropped before drawing, so a failed attempt cannot leave an old key that vouches
    // for the picture.
    groundKey.reset();
    if (!g.DrawIntoPicture(groundPicture, GetRECT(), [&](NVGcontext* vg) { DrawGround(vg, key.ground); })) return false;
    groundKey = key;
  }
  groundCopied = g.UseBackdrop(groundPicture);
  return groundCopied;
}

// Paints from back to front. One page fills the middle, with the browser ahead of the settings,
// the settings ahead of the blind test, and the chain columns last; the About page and the drag
// ghost go on top of the status bar.
void ContainerControl::Draw(ig::IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  if (!groundCopied) DrawGround(vg, GroundOf(view));
  // The flag holds for one frame: a later Draw without a fresh backdrop paints the ground again.
  groundCopied = false;
  DrawHeader(vg, view);
  if (view.browser.open)
    DrawPluginBrowser(vg, view);
  else if (view.settingsOpen)
    DrawSettingsPage(vg, view);
  else if (view.blindActive)
    for (int p = 0; p < kNumChains; ++p) DrawListeningColumn(vg, view, p);
  else
    for (int c = 0; c < kNumChains; ++c) DrawChainColumn(vg, view, c);
  DrawStatusBar(vg, view);
  if (aboutOpen) DrawAboutPage(vg, view);
  if (gesture.slotDrag) DrawDragGhost(vg, view, pointerX, pointerY);
  nvgRestore(vg);
}

HitResult ContainerControl::HitTest(float x, float y) const { return pc::HitTest(MakeHitContext(view, aboutOpen), x, y); }

int32_t ContainerControl::SlotStatusAt(int chain, int slot) const
{
  // Hits outside the slots carry other numbers, such as -1 or a browser row, and are answered as
  // empty instead of indexing the array.
  if (chain < 0 || chain >= kNumChains || slot < 0 || slot >= kSlotsPerChain) return kSlotEmpty;
  return view.slots[size_t(chain)][size_t(slot)].status;
}

void ContainerControl::Refresh()
{
  // The old state is copied because RefreshViewState overwrites the view in place, and the
  // comparison below needs both.
  const ViewState shown = view;
  plugin.RefreshViewState(view);
  for (size_t c = 0; c < size_t(kNumChains); ++c) {
    // Value drags start from these copies; Dry/Wet is held as a fraction here.
    cachedTrimDb[c] = view.trimDb[c];
    cachedDryWet[c] = view.dryWet[c];
  }
  // Ten refreshes a second: only values that draw differently cost a frame.
  if (!PluginValuesDrawAlike(shown, view)) Redraw();
}

// ---- Pointer ----------------------------------------------------------------------------------------------------------

void ContainerControl::OnMouseDown(float x, float y, const ig::IMouseMod& mod)
{
  // Remembered for the drag ghost, which Draw paints at the pointer.
  pointerX = x;
  pointerY = y;
  const HitResult hit = HitTest(x, y);
  // The right button counts as the left one while the browser or a blind test is open; so does a
  // press that reports neither button.
  const bool leftActs = mod.L || !mod.R || view.browser.open || view.blindActive;
  switch (gesture.Press(hit, x, y, leftActs)) {
    case PressAction::StartValueDrag: {
      // The drag works from the value held at the press. Sending that same value with phase 0
      // opens the change; phase 1 follows while dragging and phase 2 on release. Changes made in
      // one go use phase 3.
      const size_t chain = size_t(std::clamp(hit.chain, 0, kNumChains - 1));
      dragStartValue = hit.kind == kHitTrim ? cachedTrimDb[chain] : cachedDryWet[chain];
      SetDraggedValue(dragStartValue, 0);
      break;
    }
    case PressAction::ShowSlotMenu:
      ShowSlotMenu(hit.chain, hit.slot);
      break;
    case PressAction::ShowChainMenu:
      ShowChainMenu(hit.chain);
      break;
    case PressAction::None:
      break;
  }
  Redraw();
}

void ContainerControl::OnMouseDrag(float x, float y, float, float, const ig::IMouseMod& mod)
{
  pointerX = x;
  pointerY = y;
  if (gesture.valueDragKind != kHitNoKind) {
    // Measured from the press point and applied to the start value, so rounding does not add up
    // from one event to the next.
    const double dx = double(x - gesture.pressX);
    SetDraggedValue(gesture.valueDragKind == kHitTrim ? DragTrim(dragStartValue, dx, mod.S)
                                                      : DragDryWet(dragStartValue, dx, mod.S),
                    1);
    return;
  }
  gesture.Drag(x, y, SlotStatusAt(gesture.pressed.chain, gesture.pressed.slot), HitTest(x, y));
  // The gesture owns the drag; the view gets a copy because the drawing code works from the view.
  view.dragChain = gesture.dragChain;
  view.dragSlot = gesture.dragSlot;
  view.dropChain = gesture.dropChain;
  view.dropSlot = gesture.dropSlot;
  Redraw();
}

void ContainerControl::OnMouseUp(float x, float y, const ig::IMouseMod& mod)
{
  pointerX = x;
  pointerY = y;
  if (gesture.valueDragKind != kHitNoKind) {
    const size_t chain = size_t(std::clamp(gesture.valueDragChain, 0, kNumChains - 1));
    // Ends with the value last set by the drag, not one worked out from the release position.
    SetDraggedValue(gesture.valueDragKind == kHitTrim ? cachedTrimDb[chain] : cachedDryWet[chain], 2);
    // The outcome is ignored and the method returns, so letting go of a value over a button does
    // not click it.
    gesture.Release(HitResult{});
    return;
  }
  const HitResult under = HitTest(x, y);
  const PointerGesture::Outcome outcome = gesture.Release(under);
  // Drag marks are cleared whatever the outcome, so a cancelled drag leaves no highlight behind.
  view.dragChain = view.dragSlot = view.dropChain = view.dropSlot = -1;
  if (outcome.action == ReleaseAction::SwapSlots) {
    plugin.Engine().SwapSlots(outcome.fromChain, outcome.fromSlot, outcome.toChain, outcome.toSlot);
    plugin.CommitChainChange();
  } else if (outcome.action == ReleaseAction::Click) {
    PerformClick(under, mod);
  }
  Redraw();
}

// Limits the value, keeps it for the rest of the drag and passes it to the parameter. The kind and
// chain come from the gesture, so Press must have run first. With no value drag active, this does
// no more than redraw.
void ContainerControl::SetDraggedValue(double value, int phase)
{
  const int chain = std::clamp(gesture.valueDragChain, 0, kNumChains - 1);
  if (gesture.valueDragKind == kHitTrim) {
    const double db = ClampTrim(value);
    cachedTrimDb[size_t(chain)] = db;
    plugin.SetParamFromUI(kParamTrim + chain, db, phase);
  } else if (gesture.valueDragKind == kHitDryWet) {
    const double fraction = ClampDryWet(value);
    cachedDryWet[size_t(chain)] = fraction;
    // The parameter is in percent: a fraction of 0.35 is sent as 35.
    plugin.SetParamFromUI(kParamDryWet + chain, 100.0 * fraction, phase);
  }
  Redraw();
}

// Carries out the command ResolveClick finds for the target. The slot number has several meanings:
// a slot in a chain, a row in the plug-in list or a row in the group list, depending on the
// command.
void ContainerControl::PerformClick(const HitResult& target, const ig::IMouseMod& mod)
{
  const int c = target.chain, s = target.slot;
  BrowserState& browser = view.browser;
  switch (ResolveClick(target, SlotStatusAt(c, s), aboutOpen, view.blindActive)) {
    case ClickCommand::OpenWebSite:
      if (GetUI()) GetUI()->OpenURL((std::string("https://") + kWebSiteHost).c_str());
      break;
    case ClickCommand::CloseAbout:
      aboutOpen = false;
      break;
    case ClickCommand::SelectChain:
      plugin.SelectChain(c);
      break;
    case ClickCommand::ToggleSlotBypass:
      plugin.ToggleSlotBypass(c, s);
      break;
    case ClickCommand::OpenPluginEditor:
      plugin.OpenPluginEditor(c, s);
      break;
    case ClickCommand::ShowSlotMenu:
      ShowSlotMenu(c, s);
      break;
    case ClickCommand::OpenBrowser:
      OpenBrowser(c, s);
      break;
    case ClickCommand::ToggleMatch:
      plugin.SetParamFromUI(kParamMatch + c, plugin.GetParam(kParamMatch + c)->Bool() ? 0.0 : 1.0, 3);
      break;
    case ClickCommand::ToggleChainBypass:
      plugin.ToggleChainBypass(c);
      break;
    case ClickCommand::ListenBlindPosition:
      // The column number is a listening position here, not a chain. With the order 2, 0, 3, 1,
      // position 1 selects chain 0.
      plugin.SetParamFromUI(kParamChain, view.blindOrder[size_t(std::clamp(c, 0, 3))], 3);
      break;
    case ClickCommand::LoadBrowserRow:
      LoadBrowserRow(s);
      break;
    case ClickCommand::SelectGroup:
      browser.selectedGroup = s;
      // Another group brings other rows, so the old scroll and selection no longer apply.
      browser.listScroll = 0;
      browser.selectedRow = 0;
      if (browser.open) RebuildRows();
      break;
    case ClickCommand::StartRescan:
      StartRescan();
      break;
    case ClickCommand::ToggleSettings:
      view.settingsOpen = !view.settingsOpen;
      // Draw puts the browser ahead of the settings, so an open browser would hide the page.
      browser.open = false;
      break;
    case ClickCommand::SetMode:
      // Codes count up from a base: the first mode button gives 0, the next gives 1. Measure and
      // format filter codes work the same way.
      plugin.SetMode(target.code - kCodeModeCompare);
      break;
    case ClickCommand::ToggleBlindTest:
      view.settingsOpen = false;
      browser.open = false;
      plugin.ToggleBlindTest();
      break;
    case ClickCommand::SetMeasure:
      plugin.SetParamFromUI(kParamMeasure, target.code - kCodeMeasure, 3);
      // Choosing a measure also requests a meter reset, even when the same one is clicked again.
      plugin.Engine().RequestMeterReset();
      break;
    case ClickCommand::StepResponse:
      plugin.StepResponse(target.code == kCodeResponsePlus ? 1 : -1);
      break;
    case ClickCommand::StepRange: {
      // Shift makes the step 5 dB instead of 1 dB.
      const double step = mod.S ? 5.0 : 1.0;
      plugin.StepRange(target.code == kCodeRangePlus ? step : -step);
      break;
    }
    case ClickCommand::ResetIntegrated:
      plugin.Engine().RequestMeterReset();
      plugin.ShowStatus(status::kIntegratedReset);
      break;
    case ClickCommand::CloseBrowser:
      browser.open = false;
      break;
    case ClickCommand::SetFormatFilter:
      browser.formatFilter = target.code - kCodeFormatFilter;
      browser.listScroll = 0;
      if (browser.open) RebuildRows();
      break;
    case ClickCommand::SetGrouping:
      browser.groupByVendor = target.code == kCodeGroupByVendor ? 1 : 0;
      // Group numbers refer to the previous grouping, so selection and both scroll positions
      // return to the start.
      browser.selectedGroup = 0;
      browser.groupScroll = 0;
      browser.listScroll = 0;
      if (browser.open) RebuildRows();
      break;
    case ClickCommand::OpenAbout:
      aboutOpen = true;
      browser.open = false;
      break;
    case ClickCommand::None:
      break;
  }
}

// A double-click edits the search text or puts a value back to its declared default, 0 dB for Trim
// and 100 % for Dry/Wet.
void ContainerControl::OnMouseDblClick(float x, float y, const ig::IMouseMod& mod)
{
  const HitResult hit = HitTest(x, y);
  if (hit.code == kCodeSearchField) {
    if (ig::IGraphics* g = GetUI()) {
      const ig::IText style(16, ig::COLOR_BLACK, "Roboto-Regular", ig::EAlign::Center, ig::EVAlign::Middle,
                            ig::COLOR_WHITE, ig::COLOR_BLACK);
      g->CreateTextEntry(*this, style, ig::IRECT(100, 162, 598, 206), view.browser.searchText.c_str());
    }
  } else if (hit.kind == kHitTrim) {
    plugin.SetParamFromUI(kParamTrim + hit.chain, 0.0, 3);
  } else if (hit.kind == kHitDryWet) {
    plugin.SetParamFromUI(kParamDryWet + hit.chain, 100.0, 3);
  } else {
    // Elsewhere the second press counts as an ordinary one, so quick repeated clicks on a button
    // are not lost.
    OnMouseDown(x, y, mod);
    return;
  }
  Redraw();
}

void ContainerControl::OnMouseWheel(float x, float y, const ig::IMouseMod&, float d)
{
  BrowserState& browser = view.browser;
  if (!browser.open) return;
  if (kGroupList.Contains(x, y))
    browser.groupScroll = WheelScroll(browser.groupScroll, d, int32_t(browser.groups.size()));
  else
    browser.listScroll = WheelScroll(browser.listScroll, d, int32_t(browser.rows.size()));
  // The rows move under a resting pointer, so the hover target is worked out again without a mouse
  // move.
  UpdateHover(x, y);
  Redraw();
}

void ContainerControl::OnMouseOver(float x, float y, const ig::IMouseMod& mod)
{
  pointerX = x;
  pointerY = y;
  UpdateHover(x, y);
  IControl::OnMouseOver(x, y, mod);
}

void ContainerControl::OnMouseOut()
{
  view.hoverChain = view.hoverSlot = -1;
  view.hoverKind = kHitNoKind;
  view.hoverCode = kCodeNone;
  IControl::OnMouseOut();
  Redraw();
}

void ContainerControl::UpdateHover(float x, float y)
{
  const HitResult hit = HitTest(x, y);
  // Pointer moves within the same target end here and cost no redraw.
  if (hit.chain == view.hoverChain && hit.slot == view.hoverSlot && hit.kind == view.hoverKind &&
      hit.code == view.hoverCode)
    return;
  view.hoverChain = hit.chain;
  view.hoverSlot = hit.slot;
  view.hoverKind = hit.kind;
  view.hoverCode = hit.code;
  // For rows of the two lists, the hit's slot holds the row number; -1 means no row is hovered.
  view.hoverRow = hit.kind == kHitBrowserRow ? hit.slot : -1;
  view.hoverCategory = hit.kind == kHitGroupRow ? hit.slot : -1;
  Redraw();
}

// ---- Keys and typed text ---------------------------------------------------------------------------------------------

bool ContainerControl::OnKey(const ig::IKeyPress& key)
{
  // While the About page is open, Escape is the single key taken, and the browser gets none.
  if (aboutOpen) {
    if (key.VK != ig::kVK_ESCAPE) return false;
    aboutOpen = false;
    Redraw();
    return true;
  }
  // Returning false reports the key as unused; this covers key presses with Ctrl held as well.
  if (!view.browser.open || key.C) return false;
  // A key not listed below counts as text, and HandleBrowserKey then decides by its UTF-8 bytes
  // whether it is printable.
  BrowserKey browserKey = BrowserKey::Text;
  switch (key.VK) {
    case ig::kVK_BACK: browserKey = BrowserKey::Backspace; break;
    case ig::kVK_DELETE: browserKey = BrowserKey::Delete; break;
    case ig::kVK_RETURN: browserKey = BrowserKey::Enter; break;
    case ig::kVK_ESCAPE: browserKey = BrowserKey::Escape; break;
    case ig::kVK_UP: browserKey = BrowserKey::Up; break;
    case ig::kVK_DOWN: browserKey = BrowserKey::Down; break;
    default: break;
  }
  const BrowserKeyOutcome outcome = HandleBrowserKey(view.browser, browserKey, key.utf8);
  // The rows are rebuilt here because HandleBrowserKey changes the search text but not the list.
  if (outcome.searchChanged) RebuildRows();
  if (outcome.loadSelected) LoadBrowserRow(view.browser.selectedRow);
  if (outcome.handled) Redraw();
  return outcome.handled;
}

void ContainerControl::OnTextEntryCompletion(const char* text, int)
{
  // Missing text is taken as an empty search.
  view.browser.searchText = text ? text : "";
  SearchChanged();
  Redraw();
}

// Does for the text entry box what HandleBrowserKey does for single keys. The browser may have
// closed before the entry completes; the rows are then left for OpenBrowser to rebuild.
void ContainerControl::SearchChanged()
{
  view.browser.listScroll = 0;
  view.browser.selectedRow = 0;
  if (view.browser.open) RebuildRows();
}

}  // namespace pc
