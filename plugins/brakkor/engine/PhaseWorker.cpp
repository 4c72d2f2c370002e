// The document's phase worker: started and taken over on the main thread, the solve and the corrected copies on a
// thread of its own.
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "PhaseSolver.h"

namespace brakkor {

namespace {

// What the thread takes with it. The jobs hold pointers into the tracks' samples, not copies, so
// those buffers must stay in place until the thread is joined.
struct PhaseWorkerRecord {
  BrakkorDocumentController* document = nullptr;
  std::vector<PhaseJob> jobs;
  double sampleRate = 48000.0;
};

// Solves, renders a corrected copy for each track that calls for one, then hands both lists to the
// document. The main thread may read phaseResults and phaseCorrected only after seeing phaseDone
// or after joining.
void RunPhaseWorker(PhaseWorkerRecord record)
{
  pthread_setname_np(pthread_self(), "KVBrakkorPhase");
  BrakkorDocumentController& doc = *record.document;
  std::vector<TrackPhaseSettings> results = SolvePhase(record.jobs, record.sampleRate, doc.phaseCancel, doc.phaseProgress);
  std::vector<std::vector<float>> corrected(results.size());
  for (size_t i = 0; i < results.size() && !doc.phaseCancel.load(std::memory_order_relaxed); ++i) {
    const PhaseJob& job = record.jobs[i];
    // An empty buffer stands for a track without correction; TakeOverPhaseResults compares its
    // size with the copy in use.
    if (!results[i].CallsForCorrection()) continue;
    // Planar like the source: channel c starts at c * length.
    corrected[i].resize(size_t(job.length) * job.channels.size());
    for (size_t c = 0; c < job.channels.size(); ++c)
      ApplyTrackCorrection(job.channels[c], corrected[i].data() + int64_t(c) * job.length, job.length, results[i],
                           record.sampleRate);
  }
  if (std::getenv("BRAKKOR_DEBUG"))
    for (size_t i = 0; i < results.size(); ++i)
      std::fprintf(stderr, "[Brakkor] phase track %zu: status %d group %d advance %.2f invert %d light %d\n", i,
                   results[i].status, results[i].group, double(results[i].advanceSamples),
                   int(results[i].invertPolarity), results[i].light);
  doc.phaseResults = std::move(results);
  doc.phaseCorrected = std::move(corrected);
  // Must come last: the release store publishes the two lists written above to the acquire load in
  // CollectPhaseResults.
  doc.phaseDone.store(true, std::memory_order_release);
}

}  // namespace

bool BrakkorDocumentController::IsPhaseTrack(const BrakkorAudioSource* track) const
{
  return std::find(phaseTracks.begin(), phaseTracks.end(), track) != phaseTracks.end();
}

// Cancels, waits for the thread and discards its results, even if they were finished but not yet
// collected. The state falls back to 2 when a track still carries an earlier measurement,
// otherwise to 0.
void BrakkorDocumentController::StopPhaseMeasurement()
{
  if (!phaseWorker.joinable()) return;
  phaseCancel = true;
  phaseWorker.join();
  phaseTracks.clear();
  phaseResults.clear();
  phaseCorrected.clear();
  const std::vector<BrakkorAudioSource*> tracks = Tracks();
  phaseState = std::any_of(tracks.begin(), tracks.end(), [](auto* t) { return t->phase.status != 0; }) ? 2 : 0;
  revision.fetch_add(1);
}

void BrakkorDocumentController::StartPhaseMeasurement()
{
  // The old thread must be joined first: assigning to a std::thread that is still joinable ends
  // the program.
  StopPhaseMeasurement();
  std::vector<BrakkorAudioSource*> tracks;
  // The first loaded track sets the sample rate; tracks at another rate are left out because the
  // solve works at a single rate.
  for (BrakkorAudioSource* t : Tracks())
    if (t->samplesLoaded && (tracks.empty() || t->GetSampleRate() == tracks.front()->GetSampleRate()))
      tracks.push_back(t);
  if (tracks.size() < 2) return;

  PhaseWorkerRecord record{this, {}, tracks.front()->GetSampleRate()};
  for (BrakkorAudioSource* t : tracks) {
    PhaseJob job;
    for (int32_t c = 0; c < t->channels; ++c) job.channels.push_back(t->samples.data() + int64_t(c) * t->length);
    job.length = t->length;
    job.timelinePosition = TrackTimelineStart(t);
    job.trigger = t->trigger;
    const DrumGroup* group = t->group.load();
    job.drumGroup = group ? group->id : 0;
    record.jobs.push_back(std::move(job));
  }
  phaseTracks = std::move(tracks);
  phaseResults.clear();
  phaseCorrected.clear();
  // Cleared before the thread starts; clearing afterwards could wipe out the completion of a quick
  // run.
  phaseDone = false;
  phaseCancel = false;
  phaseProgress = 0.0f;
  phaseState = 1;
  revision.fetch_add(1);
  // A thread that cannot start leaves the document as it was, to be measured again later.
  try {
    phaseWorker = std::thread(RunPhaseWorker, std::move(record));
  } catch (const std::system_error&) {
    phaseTracks.clear();
    const std::vector<BrakkorAudioSource*> all = Tracks();
    phaseState = std::any_of(all.begin(), all.end(), [](auto* t) { return t->phase.status != 0; }) ? 2 : 0;
  }
}

// Polls without waiting for the solve: it returns at once until phaseDone is set, so the join that
// follows is brief.
void BrakkorDocumentController::CollectPhaseResults()
{
  if (!phaseWorker.joinable() || !phaseDone.load(std::memory_order_acquire)) return;
  phaseWorker.join();
  TakeOverPhaseResults();
}

// Blocks until the solve ends. The join itself makes the results visible, so phaseDone need not be
// read.
void BrakkorDocumentController::WaitForPhaseMeasurement()
{
  if (!phaseWorker.joinable()) return;
  phaseWorker.join();
  TakeOverPhaseResults();
}

// Call only after the join. It moves the lists out of the document, prepares the changed tracks
// and swaps them in inside the render gate.
void BrakkorDocumentController::TakeOverPhaseResults()
{
  const std::vector<BrakkorAudioSource*> measured = std::exchange(phaseTracks, {});
  std::vector<TrackPhaseSettings> results = std::exchange(phaseResults, {});
  std::vector<std::vector<float>> corrected = std::exchange(phaseCorrected, {});
  // A cancelled solve returns an empty list, which also fails the size comparison.
  if (phaseCancel.load() || results.size() != measured.size() || corrected.size() != measured.size()) {
    phaseState = 0;
    revision.fetch_add(1);
    return;
  }
  std::vector<BrakkorAudioSource*> changed;
  std::vector<std::vector<float>> overviews(measured.size());
  for (size_t j = 0; j < measured.size(); ++j) {
    BrakkorAudioSource* t = measured[j];
    // Tracks whose correction stays the same keep their buffer and are not republished. The size
    // test still catches a copy that is missing or no longer wanted.
    if (results[j].SameCorrection(t->phase) && corrected[j].size() == t->correctedSamples.size()) continue;
    changed.push_back(t);
    StopGroupAnalysis(t->group.load());
    // Overviews are built ahead of the gate, so that only assignments and moves happen inside it.
    overviews[j] = BuildPeakOverview(corrected[j], t->channels, t->length);
  }
  InsideRenderGate([&] {
    for (size_t j = 0; j < measured.size(); ++j) {
      BrakkorAudioSource* t = measured[j];
      const bool isChanged = std::find(changed.begin(), changed.end(), t) != changed.end();
      // Assigned to unchanged tracks too, since status, group or coherence may differ even when
      // the correction does not.
      t->phase = results[j];
      if (isChanged) {
        t->correctedSamples = std::move(corrected[j]);
        t->correctedOverview = std::move(overviews[j]);
      }
    }
  });
  phaseState = 2;
  RepublishTracks(changed);
}

}  // namespace brakkor
