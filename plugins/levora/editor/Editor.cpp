// Navigation between the own track, other tracks, the Master's page and the large EQ view; the idle tick that keeps
// that state true to the registry; the parameter redirect to another instance's mailbox.
#include "Editor.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "TrackNames.h"

namespace levora {

namespace {
// Decides which instance the editor shows and where its edits go. chosenSlot, followMaster,
// trackFromMaster and the EQ view fields hold the choice; ViewedSlot and ViewMode derive the slot
// and the page from them. Tick first drops choices that the registry no longer supports, then
// refreshes the ViewModel, and after that adjusts window and panels. Edits for another instance
// are posted as requests in its registry slot, and the sent value is shown for a short while
// meanwhile. The relaxed loads make each value whole but give no order between different fields.
constexpr auto kRelaxed = std::memory_order_relaxed;
}

// The three callbacks look up the viewed slot on each call, so they follow navigation without
// being set again. They capture this, so a copied or moved Editor would leave them pointing at the
// old object.
Editor::Editor(Engine& engine_, ViewModel& viewModel_, Host& host_) : engine(&engine_), viewModel(&viewModel_), host(&host_)
{
  paramRedirect.isActive = [this] { return ViewedSlot() != engine->Slot(); };
  paramRedirect.getValue = [this](int index) -> double {
    // Until the hold time ends, the value just sent is returned. The registry may still carry the
    // old one, and the control would jump back to it.
    if (index >= 0 && index < kNumParams && Now() < pendingEditTimes[size_t(index)])
      return pendingEditValues[size_t(index)];
    const int32_t slot = ViewedSlot();
    if (!ValidSlot(slot) || index < 0 || index >= kNumParams) return 0.0;
    return Reg().slots[slot].params[index].load(kRelaxed);
  };
  paramRedirect.setValue = [this](int index, double value) {
    // Only the 20 parameters have a place to remember a sent value.
    if (index >= 0 && index < kNumParams) {
      pendingEditValues[size_t(index)] = float(value);
      pendingEditTimes[size_t(index)] = Now() + kParamHoldSeconds;
    }
    const int32_t slot = ViewedSlot();
    // The request mask has one bit per index, hence the limit of 31. An invalid slot drops the
    // request.
    if (!ValidSlot(slot) || index < 0 || index > 31) return;
    InstanceSlot& s = Reg().slots[slot];
    // The value goes in before its bit is set, so whoever sees the bit finds the value ready. Two
    // quick edits share one bit, and the later value wins.
    s.requestValues[index].exchange(float(value));
    s.requestMask.fetch_or(1u << index);
  };
}

int32_t Editor::MasterIndex() const { return engine->Reg().masterSlot.load(kRelaxed); }

// True when another instance holds the Master role. The own slot does not count, because its
// parameters go through the host.
bool Editor::OtherMasterValid() const
{
  const int32_t m = MasterIndex();
  return ValidSlot(m) && m != engine->Slot();
}

// An open EQ view on a slot still in use comes first, then the followed Master, then the chosen
// track as resolved by EffectiveTarget. The result can change between calls when instances come
// and go.
int32_t Editor::ViewedSlot() const
{
  Registry& reg = engine->Reg();
  const int32_t own = engine->Slot();
  if (eqViewOpen && ValidSlot(eqViewSlot) && reg.slots[eqViewSlot].inUse.load(kRelaxed)) return eqViewSlot;
  if (followMaster && OtherMasterValid()) return MasterIndex();
  return reg.EffectiveTarget(own, chosenSlot);
}

// trackFromMaster is what lets a single track be shown while this instance is the Master; without
// it the master page wins.
int Editor::ViewMode() const
{
  if (eqViewOpen) return ui::kEqView;
  if ((!masterActive && !followMaster) || trackFromMaster) return ui::kTrackView;
  return ui::kMasterView;
}

ui::Size Editor::CurrentViewSize() const
{
  return ui::ViewSize(ViewMode(), engine->masterWidth, engine->masterHeight);
}

void Editor::RefreshStatus(bool updateMeters)
{
  // A slot picked for the EQ view outranks the chosen track, in line with ViewedSlot.
  const int32_t requested = eqViewOpen && eqViewSlot >= 0 ? eqViewSlot : chosenSlot;
  RefreshViewModel(*viewModel, *engine, updateMeters, requested, followMaster && OtherMasterValid() ? MasterIndex() : -1);
}

// The host gets the new size before the window lays out its contents. Fields that ViewMode reads
// must be set before this call.
void Editor::ResizeForView()
{
  const ui::Size size = CurrentViewSize();
  host->ResizeEditor(size.width, size.height, ViewMode());
  if (window) window->Layout();
}

void Editor::ApplyPanelVisibility()
{
  // Remembers what the panels now show. Tick compares against these two fields and would otherwise
  // apply the panels again on each tick.
  shownPeakMode = viewModel->peakMode;
  phaseKeysShown = viewModel->phaseState != 0;
  if (window) window->ApplyPanelVisibility();
}

void Editor::CloseOverlapPopup()
{
  if (overlapPopup.visible && window) window->RedrawAll();
  overlapPopup.visible = false;
  overlapPopup.slot = -1;
}

// A slot without an overlap entry, or a negative one, closes the popup. Asking again for the slot
// already shown returns early and so avoids a redraw.
void Editor::ShowOverlapPopup(int32_t slot, const ui::Rect& anchor)
{
  if (slot >= 0 && viewModel->overlapInfo.count(slot)) {
    if (overlapPopup.visible && overlapPopup.slot == slot) return;
    overlapPopup.slot = slot;
    overlapPopup.anchor = anchor;
    overlapPopup.visible = true;
    if (window) window->RedrawAll();
    return;
  }
  CloseOverlapPopup();
}

// Also serves as the general way back: with false it drops the chosen track and closes the EQ
// view, fold and settings. It leaves trackFromMaster alone, so callers clear that first.
void Editor::SetFollowMaster(bool on)
{
  // The request is refused when this instance is itself the Master or when no Master is
  // registered.
  followMaster = on && !masterActive && MasterIndex() >= 0;
  chosenSlot = -1;
  // Held values are stored by parameter index, not by slot, so those sent to the previous track
  // would otherwise appear on the new one.
  ClearPendingEdits();
  eqViewOpen = unmaskMenuOpen = false;
  eqViewSlot = -1;
  foldOpen = false;
  settingsOpen = false;
  RefreshStatus(false);
  if (window) {
    ResizeForView();
    CloseOverlapPopup();
    window->RedrawAll();
  }
}

void Editor::ShowEqView(bool on)
{
  const bool inMaster = masterActive || followMaster;
  // The master page has no single track to show, so there the EQ view needs a slot picked
  // beforehand or a track opened from the Master. With followMaster set and eqViewSlot at -1 it
  // stays closed.
  const bool open = on && (eqViewSlot >= 0 || !inMaster || trackFromMaster);
  if (!open) eqViewSlot = -1;
  eqViewOpen = open;
  unmaskMenuOpen = false;
  foldOpen = false;
  if (window) {
    ResizeForView();
    CloseOverlapPopup();
  }
}

void Editor::ViewSlot(int32_t slot)
{
  Registry& reg = engine->Reg();
  const bool holdsMaster = ValidSlot(slot) && reg.slots[slot].isMaster.load(kRelaxed);
  // Coming from the Master, picking the own slot or the one holding the Master role leads back to
  // the master page. Otherwise, picking another instance's Master slot starts following it.
  if (trackFromMaster) {
    if (slot == engine->Slot() || holdsMaster) {
      trackFromMaster = false;
      SetFollowMaster(false);
      return;
    }
  } else if (holdsMaster && slot != engine->Slot()) {
    SetFollowMaster(true);
    return;
  }
  // The own track is stored as -1, so the choice still means "own" if the slot number changes.
  chosenSlot = slot == engine->Slot() ? -1 : slot;
  ClearPendingEdits();
  eqEditHoldUntil = 0.0;
  selectedBand = -1;
  unmaskMenuOpen = false;
  RefreshStatus(false);
  CloseOverlapPopup();
  if (window) window->RedrawAll();
}

// Lists the used slots except Masters, and pulls tracks of one group up behind its first member.
// Slots 0, 1, 2, 3 with groups 1, 0, 1, 0 give 0, 2, 1, 3.
std::vector<int32_t> SessionTrackOrder(Registry& registry, int32_t ownSlot)
{
  (void)ownSlot;
  std::vector<int32_t> slots;
  for (int32_t s : registry.UsedSlots())
    if (!registry.slots[s].isMaster.load(kRelaxed)) slots.push_back(s);
  std::vector<std::string> names;
  std::vector<int32_t> sources;
  for (int32_t s : slots) {
    names.push_back(registry.InstanceName(s));
    sources.push_back(registry.slots[s].source.load(kRelaxed));
  }
  std::vector<int32_t> groups = GroupSimilarTrackNames(names, sources);
  // Brings the list to one entry per slot, with 0 meaning no group, so that the indexing below
  // stays in range.
  groups.resize(slots.size(), 0);
  std::vector<int32_t> order;
  std::vector<bool> placed(slots.size(), false);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (placed[i]) continue;
    placed[i] = true;
    order.push_back(slots[i]);
    if (groups[i] == 0) continue;
    for (size_t j = i + 1; j < slots.size(); ++j)
      if (!placed[j] && groups[j] == groups[i]) {
        placed[j] = true;
        order.push_back(slots[j]);
      }
  }
  return order;
}

