// What the controls' callbacks do: the master pill, the source list, learning and gain staging for one track or
// all, the master page's switches, detection, mute groups, undo, and opening tracks from the mixer and the pink map.
#include <algorithm>

#include "Clock.h"
#include "Editor.h"
#include "ValueText.h"
#include "platform/OpenLink.h"

namespace levora {

namespace {
// Used for loads alone: the stores and counter steps in these methods keep the default
// sequentially consistent order.
constexpr auto kRelaxed = std::memory_order_relaxed;
}

// The editor may be showing another instance's track. Its values then come through paramRedirect
// instead of this instance's host, and SetViewedParam chooses by the same test, so a read and a
// write reach the same track.
float Editor::ViewedParam(int index) const
{
  if (ViewedSlot() == engine->Slot()) return float(host->GetParamValue(index));
  return float(paramRedirect.getValue(index));
}

void Editor::SetViewedParam(int index, float value)
{
  if (ViewedSlot() == engine->Slot())
    host->SetParamValue(index, value);
  else
    paramRedirect.setValue(index, value);
}

bool Editor::MasterPillOn() const
{
  if (trackFromMaster || followMaster) return true;
  const int32_t m = MasterIndex();
  // The instance's own master switch lights the pill only while no other slot holds the master: a
  // negative index means there is none.
  return host->GetParamValue(kMasterMode) > 0.5 && (m < 0 || m == engine->Slot());
}

// Decides the look alone. PillControl passes on the click of a disabled pill, and MasterPillClick
// then starts following the other master.
bool Editor::MasterPillEnabled() const
{
  if (trackFromMaster) return true;
  if (OtherMasterValid()) return false;
  return ViewedSlot() == engine->Slot();
}

// The order of the cases matters. A track opened from the master page is left first, then
// following is ended, then another valid master is followed; only when none of these applies does
// the click switch this instance's own master mode.
void Editor::MasterPillClick()
{
  if (trackFromMaster) {
    trackFromMaster = false;
    SetFollowMaster(false);
  } else if (followMaster) {
    SetFollowMaster(false);
  } else if (OtherMasterValid()) {
    SetFollowMaster(true);
  } else if (!masterActive && ViewedSlot() != engine->Slot()) {
    // The toggle below writes this instance's own parameter, so it must not run while another
    // instance's track is in view.
    return;
  } else {
    host->SetParamValue(kMasterMode, host->GetParamValue(kMasterMode) > 0.5 ? 0.0f : 1.0f);
  }
}

void Editor::ChooseSource(int32_t source)
{
  // The own engine is set directly; another instance is asked through the registry.
  const int32_t v = ViewedSlot();
  if (v == engine->Slot())
    engine->SetSource(source);
  else
    Reg().RequestParam(v, kSource, float(source));
  ClearPendingEdits();
  RefreshStatus(false);
}

void Editor::LearnTrack(const ui::Rect& anchor)
{
  const int32_t v = ViewedSlot();
  // One button starts and ends learning. ValidSlot has to come first because it guards the index
  // into slots.
  if (ValidSlot(v) && Reg().slots[v].learning.load(kRelaxed)) {
    Reg().FinishLearn(v);
    ShowLearnNotice(v, anchor);
  } else {
    Reg().RequestLearn(v);
  }
  RefreshStatus(false);
}

void Editor::LearnAll(const ui::Rect& anchor)
{
  Registry& reg = Reg();
  bool anyLearning = false;
  for (int32_t s : reg.UsedSlots()) anyLearning = anyLearning || reg.slots[s].learning.load(kRelaxed);
  // Both conditions are needed to end the run: if the flag is set but no slot is learning, or a
  // single track learns without the flag, the click starts a run for all.
  if (reg.learnAll.load(kRelaxed) && anyLearning) {
    reg.FinishLearn(-1);
    ShowLearnNotice(-1, anchor);
  } else {
    reg.RequestLearn(-1);
  }
  RefreshStatus(false);
}

void Editor::StageTrack()
{
  // Learning is finished for all slots, which -1 stands for, even when one track is staged, and
  // before the gains are applied.
  Reg().FinishLearn(-1);
  Reg().ApplyGainStaging(ViewedSlot());
  Reg().Changed();
  RefreshStatus(false);
}

void Editor::StageAll()
{
  Reg().FinishLearn(-1);
  Reg().ApplyGainStaging(-1);
  Reg().Changed();
  RefreshStatus(false);
}

void Editor::ResetTrack()
{
  Reg().ResetGains(ViewedSlot());
  RefreshStatus(false);
}

void Editor::ResetAll()
{
  Reg().ResetGains(-1);
  RefreshStatus(false);
}

void Editor::BypassAll()
{
  Registry& reg = Reg();
  bool all = true, any = false;
  for (int32_t s : reg.UsedSlots()) {
    const InstanceSlot& is = reg.slots[s];
    if (is.isMaster.load(kRelaxed)) continue;
    any = true;
    // A track the host has made inactive counts as bypassed, so it cannot keep the button from
    // releasing the others. With two tracks bypassed and a third inactive the click sends 0; with
    // one of them still active it sends 1 to all. Masters are left out of the count, and with no
    // other track in use the click sends 1.
    all = all && (is.bypass.load(kRelaxed) || is.hostInactive.load(kRelaxed));
  }
  reg.RequestParamAll(kBypass, any && all ? 0.0f : 1.0f);
  RefreshStatus(false);
}

void Editor::TrimToggle()
{
  // Switching the trim on also switches LUFS matching on, and does so first. Switching it off
  // leaves the matching as it is.
  if (!MasterParamOn(kPinkTrimOn)) {
    SetMasterParam(kLufsMatch, 1.0f);
    SetMasterParam(kPinkTrimOn, 1.0f);
  } else {
    SetMasterParam(kPinkTrimOn, 0.0f);
  }
  RefreshStatus(false);
}

void Editor::SetAllPeakMode(bool peak)
{
  Reg().RequestParamAll(kPeakMode, peak ? 1.0f : 0.0f);
  RefreshStatus(false);
}

void Editor::SetTrackPeakMode(bool peak)
{
  if (ViewedSlot() == engine->Slot()) {
    host->SetParamValue(kPeakMode, peak ? 1.0f : 0.0f);
    engine->PublishParams();
  } else {
    paramRedirect.setValue(kPeakMode, peak ? 1.0 : 0.0);
  }
  RefreshStatus(false);
  ApplyPanelVisibility();
}

void Editor::DetectTrack()
{
  detectTrackTime = Now();
  // Both buttons read the same reply counter, so the other button's time is put far back:
  // DetectLook then shows its plain label and not this run's result.
  detectAllTime = -100.0;
  Registry& reg = Reg();
  reg.detectReplies.store(0);
  reg.detectTarget.store(ViewedSlot());
  // The counter is raised last. An instance that sees the new request number then also finds the
  // cleared reply count and the new target.
  reg.detectRequest.fetch_add(1);
  reg.Changed();
}

void Editor::DetectAll()
{
  detectAllTime = Now();
  detectTrackTime = -100.0;
  Registry& reg = Reg();
  reg.detectReplies.store(0);
  reg.detectTarget.store(-1);
  reg.detectRequest.fetch_add(1);
  reg.Changed();
}

ButtonControlLook Editor::DetectLook(bool all) const
{
  ButtonControlLook look;
  look.sizingText = "DETECT TRACK";
  const double since = Now() - (all ? detectAllTime : detectTrackTime);
  const int32_t count = engine->Reg().detectReplies.load(kRelaxed);
  // After a click at 10.0 s the label is "..." until 10.6, then the result until 13.0, for example
  // "2 NEW" for two replies to DETECT ALL, and then the button's name again.
  if (since >= 0.0 && since < 0.6)
    look.label = "...";
  else if (since >= 0.6 && since < 3.0)
    look.label = count > 0 ? (all ? std::to_string(count) + " NEW" : "NEW SOURCE") : "NO CHANGE";
  else
    look.label = all ? "DETECT ALL" : "DETECT TRACK";
  return look;
}

void Editor::ToggleMuteGroup()
{
  const int g = viewModel->muteGroup;
  // Groups count from 1 to 16. Any other number, such as 0, ends here before it is used as an
  // index.
  if (g < 1 || g > 16) return;
  Registry& reg = Reg();
  reg.muteGroupActive[g].store(reg.muteGroupActive[g].load() ? 0 : 1);
  reg.Changed();
  RefreshStatus(false);
}

void Editor::ResetRunningPeak()
{
  const int32_t v = ViewedSlot();
  if (ValidSlot(v)) Reg().slots[v].outputPeakHoldDb.store(-120.0f);
  RefreshStatus(false);
}

bool Editor::UndoPossible(bool redo) const
{
  const int32_t v = ViewedSlot();
  if (!ValidSlot(v)) return false;
  const InstanceSlot& s = engine->Reg().slots[v];
  return (redo ? s.redoCount : s.undoCount).load(kRelaxed) > 0;
}

void Editor::StepUndo(bool redo)
{
  const int32_t v = ViewedSlot();
  if (v == engine->Slot()) {
    if (redo)
      engine->Redo();
    else
      engine->Undo();
    eqEditHoldUntil = 0.0;
  } else if (ValidSlot(v)) {
    // Another instance's steps are collected in one signed counter, undo as +1 and redo as -1, so
    // one of each made before it is read cancel out.
    Reg().slots[v].undoRequest.fetch_add(redo ? -1 : 1);
  }
  RefreshStatus(false);
  RedrawAll();
}

void Editor::OpenTrackFromMixer(int32_t slot)
{
  if (!ValidSlot(slot) || Reg().slots[slot].isMaster.load(kRelaxed)) return;
  // Remembers whether the track was opened from an active master, so that the next click on the
  // master pill leads back instead of toggling the mode. The flags are set before ViewSlot changes
  // the track.
  trackFromMaster = masterActive;
  followMaster = false;
  eqViewOpen = false;
  eqViewSlot = -1;
  foldOpen = false;
  settingsOpen = false;
  ViewSlot(slot);
  if (window) {
    ResizeForView();
    window->RedrawAll();
  }
}

void Editor::OpenPinkMapTrack(int row, int band)
{
  // The row serves as an index into overlapRows only after this check has accepted row and band.
  if (!viewModel->HasOverlapPartner(row, band)) return;
  const int32_t slot = viewModel->overlapRows[size_t(row)].slot;
  if (!ValidSlot(slot) || Reg().slots[slot].isMaster.load(kRelaxed)) return;
  eqViewSlot = slot;
  selectedBand = -1;
  eqEditHoldUntil = 0.0;
  ShowEqView(true);
  unmaskMenuOpen = true;
  RefreshStatus(false);
  ApplyPanelVisibility();
  RedrawAll();
}

void Editor::OpenWebAddress() { kv::platform::OpenLink(webAddress); }

std::vector<std::string> Editor::AboutLines() const
{
  const std::string api = host->HostApiName();
  std::vector<std::string> lines = {api + " plug-in for Linux", "© 2026 Kelvara Audio. All rights reserved."};
  // Any name but "CLAP" gets the VST lines.
  if (api == "CLAP") {
    lines.push_back("CLAP (CLever Audio Plug-in API), free-audio project, MIT license.");
  } else {
    lines.push_back("VST PlugIn Technology by Steinberg Media Technologies GmbH");
    lines.push_back("VST is a registered trademark of Steinberg Media Technologies GmbH.");
  }
  return lines;
}

}  // namespace levora

