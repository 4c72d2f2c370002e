/*
 * Runs one track's audio: phase correction, learn measurement, ramped gain, band analysis, EQ and
 * output peak. The constructor takes a registry slot and the destructor gives it back.
 * ProcessBlock first copies the parameters into that slot, then computes the gain from the slot
 * and the master's values in the registry. Slot fields are atomics, mostly relaxed; captureEnd and
 * liveBandsVersion are written after their data with release order, so a reader that acquires them
 * sees complete data.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine.h"
#include "PinkMix.h"

namespace levora {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr float kInf = std::numeric_limits<float>::infinity();
// Far above any freshness limit, yet only half the int32 range, so adding one more block to an age
// just below it does not overflow.
constexpr int32_t kStaleAge = 0x40000000;

template <typename T>
T Get(const std::atomic<T>& a)
{
  return a.load(kRelaxed);
}
bool On(const std::atomic<uint8_t>& a) { return a.load(kRelaxed) != 0; }
void Put(std::atomic<uint8_t>& a, bool v) { a.store(v ? 1 : 0, kRelaxed); }
}  // namespace

float PeakAbs(const float* const* buffers, int channels, int frames)
{
  float peak = 0.0f;
  // A NaN sample compares false inside std::max and leaves the peak as it was.
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(buffers[c][i]));
  return peak;
}

float AmpToDbFloor(float amplitude, float floor)
{
  // Written as a negation so that NaN takes the floor too, like zero and negative input.
  if (!(amplitude > 0.0f)) return floor;
  return std::max(20.0f * std::log10(amplitude), floor);
}

void ClearBandLevels(float levels[kNumBands]) { std::fill(levels, levels + kNumBands, -kInf); }

float PeakHold::Update(float x)
{
  active = true;
  level = x > level ? x : std::max(level - 1.5f, x);
  // The call that sets the peak and the next 14 keep it. After that the count stays at or below
  // zero, and the hold falls 3 dB per call, but not below the level, until a new peak restarts it.
  if (x >= hold) {
    hold = x;
    holdCount = 15;
  } else if (--holdCount <= 0) {
    hold = std::max(hold - 3.0f, level);
  }
  return level;
}

Engine::Engine(Registry& reg) : registry(&reg), pinkMixResult(-kInf), followedTargetPeak(NAN), followedTargetLufs(NAN)
{
  for (int i = 0; i < kNumParams; ++i) params[i].store(kParamTable[i].defaultValue, kRelaxed);
  for (auto& s : bandSourceSlots) s.store(-1, kRelaxed);
  for (auto& a : sideAge) a = kStaleAge;
  phaseActive = phasePending = phaseSetup = DefaultPhaseSetup();
  PinkReference();
  bandAnalyzer.Prepare(48000.0);
  eqProcessor.Prepare(48000.0);
  corrector.Reset(48000.0);
  slot = registry->Register();
  seenDetectRequest = registry->detectRequest.load();
  seenPhaseGroupVersion = registry->phaseGroupVersion.load();
  PublishParams();
}

Engine::~Engine()
{
  // Runs while the slot is still held; once released, it may belong to another instance.
  CommitPhaseReports(false);
  if (!HasSlot()) return;
  registry->Release(slot);
}

void Engine::Reset(double rate, int channelCount)
{
  // A zero, negative, NaN or infinite rate keeps the previous one.
  if (!(rate > 0.0) || !std::isfinite(rate)) rate = sampleRate;
  sampleRate = rate;
  channels = channelCount < 2 ? 1 : 2;
  if (HasSlot()) {
    Own().meter.Init(rate, channels);
    Own().analyzer.DesignFilters(rate, channels);
  }
  // 50 ms, which is 2400 frames at 48 kHz. At least 1, because the ramp step divides by it.
  rampLength = std::max(1, int32_t(std::lround(0.05 * rate)));
  rampGain = rampTarget = 1.0f;
  rampRemaining = 0;
  freshStart = true;
  eqProcessor.Prepare(rate);
  bandAnalyzer.Prepare(rate);
  corrector.Reset(rate);
  if (HasSlot()) Own().sampleRate.exchange(rate);
  // Keeps old side-chain levels from being used until their source publishes again.
  for (auto& a : sideAge) a = kStaleAge;
}

void Engine::PublishParams()
{
  if (!HasSlot()) return;
  InstanceSlot& s = Own();
  const int source = int(std::clamp(Param(kSource), 0.0f, 42.0f));
  s.source.store(source, kRelaxed);
  s.targetLufs.store(Param(kTargetLufs), kRelaxed);
  s.targetPeakDb.store(Param(kTargetPeak), kRelaxed);
  Put(s.peakMode, Param(kPeakMode) > 0.5f);
  s.peakCeilingDb.store(Param(kPeakCeiling), kRelaxed);
  s.levelPlaneDb.store(Param(kLevelPlane), kRelaxed);
  Put(s.lockAppliedGain, Param(kLockAppliedGain) > 0.5f);
  s.muteGroup.store(int(std::clamp(Param(kMuteGroup), 0.0f, 16.0f)), kRelaxed);
  s.pinkMix.store(Param(kPinkMix) / 100.0f, kRelaxed);
  Put(s.bypass, Param(kBypass) > 0.5f);
  Put(s.hostInactive, inactive.load(kRelaxed));
  Put(s.solo, Param(kSolo) > 0.5f);
  for (int i = 0; i < kNumParams; ++i) s.params[i].store(Param(i), kRelaxed);
  Put(s.sourceAutoDetected, autoRole.load(kRelaxed) && source == detectedSource.load(kRelaxed));

  bool master = false;
  if (MasterModeOn()) {
    int32_t expected = -1;
    // Claims the role if it is free. A failed exchange writes the present holder into expected, so
    // a match with the own slot means the role was already held; another holder leaves master
    // false.
    master = registry->masterSlot.compare_exchange_strong(expected, slot) || expected == slot;
  }
  if (!master) {
    int32_t expected = slot;
    // Clears the role only if this slot still holds it, so another instance's claim is not
    // touched.
    if (registry->masterSlot.compare_exchange_strong(expected, -1)) registry->Changed();
  }
  Put(s.isMaster, master);
  if (master) {
    Put(registry->pinkTrimOn, Param(kPinkTrimOn) > 0.5f);
    Put(registry->lufsMatch, Param(kLufsMatch) > 0.5f);
    Put(registry->matchOriginal, Param(kLufsMatchOriginal) > 0.5f);
    registry->dcaDb.store(Param(kDca), kRelaxed);
  }
}

float Engine::ComputeGainDb() const
{
  if (!HasSlot()) return 0.0f;
  const InstanceSlot& s = Own();
  const Registry& r = *registry;
  const bool master = On(s.isMaster);
  const bool hostOff = On(s.hostInactive);
  const bool bypass = On(s.bypass);
  // Bypass zeroes a track's gain but not the master's; host-inactive zeroes both.
  if (hostOff || (bypass && !master)) return 0.0f;
  const bool hasMaster = Get(r.masterSlot) >= 0;
  const float applied = On(s.hasAppliedGain) ? Get(s.appliedGainDb) : 0.0f;
  const bool matchOriginalOn = On(r.matchOriginal);
  const float matchOriginal = master && matchOriginalOn && hasMaster ? Get(r.matchOriginalGainDb) : 0.0f;
  // The match to the original takes precedence, so the two match gains are not added together.
  const float lufsMatch =
      master && On(r.pinkTrimOn) && On(r.lufsMatch) && hasMaster && !matchOriginalOn ? Get(r.lufsMatchGainDb) : 0.0f;
  const float dca = hasMaster && !master && !IsBusSource(Get(s.source)) ? Get(r.dcaDb) : 0.0f;
  const float pinkTrim = On(r.pinkTrimOn) && hasMaster ? Get(s.pinkTrimDb) : 0.0f;
  // The terms add up in dB: level plane -1.5, applied 4.0 and a DCA of -2 give 0.5 for a track
  // that is neither master nor bus.
  return Param(kLevelPlane) + applied + pinkTrim + dca + lufsMatch + matchOriginal;
}

void Engine::ProcessBlock(float* const* buf, int channelCount, int frames, bool running, int64_t position)
{
  if (!HasSlot() || frames < 1) return;
  channelCount = std::clamp(channelCount, 1, kMaxChannels);
  if (channelCount != channels) Reset(sampleRate, channelCount);
  // Must come before anything below reads bypass, solo or master state, as those are read from the
  // slot.
  PublishParams();
  InstanceSlot& s = Own();
  Registry& r = *registry;

  // Capture for a phase learn somewhere in the process.
  std::atomic<float>* ring = s.captureRing.load(std::memory_order_acquire);
  if (Get(r.runningPhaseLearns) > 0 && running && position >= 0 && ring) {
    if (position != Get(s.captureEnd)) {
      // After a jump in position the old samples no longer join up. The end is set to -1 before
      // the start moves, which marks the range as empty in between.
      s.captureEnd.store(-1, kRelaxed);
      s.captureStart.store(position, kRelaxed);
      s.captureEnd.store(position, kRelaxed);
    }
    for (int j = 0; j < frames; ++j) {
      float sum = 0.0f;
      for (int c = 0; c < channelCount; ++c) sum += buf[c][j];
      ring[(position + j) & (kCaptureLength - 1)].store(sum / float(channelCount), kRelaxed);
    }
    s.captureEnd.store(position + frames, std::memory_order_release);
  }

  // The idle side posts a new phase setup; it is taken only when the lock is free right now.
  if (phasePendingFlag.load(std::memory_order_acquire) && phaseMutex.try_lock()) {
    phaseActive = phasePending;
    phasePendingFlag.store(false, std::memory_order_relaxed);
    phaseMutex.unlock();
  }
  const bool bypassed = On(s.hostInactive) || (On(s.bypass) && !On(s.isMaster));
  // A copy, so that bypass does not overwrite the enabled flag in the stored setup.
  PhaseSetup effective = phaseActive;
  if (bypassed) effective.enabled = false;
  if (freshStart) {
    // Nothing played since the reset: a restored correction is in force from the first frame.
    corrector.settings = kelvara::AlignmentCorrector::Sanitized(effective);
    corrector.Reset(sampleRate);
  } else {
    corrector.SwitchTo(effective);
  }
  if (corrector.NeedsProcess()) corrector.Process(buf, channelCount, frames);

  // The exchange takes each request once, ahead of the measurement, so this block already counts
  // for the new learn.
  if (s.measureReset.exchange(0)) {
    s.meter.Reset();
    s.analyzer.Reset();
    s.learnPeakDb.store(-kInf, kRelaxed);
    s.learnPpmDb.store(-kInf, kRelaxed);
    s.outputPeakHoldDb.store(-120.0f, kRelaxed);
    measuredWhileLearning.store(false);
  }
  transportRunning.store(running, kRelaxed);
  // Measured after the phase correction but before the gain, so the learned level does not depend
  // on the gain now applied.
  if (On(s.learning) && running) {
    measuredWhileLearning.store(true);
    s.meter.Process(buf, channelCount, frames);
    s.analyzer.Process(buf, channelCount, frames);
    const float peakDb = AmpToDbFloor(PeakAbs(buf, channelCount, frames), -120.0f);
    if (peakDb > Get(s.learnPeakDb)) s.learnPeakDb.store(peakDb, kRelaxed);
    if (peakDb > Get(s.learnPpmDb)) s.learnPpmDb.store(peakDb, kRelaxed);
  }

  float phaseTrim = 0.0f;
  if (!bypassed && phaseActive.enabled) {
    float t = phaseActive.trimA + (phaseActive.spectralEnabled ? phaseActive.trimB : 0.0f);
    if (!std::isfinite(t)) t = 0.0f;
    // The sign is turned to take the trim back out: trims of 2 and 1 dB give -3 dB. The result
    // stays within 6 dB either way.
    phaseTrim = -std::clamp(t, -6.0f, 6.0f);
  }
  const float gainDb = ComputeGainDb() + phaseTrim;

  bool muted = Param(kMute) > 0.5f;
  if (!muted) {
    const int g = int(std::clamp(Param(kMuteGroup), 0.0f, 16.0f));
    muted = g >= 1 && g <= 16 && On(r.muteGroupActive[g]);
  }
  if (!muted) muted = r.SoloState(slot);
  float target = muted ? 0.0f : std::pow(10.0f, gainDb / 20.0f);
  if (!std::isfinite(target)) target = 1.0f;
  if (freshStart) {
    // A restored or staged gain holds from the first chunk; only changes while playing are ramped.
    rampGain = rampTarget = target;
    rampRemaining = 0;
    freshStart = false;
  } else if (target != rampTarget) {
    rampTarget = target;
    rampRemaining = rampLength;
    // A new target starts from the gain reached so far, so a change in mid-ramp does not jump.
    // From 1.0 to 0.5 at 48 kHz, a block of 480 frames ends at 0.9.
    rampStep = (target - rampGain) / float(rampLength);
  }
  displayGainDb.store(muted ? -100.0f : gainDb, kRelaxed);
  const float start = rampGain;
  float end;
  // The last block lands on the target itself, not on a sum of steps. Later blocks then find start
  // equal to end and skip the interpolation.
  if (frames >= rampRemaining) {
    end = rampTarget;
    rampRemaining = 0;
  } else {
    end = start + float(frames) * rampStep;
    rampRemaining -= frames;
  }
  rampGain = end;
  for (int c = 0; c < channelCount; ++c) {
    float* x = buf[c];
    if (start == end) {
      if (start != 1.0f)
        for (int j = 0; j < frames; ++j) x[j] *= start;
    } else {
      const float d = (end - start) / float(frames);
      for (int j = 0; j < frames; ++j) x[j] *= start + float(j) * d;
    }
  }

  const bool analysis = bandAnalysisOn.load(kRelaxed);
  if (analysis && bandAnalyzer.Process(buf, channelCount, frames) > 0) {
    const float* levels = bandAnalyzer.LevelsDb();
    for (int k = 0; k < kNumBands; ++k) s.liveBandsDb[k].store(levels[k], kRelaxed);
    s.liveBandsVersion.fetch_add(1, std::memory_order_release);
  }

  const float* sources[eq::kBandCount] = {};
  // A source counts for 50 ms after its last new version. With 512-frame blocks at 48 kHz, four
  // repeats give an age of 2048, below 2400; the fifth gives 2560, and the band gets a null
  // source.
  const int32_t fresh = int32_t(0.05 * sampleRate);
  for (int b = 0; b < eq::kBandCount; ++b) {
    const int src = bandSourceSlots[b].load(kRelaxed);
    if (!ValidSlot(src) || src == slot) continue;
    const InstanceSlot& o = r.slots[src];
    const int32_t version = o.liveBandsVersion.load(std::memory_order_acquire);
    if (version != sideVersion[b]) {
      sideVersion[b] = version;
      sideAge[b] = 0;
      for (int k = 0; k < kNumBands; ++k) sideCopy[b][k] = Get(o.liveBandsDb[k]);
    } else if (sideAge[b] < kStaleAge) {
      sideAge[b] += frames;
    }
    if (sideAge[b] < fresh) sources[b] = sideCopy[b];
    // Bands keyed by one source hand the EQ one copy, which it converts once per chunk.
    for (int a = 0; a < b && sources[b]; ++a)
      if (sources[a] && bandSourceSlots[a].load(kRelaxed) == src) {
        sources[b] = sources[a];
        break;
      }
  }
  eqProcessor.SetBypass(bypassed);
  eqProcessor.Process(buf, channelCount, frames, analysis ? bandAnalyzer.LevelsDb() : nullptr, sources);
  for (int b = 0; b < eq::kBandCount; ++b) {
    s.eqCurrentChangeDb[b].store(eqProcessor.currentChangeDb[b], kRelaxed);
    s.eqAverageChangeDb[b].store(eqProcessor.averageChangeDb[b], kRelaxed);
    s.eqThresholdDb[b].store(eqProcessor.thresholdDb[b], kRelaxed);
    s.eqReleaseMs[b].store(eqProcessor.releaseMs[b], kRelaxed);
  }

  const float peak = PeakAbs(buf, channelCount, frames);
  const float peakDb = peak > 0.0f ? std::max(20.0f * std::log10(peak), -120.0f) : -120.0f;
  s.outputPeakDb.store(peakDb, kRelaxed);
  // The hold only rises here; a measurement reset puts it back to -120.
  if (peakDb > Get(s.outputPeakHoldDb)) s.outputPeakHoldDb.store(peakDb, kRelaxed);
}

}  // namespace levora
