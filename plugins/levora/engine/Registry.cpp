/*
 * Keeps the state that the plugin instances of one process share, in a fixed array of slots.
 * Register claims a slot, a learn fills its measured levels, and gain staging turns those into an
 * applied gain. The pink trims are then solved from the measured levels and applied gains, and the
 * two MixLoudness methods work out the gain that makes up for the change in loudness. Single
 * values are atomics read without a lock, while names, EQ states, phase setups and reports are
 * copied under the mutex.
 */
#include "Registry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "PinkMix.h"

namespace levora {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Relaxed loads set no order between fields, so a reader may see older and newer values side by
// side.
constexpr auto kRelaxed = std::memory_order_relaxed;

template <typename T>
T Get(const std::atomic<T>& a)
{
  return a.load(kRelaxed);
}

bool On(const std::atomic<uint8_t>& a) { return a.load(kRelaxed) != 0; }

}  // namespace

InstanceSlot::InstanceSlot()
    : measuredLufs(-kInf), learnPeakDb(-kInf), measuredPeakDb(-kInf), learnPpmDb(-kInf), measuredPpmDb(-kInf)
{
  meter.Init(48000.0, 2);
  analyzer.DesignFilters(48000.0, 2);
}

Registry::Registry() = default;

Registry::~Registry()
{
  for (InstanceSlot& s : slots) delete[] s.captureRing.exchange(nullptr);
}

Registry& ProcessRegistry()
{
  static Registry registry;
  return registry;
}

// Claims the lowest free slot and gives it fresh state, or returns -1 when none is free. The mutex
// is held throughout because the side arrays reset further down are not atomic.
int Registry::Register()
{
  std::lock_guard<std::mutex> lock(mutex);
  int i = 0;
  for (; i < kMaxSlots; ++i) {
    uint8_t expected = 0;
    if (slots[i].inUse.compare_exchange_strong(expected, 1)) break;
  }
  if (i == kMaxSlots) return -1;
  InstanceSlot& s = slots[i];
  s.learning.exchange(0);
  s.measureReset.exchange(1);
  s.measuredLufs.exchange(-kInf);
  s.measuredPeakDb.exchange(-kInf);
  s.measuredPpmDb.exchange(-kInf);
  s.appliedGainDb.exchange(0.0f);
  s.hasAppliedGain.exchange(0);
  s.outputPeakDb.exchange(-120.0f);
  s.outputPeakHoldDb.exchange(-120.0f);
  s.ceilingLimited.exchange(0);
  s.noSignal.exchange(0);
  s.trackColour.exchange(0);
  for (auto& b : s.bandsDb) b.store(-kInf, kRelaxed);
  s.pinkTrimDb.exchange(0.0f);
  s.pinkMix.exchange(1.0f);
  s.bypass.exchange(0);
  s.hostInactive.exchange(0);
  s.solo.exchange(0);
  s.isMaster.exchange(0);
  s.levelPlaneRequest.exchange(0);
  s.pinkMixRequest.exchange(0);
  s.requestMask.exchange(0);
  s.undoRequest.exchange(0);
  s.undoCount.exchange(0);
  s.redoCount.exchange(0);
  s.sourceAutoDetected.exchange(0);
  s.analysisWantedUntil.exchange(0.0);
  for (auto& v : s.eqSourceSlots) v.exchange(-1);
  for (auto& v : s.eqCurrentChangeDb) v.exchange(0.0f);
  for (auto& v : s.eqAverageChangeDb) v.exchange(0.0f);
  s.eqLatency.exchange(0);
  // The count changes with each registration, so a reused slot can be told from its former use.
  s.registrationId.fetch_add(1);
  eqCommitted[i] = eq::State{};
  // Without this, the new owner could take an EQ state left pending for the previous one.
  eqPendingFlag[i] = 0;
  // Allocated at the slot's first registration and kept through Release; the destructor frees it.
  if (!s.captureRing.load()) s.captureRing.store(new Atom<float>[kCaptureLength]());
  s.captureStart.exchange(-1);
  s.captureEnd.exchange(-1);
  phaseSetupCommitted[i] = DefaultPhaseSetup();
  phaseSetupPendingFlag[i] = 0;
  phaseReports[i] = PhaseReport{};
  instanceNames[i] = "Instance " + std::to_string(i + 1);
  // Runs with the mutex held, as in Release, so Changed must not lock it.
  Changed();
  return i;
}

