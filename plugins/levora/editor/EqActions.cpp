// EQ edits of the EQ view: committing to the own engine or another instance's pending buffer, holding the edited copy
// on screen until the owner has taken it, UNMASK ticks and moving a point to another track.
#include <algorithm>

#include "Clock.h"
#include "EqBandPanel.h"
#include "EqGraphModel.h"
#include "Editor.h"
#include "Overlap.h"

namespace levora {

// Takes an edit of the viewed track's EQ. The own engine applies it at once and is read back, so
// the screen shows what the engine holds. For another instance the state goes into the registry
// and the written copy itself is kept.
void Editor::CommitViewedEq(const eq::State& state)
{
  const int32_t viewed = ViewedSlot();
  if (viewed == engine->Slot()) {
    engine->SetEqState(state);
    editedEq = engine->EqState();
  } else {
    engine->Reg().WriteEqState(viewed, state);
    editedEq = state;
  }
  // Until this time KeepHeldEqEdit puts editedEq back over the state a status refresh has loaded.
  eqEditHoldUntil = Now() + kEqEditHoldSeconds;
  viewModel->eqState = editedEq;
  viewModel->FillBandSources(engine->Reg());
  if (window) window->RedrawAll();
}

// Routes a state by its owner. Only the viewed track passes through CommitViewedEq and starts the
// hold; for other tracks just the copies in keyedBands are patched.
void Editor::SetEqStateFor(int32_t slot, const eq::State& state)
{
  if (slot == ViewedSlot()) {
    CommitViewedEq(state);
    return;
  }
  if (slot == engine->Slot())
    engine->SetEqState(state);
  else
    engine->Reg().WriteEqState(slot, state);
  // No early exit: one track may own several keyed rows, and each row carries a full copy of that
  // track's state.
  for (KeyedBand& entry : viewModel->keyedBands)
    if (entry.slot == slot) entry.state = state;
  if (window) window->RedrawAll();
}

// Point numbers below kBandCount are the viewed track's own bands. From there on they index
// keyedBands, so point kBandCount + 2 writes to the owner of keyedBands[2].
void Editor::ApplyPointState(int32_t point, const eq::State& state)
{
  const int32_t n = point - eq::kBandCount;
  if (n >= 0 && size_t(n) < viewModel->keyedBands.size())
    SetEqStateFor(viewModel->keyedBands[size_t(n)].slot, state);
  else
    CommitViewedEq(state);
}

// Has to run after RefreshStatus, as ToggleUnmaskItem and MoveBandToTrack do, and before the
// redraw.
void Editor::KeepHeldEqEdit()
{
  if (Now() >= eqEditHoldUntil) return;
  viewModel->eqState = editedEq;
  viewModel->FillBandSources(engine->Reg());
}

// A partner row counts as keyed when one of the partner's bands has the viewed track as its
// source.
void Editor::RefreshKeyedRows()
{
  const int32_t viewed = ViewedSlot();
  for (ui::UnmaskItem& row : viewModel->unmaskPartners)
    if (!row.isSelf) row.keyed = engine->Reg().ReadEqState(row.slot).BandForSource(viewed) >= 0;
  viewModel->NumberUnmaskRows();
}

void Editor::ToggleUnmaskItem(const ui::UnmaskItem& item)
{
  if (item.isSelf) return;
  OverlapEntry entry;
  entry.slot = item.slot;
  entry.lowHz = item.lowHz;
  entry.highHz = item.highHz;
  eq::AddUnmaskBandForOverlap(engine->Reg(), ViewedSlot(), viewModel->eqState, entry,
                              [this](int slot, const eq::State& state) { SetEqStateFor(slot, state); });
  RefreshStatus(false);
  KeepHeldEqEdit();
  RefreshKeyedRows();
  if (window) window->RedrawAll();
}

// Lifts a band out of its owner's state and puts it into the target's first free band, then
// selects it there. Both states are prepared completely before the first commit, so a full target
// leaves both tracks unchanged.
void Editor::MoveBandToTrack(int32_t point, int32_t target)
{
  const eq::Band* pointBand = EqTabs::BandFor(*viewModel, point);
  if (pointBand == nullptr) return;
  const int32_t viewed = ViewedSlot();
  const bool own = point < eq::kBandCount;
  const int band = own ? point : viewModel->keyedBands[size_t(point - eq::kBandCount)].band;
  const int32_t owner = own ? viewed : viewModel->keyedBands[size_t(point - eq::kBandCount)].slot;
  if (band < 0 || owner < 0 || target == owner || !ValidSlot(target)) return;

  Registry& reg = engine->Reg();
  // The viewed track is read from the view model, which may hold an edit the registry does not
  // show yet.
  eq::State to = target == viewed ? viewModel->eqState : reg.ReadEqState(target);
  const int k = to.FirstFreeBand();
  if (k < 0) {
    ShowNotice("Diese Spur hat schon acht EQ-Punkte.", ui::BandPanelRect(*pointBand, ui::EqGraphRangeDb(*viewModel)),
               kEqNoticeSeconds);
    return;
  }
  eq::State from = owner == viewed ? viewModel->eqState : reg.ReadEqState(owner);
  const eq::Band moved = *pointBand;
  // Asked before the band is placed, because the placed band may get the viewed track as its
  // source and would then count itself.
  const bool targetKeyedFromViewed = to.BandForSource(viewed) >= 0;
  eq::Band& placed = to.bands[k];
  placed = moved;
  // With track 2 viewed, moving its own point to track 5 makes 5 listen to 2. Moving that point
  // back to 2 makes it listen to 5.
  placed.sourceSlot = target == viewed ? owner : viewed;
  placed.unmask = target == viewed ? moved.unmask : !targetKeyedFromViewed;
  from.bands[band] = eq::Band{};

  SetEqStateFor(owner, from);
  SetEqStateFor(target, to);
  RefreshStatus(false);
  KeepHeldEqEdit();
  RefreshKeyedRows();

  // The band may have a new index in the target, so the selection is looked up again. It stays -1,
  // meaning nothing selected, if the refreshed list has no such row.
  int32_t select = -1;
  if (target == viewed) {
    select = k;
  } else {
    for (size_t n = 0; n < viewModel->keyedBands.size() && select < 0; ++n)
      if (viewModel->keyedBands[n].slot == target && viewModel->keyedBands[n].band == k)
        select = eq::kBandCount + int32_t(n);
  }
  if (select != selectedBand) {
    selectedBand = select;
    ApplyPanelVisibility();
  }
  if (window) window->RedrawAll();
}

// Turns the own track's dynamic bands into static ones that keep their average effect. Other
// tracks are left alone even while they are viewed.
void Editor::FreezeEq()
{
  const int32_t own = engine->Slot();
  if (ViewedSlot() != own || !ValidSlot(own)) return;
  eq::State state = engine->EqState();
  for (int b = 0; b < eq::kBandCount; ++b) {
    eq::Band& band = state.bands[b];
    if (!band.used || !band.dynamic) continue;
    // The published average is scaled by the amount; the stored gain is not.
    const float average = engine->Reg().slots[own].eqAverageChangeDb[b].load(std::memory_order_relaxed);
    // With an amount of 0.5 and an average of -2 dB the full change is -4 dB, so a gain of 3 dB
    // becomes -1 dB. At an amount of 0.01 or less the division is skipped and the gain stays.
    const float change = state.amount > 0.01f ? average / state.amount : 0.0f;
    band.gainDb = std::clamp(band.gainDb + change, -15.0f, 15.0f);
    band.dynamic = false;
    band.unmask = false;
  }
  engine->SetEqState(state);
  // A held edit predates the freeze; ending the hold keeps KeepHeldEqEdit from bringing the
  // dynamic bands back on screen.
  eqEditHoldUntil = 0.0;
  RefreshStatus(false);
  if (window) window->RedrawAll();
}

}  // namespace levora
