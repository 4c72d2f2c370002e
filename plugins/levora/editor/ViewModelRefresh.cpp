// The view model rebuilt from the registry and the own engine: track texts and status, session rows, the phase
// summary, the master block with its pink comparison, overlap rows and mixer strips.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "Editor.h"
#include "Overlap.h"
#include "PhaseGroups.h"
#include "PinkMix.h"
#include "TrackNames.h"
#include "ValueText.h"
#include "shared/ui/CNumbers.h"

namespace levora {

namespace {

// Each load stands alone: relaxed order gives no promise that two fields of a slot come from the
// same moment, so one refresh may mix an older value with a newer one.
constexpr auto kRelaxed = std::memory_order_relaxed;

bool On(const std::atomic<uint8_t>& a) { return a.load(kRelaxed) != 0; }
template <typename T>
T Get(const std::atomic<T>& a)
{
  return a.load(kRelaxed);
}

std::string Upper(std::string s)
{
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Count(long n) { return kelvara::ui::FormatC("%ld", n); }

// "  ·  3× GUITARS -4.8 dB", or the note of a lone microphone of a pair; empty otherwise.
std::string GroupNote(const Registry& reg, int source, bool peakMode, float share)
{
  const int group = SourceGroup(source);
  const int n = reg.CountSourcesInGroup(group);
  // The share is a positive number taken off the target, so it is shown negated: three guitars
  // sharing 4.8 dB read -4.8 dB. Outside peak mode, or with fewer than two such sources, the pair
  // check below decides.
  if (group >= 1 && n >= 2 && peakMode)
    return "  ·  " + Count(n) + "× " + Upper(kGroupNames[group]) + " " + ui::FormatDb(-share);
  const int32_t* pair = FindSourcePair(source);
  if (!pair) return {};
  const float offset = reg.PairTarget(source, peakMode);
  // Written as a negated comparison so that a NaN offset, like zero or a negative one, gives no
  // note.
  if (!(offset > 0.0f)) return {};
  const char* label = pair[0] == 2 ? "EINZIGE KICK " : pair[0] == 3 ? "EINZIGE SNARE " : "EINZIGER BASS ";
  return std::string("  ·  ") + label + ui::FormatDb(offset);
}

// The first matching state wins, so the order is the priority. A bypassed track that is learning
// shows the learning text, and a pink trim of 0.05 dB or more hides the lock and ceiling notes. An
// auto-detected source gives an empty text.
std::string StatusText(const InstanceSlot& s, float pinkTrim, bool bypassed, int source, bool locked)
{
  if (On(s.learning)) {
    const std::string text = kelvara::ui::FormatC("Learning: %s after %.0f s", ui::FormatLufs(s.meter.IntegratedLufs()).c_str(),
                                                  s.meter.MeasuredSeconds());
    return ui::CutUtf8(text, 95);
  }
  if (bypassed) return "Bypass: plays without gain staging";
  if (source == 0) return "Track name not recognised: choose a source";
  if (std::fabs(pinkTrim) >= 0.05f) return "Pink trim from master: " + ui::FormatDb(pinkTrim);
  if (locked) return "Applied gain locked";
  if (On(s.noSignal)) return "Nothing measured in LEARN: gain unchanged";
  if (On(s.ceilingLimited)) return "Gain held back by the peak ceiling";
  if (On(s.sourceAutoDetected)) return {};
  return "Play the song, then Learn and Gain Stage";
}

// Without an applied gain the stored value is ignored and 0 dB stands in, so the sums below need
// no case of their own.
float AppliedGain(const InstanceSlot& s) { return On(s.hasAppliedGain) ? Get(s.appliedGainDb) : 0.0f; }

}  // namespace

// An own engine without a valid slot leaves the model untouched. requestedSlot picks the viewed
// track and masterSlotArg the master page; they are resolved separately, so the two may differ.
void Editor::RefreshViewModel(ViewModel& vm, Engine& engine, bool updateMeters, int32_t requestedSlot,
                              int32_t masterSlotArg)
{
  Registry& reg = engine.Reg();
  const int32_t own = engine.Slot();
  if (!ValidSlot(own)) return;
  // The own track is read straight from its engine; other tracks come from their published copies
  // in the registry. An invalid slot reads as 0.
  auto param = [&](int32_t slot, int index) -> float {
    if (slot == own) return engine.Param(index);
    return ValidSlot(slot) ? Get(reg.slots[slot].params[index]) : 0.0f;
  };
  const int32_t master = Get(reg.masterSlot);
  const bool ownModeOn = engine.Param(kMasterMode) > 0.5f;

  // ownMaster needs the registry to name this slot as well, while isMaster needs only the mode
  // switch and no rival, so isMaster can be true with ownMaster still false.
  vm.ownMaster = ownModeOn && master == own;
  vm.otherMaster = reg.HasOtherMaster(own);
  vm.isMaster = ownModeOn && !vm.otherMaster;
  vm.masterConflictText = vm.otherMaster ? ui::MasterConflictText(reg, master) : std::string();

  // ---- the viewed track ----
  const int32_t viewed = reg.EffectiveTarget(own, requestedSlot);
  const InstanceSlot& vs = reg.slots[viewed];
  vm.viewedSlot = viewed;
  vm.viewingOther = viewed != own;

  vm.source = std::clamp(int(param(viewed, kSource)), 0, kNumSources - 1);
  vm.sourceName = SourceName(vm.source);
  vm.peakMode = param(viewed, kPeakMode) > 0.5f;
  vm.commonTargetMode = reg.CommonTargetMode();
  const float share = reg.GroupShareDb(vm.source, vm.peakMode);
  // The group's share comes off the stored target: a stored peak target of -15.2 dB with a share
  // of 4.8 dB is shown as -20 dB. Code that writes a shown target back has to add the share again.
  vm.effectiveTarget = (vm.peakMode ? param(viewed, kTargetPeak) : param(viewed, kTargetLufs)) - share;
  vm.groupNote = GroupNote(reg, vm.source, vm.peakMode, share);

  vm.peakCeiling = param(viewed, kPeakCeiling);
  vm.runningPeak = Get(vs.outputPeakHoldDb);
  vm.overCeiling = vm.runningPeak > -119.0f && vm.runningPeak > vm.peakCeiling;
  vm.scopeAll = On(reg.scopeAll);
  vm.slotLearning = On(vs.learning);
  vm.anyLearnPending = reg.AnyLearnPending();
  vm.mute = param(viewed, kMute) > 0.5f;
  vm.solo = param(viewed, kSolo) > 0.5f;
  vm.bypassed = reg.IsStagingBypassed(viewed);
  vm.lockAppliedGain = param(viewed, kLockAppliedGain) > 0.5f;
  vm.muteGroup = int(param(viewed, kMuteGroup));
  vm.muteGroupActive = reg.IsMuteGroupActive(vm.muteGroup);
  vm.instanceName = reg.InstanceName(viewed);
  vm.masterName = ValidSlot(master) && master != own ? reg.InstanceName(master) : std::string();
  vm.trackColour = int32_t(Get(vs.trackColour));
  vm.learning = vm.slotLearning || vm.anyLearnPending;
  vm.levelPlane = param(viewed, kLevelPlane);

  vm.measuredText = vm.peakMode ? ui::FormatDbfs(Get(vs.measuredPpmDb)) : ui::FormatLufs(Get(vs.measuredLufs));
  vm.appliedGainText = On(vs.hasAppliedGain) ? ui::FormatDb(Get(vs.appliedGainDb)) : "--";
  const float pinkTrim = reg.PinkTrimOf(viewed);
  // Silence is reported before bypass, and bypass before a number. The own gain comes from the
  // engine; for another track it is put together from published parts, for example 2.0 level plane
  // - 3.5 applied + 0.5 trim + 0 DCA = -1.0 dB.
  if (vm.mute || vm.muteGroupActive || reg.SoloState(viewed))
    vm.gainText = "MUTE";
  else if (vm.bypassed)
    vm.gainText = "BYPASS";
  else if (viewed == own)
    vm.gainText = ui::FormatDb(engine.ComputeGainDb());
  else
    vm.gainText = ui::FormatDb(vm.levelPlane + AppliedGain(vs) + pinkTrim + reg.DcaGainFor(viewed));
  vm.pinkMix = param(viewed, kPinkMix);
  vm.pinkTrimShown = On(reg.pinkTrimOn) && master >= 0 && !On(vs.isMaster) && !vm.lockAppliedGain;
  vm.pinkTrimText = vm.pinkTrimShown && On(vs.hasAppliedGain) ? ui::FormatDb(pinkTrim) : "--";
  vm.statusText = StatusText(vs, pinkTrim, vm.bypassed, vm.source, vm.lockAppliedGain);

  // ---- session list ----
  vm.sessionRows.clear();
  vm.sessionSlots.clear();
  const std::vector<int32_t> used = reg.UsedSlots();
  for (int32_t slot : used) {
    const InstanceSlot& s = reg.slots[slot];
    SessionRow row;
    row.name = reg.InstanceName(slot);
    row.role = On(s.isMaster) ? "MASTER" : SourceName(int(param(slot, kSource)));
    row.level = On(s.hasAppliedGain) ? ui::FormatDb(Get(s.appliedGainDb) + param(slot, kLevelPlane)) : "--";
    row.badge = On(s.learning) ? "LEARN" : param(slot, kLockAppliedGain) > 0.5f ? "LOCK" : "";
    row.isOwn = slot == own;
    row.isLearning = On(s.learning);
    row.isViewed = vm.viewingOther && slot == viewed;
    row.colour = int32_t(Get(s.trackColour));
    vm.sessionRows.push_back(std::move(row));
    vm.sessionSlots.push_back(slot);
  }

  // ---- master-view slot ----
  const int32_t mv =
      ValidSlot(masterSlotArg) && masterSlotArg != own && On(reg.slots[masterSlotArg].isMaster) ? masterSlotArg : own;
  // mv falls back to the own slot unless the requested one is valid, foreign and flagged as
  // master, so a difference from own means that another master's page is shown.
  vm.showingMaster = mv != own;
  vm.ownName = reg.InstanceName(own);
  vm.pinkTrimOn = param(mv, kPinkTrimOn) > 0.5f;
  vm.pinkTrimAmount = param(mv, kPinkTrimAmount);
  vm.listenPink = param(mv, kListenPink) > 0.5f;
  vm.lufsMatch = param(mv, kLufsMatch) > 0.5f;
  vm.colourTint = param(mv, kTrackColourTint) / 100.0f;
  const bool masterGate = vm.showingMaster || vm.ownMaster;

  // ---- phase summary ----
  vm.phaseState = 0;
  // The phase fields are reset first, because a track with neither a group nor a report of status
  // 2 fills none of them and would otherwise keep the values of the track viewed before.
  vm.phaseGroupName.clear();
  vm.phaseMemberCount = 0;
  vm.phaseIsReference = false;
  vm.phaseReferenceName.clear();
  vm.phaseValueA = 0;
  vm.phaseValueB = 60.0f;
  vm.phaseDelayMs = vm.phaseDelaySamples = 0.0f;
  vm.phasePolarity = false;
  vm.phaseConfidence = 0;
  vm.phaseWhy.clear();
  vm.phaseEnabled = vm.phaseSpectral = false;
  vm.phaseLevelDb = vm.phaseSpectralLevelDb = 0.0f;
  {
    const PhaseGroup group = PhaseGroups::Build(reg, viewed);
    const PhaseReport report = reg.ReadPhaseReport(viewed);
    bool filled = false;
    if (group.members.size() >= 2) {
      vm.phaseState = report.status == 2 ? 2 : report.status == 3 ? 3 : 1;
      vm.phaseGroupName = group.name;
      vm.phaseMemberCount = int32_t(group.members.size());
      vm.phaseIsReference = group.members.front() == viewed;
      vm.phaseReferenceName = reg.InstanceName(group.members.front());
      filled = true;
    } else if (report.status == 2) {
      vm.phaseState = 2;
      vm.phaseGroupName = report.source;
      vm.phaseMemberCount = report.memberCount;
      vm.phaseIsReference = report.isReference;
      vm.phaseReferenceName = report.reference;
      filled = true;
    }
    if (filled) {
      const PhaseSetup setup = reg.ReadPhaseSetup(viewed);
      vm.phaseValueA = int32_t(std::lround(report.secondsLearned));
      vm.phaseValueB = report.secondsGoal;
      vm.phaseConfidence = report.quality;
      vm.phaseWhy = report.why;
      vm.phaseLevelDb = report.trimA;
      vm.phaseSpectralLevelDb = report.trimB;
      vm.phaseDelaySamples = setup.delaySamples;
      vm.phasePolarity = setup.invertPolarity;
      vm.phaseEnabled = setup.enabled;
      vm.phaseSpectral = setup.spectralEnabled;
      // The floor of 1 keeps a slot with a sample rate of zero from dividing by zero. 48 samples
      // at 48000 Hz give 1 ms.
      const double rate = std::max(1.0, Get(vs.sampleRate));
      vm.phaseDelayMs = float(double(setup.delaySamples) * 1000.0 / rate);
    }
  }

  // ---- track order ----
  const std::vector<int32_t> order = SessionTrackOrder(reg, own);
  vm.trackCount = int32_t(order.size());
  const auto at = std::find(order.begin(), order.end(), viewed);
  vm.trackPosition = at == order.end() ? 0 : int32_t(at - order.begin()) + 1;

  // ---- master block ----
  vm.allSilenced = reg.AllTracksBypassed();
  const bool originalActive = On(reg.matchOriginal) && master >= 0;
  if (vm.pinkTrimOn && vm.lufsMatch && masterGate && !originalActive) {
    vm.lufsMatchShown = true;
    vm.lufsMatchText = ui::FormatDb(reg.MatchOffsetFor(mv));
  } else {
    vm.lufsMatchShown = false;
    vm.lufsMatchText = "--";
  }
  vm.lufsMatchOriginal = param(mv, kLufsMatchOriginal) > 0.5f;
  vm.originalMatchText = ui::FormatDb(Get(reg.matchOriginalGainDb));
  vm.masterSlotName = reg.InstanceName(mv);
  vm.masterColour = int32_t(Get(reg.slots[mv].trackColour));
  vm.masterTint = vm.colourTint;
  vm.masterShown = vm.showingMaster;
  vm.masterLevelPlane = param(mv, kLevelPlane);
  vm.masterDca = param(mv, kDca);
  if (updateMeters) {
    vm.trackMeter.Update(Get(vs.outputPeakDb));
    vm.masterMeter.Update(Get(reg.slots[mv].outputPeakDb));
  }

  // ---- pink comparison ----
  PinkComparison pink;
  const PinkMixSolution solution = reg.SolvePinkMix(&pink.pinkSlots, true);
  std::vector<std::string> names;
  std::vector<int32_t> sources;
  for (int32_t slot : pink.pinkSlots) {
    const InstanceSlot& s = reg.slots[slot];
    // A track with no finite loudness stays in pinkSlots but not in measuredSlots; the strips and
    // the count text below rely on that difference.
    if (!std::isfinite(Get(s.measuredLufs))) continue;
    // Deviation is the band level after gain minus the target: a band at -30 dB with +3 dB of gain
    // against a target of -29 dB gives +2. The DCA gain is left out.
    const float gain = param(slot, kLevelPlane) + AppliedGain(s) + reg.PinkTrimOf(slot);
    std::array<float, kNumBands> deviation{};
    for (int b = 0; b < kNumBands; ++b)
      deviation[size_t(b)] = Get(s.bandsDb[b]) + gain - solution.targetBandsDb[size_t(b)];
    // These four lists grow together, so one index means the same track in each; shares and groups
    // are read by that index too.
    pink.measuredSlots.push_back(slot);
    pink.deviations.push_back(deviation);
    names.push_back(reg.InstanceName(slot));
    sources.push_back(int32_t(param(slot, kSource)));
  }
  pink.groups = GroupSimilarTrackNames(names, sources);
  pink.groups.resize(pink.measuredSlots.size(), 0);
  vm.similarGroups = pink.groups;
  pink.shares = BandSpectra::OverlapShare({pink.deviations.begin(), pink.deviations.end()}, &pink.groups);

  vm.BuildOverlapInfo(reg, pink);
  vm.BuildUnmaskView(reg, viewed, pink);

  // The overlap info and the unmask view are built whatever the gate says. Everything after this
  // serves the master page and keeps its last contents when the gate is closed.
  if (!masterGate) return;

  // ---- overlap rows ----
  vm.overlapRows.clear();
  for (size_t i = 0; i < pink.measuredSlots.size(); ++i) {
    SlotTextLists row;
    row.slot = pink.measuredSlots[i];
    row.name = reg.InstanceName(row.slot);
    row.deviations = pink.deviations[i];
    for (int b = 0; b < kNumBands; ++b) {
      const float a = row.deviations[size_t(b)];
      if (!(a > 0.0f)) continue;
      for (size_t j = 0; j < pink.measuredSlots.size() && !row.overlapBands[size_t(b)]; ++j) {
        // Tracks of the same similar-name group do not count against each other. Group 0 means
        // ungrouped, so two tracks with 0 are still compared.
        if (j == i || (pink.groups[i] > 0 && pink.groups[i] == pink.groups[j])) continue;
        const float d = pink.deviations[j][size_t(b)];
        // Both tracks must be above target and less than 6 dB apart: +4 and +9 overlap, +4 and +10
        // do not. The first hit ends the search for the band.
        row.overlapBands[size_t(b)] = d > 0.0f && std::fabs(d - a) < 6.0f;
      }
    }
    vm.overlapRows.push_back(std::move(row));
  }

  // ---- strips ----
  std::vector<StripRecord> strips;
  const bool registryTrimOn = On(reg.pinkTrimOn);
  for (int32_t slot : used) {
    if (slot == mv) continue;
    const InstanceSlot& s = reg.slots[slot];
    StripRecord st;
    st.slot = slot;
    st.name = reg.InstanceName(slot);
    const int src = int(param(slot, kSource));
    st.sourceName = src >= 1 && src <= 42 ? SourceName(src) : "-";
    st.levelPlane = param(slot, kLevelPlane);
    st.silenced = reg.IsStagingBypassed(slot);
    st.pinkTrim = reg.PinkTrimOf(slot);
    // A bypassed track plays without gain staging, so its total is 0 dB; the fields above keep
    // their own values.
    st.totalGain = st.silenced ? 0.0f : AppliedGain(s) + st.levelPlane + st.pinkTrim + reg.DcaGainFor(slot);
    st.pinkMixPercent = param(slot, kPinkMix);
    const bool inPink = std::find(pink.pinkSlots.begin(), pink.pinkSlots.end(), slot) != pink.pinkSlots.end();
    const bool locked = param(slot, kLockAppliedGain) > 0.5f;
    st.inPinkMatch = registryTrimOn && inPink && !locked;
    st.mute = param(slot, kMute) > 0.5f;
    st.hostBypass = On(s.hostInactive);
    st.solo = param(slot, kSolo) > 0.5f;
    st.mutedBySolo = reg.SoloState(slot);
    st.colourTint = vm.colourTint;
    st.colour = int32_t(Get(s.trackColour));
    const auto m = std::find(pink.measuredSlots.begin(), pink.measuredSlots.end(), slot);
    // First match wins. A track with its own mute on skips MUTED, which is kept for silence caused
    // by solo. A slot outside pinkSlots is a BUS, and one inside but not measured shows dashes, so
    // m is valid wherever the share is read.
    if (On(s.learning)) {
      st.badge = "LEARN", st.badgeKind = 1;
    } else if (st.mutedBySolo && !st.mute) {
      st.badge = "MUTED", st.badgeKind = 4;
    } else if (st.silenced) {
      st.badge = "BYPASSED", st.badgeKind = 3;
    } else if (locked) {
      st.badge = "LOCK", st.badgeKind = 2;
    } else if (!inPink) {
      st.badge = "BUS", st.badgeKind = 0;
    } else if (m == pink.measuredSlots.end()) {
      st.badge = "--", st.badgeKind = 4;
    } else {
      const float s01 = pink.shares[size_t(m - pink.measuredSlots.begin())];
      st.badge = Count(std::lround(100.0 * s01)) + "% OVL";
      st.badgeKind = s01 > 0.5f ? 3 : 0;
    }
    // The strips are rebuilt on each refresh, so the meter state lives in the model's map. The
    // lookup creates an entry for a new slot, and the strip receives a copy after the update.
    MeterHold& meter = vm.stripMeters[slot];
    if (updateMeters) meter.Update(Get(s.outputPeakDb));
    st.meter = meter;
    strips.push_back(std::move(st));
  }
  // Drops meters whose slot has no strip any more; otherwise a reused slot would inherit the old
  // state. erase returns the next iterator, so the loop header must not advance as well.
  for (auto it = vm.stripMeters.begin(); it != vm.stripMeters.end();) {
    const int32_t slot = it->first;
    const bool kept = std::any_of(strips.begin(), strips.end(), [slot](const StripRecord& s) { return s.slot == slot; });
    it = kept ? std::next(it) : vm.stripMeters.erase(it);
  }
  vm.strips = std::move(strips);

  // ---- pink summary ----
  vm.pinkReferenceText = ui::FormatLufs(solution.mixLufs);
  float largest = 0.0f;
  for (int32_t slot : pink.pinkSlots) {
    const float t = reg.PinkTrimOf(slot);
    // Compared by size but kept with its sign: +1.2 and -2.0 give -2.0. With equal sizes the first
    // stays.
    if (std::fabs(t) > std::fabs(largest)) largest = t;
  }
  vm.largestTrimText = std::fabs(largest) >= 0.05f ? ui::FormatDb(largest) : "--";
  vm.measuredCountText = Count(long(pink.measuredSlots.size())) + " / " + Count(long(pink.pinkSlots.size()));
  // The empty case must come first, since the average divides by the number of shares. Shares of
  // 0.2 and 0.4 show 30 %.
  if (pink.measuredSlots.empty()) {
    vm.overlapText = "--";
  } else {
    double sum = 0.0;
    for (float s : pink.shares) sum += s;
    vm.overlapText = Count(std::lround(100.0 * sum / double(pink.shares.size()))) + " %";
  }
}

}  // namespace levora
