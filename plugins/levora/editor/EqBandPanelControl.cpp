// The band panel's pointer, menus and typed values, and the AMOUNT line slider of the EQ view.
#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "DrawEq.h"
#include "EqBandPanel.h"
#include "EqControls.h"
#include "ValueText.h"
#include "kit/graphics/IGraphics.h"

namespace levora {

using iplug::igraphics::IPopupMenu;

namespace {
// The order must match the eq type numbers: the entry index is checked from band.type and goes
// straight into SetBandType.
const char* const kTypeMenu[] = {"Bell", "Low Cut", "High Cut", "Low Shelf", "High Shelf"};

// The value a dynamics field takes when its automatic mode is switched off: what the band uses right now.
void FreezeAutomatic(eq::Band& band, int field, const ui::EqBandView& view)
{
  switch (field) {
    case ui::kItemThreshold: band.thresholdDb = std::round(view.thresholdInEffect); break;
    case ui::kItemAttack: band.attackMs = std::round(eq::DefaultAttackMs(band.frequencyHz)); break;
    case ui::kItemRelease:
      // Without a positive release in effect, the default for the band's frequency is taken
      // instead.
      band.releaseMs = std::round(view.releaseInEffect > 0.0f ? view.releaseInEffect
                                                              : eq::DefaultReleaseMs(band.frequencyHz));
      break;
    default: break;
  }
}

// Any field other than threshold and attack yields the release flag, so callers must pass one of
// these three fields.
bool& AutoFlag(eq::Band& band, int field)
{
  if (field == ui::kItemThreshold) return band.autoThreshold;
  if (field == ui::kItemAttack) return band.autoAttack;
  return band.autoRelease;
}
}  // namespace

EqBandPanelControl::EqBandPanelControl(const ui::Rect& r, Editor& e) : GsControl(r), editor(&e)
{
  // The pointer to the band may reach far from the card.
  SetDrawMargin(700.0f);
}

// Copies the selected point's state and points `band` into that copy, so `band` is valid only as
// long as the caller's `state`. Nothing reaches the track until the copy is passed to Apply. False
// when the selected point is not on, and the outputs must not be used then.
bool EqBandPanelControl::Edited(eq::State& state, eq::Band*& band) const
{
  const ViewModel& vm = editor->Model();
  const int point = editor->selectedBand;
  if (!EqTabs::IsOn(vm, point)) return false;
  state = EqTabs::StateFor(vm, point);
  const int index = point < eq::kBandCount ? point : vm.keyedBands[size_t(point - eq::kBandCount)].band;
  if (index < 0 || index >= eq::kBandCount) return false;
  band = &state.bands[index];
  return true;
}

// The track whose state holds the selected band: the owner of a keyed point, otherwise the viewed
// track.
int32_t EqBandPanelControl::OwnerSlot() const
{
  const int point = editor->selectedBand;
  const ViewModel& vm = editor->Model();
  if (point >= eq::kBandCount && size_t(point - eq::kBandCount) < vm.keyedBands.size())
    return vm.keyedBands[size_t(point - eq::kBandCount)].slot;
  return editor->ViewedSlot();
}

// Finds the owner through the current selection, so the selection must still be the one Edited
// used.
void EqBandPanelControl::Apply(const eq::State& state)
{
  editor->ApplyPointState(editor->selectedBand, state);
  SetDirty(false);
}

bool EqBandPanelControl::Placement(ui::Rect& r) const
{
  const ViewModel& vm = editor->Model();
  const eq::Band* band = EqTabs::IsOn(vm, editor->selectedBand) ? EqTabs::BandFor(vm, editor->selectedBand) : nullptr;
  if (!band) return false;
  r = ui::BandPanelRect(*band, ui::EqGraphRangeDb(vm));
  return true;
}

// Moves the control to where its band now puts the card. The card's place depends on frequency,
// gain and graph scale, so the pointer handlers that use layoutRect call this first. Placing is
// skipped while the rectangle is unchanged.
bool EqBandPanelControl::Follow()
{
  ui::Rect r;
  if (!Placement(r)) return false;
  if (r.x != layoutRect.x || r.y != layoutRect.y || r.w != layoutRect.w || r.h != layoutRect.h) Place(r);
  return true;
}

// Works from a fresh placement, since layoutRect may still be the place from before the last edit
// and a const method cannot move the control.
bool EqBandPanelControl::IsHit(float x, float y) const
{
  ui::Rect r;
  return Placement(r) && r.Contains(x, y);
}

void EqBandPanelControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  Follow();
  Press(x, y, mod);
}