namespace levora {

void Editor::PhaseLearnClick()
{
  // One button does both steps: if the viewed slot is part of the current learn, the reports are
  // committed, with a flag for a confidence of at least 1. Otherwise a learn starts, unless the
  // model's phase state is 2.
  const int32_t v = ViewedSlot();
  if (engine->PhaseLearnIncludes(v))
    engine->CommitPhaseReports(engine->PhaseConfidence() >= 1);
  else if (viewModel->phaseState != 2)
    engine->RunPhaseLearn(v);
  RefreshStatus(false);
}

void Editor::PolarityFlip()
{
  const int32_t v = ViewedSlot();
  if (!ValidSlot(v)) return;
  // The whole setup is read, changed and written back, so the other phase settings keep their
  // values.
  PhaseSetup setup = Reg().ReadPhaseSetup(v);
  setup.invertPolarity = !setup.invertPolarity;
  engine->WritePhaseSetup(v, setup);
  Reg().WritePhaseReport(v, Reg().ReadPhaseReport(v));
  RefreshStatus(false);
}

bool Editor::PhaseUsable() const
{
  return viewModel->phaseState == 3 ||
         (engine->PhaseLearnIncludes(ViewedSlot()) && engine->PhaseConfidence() > 1);
}

void Editor::PhaseToggle(bool spectral)
{
  const int32_t v = ViewedSlot();
  // The second argument picks the part of the setup: 1 for the spectral switch, 0 for the main
  // one. When the main switch is clicked during a learn with enough confidence, the reports are
  // committed first and the phase setup is turned on, whatever the model showed before.
  if (spectral) {
    engine->ApplyPhaseSetupToGroup(v, 1, !viewModel->phaseSpectral);
  } else if (engine->PhaseLearnIncludes(v) && engine->PhaseConfidence() >= 2) {
    engine->CommitPhaseReports(true);
    engine->ApplyPhaseSetupToGroup(v, 0, true);
  } else {
    engine->ApplyPhaseSetupToGroup(v, 0, !viewModel->phaseEnabled);
  }
  RefreshStatus(false);
}

}  // namespace levora