void Editor::StepTrack(int32_t step)
{
  const std::vector<int32_t> order = SessionTrackOrder(engine->Reg(), engine->Slot());
  const int n = int(order.size());
  if (n < 2) return;
  const auto it = std::find(order.begin(), order.end(), ViewedSlot());
  // A viewed slot outside the list, such as the Master, counts as position 0.
  const int position = it == order.end() ? 0 : int(it - order.begin());
  // The second modulo is needed because % can be negative in C++. With 5 tracks at position 0, a
  // step of -1 gives 4, and -7 gives -2 and then 3.
  ViewSlot(order[size_t(((position + n + step) % n + n) % n)]);
}

void Editor::Tick(bool slowTick)
{
  const int32_t own = engine->Slot();
  // A chosen track that resolves back to the own slot is forgotten. This comes before the next
  // check, so a Master viewing that track returns to its page in the same tick.
  if (chosenSlot >= 0 && ViewedSlot() == own) chosenSlot = -1;
  if (trackFromMaster && (chosenSlot < 0 || !masterActive)) {
    trackFromMaster = false;
    SetFollowMaster(false);
  }
  // Following survives a missing Master while a takeover is pending, so the page does not flip
  // away during the handover.
  if (followMaster && !OtherMasterValid() && !masterActive && !engine->TakeOverPending()) SetFollowMaster(false);

  // The comparisons further down read the ViewModel, so it has to be refreshed before them.
  RefreshStatus(slowTick);

  const bool nowMaster = engine->IsMasterInstance();
  if (nowMaster != masterActive) {
    followMaster = trackFromMaster = eqViewOpen = unmaskMenuOpen = foldOpen = false;
    eqViewSlot = -1;
    // Set before ResizeForView, which asks ViewMode for the page and would otherwise use the old
    // role.
    masterActive = nowMaster;
    if (window) {
      ResizeForView();
      CloseOverlapPopup();
    }
  }

  if (viewModel->peakMode != shownPeakMode || (viewModel->phaseState != 0) != phaseKeysShown) ApplyPanelVisibility();

  if (notice.visible && notice.expiresAt < Now()) {
    notice.visible = false;
    if (window) window->RedrawAll();
  }
  RefreshLiveData();
}