// Handles a press once the card is in place; OnMouseDblClick uses it too. Switches change the copy
// and reach Apply at the end, menus return and finish in OnPopupMenuSelection, and value tiles set
// dragField for OnMouseDrag.
void EqBandPanelControl::Press(float x, float y, const IMouseMod& mod)
{
  eq::State state;
  eq::Band* band = nullptr;
  if (!Edited(state, band) || mod.R) return;
  const int field = ui::BandPanelItemAt(layoutRect, x, y);
  const ui::Rect at = ui::BandPanelItemRect(layoutRect, field);
  // A Ctrl click resets a field: gain to 0 dB, Q to 0.71, range to -3 dB, and the other dynamics
  // fields to automatic. If the field is inactive for this band, the changed copy is simply
  // dropped.
  if (mod.C && mod.L) {
    switch (field) {
      case ui::kItemGain: band->gainDb = 0.0f; break;
      case ui::kItemQ: band->q = 0.71f; break;
      case ui::kItemRange: band->rangeDb = -3.0f; break;
      case ui::kItemThreshold:
      case ui::kItemAttack:
      case ui::kItemRelease: AutoFlag(*band, field) = true; break;
      default: return;
    }
    if (band->IsFieldActive(field)) Apply(state);
    return;
  }
  // Cleared first so that a press on a switch or menu cannot continue an earlier drag.
  dragField = 0;
  // Built before the copy is changed, so it still carries the values that automatic mode is using.
  const ui::EqBandView view = ui::MakeBandView(editor->Model(), editor->selectedBand);
  switch (field) {
    case ui::kItemTrack: OpenTrackMenu(at); return;
    case ui::kItemOn: band->active = !band->active; break;
    case ui::kItemType: OpenTypeMenu(*band, at); return;
    case ui::kItemThresholdAuto:
    case ui::kItemAttackAuto:
    case ui::kItemReleaseAuto: {
      // Each AUTO id lies three above its tile's id: 12, the attack box, gives 9, the attack tile.
      const int tile = field - (ui::kItemThresholdAuto - ui::kItemThreshold);
      if (!band->IsFieldActive(tile)) return;
      bool& flag = AutoFlag(*band, tile);
      flag = !flag;
      // Switching to manual starts from the value in effect, so the setting does not jump to an
      // old stored number.
      if (!flag) FreezeAutomatic(*band, tile, view);
      break;
    }
    case ui::kItemDynamic: band->SetDynamic(!band->dynamic); break;
    case ui::kItemSource:
      if (band->dynamic) OpenSourceMenu(*band, at);
      return;
    case ui::kItemDelete: {
      const int index = int(band - state.bands);
      // Otherwise the listen index would keep pointing at the emptied band.
      if (state.listenBand == index) state.listenBand = -1;
      *band = eq::Band{};
      // The point is remembered because ApplyPointState needs it to find the owner, while the
      // selection is already cleared when the commit redraws the window.
      const int32_t point = editor->selectedBand;
      editor->selectedBand = -1;
      editor->ApplyPointState(point, state);
      editor->ApplyPanelVisibility();
      return;
    }
    case ui::kItemListen: {
      const int index = int(band - state.bands);
      // One index serves the whole state, so listening to a band ends listening to another, and a
      // second press switches it off.
      state.listenBand = state.listenBand == index ? -1 : index;
      break;
    }
    case ui::kItemFrequency:
    case ui::kItemGain:
    case ui::kItemQ:
    case ui::kItemRange:
    case ui::kItemThreshold:
    case ui::kItemAttack:
    case ui::kItemRelease:
      if (!band->IsFieldActive(field)) return;
      dragField = field;
      accumulator = 0.0f;
      // Grabbing an automatic value makes it manual at the value in effect, and the drag goes on
      // from there. This change has to be stored at once, hence the break to Apply instead of the
      // plain redraw below.
      if (field >= ui::kItemThreshold && AutoFlag(*band, field)) {
        AutoFlag(*band, field) = false;
        FreezeAutomatic(*band, field, view);
        break;
      }
      SetDirty(false);
      return;
    default: return;
  }
  Apply(state);
}