void Registry::Release(int slot)
{
  if (!ValidSlot(slot)) return;
  std::lock_guard<std::mutex> lock(mutex);
  InstanceSlot& s = slots[slot];
  s.learning.exchange(0);
  s.isMaster.exchange(0);
  s.inUse.exchange(0);
  int32_t expected = slot;
  // Clears the master only if it is this slot: releasing 3 while 5 is master leaves 5.
  masterSlot.compare_exchange_strong(expected, -1);
  Changed();
}

std::string Registry::InstanceName(int slot)
{
  if (!ValidSlot(slot)) return {};
  std::lock_guard<std::mutex> lock(mutex);
  return instanceNames[slot];
}

void Registry::SetInstanceName(int slot, const std::string& name)
{
  if (!ValidSlot(slot)) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    instanceNames[slot] = name;
  }
  Changed();
}

// ---- queries ------------------------------------------------------------------------------------------------------

std::vector<int32_t> Registry::UsedSlots() const
{
  std::vector<int32_t> used;
  for (int i = 0; i < kMaxSlots; ++i)
    if (Used(i)) used.push_back(i);
  return used;
}

// Falls back to own when the candidate is unused, is own or is the Master. Used is tested first,
// before the candidate indexes slots.
int32_t Registry::EffectiveTarget(int own, int candidate) const
{
  return Used(candidate) && candidate != own && !On(slots[candidate].isMaster) ? candidate : own;
}

// The Master ignores its bypass flag but not hostInactive.
bool Registry::IsStagingBypassed(int slot) const
{
  if (!ValidSlot(slot)) return false;
  const InstanceSlot& s = slots[slot];
  return On(s.hostInactive) || (On(s.bypass) && !On(s.isMaster));
}

bool Registry::Silenced(const InstanceSlot& s) const { return On(s.hostInactive) || (On(s.bypass) && !On(s.isMaster)); }

// A track with hostInactive set counts as bypassed; with no track in use the answer is false.
bool Registry::AllTracksBypassed() const
{
  bool any = false;
  for (const InstanceSlot& s : slots) {
    if (!On(s.inUse) || On(s.isMaster)) continue;
    if (!On(s.bypass) && !On(s.hostInactive)) return false;
    any = true;
  }
  return any;
}

bool Registry::IsMuteGroupActive(int group) const { return group >= 1 && group <= 16 && On(muteGroupActive[group]); }

// True when another track's solo excludes this slot. The Master, a soloed slot, source 20 and bus
// sources are exempt, and a solo flag on the Master excludes no one.
bool Registry::SoloState(int slot) const
{
  if (!ValidSlot(slot)) return false;
  const InstanceSlot& own = slots[slot];
  const int src = Get(own.source);
  if (On(own.isMaster) || On(own.solo) || src == 20 || IsBusSource(src)) return false;
  for (const InstanceSlot& s : slots)
    if (On(s.inUse) && !On(s.isMaster) && On(s.solo)) return true;
  return false;
}

// Returns 1 if the tracks with a source all use peak mode, 0 if none does, and -1 if they differ
// or there are none.
int32_t Registry::CommonTargetMode() const
{
  int peak = 0, loud = 0;
  for (const InstanceSlot& s : slots) {
    if (!On(s.inUse) || On(s.isMaster) || Get(s.source) == 0) continue;
    (On(s.peakMode) ? peak : loud) += 1;
  }
  if (peak > 0 && loud == 0) return 1;
  if (loud > 0 && peak == 0) return 0;
  return -1;
}

// Needs learnAll, which RequestLearn sets for a negative slot; a learn started for one slot alone
// gives false.
bool Registry::AnyLearnPending() const
{
  if (!On(learnAll)) return false;
  for (const InstanceSlot& s : slots)
    if (On(s.inUse) && On(s.learning)) return true;
  return false;
}

bool Registry::HasOtherMaster(int slot) const
{
  const int32_t m = Get(masterSlot);
  return m >= 0 && m != slot;
}

