/*
 * Runs the engine's periodic upkeep: requests that other instances left in the shared registry
 * become parameter, EQ and phase changes here, and this instance's own state is published back.
 * OnIdle is the full pass; TakeNews is a shorter one that collects and answers requests. Single
 * parameters change through SetParamValue, while a change of role goes through SetSource, which
 * also loads the targets of that role. Master ownership is settled over several passes, with
 * registry->masterSlot deciding who holds the role. Flags and mailbox entries are cleared as they
 * are taken, so each is acted on once.
 */
#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "Engine.h"
#include "PhaseGroups.h"
#include "PinkMix.h"
#include "TrackNames.h"

namespace levora {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
bool On(const std::atomic<uint8_t>& a) { return a.load(kRelaxed) != 0; }
}  // namespace

// An index outside the table is ignored. With paramCallback set, the value goes to the callback
// alone and StoreParam is not called here, so storing it is then up to the callback.
void Engine::SetParamValue(int index, float value)
{
  if (index < 0 || index >= kNumParams) return;
  if (paramCallback)
    paramCallback(index, value);
  else
    StoreParam(index, value);
}

void Engine::SetInactive(bool on)
{
  inactive.store(on, kRelaxed);
  if (HasSlot()) Own().hostInactive.store(on ? 1 : 0, kRelaxed);
}

void Engine::SetHostTrackName(const std::string& raw)
{
  if (raw.empty()) return;
  // Line breaks and NULs would split the name's line in the text state.
  std::string name = raw;
  for (char& c : name)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  {
    std::lock_guard<std::mutex> lock(nameMutex);
    // An unchanged name stops here, so it does not trigger another classification in
    // TakeTrackName.
    if (hasHostTrackName && name == hostTrackName) return;
    hostTrackName = name;
    hasHostTrackName = true;
  }
  registry->SetInstanceName(slot, name);
  // Raised after the name is stored, so that TakeTrackName finds the new name once it sees the
  // flag.
  trackNameChanged.exchange(true);
}

void Engine::OnIdle()
{
  PublishParams();
  ApplyMailbox();
  FollowLeadVocal();
  const double now = Now();
  if (HasSlot()) {
    eq::State pending;
    if (registry->TakePendingEq(slot, pending)) SetEqState(pending);
    ResolveEqSources();
    bool analysis = Own().analysisWantedUntil.load(kRelaxed) > now;
    for (const eq::Band& b : eqState.bands) {
      if (!b.used || !b.active || !b.dynamic) continue;
      analysis = true;
      if (ValidSlot(b.sourceSlot)) {
        std::atomic<double>& until = registry->slots[b.sourceSlot].analysisWantedUntil;
        // The source's deadline is only ever pushed out: at now = 100, a deadline of 100.4 becomes
        // 101, while 105 stays. The source's own OnIdle compares this deadline with the clock to
        // decide whether to keep analysing.
        if (until.load(kRelaxed) < now + 1.0) until.store(now + 1.0, kRelaxed);
      }
    }
    bandAnalysisOn.store(analysis, kRelaxed);
  }
  RefreshPhaseFromRegistry();

  if (!HasSlot() || !On(Own().learning)) {
    measuredWhileLearning.store(false);
    learnStopTime = -1.0;
  } else if (measuredWhileLearning.load()) {
    if (learnStopTime < 0.0) {
      // A learn ends by itself once something was measured and the transport has stopped: a stop
      // seen at 20 finishes it in the first pass at 25 or later.
      if (!transportRunning.load(std::memory_order_relaxed)) learnStopTime = now;
    } else if (now - learnStopTime >= 5.0) {
      registry->FinishLearn(slot);
      measuredWhileLearning.store(false);
      learnStopTime = -1.0;
    }
  }

  UpdateUndoHistory(now);

  const int32_t groupVersion = registry->phaseGroupVersion.load();
  if (groupVersion != seenPhaseGroupVersion) {
    seenPhaseGroupVersion = groupVersion;
    // A learn of all tracks: the reference of each group learns that group.
    const PhaseGroup group = PhaseGroups::Build(*registry, slot);
    bool anyRunning = false;
    for (int32_t m : group.members) anyRunning = anyRunning || registry->ReadPhaseReport(m).status == 2;
    // Every member sees the same version change, so only the front member of a group of at least
    // two starts the learn, and not while a member reports status 2.
    if (group.members.size() >= 2 && group.members.front() == slot && !anyRunning) RunPhaseLearn(slot);
  }

  AnswerDetectRequest();
  TakeTrackName();
}