// Lists the tracks the band can move to. trackMenuSlots runs parallel to the menu entries, so the
// chosen index gives the slot.
void EqBandPanelControl::OpenTrackMenu(const ui::Rect& at)
{
  Registry& reg = editor->Reg();
  const ViewModel& vm = editor->Model();
  const int32_t viewed = editor->ViewedSlot(), owner = OwnerSlot();
  const std::string viewedName = reg.InstanceName(viewed);
  menu.Clear();
  trackMenuSlots.clear();
  int checked = -1;
  auto add = [&](int32_t slot, const std::string& text) {
    // The first entry for a slot wins. The viewed track and the partners are added first, so they
    // keep their explaining text when the list of used slots names them again.
    if (std::find(trackMenuSlots.begin(), trackMenuSlots.end(), slot) != trackMenuSlots.end()) return;
    if (slot == owner) checked = int(trackMenuSlots.size());
    menu.AddItem(text.c_str());
    trackMenuSlots.push_back(slot);
  };
  add(viewed, viewedName + "  (diese Spur)");
  for (const ui::UnmaskItem& row : vm.unmaskPartners)
    if (!row.isSelf) add(row.slot, row.name + "  (wird abgesenkt, solange " + viewedName + " spielt)");
  // Added on its own so that the current owner is in the menu and can be checked even if neither
  // list contains it.
  add(owner, reg.InstanceName(owner));
  for (int32_t slot : reg.UsedSlots())
    if (reg.slots[slot].isMaster.load(std::memory_order_relaxed) == 0) add(slot, reg.InstanceName(slot));
  if (checked >= 0) menu.CheckItemAlone(checked);
  // Set before the menu opens, since OnPopupMenuSelection tells the three menus apart by it alone.
  menuKind = 3;
  if (GetUI()) GetUI()->CreatePopupMenu(*this, menu, ToIRECT(at));
}

// menuSlots follows the menu entry by entry. If the band's source is not offered, no entry is
// checked.
void EqBandPanelControl::OpenSourceMenu(const eq::Band& band, const ui::Rect& at)
{
  Registry& reg = editor->Reg();
  menu.Clear();
  menuSlots.clear();
  for (int32_t slot : ui::SourceMenuSlots(reg, OwnerSlot())) {
    if (std::find(menuSlots.begin(), menuSlots.end(), slot) != menuSlots.end()) continue;
    menu.AddItem(slot < 0 ? "Selbst (eigenes Signal dieser Spur)" : reg.InstanceName(slot).c_str());
    if (slot == band.sourceSlot) menu.CheckItemAlone(int(menuSlots.size()));
    menuSlots.push_back(slot);
  }
  menuKind = 2;
  if (GetUI()) GetUI()->CreatePopupMenu(*this, menu, ToIRECT(at));
}