void Editor::RefreshLiveData()
{
  Registry& reg = engine->Reg();
  const double now = Now();
  const bool eqTabShown = ViewMode() == ui::kTrackView && !foldOpen && engine->trackTab == 0;
  if (eqViewOpen || eqTabShown) {
    // Asks the watched slots for analysis for one more second. Repeated ticks keep extending it,
    // and after the view closes the request runs out by itself.
    const double until = now + 1.0;
    auto watch = [&](int32_t slot) {
      if (!ValidSlot(slot)) return;
      std::atomic<double>& w = reg.slots[slot].analysisWantedUntil;
      // Moves the deadline forward just when it is earlier, so a longer request from elsewhere is
      // not shortened.
      if (w.load(kRelaxed) < until) w.exchange(until);
    };
    watch(ViewedSlot());
    for (const eq::Band& b : viewModel->eqState.bands)
      if (b.used && b.dynamic) watch(b.sourceSlot);
    for (const ui::UnmaskItem& item : viewModel->unmaskPartners) watch(item.slot);
    for (const KeyedBand& k : viewModel->keyedBands) watch(k.slot);
  }
  KeepHeldEqEdit();
  // A selected band that has been switched off can no longer be edited, so the selection is
  // dropped and the panels are updated.
  if (selectedBand >= 0 && !EqTabs::IsOn(*viewModel, selectedBand)) {
    selectedBand = -1;
    ApplyPanelVisibility();
  }
}