// Leaves out master duties, source resolution and learn timing. Parameters are published last so
// that changes made by the steps before are included.
void Engine::TakeNews()
{
  TakeRequests();
  if (HasSlot()) {
    eq::State eq;
    if (registry->TakePendingEq(slot, eq)) SetEqState(eq);
    PhaseSetup setup;
    if (registry->TakePendingPhaseSetup(slot, setup)) SetPhaseSetup(setup);
  }
  AnswerDetectRequest();
  TakeTrackName();
  PublishParams();
}

// Handles each request number once. A negative target addresses all instances; a target equal to
// slot addresses this one and overrides the gain lock. Only a detection that returns true counts
// as a reply.
void Engine::AnswerDetectRequest()
{
  const int32_t request = registry->detectRequest.load();
  if (request == seenDetectRequest) return;
  seenDetectRequest = request;
  const int32_t target = registry->detectTarget.load();
  if ((target < 0 || target == slot) && DetectSourceFromTrackName(target == slot)) registry->detectReplies.fetch_add(1);
}

void Engine::TakeTrackName()
{
  // The flag is cleared before the name is read, so a name that arrives in between raises it again
  // and is handled by the next call.
  if (!trackNameChanged.exchange(false)) return;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(nameMutex);
    name = hostTrackName;
  }
  const int current = int(Param(kSource));
  // Only an unset source (0), or a detected one that is still in place, may be replaced. A role
  // chosen in another way survives a rename.
  if (current == 0 || (autoRole.load() && current == detectedSource.load())) {
    const int m = ClassifyTrackName(name);
    if (m > 0 && m != current) {
      SetSource(m);
      detectedSource.store(m);
      // Has to follow SetSource, which clears autoRole.
      autoRole.store(true);
      const int master = registry->masterSlot.load();
      if (m == kMasterBusSource && (master < 0 || master == slot)) SetParamValue(kMasterMode, 1.0f);
    }
  }
}

void Engine::ApplyMailbox()
{
  if (!HasSlot()) return;
  TakeRequests();
  MasterDuties();
}

// Each flag is exchanged for 0 before its value is read, so a request posted meanwhile stays
// pending for the next call instead of being lost.
void Engine::TakeRequests()
{
  if (!HasSlot()) return;
  InstanceSlot& s = Own();
  // Values that are not finite are dropped: they would reach the host as garbage.
  if (s.levelPlaneRequest.exchange(0)) {
    const float v = s.levelPlaneRequestValue.load();
    if (std::isfinite(v)) SetParamValue(kLevelPlane, std::clamp(v, -15.0f, 15.0f));
  }
  if (s.pinkMixRequest.exchange(0)) {
    const float v = s.pinkMixRequestValue.load();
    // The request is a fraction and the parameter a percentage: 0.456 becomes 46.
    if (std::isfinite(v)) SetParamValue(kPinkMix, std::clamp(std::round(v * 100.0f), 0.0f, 100.0f));
  }
  const uint32_t mask = s.requestMask.exchange(0);
  for (int i = 0; i < kNumParams; ++i) {
    // Bit i stands for parameter i, so a mask of 5 carries parameters 0 and 2. The shift limits
    // this scheme to 32 parameters.
    if (!(mask & (1u << i))) continue;
    const float raw = s.requestValues[i].load();
    if (std::isfinite(raw)) {
      const float v = std::clamp(raw, kParamTable[i].minValue, kParamTable[i].maxValue);
      if (i == kSource)
        SetSource(int(std::lround(v)));
      else if (i == kMasterMode) {
        // A request can only switch master mode off. Switching it on is decided inside the
        // instance, for example by TakeOverMaster.
        if (v < 0.5f) SetParamValue(i, v);
      } else {
        SetParamValue(i, v);
      }
    }
    PublishParams();
  }
}