void EqBandPanelControl::OpenTypeMenu(const eq::Band& band, const ui::Rect& at)
{
  menu.Clear();
  for (const char* name : kTypeMenu) menu.AddItem(name);
  // Limited to the five entries of kTypeMenu, so an odd stored type still checks an existing one.
  menu.CheckItemAlone(std::clamp(band.type, 0, 4));
  menuKind = 1;
  if (GetUI()) GetUI()->CreatePopupMenu(*this, menu, ToIRECT(at));
}

// Finishes whichever menu was open. menuKind is cleared before anything else, so one opening gives
// at most one edit, and a menu closed without a choice changes nothing. The band is fetched again
// because the state may have changed while the menu was open.
void EqBandPanelControl::OnPopupMenuSelection(IPopupMenu* chosen, int)
{
  const int kind = menuKind;
  menuKind = 0;
  if (!chosen || chosen->GetChosenItemIdx() < 0) return;
  const int k = chosen->GetChosenItemIdx();
  if (kind == 3) {
    // MoveBandToTrack commits both tracks and sets the selection itself, so Apply is not used
    // here.
    if (size_t(k) < trackMenuSlots.size()) editor->MoveBandToTrack(editor->selectedBand, trackMenuSlots[size_t(k)]);
    return;
  }
  eq::State state;
  eq::Band* band = nullptr;
  if (!Edited(state, band)) return;
  if (kind == 1 && k <= eq::kHighShelf) {
    ui::SetBandType(*band, k);
  } else if (kind == 2 && size_t(k) < menuSlots.size()) {
    band->sourceSlot = menuSlots[size_t(k)];
    // A source picked by hand removes the band's unmask mark.
    band->unmask = false;
  } else {
    return;
  }
  Apply(state);
}

void EqBandPanelControl::OnMouseUp(float, float, const IMouseMod&) { dragField = 0; }

void EqBandPanelControl::OnMouseDrag(float, float, float, float dY, const IMouseMod& mod)
{
  eq::State state;
  eq::Band* band = nullptr;
  if (dragField == 0 || !Edited(state, band)) return;
  // dY grows downwards, so the sign is turned to make dragging up raise the value. With Shift, 20
  // units up count as 3, which is 0.3 dB of gain.
  if (ui::StepBandField(*band, dragField, -dY * (mod.S ? 0.15f : 1.0f), accumulator)) Apply(state);
}

void EqBandPanelControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  Follow();
  eq::State state;
  eq::Band* band = nullptr;
  if (!Edited(state, band)) return;
  const int field = ui::BandPanelItemAt(layoutRect, x, y);
  // One notch counts as 6 drag units, or 1.2 with Shift. That is 0.6 dB of gain, or a frequency
  // factor of about 1.035.
  if (ui::StepBandField(*band, field, (d > 0 ? 6.0f : -6.0f) * (mod.S ? 0.2f : 1.0f), accumulator)) Apply(state);
}

// Opens a text box on an active value tile. Everywhere else the second click counts as a normal
// press, so fast clicking on a switch still toggles it each time.
void EqBandPanelControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  Follow();
  eq::State state;
  eq::Band* band = nullptr;
  const int field = ui::BandPanelItemAt(layoutRect, x, y);
  const bool typed = field >= ui::kItemFrequency && field <= ui::kItemRelease;
  if (!Edited(state, band) || mod.R || !typed || !band->IsFieldActive(field)) {
    Press(x, y, mod);
    return;
  }
  dragField = 0;
  // Kept for OnTextEntryCompletion, which is given only the text and not the field.
  editField = field;
  if (!GetUI()) return;
  const ui::Rect r = ui::BandPanelItemRect(layoutRect, field);
  iplug::igraphics::IText style(15.0f, iplug::igraphics::IColor(255, 255, 183, 74), "Rajdhani");
  style.mTextEntryBGColor = iplug::igraphics::IColor(255, 26, 28, 31);
  style.mTextEntryFGColor = iplug::igraphics::IColor(255, 255, 183, 74);
  GetUI()->CreateTextEntry(*this, style, ToIRECT({r.x - 2, r.y + 15, r.w, 24}), ui::TypedFieldText(*band, field).c_str());
}