bool Editor::MasterParamOn(int index) const
{
  if (OtherMasterValid()) {
    const int32_t m = MasterIndex();
    // Held values belong to the viewed slot, so they count here just when that slot is the Master;
    // otherwise the registry value is read.
    if (index >= 0 && index < kNumParams && Now() < pendingEditTimes[size_t(index)] && ViewedSlot() == m)
      return pendingEditValues[size_t(index)] > 0.5f;
    return engine->Reg().slots[m].params[index].load(kRelaxed) > 0.5f;
  }
  return host->GetParamValue(index) > 0.5;
}

// Sends the change as a request when another instance is Master, and sets the own host parameter
// otherwise.
void Editor::SetMasterParam(int index, float value)
{
  if (OtherMasterValid()) {
    const int32_t m = MasterIndex();
    if (index >= 0 && index < kNumParams) {
      pendingEditValues[size_t(index)] = value;
      pendingEditTimes[size_t(index)] = Now() + kParamHoldSeconds;
    }
    engine->Reg().RequestParam(m, index, value);
    return;
  }
  host->SetParamValue(index, value);
}

// Reads the peak or the LUFS target according to the mode. For another instance it goes through
// the redirect and so includes a value still on hold.
float Editor::TargetValue() const
{
  const int index = viewModel->peakMode ? kTargetPeak : kTargetLufs;
  if (ViewedSlot() == engine->Slot()) return float(host->GetParamValue(index));
  return float(paramRedirect.getValue(index));
}

void Editor::SetTarget(float x, bool snapToStep)
{
  const int index = viewModel->peakMode ? kTargetPeak : kTargetLufs;
  const ParamInfo& info = kParamTable[index];
  // Rejected before the rounding and clamping, because std::clamp would let a NaN through.
  if (!std::isfinite(x)) return;
  // A typed value keeps its tenth, so that the shown target is the one typed.
  x = snapToStep && info.step > 0.0f ? std::round(x / info.step) * info.step : std::round(x * 10.0f) / 10.0f;
  // Clamping follows rounding, since rounding can step past a limit. With a step of 0.5, -14.3
  // snaps to -14.5, while a typed -14.34 becomes -14.3.
  x = std::clamp(x, info.minValue, info.maxValue);
  if (ViewedSlot() == engine->Slot())
    host->SetParamValue(index, x);
  else
    paramRedirect.setValue(index, x);
  // Updates the shown target at once instead of waiting for the next tick.
  RefreshStatus(false);
}

void Editor::SetTypedTarget(double typed)
{
  SetTarget(float(ui::TargetForTyped(TargetValue(), viewModel->effectiveTarget, typed)), false);
}

// There is one notice at a time, so a new one replaces the text, place and expiry of the last.
// Tick hides it once its time has passed.
void Editor::ShowNotice(const std::string& text, const ui::Rect& anchor, double seconds)
{
  notice.text = text;
  notice.anchor = anchor;
  notice.expiresAt = Now() + seconds;
  notice.visible = true;
  if (window) window->RedrawAll();
}

void Editor::ShowLearnNotice(int32_t slot, const ui::Rect& anchor)
{
  Registry& reg = engine->Reg();
  // A negative slot stands for the whole session: one learning track is enough to hold the notice
  // back. With a valid slot, just that track is checked.
  if (slot < 0) {
    for (int32_t s : reg.UsedSlots())
      if (reg.slots[s].learning.load(kRelaxed)) return;
  } else if (ValidSlot(slot) && reg.slots[slot].learning.load(kRelaxed)) {
    return;
  }
  const std::string text = ui::NothingMeasuredNotice(reg, slot);
  if (!text.empty()) ShowNotice(text, anchor, kLearnNoticeSeconds);
}

// Stores the pointer without taking ownership. Passing null detaches the window, and the calls
// made through it here test for that.
void Editor::AttachWindow(Window* w) { window = w; }

void Editor::RedrawAll()
{
  if (window) window->RedrawAll();
}

}  // namespace levora