// While takeoverTicks runs, each pass tries to switch master mode on as soon as masterSlot is free
// or already ours, and the countdown ends early once both agree. The check for a rival master
// waits until then, because the old master needs time to give way.
void Engine::MasterDuties()
{
  const int32_t master = registry->masterSlot.load();
  if (takeoverTicks > 0) {
    if (MasterModeOn() && master == slot) {
      takeoverTicks = 0;
    } else {
      --takeoverTicks;
      if (takeoverTicks > 0 && (master < 0 || master == slot) && !MasterModeOn()) SetParamValue(kMasterMode, 1.0f);
    }
  }
  if (takeoverTicks <= 0 && MasterModeOn()) {
    // Read again because the parameter change above may have altered the holder. An instance that
    // finds another slot in the role gives up its own master mode.
    const int32_t now = registry->masterSlot.load();
    if (now >= 0 && now != slot) SetParamValue(kMasterMode, 0.0f);
  }
  if (MasterModeOn() && registry->masterSlot.load() == slot) {
    pinkMixResult.exchange(registry->SolvePinkMix(nullptr, true).mixLufs);
    // An amount of 50 passes 0.5. With the switch off the call is still made, with 0.
    registry->ApplyPinkTrims(Param(kPinkTrimOn) > 0.5f ? Param(kPinkTrimAmount) / 100.0f : 0.0f);
    registry->lufsMatchGainDb.store(registry->MixLoudnessProcessed(), kRelaxed);
    registry->matchOriginalGainDb.store(registry->MixLoudnessOriginal(), kRelaxed);
  }
}

void Engine::SetSource(int source)
{
  // Cleared even for an invalid source. Callers that detected the role set autoRole again
  // afterwards.
  autoRole.exchange(false);
  followLead = true;
  // NAN means that no followed target is remembered, so FollowLeadVocal may overwrite the targets
  // set below.
  followedTargetPeak = followedTargetLufs = NAN;
  if (source < 0 || source >= kNumSources) return;
  SetParamValue(kSource, float(source));
  SetParamValue(kTargetLufs, kSourceTable[source].targetLufs);
  SetParamValue(kTargetPeak, kSourceTable[source].targetPeakDb);
  if (source != 0) SetParamValue(kPeakMode, IsPeakModeSource(source) ? 1.0f : 0.0f);
  PublishParams();
}

bool Engine::IsMasterInstance() const
{
  return MasterModeOn() && HasSlot() && registry->masterSlot.load(std::memory_order_relaxed) == slot;
}

// Takes the role at once if nobody holds it. Otherwise it asks the holder to switch off and leaves
// the rest to MasterDuties, which has 30 passes to complete the change.
void Engine::TakeOverMaster()
{
  if (!HasSlot()) return;
  const int32_t master = registry->masterSlot.load();
  if (MasterModeOn() && master == slot) return;
  if (master < 0 || master == slot) {
    takeoverTicks = 30;
    if (master < 0) SetParamValue(kMasterMode, 1.0f);
    return;
  }
  registry->RequestParam(master, kMasterMode, 0.0f);
  takeoverTicks = 30;
}