// Text that does not parse, including null or empty text, leaves the band as it was. The field is
// forgotten first, so a completion without a new text box does nothing.
void EqBandPanelControl::OnTextEntryCompletion(const char* text, int)
{
  const int field = editField;
  editField = 0;
  eq::State state;
  eq::Band* band = nullptr;
  double value = 0.0;
  if (field == 0 || !Edited(state, band) || !ui::ParseTypedEqValue(text ? text : "", value)) return;
  ui::ApplyTypedField(*band, field, value);
  Apply(state);
}

void EqBandPanelControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  Follow();
  GsControl::OnMouseOver(x, y, mod);
  const int field = ui::BandPanelItemAt(layoutRect, x, y);
  // Redraws only when the pointer reaches another item, not on every movement.
  if (field == hoverField) return;
  hoverField = field;
  SetDirty(false);
}

void EqBandPanelControl::OnMouseOut()
{
  GsControl::OnMouseOut();
  hoverField = 0;
}

// Follows the band before drawing, so an edit made since the last frame moves the card in the same
// frame. Nothing is drawn without a selected point.
void EqBandPanelControl::Draw(IGraphics& g)
{
  if (!Follow()) return;
  const ViewModel& vm = editor->Model();
  const ui::EqBandView view = ui::MakeBandView(vm, editor->selectedBand);
  if (view.index < 0) return;
  const ui::EqGraphFrame frame{ui::kEqGraphRect, ui::EqGraphRangeDb(vm)};
  const float mx = frame.XOf(view.band.frequencyHz);
  // Band types without gain have their point on the 0 dB line, so the pointer aims there.
  const float my = frame.YOf(view.band.HasGain() ? view.band.gainDb : 0.0f);
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  ui::DrawEqBandPanel(vg, layoutRect, view, GetMouseIsOver() ? hoverField : 0, mx, my);
  nvgRestore(vg);
}

// ---- the AMOUNT line slider ------------------------------------------------------------------------------------------

FuncLineSliderControl::FuncLineSliderControl(const ui::Rect& r, std::function<float()> get_,
                                             std::function<void(float)> set_, float defaultValue_)
: GsControl(r), get(std::move(get_)), set(std::move(set_)), defaultValue(defaultValue_)
{
}

// Alt click or Ctrl click restores the default; a plain press leaves the value alone until the
// pointer is dragged.
void FuncLineSliderControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (mod.A || (mod.C && mod.L)) set(defaultValue);
}

// Dragging across the full width covers the whole range: 50 units on a 200 wide slider add 0.25,
// or 0.03 with Shift. The lower limit of 1 avoids dividing by a zero width.
void FuncLineSliderControl::OnMouseDrag(float, float, float dX, float, const IMouseMod& mod)
{
  set(std::clamp(get() + dX / std::max(layoutRect.w, 1.0f) * (mod.S ? 0.12f : 1.0f), 0.0f, 1.0f));
}

void FuncLineSliderControl::OnMouseDblClick(float, float, const IMouseMod&) { set(defaultValue); }

// Steps by 5 percent, or 1 with Shift, and rounds to whole percents, so 0.333 goes to 0.38.
void FuncLineSliderControl::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  const float step = mod.S ? 0.01f : 0.05f;
  set(std::clamp(std::round((get() + (d > 0 ? step : -step)) * 100.0f) / 100.0f, 0.0f, 1.0f));
}

void FuncLineSliderControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  // Read once, so the bar and its percent text show the same value.
  const float v = get();
  nvgSave(vg);
  ui::DrawBarSlider(vg, layoutRect, v, ui::FormatRounded("%.0f %%", double(v) * 100.0), GetMouseIsOver(), true, true);
  nvgRestore(vg);
}

}  // namespace levora
