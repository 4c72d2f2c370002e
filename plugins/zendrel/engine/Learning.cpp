// The learning session: start, one analysis pass per idle call of the owner, convergence test and results.
#include <algorithm>
#include <cmath>

#include "TrackClassifier.h"
#include "TrackClient.h"

namespace zendrel {

namespace {

constexpr int kBlock = kelvara::kAnalysisBlockSize;
constexpr int kHop = kelvara::kAnalysisHop;
constexpr int kMaxHopsPerPass = 32;
// This is 8192 samples short of the 262144-sample ring, so a lagging reader jumps ahead before the
// writer comes round to its position.
constexpr int64_t kMaxReadLag = 253952;    // a read position further behind the newest ring end jumps ahead
// Leaves 4096 samples between the oldest window accepted and the point where the ring is
// overwritten.
constexpr int64_t kMaxWindowAge = 258048;  // a window must start within this of its ring's end
constexpr double kMinHeardSeconds = 10.0;
constexpr double kMaxHeardSeconds = 120.0;
constexpr double kConvergedHeardSeconds = 60.0;
constexpr int kIdlePassesToFinish = 5;

// Fills SolverTrackInfo by position, so the order here must follow the order of its fields.
SolverTrackInfo InfoOf(const LearningSession& s)
{
  return {s.pairOfTrack, s.forcedReference, s.micRole, s.drumPart};
}

}  // namespace

// Claims the hub's session for this slot, picks the tracks and sets up their analysis. The
// measuring itself happens in later calls of RunAnalysisPass.
int TrackClient::StartLearning()
{
  if (!ValidSlot(slot)) return 0;  // an instance outside the hub cannot capture or publish
  int32_t expected = -1;
  // A failed exchange leaves the current owner in expected. If that slot is no longer active, the
  // second exchange takes the session over, and it succeeds for just one of several contenders;
  // the count left by the old owner is then reset.
  if (!hub->sessionOwnerSlot.compare_exchange_strong(expected, slot)) {
    const int32_t m = expected;
    if (hub->IsActive(m)) return 0;
    if (!hub->sessionOwnerSlot.compare_exchange_strong(expected, slot)) return 0;
    hub->activeSessions.store(0);
  }

  session = std::make_unique<LearningSession>();
  LearningSession& s = *session;
  s.sampleRate = sampleRate;

  const std::vector<int32_t> active = hub->ActiveSlots();
  // Names are classified over all active slots, so the grouping arrays are indexed like active and
  // not like the session's own slot list.
  const TrackGrouping grouping = ClassifyTrackNames(SlotNames(active));
  std::vector<int32_t> selection;
  const std::string focus = hub->FocusGroup();
  if (!focus.empty())
    for (const TrackGroup& g : BuildTrackGroups())
      if (g.key == focus)
        for (const TrackEntry& e : g.members) selection.push_back(e.slot);

  for (size_t i = 0; i < active.size(); ++i) {
    if (!focus.empty() && std::find(selection.begin(), selection.end(), active[i]) == selection.end()) continue;
    // Stops at 16 tracks, the number SessionAnalysis::Init clamps to, so the session's indices and
    // the analysis' indices stay the same.
    if (s.slots.size() >= size_t(kMaxSessionTracks)) break;
    s.slots.push_back(active[i]);
    s.pairOfTrack.push_back(grouping.pairOfTrack[i]);
    s.micRole.push_back(grouping.micRole[i]);
    s.drumPart.push_back(grouping.drumPart[i]);
  }

  const int n = int(s.slots.size());
  s.analysis.Init(n, s.sampleRate);
  for (int j = 0; j < n; ++j) {
    s.analysis.transients.Track(j).matchEnabled = s.micRole[size_t(j)] == 1;
    s.analysis.transients.Track(j).drumPart = s.drumPart[size_t(j)];
  }
  s.windowBuffers.assign(size_t(n), std::vector<float>(size_t(kBlock), 0.0f));

  // A stop request left from earlier would otherwise end the new session on its first pass.
  hub->stopRequest.exchange(0);
  hub->secondsAnalysed.exchange(0.0f);
  hub->participantCount.exchange(n);
  hub->activeSessions.fetch_add(1);
  return 0;
}

// Reads the rings at one shared sample position, hop by hop, feeds the windows to the transient
// matcher and the pair analyses, then decides whether to go on, drop the session or solve and
// publish.
void TrackClient::RunAnalysisPass()
{
  if (!session) return;
  LearningSession& S = *session;
  SessionAnalysis& A = S.analysis;
  const int n = int(S.slots.size());

  auto liveSlot = [&](int j) -> TrackSlot* {
    const int32_t sl = S.slots[size_t(j)];
    return hub->IsActive(sl) ? &hub->slots[size_t(sl)] : nullptr;
  };

  int64_t newest = -1;
  for (int j = 0; j < n; ++j)
    if (TrackSlot* t = liveSlot(j)) newest = std::max(newest, t->ringEnd.load(std::memory_order_acquire));
  // The shared end is the earliest ring end among tracks less than half a second behind the
  // newest, so a stalled track does not hold up the rest. At 48000 Hz, ends of 100000, 99500 and
  // 50000 give 99500.
  int64_t common = newest;
  const int64_t halfSecond = int64_t(std::trunc(0.5 * S.sampleRate));
  for (int j = 0; j < n; ++j)
    if (TrackSlot* t = liveSlot(j)) {
      const int64_t end = t->ringEnd.load(std::memory_order_acquire);
      if (end >= 0 && end > newest - halfSecond) common = std::min(common, end);
    }

  if (newest >= 0) {
    // Starts over one block before the shared end on the first pass, when the position lies beyond
    // the newest end, or when it has fallen too far behind.
    if (S.readPosition < 0 || S.readPosition > newest || S.readPosition < newest - kMaxReadLag)
      S.readPosition = std::max<int64_t>(common - kBlock, 0);
    std::vector<const float*> windows(size_t(n), nullptr);
    // The hop limit bounds the work of one call; what is left waits for the next pass.
    for (int hop = 0; hop < kMaxHopsPerPass && S.readPosition + kBlock <= common; ++hop) {
      int count = 0;
      for (int j = 0; j < n; ++j) {
        windows[size_t(j)] = nullptr;
        TrackSlot* t = liveSlot(j);
        const float* ring = t ? t->ringData.load(std::memory_order_acquire) : nullptr;
        if (!ring) continue;
        const int64_t start = t->ringStart.load(std::memory_order_acquire);
        const int64_t end = t->ringEnd.load(std::memory_order_acquire);
        const int64_t p = S.readPosition;
        if (start < 0 || p < start || p + kBlock > end || p < end - kMaxWindowAge) continue;
        float* w = S.windowBuffers[size_t(j)].data();
        // Positions are absolute sample counts; the mask wraps them into the power-of-two ring.
        for (int k = 0; k < kBlock; ++k) w[k] = ring[(p + k) & kRingMask];
        // The writer runs on without a lock, so the copy counts only if the ring was not restarted
        // and the window's first sample was not overwritten meanwhile.
        if (t->ringStart.load(std::memory_order_acquire) != start ||
            p < t->ringEnd.load(std::memory_order_acquire) - kRingLength)
          continue;
        windows[size_t(j)] = w;
        ++count;
      }
      // A pair needs two tracks. Hops with fewer windows move the position on but add nothing to
      // the heard time.
      if (count >= 2) {
        A.transients.Update(windows, S.readPosition);
        for (int k = 0; k < A.trackCount; ++k) {
          if (windows[size_t(k)]) A.analyzer.Analyze(windows[size_t(k)], A.frames[size_t(k)]);
          else A.frames[size_t(k)].rms = 0.0;
        }
        // The running index relies on Init having created the pairs in this same nested order.
        int pair = 0;
        for (int l = 0; l < A.trackCount; ++l)
          for (int m = l + 1; m < A.trackCount; ++m) A.pairs[size_t(pair++)]->Accumulate(A.frames[size_t(l)], A.frames[size_t(m)]);
        ++A.windowsAnalysed;
        S.heardSeconds += kHop / S.sampleRate;
      }
      S.readPosition += kHop;
    }
  }

  hub->secondsAnalysed.exchange(float(S.heardSeconds));

  bool anyPlaying = false;
  for (int j = 0; j < n; ++j)
    if (TrackSlot* t = liveSlot(j)) anyPlaying = anyPlaying || t->playing.load(std::memory_order_relaxed);
  S.idlePasses = anyPlaying ? 0 : S.idlePasses + 1;

  const bool stop = hub->stopRequest.exchange(0) != 0;
  const bool finish = (S.idlePasses >= kIdlePassesToFinish && S.heardSeconds >= kMinHeardSeconds) || stop;
  // A stop before ten heard seconds drops the session without results; a later one solves with
  // what was heard.
  if (stop && S.heardSeconds < kMinHeardSeconds) {
    EndSession();
    return;
  }

  bool converged = false;
  // The trial solve runs at most once per heard second, since it solves the whole session each
  // time.
  if (S.heardSeconds >= S.nextCheckSeconds) {
    converged = CheckConvergence();
    S.nextCheckSeconds = S.heardSeconds + 1.0;
  }
  if (!finish && S.heardSeconds < kMaxHeardSeconds && !(converged && S.heardSeconds >= kConvergedHeardSeconds)) return;

  const auto solution = SolveAlignment(A, SolverSettings::Final(), InfoOf(S));
  // Slot 3 with the counter at 1 gives 300002; slots do not collide while the counter stays below
  // 100000.
  const int32_t id = slot * 100000 + 1 + solutionCounter;
  ++solutionCounter;
  PublishResults(solution, S, id);

  S.solutionId = id;
  // After the move session is null, so further passes return at once, while S still refers to the
  // record now held by lastSolution.
  lastSolution = std::move(session);
  hub->solutionOwnerSlot.exchange(slot);
  hub->SetLiveLinks({});
  hub->activeSessions.fetch_sub(1);
  // Ownership is given up last: a new owner could otherwise have its live links wiped by the
  // clearing above.
  hub->sessionOwnerSlot.exchange(-1);
}

// Solves on trial without band fitting, publishes the links for display and reports whether the
// placement has held long enough.
bool TrackClient::CheckConvergence()
{
  if (!session) return false;
  LearningSession& S = *session;
  const auto trial = SolveAlignment(S.analysis, SolverSettings::Trial(), InfoOf(S));
  std::vector<LiveLink> links;
  int placed = 0;
  bool allGood = true;
  for (size_t i = 0; i < S.slots.size(); ++i) {
    LiveLink link;
    link.key = std::to_string(S.slots[i]);
    link.seconds = float(S.heardSeconds);
    const bool isPlaced = i < trial.size() && trial[i].groupIndex >= 0;
    if (isPlaced) {
      link.state = 2;
      link.quality = trial[i].groupQuality;
      ++placed;
      allGood = allGood && trial[i].groupQuality == 2;
    } else {
      link.state = 1;
      link.quality = 0;
    }
    links.push_back(std::move(link));
  }
  hub->SetLiveLinks(std::move(links));
  // A change in the number of placed tracks restarts the steady time; a swap that keeps the number
  // does not.
  if (placed != S.placedCount) {
    S.placedCount = placed;
    S.placedSince = S.heardSeconds;
  }
  const double steady = S.heardSeconds - S.placedSince;
  // allGood looks at placed tracks alone: three of five at quality 2 pass after 5 steady seconds,
  // while all five at lower quality need 10.
  return placed >= 2 && ((allGood && steady >= 5.0) || (placed == int(S.slots.size()) && steady >= 10.0));
}

void TrackClient::PublishResults(const std::vector<TrackAlignment>& solution, const LearningSession& S, int32_t id)
{
  for (size_t i = 0; i < S.slots.size() && i < solution.size(); ++i) {
    const int32_t sl = S.slots[i];
    if (!hub->IsActive(sl)) continue;
    const TrackAlignment& t = solution[i];
    int32_t groupSize = 0;
    // Counts over the whole solution, including tracks whose instance has left since.
    if (t.groupIndex >= 0)
      groupSize = int32_t(std::count_if(solution.begin(), solution.end(),
                                        [&](const TrackAlignment& o) { return o.groupIndex == t.groupIndex; }));
    TrackStatus st;
    st.state = t.groupIndex >= 0 ? 1 : 2;
    st.group = t.groupIndex;
    st.groupSize = groupSize;
    st.isReference = t.isReference;
    st.relativeDelay = t.relativeDelay;
    st.delaySamples = t.settings.delaySamples;
    st.invertPolarity = t.settings.invertPolarity;
    st.quality = t.groupQuality;
    st.bandCount = t.settings.bandCount;
    st.spectralEnabled = t.settings.spectralEnabled;
    st.solutionId = id;
    // Settings, status and the pending flag change under one lock, so a reader holding it sees a
    // matching set. A result not yet collected is replaced.
    std::lock_guard<std::mutex> guard(hub->lock);
    ResultMailbox& box = hub->results[size_t(sl)];
    box.pending = true;
    box.settings = t.settings;
    box.status = st;
  }
}

}  // namespace zendrel