// Returns true when the source changed or the master role was pursued. A master instance is left
// alone, and so is one with locked gain unless force is set. A master bus name is refused if
// another instance with such a name already holds the role.
bool Engine::DetectSourceFromTrackName(bool force)
{
  if (MasterModeOn() || (Param(kLockAppliedGain) > 0.5f && !force)) return false;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(nameMutex);
    name = hostTrackName;
  }
  if (name.empty()) name = registry->InstanceName(slot);
  const int c = ClassifyTrackName(name);
  if (c <= 0) return false;
  if (c == kMasterBusSource) {
    const int32_t master = registry->masterSlot.load();
    if (master >= 0 && master != slot && ClassifyTrackName(registry->InstanceName(master)) == kMasterBusSource)
      return false;
    if (int(Param(kSource)) != kMasterBusSource) SetSource(kMasterBusSource);
    detectedSource.store(kMasterBusSource);
    autoRole.store(true);
    TakeOverMaster();
    return true;
  }
  const bool changed = c != int(Param(kSource));
  if (changed) SetSource(c);
  detectedSource.store(c);
  autoRole.store(true);
  return changed;
}

// An instance with source 18 keeps its targets 5 dB below those of the first other non-master slot
// with source 17 or 27: a lead at -10 peak and -20 LUFS gives -15 and -25.
void Engine::FollowLeadVocal()
{
  if (int(Param(kSource)) != 18 || !followLead || !HasSlot()) return;
  int lead = -1;
  for (int32_t i : registry->UsedSlots()) {
    const InstanceSlot& s = registry->slots[i];
    const int src = s.source.load(kRelaxed);
    if (i != slot && !On(s.isMaster) && (src == 17 || src == 27)) {
      lead = i;
      break;
    }
  }
  if (lead < 0) return;
  const float P = registry->slots[lead].targetPeakDb.load(kRelaxed);
  const float L = registry->slots[lead].targetLufs.load(kRelaxed);
  const bool untouched = (!std::isfinite(followedTargetPeak) || std::fabs(Param(kTargetPeak) - followedTargetPeak) < 0.01f) &&
                         (!std::isfinite(followedTargetLufs) || std::fabs(Param(kTargetLufs) - followedTargetLufs) < 0.01f);
  // A target that moved by 0.01 or more since the last pass was changed elsewhere, so following
  // stops until SetSource turns it on again.
  if (!untouched) {
    followLead = false;
    return;
  }
  const float peak = std::clamp(P - 5.0f, -40.0f, 0.0f);
  const float lufs = std::clamp(L - 5.0f, -50.0f, -10.0f);
  bool changed = false;
  if (std::fabs(Param(kTargetPeak) - peak) >= 0.01f) {
    SetParamValue(kTargetPeak, peak);
    changed = true;
  }
  if (std::fabs(Param(kTargetLufs) - lufs) >= 0.01f) {
    SetParamValue(kTargetLufs, lufs);
    changed = true;
  }
  if (changed) PublishParams();
  // Read back instead of copying peak and lufs, so that the next comparison uses the value as the
  // parameter holds it.
  followedTargetPeak = Param(kTargetPeak);
  followedTargetLufs = Param(kTargetLufs);
}

// ---- UNMASK EQ publishing ------------------------------------------------------------------------------------------

void Engine::SetEqState(const eq::State& state)
{
  eqState = eq::ClampState(state);
  for (int b = 0; b < eq::kBandCount; ++b) {
    eq::Band& band = eqState.bands[b];
    const int src = band.sourceSlot;
    // A band cannot be keyed by its own slot or by one not in use. Name and registration are
    // remembered together so that ResolveEqSources can tell a renamed source from a reused slot.
    if (band.used && ValidSlot(src) && src != slot && On(registry->slots[src].inUse)) {
      eqSourceNames[b] = registry->InstanceName(src);
      eqSourceRegistrations[b] = registry->slots[src].registrationId.load();
    } else {
      band.sourceSlot = -1;
      eqSourceNames[b].clear();
    }
  }
  PublishEqState();
}