float Registry::MatchOffsetFor(int slot) const
{
  if (!ValidSlot(slot) || !On(slots[slot].isMaster)) return 0.0f;
  if (On(pinkTrimOn) && On(lufsMatch) && Get(masterSlot) >= 0 && !On(matchOriginal)) return Get(lufsMatchGainDb);
  return 0.0f;
}

// The stored trim is gated here, at read time, so switching pinkTrimOn or a bypass needs no new
// solve.
float Registry::PinkTrimOf(int slot) const
{
  if (!ValidSlot(slot) || !On(pinkTrimOn) || Get(masterSlot) < 0 || IsStagingBypassed(slot)) return 0.0f;
  return Get(slots[slot].pinkTrimDb);
}

float Registry::DcaGainFor(int slot) const
{
  if (!ValidSlot(slot) || Get(masterSlot) < 0 || On(slots[slot].isMaster) || IsStagingBypassed(slot) ||
      IsBusSource(Get(slots[slot].source)))
    return 0.0f;
  return Get(dcaDb);
}

void Registry::RequestParamAll(int index, float value)
{
  if (index < 0 || index > 31) return;
  for (int i = 0; i < kMaxSlots; ++i)
    if (Used(i) && !On(slots[i].isMaster)) RequestParam(i, index, value);
}

void Registry::RequestParam(int slot, int index, float value)
{
  if (!ValidSlot(slot) || index < 0 || index > 31) return;
  // The value goes in before its mask bit, so a reader that sees the bit finds the value. A second
  // request before pickup replaces the first.
  slots[slot].requestValues[index].exchange(value);
  slots[slot].requestMask.fetch_or(1u << index);
}

// ---- learning -----------------------------------------------------------------------------------------------------

void Registry::RequestLearn(int slot)
{
  auto start = [](InstanceSlot& s) {
    // Requested before learning is switched on, so whoever sees the learn can already see the
    // reset.
    s.measureReset.exchange(1);
    s.noSignal.exchange(0);
    s.learning.exchange(1);
  };
  if (slot < 0) {
    learnAll.exchange(1);
    phaseGroupVersion.fetch_add(1);
    for (InstanceSlot& s : slots)
      if (On(s.inUse)) start(s);
  } else if (Used(slot)) {
    start(slots[slot]);
  }
  Changed();
}

// A negative slot ends each running learn. For a single slot, learnAll stays set while another
// used slot still learns, so the last one to finish clears it.
void Registry::FinishLearn(int slot)
{
  if (slot >= 0) {
    if (Used(slot)) TakeMeasurement(slots[slot]);
    for (const InstanceSlot& s : slots)
      if (On(s.inUse) && On(s.learning)) {
        Changed();
        return;
      }
  } else {
    for (InstanceSlot& s : slots)
      if (On(s.inUse)) TakeMeasurement(s);
  }
  learnAll.exchange(0);
  Changed();
}

void Registry::TakeMeasurement(InstanceSlot& s)
{
  // Swapping the flag lets just one caller take the result; a slot that isn't learning keeps its
  // old measurement.
  if (!s.learning.exchange(0)) return;
  s.measuredLufs.exchange(float(s.meter.IntegratedLufs()));
  s.measuredPeakDb.exchange(Get(s.learnPeakDb));
  s.measuredPpmDb.exchange(Get(s.learnPpmDb));
  const BandLevels bands = s.analyzer.BandLevelsDb();
  for (int k = 0; k < kNumBands; ++k) s.bandsDb[k].store(bands[size_t(k)], kRelaxed);
  // Must follow the stores above, since MeasuredLevelState reads the measured fields.
  s.noSignal.exchange(MeasuredLevelState(s) ? 1 : 0);
}

// ---- gain staging -------------------------------------------------------------------------------------------------

bool MeasuredLevelState(const InstanceSlot& s)
{
  // The result is true when there is no usable level: not finite, or below -60. Peak mode judges
  // the PPM value, otherwise the loudness counts; exactly -60 still passes as signal.
  const float level = On(s.peakMode) ? Get(s.measuredPpmDb) : Get(s.measuredLufs);
  return !std::isfinite(level) || level < -60.0f;
}

void Registry::ApplyGainStaging(int slot)
{
  if (slot < 0) {
    for (InstanceSlot& s : slots)
      if (On(s.inUse)) StageOneSlot(s);
  } else if (Used(slot)) {
    StageOneSlot(slots[slot]);
  }
}

