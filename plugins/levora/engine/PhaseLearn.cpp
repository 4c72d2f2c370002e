// The phase learn of one group: frames of common signal read from the members' capture rings into one analyser per
// member, checked once per second of signal, and turned into correction setups and reports at the end.
#include <algorithm>
#include <cmath>

#include "Engine.h"
#include "PhaseGroups.h"

namespace levora {

// The member list outlives a learn, so the running flag has to be tested as well.
bool Engine::PhaseLearnIncludes(int32_t member) const
{
  return learn.running && std::find(learn.members.begin(), learn.members.end(), member) != learn.members.end();
}

namespace {
constexpr double kGoalSeconds = 60.0;
constexpr int kFrame = PhaseAnalyzer::kFrame;
// Half a frame, so consecutive frames overlap by half; PhaseAnalyzer counts its seconds with the
// same step.
constexpr int kHop = 4096;
}  // namespace

// Starts a learn for the target's group. A learn already running is ended first, even if the
// target then turns out to have no group.
bool Engine::RunPhaseLearn(int target)
{
  // Restoring now matters for the snapshot below: otherwise it would save the old learn's progress
  // as the members' previous reports.
  if (learn.running) EndPhaseLearn(true);
  const PhaseGroup group = PhaseGroups::Build(*registry, target);
  if (group.members.size() < 2) return false;
  // Below any valid capture start, so the first step picks its own position.
  learn.readPosition = -1;
  learn.seconds = 0.0;
  learn.nextCheck = 2.0;
  learn.confidence = 0;
  learn.stableChecks = 0;
  learn.name = group.name;
  learn.drums = group.drums;
  learn.members = group.members;
  learn.memberFlags = group.memberFlags;
  // A group that is not drums comes without flags, and later code indexes them by member.
  learn.memberFlags.resize(learn.members.size(), false);
  learn.sampleRate = registry->slots[group.members.front()].sampleRate.load();
  learn.analyzers.clear();
  // The reference has no analyser: analyzers[i - 1] belongs to members[i] everywhere.
  for (size_t i = 1; i < learn.members.size(); ++i) {
    auto a = std::make_unique<PhaseAnalyzer>();
    a->Reset(learn.sampleRate);
    if (learn.drums) a->gateDb = -12.0f;
    learn.analyzers.push_back(std::move(a));
  }
  learn.referenceFrame.assign(kFrame, 0.0f);
  learn.memberFrame.assign(kFrame, 0.0f);
  learn.previous.clear();
  // Has to be read before the first progress report overwrites it.
  for (int32_t m : learn.members) learn.previous.push_back(registry->ReadPhaseReport(m));
  learn.running = true;
  registry->runningPhaseLearns.fetch_add(1);
  PublishPhaseProgress();
  return true;
}

// Stops the learn and lowers the shared count exactly once, thanks to the running test. Members,
// flags and analysers stay, because FinishPhaseLearn still needs them.
void Engine::EndPhaseLearn(bool restoreReports)
{
  if (!learn.running) return;
  learn.running = false;
  registry->runningPhaseLearns.fetch_sub(1);
  if (restoreReports)
    for (size_t i = 0; i < learn.members.size() && i < learn.previous.size(); ++i)
      registry->WritePhaseReport(learn.members[i], learn.previous[i]);
}

// Ends a learn early: finish turns what has been heard so far into setups and reports, otherwise
// the earlier reports come back.
void Engine::CommitPhaseReports(bool finish)
{
  if (!learn.running) return;
  if (finish) {
    EndPhaseLearn(false);
    FinishPhaseLearn();
  } else {
    EndPhaseLearn(true);
  }
}

// Copies one frame at an absolute position, or returns false if the ring does not hold it entirely
// or it lies too close to being overwritten. The positions are read again after the copy because
// the writer keeps running meanwhile.
bool Engine::CopyCaptured(int s, int64_t at, float* frame) const
{
  const InstanceSlot& slotRef = registry->slots[s];
  const std::atomic<float>* ring = slotRef.captureRing.load(std::memory_order_acquire);
  const int64_t start = slotRef.captureStart.load(std::memory_order_acquire);
  const int64_t end = slotRef.captureEnd.load(std::memory_order_acquire);
  if (!ring || start < 0 || start > at || end < at + kFrame || at < end - 258048) return false;
  // The mask wraps the absolute position into the ring, which requires kCaptureLength to be a
  // power of two.
  for (int n = 0; n < kFrame; ++n) frame[n] = ring[(at + n) & (kCaptureLength - 1)].load(std::memory_order_relaxed);
  const int64_t startAfter = slotRef.captureStart.load(std::memory_order_acquire);
  const int64_t endAfter = slotRef.captureEnd.load(std::memory_order_acquire);
  // A restart or a writer that went round the ring meanwhile may have mixed positions into the copy.
  return startAfter == start && at >= endAfter - kCaptureLength;
}

// Reads what all members have captured in common, then either finishes, checks confidence or just
// publishes progress. If a member's slot has become free, the learn is dropped and the old reports
// return.
void Engine::PhaseLearnStep()
{
  for (int32_t m : learn.members)
    if (!ValidSlot(m) || !registry->slots[m].inUse.load()) {
      EndPhaseLearn(true);
      return;
    }
  // The common range runs from the latest start to the earliest end, so the same position can be
  // read from every ring.
  int64_t b = INT64_MIN, c = INT64_MAX;
  for (int32_t m : learn.members) {
    b = std::max(b, registry->slots[m].captureStart.load());
    c = std::min(c, registry->slots[m].captureEnd.load());
  }
  bool anyNegative = false;
  for (int32_t m : learn.members)
    anyNegative = anyNegative || registry->slots[m].captureStart.load() < 0 || registry->slots[m].captureEnd.load() < 0;
  // A negative position means a member has no capture yet; the learn waits without moving on.
  if (anyNegative) return;
  // Out of range or too far behind, reading jumps to the newest full frame of the common range.
  // This limit is 4096 samples tighter than the one in CopyCaptured, so the jump comes before
  // copies start to fail.
  if (learn.readPosition < b || learn.readPosition < c - 253952) learn.readPosition = std::max(b, c - kFrame);

  // At most 16 frames per call, about 1.4 s of signal at 48 kHz, which bounds the work when much
  // has piled up.
  for (int f = 0; f < 16 && learn.readPosition + kFrame <= c; ++f) {
    bool ok = CopyCaptured(learn.members.front(), learn.readPosition, learn.referenceFrame.data());
    for (size_t i = 1; ok && i < learn.members.size(); ++i) {
      ok = CopyCaptured(learn.members[i], learn.readPosition, learn.memberFrame.data());
      if (ok) learn.analyzers[i - 1]->Accumulate(learn.referenceFrame.data(), learn.memberFrame.data());
    }
    if (!ok) {
      // Forces a fresh position on the next call instead of retrying one that is gone.
      learn.readPosition = -1;
      break;
    }
    learn.readPosition += kHop;
    // Counts every frame read, including those an analyser rejects as too quiet. The seconds in a
    // PhaseResult count accepted frames only and can be lower.
    learn.seconds += kHop / learn.sampleRate;
  }

  // At the goal the learn finishes whatever the confidence is.
  if (learn.seconds >= kGoalSeconds) {
    EndPhaseLearn(false);
    FinishPhaseLearn();
    return;
  }
  if (learn.seconds < learn.nextCheck) {
    PublishPhaseProgress();
    return;
  }
  learn.nextCheck = learn.seconds + 1.0;
  learn.confidence = PhaseConfidence();
  // Three good checks in a row end the learn early, and one weaker check starts the count again.
  // Good needs 20 s of accepted signal, or 6 s for drums, so the earliest end is near 22 s or 8 s.
  learn.stableChecks = learn.confidence < 2 ? 0 : learn.stableChecks + 1;
  if (learn.stableChecks < 3) {
    PublishPhaseProgress();
    return;
  }
  EndPhaseLearn(false);
  FinishPhaseLearn();
}

// The weakest member decides. For drums, the further overheads are not judged and a poor
// microphone only caps the result at 1: grades 2, 2 and 0 give 1 in a kit but 0 in any other
// group. Only when every judged drum is poor is it 0.
int Engine::PhaseConfidence()
{
  if (learn.members.size() < 2) return 0;
  int minimum = 2, evaluated = 0, poor = 0;
  for (size_t i = 1; i < learn.members.size(); ++i) {
    if (learn.drums && learn.memberFlags[i]) continue;
    const int q = learn.analyzers[i - 1]->Evaluate(10.0).quality;
    ++evaluated;
    if (learn.drums && q == 0) {
      ++poor;
      continue;
    }
    minimum = std::min(minimum, q);
  }
  if (evaluated == 0) return 0;
  if (learn.drums && poor > 0) return poor == evaluated ? 0 : std::min(minimum, 1);
  return minimum;
}

void Engine::PublishPhaseProgress()
{
  const std::string reference = registry->InstanceName(learn.members.front());
  for (size_t i = 0; i < learn.members.size(); ++i) {
    // Starts from the earlier report, so fields not set here keep their last values while the
    // learn runs.
    PhaseReport r = i < learn.previous.size() ? learn.previous[i] : PhaseReport{};
    r.status = 2;
    r.source = learn.name;
    r.reference = reference;
    r.memberCount = int32_t(learn.members.size());
    r.isReference = i == 0;
    r.secondsLearned = float(learn.seconds);
    r.secondsGoal = 60.0f;
    r.quality = learn.confidence;
    registry->WritePhaseReport(learn.members[i], r);
  }
}

// Evaluates each member against the reference, turns the delays into corrections for the whole
// group, grades the result, and writes a setup and a report per member. It is called after
// EndPhaseLearn(false), so no restored report replaces what it writes.
void Engine::FinishPhaseLearn()
{
  const size_t n = learn.members.size();
  std::vector<PhaseResult> results(n);
  std::vector<AllPassFit> fits(n);
  std::vector<bool> skipped(n, false);
  std::vector<float> delays(n, 0.0f);
  for (size_t i = 1; i < n; ++i) {
    results[i] = learn.analyzers[i - 1]->Evaluate(10.0);
    fits[i] = FitAllPassBands(results[i], learn.sampleRate, n == 2);
    // A skipped member counts as having no delay and so moves together with the reference.
    skipped[i] = learn.drums && (learn.memberFlags[i] || results[i].quality == 0);
    delays[i] = skipped[i] ? 0.0f : results[i].delay;
  }
  // Close microphones usually hear a hit before the overheads: delays 0 and -96 become corrections
  // 0 and 96, holding the close one back.
  const std::vector<float> corrections = AlignDelays(delays);

  int grade = 2;
  std::string why;
  double gainSum = 0.0;
  int counted = 0, silent = 0;
  for (size_t i = 1; i < n; ++i) {
    if (learn.drums && learn.memberFlags[i]) continue;
    ++counted;
    gainSum += results[i].summedGainDb;
    if (learn.drums && results[i].quality == 0) {
      ++silent;
      continue;
    }
    // Only a strictly lower grade replaces the reason, so among equally weak members the first is
    // named.
    if (results[i].quality < grade) {
      grade = results[i].quality;
      why = results[i].coherence < 0.12f ? "Zu wenig gemeinsames Signal"
            : results[i].spread > 0.1f   ? "Quelle bewegt sich"
                                         : "Messung unklar";
      if (learn.drums) why = registry->InstanceName(learn.members[i]) + ": " + why;
    }
  }
  // Drums without enough signal in the overheads override any other reason. The grade follows
  // PhaseConfidence: 0 if all are affected, otherwise at most 1.
  if (learn.drums && silent > 0) {
    if (silent == counted) {
      why = "Zu wenig Kit in den Overheads";
      grade = 0;
    } else {
      grade = std::min(grade, 1);
      why = std::to_string(silent) + (silent == 1 ? " Spur" : " Spuren") + " ohne genug Signal in den Overheads";
    }
  }
  const float trimA = float(gainSum / std::max(1, counted - silent));
  double fitGain = 0.0;
  int fitted = 0;
  // Averages over valid results only; an invalid one has no fit and would pull the mean towards
  // zero.
  for (size_t i = 1; i < n; ++i)
    if (results[i].valid) {
      fitGain += fits[i].gainDb;
      ++fitted;
    }
  const float trimB = fitted > 0 ? float(fitGain / fitted) : 0.0f;
  // All-pass correction is switched on only if it promises at least 0.3 dB, and never for drums.
  const bool spectral = !learn.drums && trimB >= 0.3f;

  const std::string reference = registry->InstanceName(learn.members.front());
  for (size_t i = 0; i < n; ++i) {
    PhaseSetup s = DefaultPhaseSetup();
    // The setup is stored switched off, so writing it does not enable the correction by itself.
    s.enabled = false;
    s.delaySamples = corrections[i];
    s.invertPolarity = i > 0 && !(learn.drums && learn.memberFlags[i]) && results[i].inverted;
    s.spectralEnabled = spectral;
    s.trimA = trimA;
    s.trimB = learn.drums ? 0.0f : trimB;
    if (!learn.drums) {
      const std::vector<AllPassBand>* bands = nullptr;
      int side = 0;
      if (i > 0) {
        // The reference takes bands only in a pair. With more members, turning its phase would
        // also change its relation to the others.
        bands = &fits[i].bands;
      } else if (n == 2) {
        bands = &fits[1].bands;
        side = 1;
      }
      if (bands)
        for (const AllPassBand& b : *bands)
          if (b.side == side && s.bandCount < 4) s.bands[s.bandCount++] = {b.frequency, b.q, 0.0f};
    }
    WritePhaseSetup(learn.members[i], s);
    PhaseReport r;
    r.status = 3;
    r.source = learn.name;
    r.reference = reference;
    r.why = grade < 2 ? why : std::string();
    r.memberCount = int32_t(n);
    r.isReference = i == 0;
    r.secondsLearned = 0.0f;
    r.secondsGoal = 60.0f;
    r.correctionSamples = corrections[i];
    // Taken from the setup rather than the result, so the report shows the polarity actually
    // stored.
    r.inverted = s.invertPolarity;
    r.quality = grade;
    r.trimA = trimA;
    r.trimB = trimB;
    registry->WritePhaseReport(learn.members[i], r);
  }
}

}  // namespace levora