void Engine::PublishEqState()
{
  const int32_t latency = eq::kModeLatency[std::clamp(eqState.mode, 0, 2)];
  eqLatency.store(latency, kRelaxed);
  eqProcessor.Publish(eqState);
  if (HasSlot()) registry->CommitEqState(slot, eqState);
  for (int b = 0; b < eq::kBandCount; ++b) {
    const eq::Band& band = eqState.bands[b];
    // Bands that are unused, inactive or static publish -1, so no source is named for a band that
    // would not listen to it.
    const int32_t src = band.used && band.active && band.dynamic ? band.sourceSlot : -1;
    bandSourceSlots[b].store(src, kRelaxed);
    if (HasSlot()) Own().eqSourceSlots[b].store(src, kRelaxed);
  }
  if (HasSlot()) {
    Own().eqLatency.store(latency, kRelaxed);
    registry->Changed();
  }
}

// Keeps bands tied to the right instance as slots come and go. A matching registration only
// refreshes the name; a mismatch drops the slot but keeps the name, and the first other used slot
// with that name is adopted.
void Engine::ResolveEqSources()
{
  const std::vector<int32_t> used = registry->UsedSlots();
  bool changed = false;
  for (int b = 0; b < eq::kBandCount; ++b) {
    eq::Band& band = eqState.bands[b];
    if (!band.used) continue;
    if (band.sourceSlot >= 0) {
      const int src = band.sourceSlot;
      if (ValidSlot(src) && On(registry->slots[src].inUse) &&
          registry->slots[src].registrationId.load() == eqSourceRegistrations[b]) {
        const std::string name = registry->InstanceName(src);
        if (name != eqSourceNames[b]) {
          eqSourceNames[b] = name;
          changed = true;
        }
        continue;
      }
      band.sourceSlot = -1;
      changed = true;
    }
    if (band.sourceSlot < 0 && !eqSourceNames[b].empty()) {
      for (int32_t i : used) {
        if (i == slot || registry->InstanceName(i) != eqSourceNames[b]) continue;
        band.sourceSlot = i;
        eqSourceRegistrations[b] = registry->slots[i].registrationId.load();
        changed = true;
        break;
      }
    }
  }
  if (changed) PublishEqState();
}

// ---- phase setup ---------------------------------------------------------------------------------------------------

void Engine::SetPhaseSetup(const PhaseSetup& setup)
{
  phaseSetup = setup;
  {
    std::lock_guard<std::mutex> lock(phaseMutex);
    phasePending = setup;
    // The release store makes the pending setup visible to a reader that sees the flag with
    // acquire.
    phasePendingFlag.store(true, std::memory_order_release);
  }
  if (HasSlot()) registry->CommitPhaseSetup(slot, setup);
}

void Engine::WritePhaseSetup(int target, const PhaseSetup& setup)
{
  // Our own setup is applied directly. Another slot gets it through its mailbox, which it empties
  // in RefreshPhaseFromRegistry or TakeNews.
  if (target == slot && HasSlot())
    SetPhaseSetup(setup);
  else if (ValidSlot(target))
    registry->WritePendingPhaseSetup(target, setup);
}

void Engine::ApplyPhaseSetupToGroup(int target, int which, bool value)
{
  // A target without a group is treated as a group of one. Each member's setup is read, changed in
  // one field and written back, so its other settings survive.
  PhaseGroup group = PhaseGroups::Build(*registry, target);
  if (group.members.empty()) group.members.push_back(target);
  for (int32_t m : group.members) {
    PhaseSetup s = registry->ReadPhaseSetup(m);
    (which == 0 ? s.enabled : s.spectralEnabled) = value;
    WritePhaseSetup(m, s);
  }
}

void Engine::RefreshPhaseFromRegistry()
{
  PhaseSetup pending;
  if (HasSlot() && registry->TakePendingPhaseSetup(slot, pending)) SetPhaseSetup(pending);
  if (learn.running) PhaseLearnStep();
}

}  // namespace levora