void Registry::StageOneSlot(InstanceSlot& s)
{
  if (On(s.lockAppliedGain) || Get(s.source) == 0 || On(s.isMaster)) return;
  const bool noSig = MeasuredLevelState(s);
  s.noSignal.exchange(noSig ? 1 : 0);
  // Too little signal sets the flag but leaves the last gain in place.
  if (noSig) return;
  const bool peak = On(s.peakMode);
  const float measured = peak ? Get(s.measuredPpmDb) : Get(s.measuredLufs);
  const float target = peak ? Get(s.targetPeakDb) : Get(s.targetLufs);
  const float share = GroupShareDb(Get(s.source), peak);
  // A target of -18, no share and -24 measured ask for +6 dB. With a peak of -3 and a ceiling of
  // -6 the headroom is -3, so the gain becomes -3 and ceilingLimited is set.
  const float x = target - share - measured;
  const float peakDb = Get(s.measuredPeakDb);
  // Without a known peak, 1000 dB acts as no limit; the clamp below still holds the gain to 40.
  const float headroom = std::isfinite(peakDb) ? Get(s.peakCeilingDb) - peakDb : 1000.0f;
  s.ceilingLimited.exchange(x > headroom ? 1 : 0);
  float g = std::min(headroom, x);
  g = g < -60.0f ? -60.0f : std::min(g, 40.0f);
  s.appliedGainDb.exchange(g);
  s.hasAppliedGain.exchange(1);
  s.outputPeakHoldDb.exchange(-120.0f);
}

// A lone microphone of a pair gets a negative share, which raises its target by PairTarget's
// difference. Otherwise the peak-mode sources of one group divide the level as power: with 4 of
// them each aims about 6 dB lower, and a single one is not lowered.
float Registry::GroupShareDb(int source, bool peakMode) const
{
  const float p = PairTarget(source, peakMode);
  if (p > 0.0f) return -p;
  if (!peakMode) return 0.0f;
  const int group = SourceGroup(source);
  if (group == 0) return 0.0f;
  const int n = CountSourcesInGroup(group);
  return n > 1 ? float(10.0 * std::log10(double(n))) : 0.0f;
}

// The first entry of a pair is the sum, the other two its microphones. The count includes the
// asking slot, so above 1 the pair shares the level already and the result is 0. A lone microphone
// with a target of -21 and a sum target of -18 gets 3.
float Registry::PairTarget(int source, bool peakMode) const
{
  for (const auto& pair : kMicPairs) {
    if (pair[1] != source && pair[2] != source) continue;
    int n = 0;
    for (const InstanceSlot& s : slots) {
      const int src = Get(s.source);
      if (On(s.inUse) && !On(s.isMaster) && (src == pair[1] || src == pair[2])) ++n;
    }
    if (n > 1) return 0.0f;
    const SourceInfo& sum = kSourceTable[pair[0]];
    const SourceInfo& own = kSourceTable[source];
    return peakMode ? sum.targetPeakDb - own.targetPeakDb : sum.targetLufs - own.targetLufs;
  }
  return 0.0f;
}

int32_t Registry::CountSourcesInGroup(int group) const
{
  if (group == 0) return 0;
  int n = 0;
  for (const InstanceSlot& s : slots) {
    const int src = Get(s.source);
    if (On(s.inUse) && !On(s.isMaster) && On(s.peakMode) && src >= 0 && src < kNumSources &&
        SourceGroup(src) == group)
      ++n;
  }
  return n;
}

void Registry::ResetGains(int slot)
{
  auto reset = [](InstanceSlot& s) {
    s.appliedGainDb.exchange(0.0f);
    s.hasAppliedGain.exchange(0);
    s.ceilingLimited.exchange(0);
    s.noSignal.exchange(0);
    s.pinkTrimDb.exchange(0.0f);
    s.outputPeakHoldDb.exchange(-120.0f);
  };
  // A reset of the whole set spares locked gains; a slot named directly is reset even when locked.
  if (slot < 0) {
    for (InstanceSlot& s : slots)
      if (On(s.inUse) && !On(s.lockAppliedGain)) reset(s);
  } else if (Used(slot)) {
    reset(slots[slot]);
  }
  Changed();
}

