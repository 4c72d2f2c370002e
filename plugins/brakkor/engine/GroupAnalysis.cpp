/*
 * Runs hit detection for drum groups on worker threads and brings the results back into the
 * document. StartGroupAnalysis puts the settings and sample pointers into a job, RunAnalysisJob
 * feeds it to a HitDetector block by block and leaves the hits in workerHits, and the controller
 * joins the thread before TakeOverAnalysis moves them into the group. Of the group, the worker
 * touches only cancel, progress, workerHits and workerDone; state, hits and overrides are changed
 * on the controller's side.
 */
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "DocumentModel.h"

namespace brakkor {

namespace {
// Cancel is polled once per block, so a cancelled worker detects on for at most 32768 samples,
// about 0.7 s of audio at 48 kHz.
constexpr int64_t kBlock = 32768;

const char* FocusText(int32_t focus)
{
  static const char* const texts[] = {"FULL", "KICK", "SNARE", "TOM", "HAT"};
  return focus >= 0 && focus <= 4 ? texts[focus] : "FULL";
}

// Below normal (a nice value of 5 for this thread alone), so analyses yield to audio and the user interface
// without starving on a busy machine.
void LowerThreadPriority() { setpriority(PRIO_PROCESS, id_t(gettid()), 5); }
}  // namespace

void RunAnalysisJob(AnalysisJob job)
{
  pthread_setname_np(pthread_self(), "KVBrakkorAnaly");
  LowerThreadPriority();
  DrumGroup& group = *job.group;
  int channels = 0;
  // b to e is the union of the inputs: offsets 0 and 1000 with 5000 samples each give 0 to 6000.
  int64_t b = INT64_MAX, e = INT64_MIN;
  for (const AnalysisInput& in : job.inputs) {
    channels += int(in.channels.size());
    b = std::min(b, in.timelineOffset);
    e = std::max(e, in.timelineOffset + in.length);
  }
  HitDetector detector(channels, job.sampleRate, job.detection);
  std::vector<std::vector<float>> scratch(size_t(std::max(channels, 1)), std::vector<float>(size_t(kBlock)));
  std::vector<const float*> pointers;
  for (const auto& s : scratch) pointers.push_back(s.data());

  for (int64_t s = b; s < e && !group.cancel.load(std::memory_order_acquire); s += kBlock) {
    const int64_t d = std::min(e - s, kBlock);
    size_t c = 0;
    for (const AnalysisInput& in : job.inputs) {
      for (const float* channel : in.channels) {
        float* out = scratch[c++].data();
        // The detector reads all channels as one frame, so an input that does not cover the block
        // is padded with silence. With s = 0 and an offset of 1000, out[1000] gets the input's
        // sample 0.
        std::fill_n(out, d, 0.0f);
        // Input sample k sits at timeline offset + k.
        const int64_t from = std::max(s, in.timelineOffset), to = std::min(s + d, in.timelineOffset + in.length);
        if (to > from) std::copy(channel + (from - in.timelineOffset), channel + (to - in.timelineOffset), out + (from - s));
      }
    }
    detector.Process(pointers.data(), d);
    group.progress.exchange(float(double(s + d - b) / double(std::max<int64_t>(1, e - b))));
  }
  // The audio may end inside the last hit's measuring window; without this call that hit would be
  // lost.
  detector.FinishHit();
  std::vector<Hit> hits = std::move(detector.Hits());
  // The detector counts from 0 at b, so adding b puts the hits on the group's timeline.
  for (Hit& h : hits) h.position += b;
  ClassifyBleed(hits, job.detection.bleedThreshold);
  if (std::getenv("BRAKKOR_DEBUG"))
    std::fprintf(stderr, "[Brakkor] worker done: %zu hits over %.1f s%s\n", hits.size(),
                 double(e - b) / job.sampleRate, group.cancel.load() ? " (cancelled)" : "");
  group.workerHits = std::move(hits);
  // Stored last, and paired with the acquire in CollectFinishedAnalyses, so the hits are visible
  // once it reads true. A cancelled run gets here too, with partial hits that TakeOverAnalysis
  // drops.
  group.workerDone.store(true, std::memory_order_release);
}

void BrakkorDocumentController::StartGroupAnalysis(DrumGroup* group)
{
  StopGroupAnalysis(group);
  AnalysisJob job;
  job.group = group;
  job.detection = group->detection;
  job.sampleRate = group->RateOr48k();
  for (BrakkorAudioSource* m : group->members) {
    if (!m->samplesLoaded || m->GetSampleRate() != group->sampleRate) continue;
    const std::vector<float>& buffer = m->useCorrected ? m->correctedSamples : m->samples;
    AnalysisInput in;
    // Channels lie one after another in the buffer. The job holds only pointers, so the buffers
    // must neither move nor be freed until the worker is joined.
    for (int32_t c = 0; c < m->channels; ++c) in.channels.push_back(buffer.data() + int64_t(c) * m->length);
    in.length = m->length;
    in.timelineOffset = m->timelineOffset;
    job.inputs.push_back(std::move(in));
  }
  if (job.inputs.empty()) return;
  if (std::getenv("BRAKKOR_DEBUG"))
    std::fprintf(stderr, "[Brakkor] analysing group %d (%zu source(s), focus %s)\n", group->id, job.inputs.size(),
                 FocusText(group->detection.focus));
  // Reset before the thread starts, or these stores could overwrite the worker's own.
  group->progress = 0.0f;
  group->workerDone = false;
  group->cancel = false;
  // A thread that cannot start leaves the group unanalysed, to be tried again at the next scheduling.
  try {
    // The old worker must be joined by now: assigning to a joinable std::thread terminates the
    // program.
    group->worker = std::thread(RunAnalysisJob, std::move(job));
  } catch (const std::system_error&) {
    group->state = 0;
    return;
  }
  group->state = 1;
  revision.fetch_add(1);
}

// Blocks until the running workers end. The join itself orders their writes, so workerDone need
// not be read.
void BrakkorDocumentController::WaitForAnalyses()
{
  bool collected = false;
  for (auto& g : groups)
    if (g->worker.joinable()) {
      g->worker.join();
      TakeOverAnalysis(g.get());
      collected = true;
    }
  if (collected) NotifyChanged();
}

// Skips groups still at work instead of waiting; the join is short because workerDone is the
// worker's last store.
void BrakkorDocumentController::CollectFinishedAnalyses()
{
  bool collected = false;
  for (auto& g : groups) {
    if (!g->worker.joinable() || !g->workerDone.load(std::memory_order_acquire)) continue;
    g->worker.join();
    TakeOverAnalysis(g.get());
    collected = true;
  }
  if (collected) NotifyChanged();
}

// Call only after the join, as the worker fills workerHits without a lock. A cancelled run leaves
// hits, overrides and state as they were.
void BrakkorDocumentController::TakeOverAnalysis(DrumGroup* g)
{
  if (g->cancel.load()) return;
  size_t hitCount = 0, bleedCount = 0;
  {
    std::lock_guard lock(g->hitMutex);
    g->hits = std::move(g->workerHits);
    g->workerHits.clear();
    g->overrides = MoveOverridesToHits(g->overrides, g->hits, g->RateOr48k());
    hitCount = g->hits.size();
    bleedCount = size_t(std::count_if(g->hits.begin(), g->hits.end(), [](const Hit& h) { return h.CountsAsBleed(); }));
  }
  g->state = 2;
  RebuildGroupEnvelope(g, true);
  if (std::getenv("BRAKKOR_DEBUG"))
    std::fprintf(stderr, "[Brakkor] group %d (%zu source(s)) analysed: %zu hits, %zu bleed\n", g->id,
                 g->members.size(), hitCount, bleedCount);
}

// Carries each override to the nearest hit within 10 ms, so edits survive a new analysis; with no
// hit that near it keeps its old key. The hits must ascend by position for the binary search.
std::map<int64_t, HitOverride> MoveOverridesToHits(const std::map<int64_t, HitOverride>& overrides,
                                                   const std::vector<Hit>& hits, double sampleRate)
{
  // The comparisons below are strict: 48 kHz gives 481, so a distance of 480 samples still matches
  // and 481 does not.
  const int64_t t = int64_t(sampleRate * 0.01) + 1;
  std::map<int64_t, HitOverride> moved;
  for (const auto& [p, value] : overrides) {
    const auto after =
        std::lower_bound(hits.begin(), hits.end(), p, [](const Hit& h, int64_t x) { return h.position < x; });
    int64_t q = p, best = t;
    // The later hit wins a tie, so it is looked at first.
    if (after != hits.end() && after->position - p < best) {
      best = after->position - p;
      q = after->position;
    }
    if (after != hits.begin() && p - std::prev(after)->position < best) q = std::prev(after)->position;
    moved.emplace(q, value);  // a key already taken keeps the earlier old override
  }
  return moved;
}

}  // namespace brakkor