// ---- pink trim and loudness match ---------------------------------------------------------------------------------

std::vector<int32_t> Registry::TrackSlots() const
{
  std::vector<int32_t> out;
  for (int i = 0; i < kMaxSlots; ++i)
    if (Used(i) && !On(slots[i].isMaster) && !IsBusSource(Get(slots[i].source))) out.push_back(i);
  return out;
}

// The goal is the loudness of the mix at its present gains, so the solve moves level between
// tracks instead of aiming for a new sum. Entry j of the solution belongs to entry j of slotsOut.
PinkMixSolution Registry::SolvePinkMix(std::vector<int32_t>* slotsOut, bool withLevelPlane) const
{
  const std::vector<int32_t> tracks = TrackSlots();
  std::vector<PinkMixInput> inputs;
  inputs.reserve(tracks.size());
  for (int32_t i : tracks) {
    const InstanceSlot& s = slots[i];
    PinkMixInput in;
    for (int k = 0; k < kNumBands; ++k) in.bandsDb[size_t(k)] = Get(s.bandsDb[k]);
    in.measuredLufs = Get(s.measuredLufs);
    in.appliedGainDb = On(s.hasAppliedGain) ? Get(s.appliedGainDb) : 0.0f;
    in.levelPlaneDb = withLevelPlane ? Get(s.levelPlaneDb) : 0.0f;
    in.locked = Get(s.lockAppliedGain);
    inputs.push_back(in);
  }
  if (slotsOut) *slotsOut = tracks;
  return SolvePinkGains(inputs, MixPowerLufs(inputs));
}

void Registry::ApplyPinkTrims(float amount)
{
  std::vector<int32_t> list;
  const PinkMixSolution sol = SolvePinkMix(&list, false);
  // An unsolved mix keeps the trims already stored.
  if (!sol.solved) return;
  for (size_t j = 0; j < list.size(); ++j) {
    InstanceSlot& s = slots[list[j]];
    const bool has = On(s.hasAppliedGain);
    const float c = has ? Get(s.appliedGainDb) : 0.0f;
    // A scaled step from the present gain to the solved one: from +2 to -3 with amount 1 and
    // pinkMix 0.5 gives -2.5. The applied gain itself stays as it is, so repeated calls don't add
    // up.
    const float trim = sol.adjusted[j] && has ? (sol.gainsDb[j] - c) * (amount * Get(s.pinkMix)) : 0.0f;
    s.pinkTrimDb.exchange(trim);
  }
}

float PowerSumDb(const std::vector<float>& values)
{
  double S = 0.0;
  for (float v : values)
    if (std::isfinite(v)) S += std::pow(10.0, double(v) / 10.0);
  return S > 0.0 ? float(10.0 * std::log10(S)) : -kInf;
}

// Returns the gain that brings the mix with pink trims back to its loudness without them: -16
// without and -18 with give +2. Silenced tracks enter both sums at their measured level.
float Registry::MixLoudnessProcessed() const
{
  std::vector<float> A, B;
  const bool hasMaster = Get(masterSlot) >= 0;
  for (int32_t i : TrackSlots()) {
    const InstanceSlot& s = slots[i];
    const float L = Get(s.measuredLufs);
    if (!std::isfinite(L)) continue;
    if (Silenced(s)) {
      A.push_back(L);
      B.push_back(L);
      continue;
    }
    const float applied = On(s.hasAppliedGain) ? Get(s.appliedGainDb) : 0.0f;
    // Added to both sums, yet it doesn't cancel when a silenced track takes part, because that one
    // is counted without it.
    const float dca = hasMaster ? Get(dcaDb) : 0.0f;  // track slots carry no bus source and are not the Master
    const float g = Get(s.levelPlaneDb) + applied + dca;
    A.push_back(L + g);
    B.push_back(L + g + Get(s.pinkTrimDb));
  }
  const float a = PowerSumDb(A), b = PowerSumDb(B);
  return std::isfinite(a) && std::isfinite(b) ? std::clamp(a - b, -24.0f, 24.0f) : 0.0f;
}

// Compares the measured levels with the mix after its gains: -20 against -17 gives -3. Unlike in
// MixLoudnessProcessed, the pink trim counts only while it is switched on and a Master exists.
float Registry::MixLoudnessOriginal() const
{
  std::vector<float> O, P;
  const bool hasMaster = Get(masterSlot) >= 0;
  for (int32_t i : TrackSlots()) {
    const InstanceSlot& s = slots[i];
    const float L = Get(s.measuredLufs);
    if (!std::isfinite(L)) continue;
    O.push_back(L);
    if (Silenced(s)) {
      P.push_back(L);
      continue;
    }
    const float applied = On(s.hasAppliedGain) ? Get(s.appliedGainDb) : 0.0f;
    const float dca = hasMaster ? Get(dcaDb) : 0.0f;
    const float pink = On(pinkTrimOn) && hasMaster ? Get(s.pinkTrimDb) : 0.0f;
    P.push_back(L + applied + Get(s.levelPlaneDb) + dca + pink);
  }
  const float o = PowerSumDb(O), p = PowerSumDb(P);
  return !O.empty() && std::isfinite(o) && std::isfinite(p) ? std::clamp(o - p, -24.0f, 24.0f) : 0.0f;
}

// ---- side arrays --------------------------------------------------------------------------------------------------

eq::State Registry::ReadEqState(int slot)
{
  if (!ValidSlot(slot)) return eq::State{};
  std::lock_guard<std::mutex> lock(mutex);
  // A pending write wins over the committed state, so an editor reads back what it last wrote.
  return eqPendingFlag[slot] ? eqPending[slot] : eqCommitted[slot];
}

void Registry::WriteEqState(int slot, const eq::State& state)
{
  if (!ValidSlot(slot)) return;
  std::lock_guard<std::mutex> lock(mutex);
  eqPending[slot] = state;
  eqPendingFlag[slot] = 1;
}

void Registry::CommitEqState(int slot, const eq::State& state)
{
  if (!ValidSlot(slot)) return;
  std::lock_guard<std::mutex> lock(mutex);
  // The pending flag is left alone, so a newer write that arrived in the meantime is not lost.
  eqCommitted[slot] = state;
}

// Hands over a pending state once and leaves out untouched when there is none. The taker then has
// to call CommitEqState, or ReadEqState goes on returning the older committed state.
bool Registry::TakePendingEq(int slot, eq::State& out)
{
  if (!ValidSlot(slot)) return false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!eqPendingFlag[slot]) return false;
  out = eqPending[slot];
  eqPendingFlag[slot] = 0;
  return true;
}

// Phase setups go through the same pending, take and commit steps as the EQ; an invalid slot reads
// as the default setup.
PhaseSetup Registry::ReadPhaseSetup(int slot)
{
  if (!ValidSlot(slot)) return DefaultPhaseSetup();
  std::lock_guard<std::mutex> lock(mutex);
  return phaseSetupPendingFlag[slot] ? phaseSetupPending[slot] : phaseSetupCommitted[slot];
}

void Registry::WritePendingPhaseSetup(int slot, const PhaseSetup& setup)
{
  if (!ValidSlot(slot)) return;
  std::lock_guard<std::mutex> lock(mutex);
  phaseSetupPending[slot] = setup;
  phaseSetupPendingFlag[slot] = 1;
}

bool Registry::TakePendingPhaseSetup(int slot, PhaseSetup& out)
{
  if (!ValidSlot(slot)) return false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!phaseSetupPendingFlag[slot]) return false;
  out = phaseSetupPending[slot];
  phaseSetupPendingFlag[slot] = 0;
  return true;
}

void Registry::CommitPhaseSetup(int slot, const PhaseSetup& setup)
{
  if (!ValidSlot(slot)) return;
  std::lock_guard<std::mutex> lock(mutex);
  phaseSetupCommitted[slot] = setup;
}

PhaseReport Registry::ReadPhaseReport(int slot)
{
  if (!ValidSlot(slot)) return PhaseReport{};
  std::lock_guard<std::mutex> lock(mutex);
  return phaseReports[slot];
}

void Registry::WritePhaseReport(int slot, const PhaseReport& report)
{
  if (!ValidSlot(slot)) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    phaseReports[slot] = report;
  }
  // Comes after the store, so a reader that reacts to the change finds the new report.
  Changed();
}

}  // namespace levora
