#include "AnalysisState.h"

#include <pthread.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif


#include "AnalysisWorker.h"
#include "RemoteFrames.h"

AnalysisState::AnalysisState(bool startWorker)
{
  if (startWorker)
    worker = std::thread([this] { Run(); });
  else
    manualWorker = std::make_unique<AnalysisWorker>(*this);
}

AnalysisState::~AnalysisState()
{
  {
    std::lock_guard<std::mutex> lock(wakeMutex);
    stopRequested.store(true);
  }
  wake.notify_all();
  if (worker.joinable()) worker.join();
}

spectrum::Snapshot AnalysisState::CopySnapshot() const
{
  spectrum::Snapshot copy;
  CopySnapshot(copy);
  return copy;
}

void AnalysisState::CopySnapshot(spectrum::Snapshot& into) const
{
  const bool resting = !Watched();
  lastWholeCopy.store(publishCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
  if (resting) {
    // A worker resting long sees the watcher now, not at the end of its rest.
    { std::lock_guard<std::mutex> lock(wakeMutex); }
    wake.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(snapshotMutex);
    into = snapshot;
  }
  into.droppedSamples = droppedSamples.load(std::memory_order_relaxed);
}

void AnalysisState::CopyLevels(spectrum::Snapshot& into) const
{
  std::lock_guard<std::mutex> lock(snapshotMutex);
  CopyLevelFields(snapshot, into);
}

LoudnessHistory AnalysisState::CopyHistory() const
{
  std::lock_guard<std::mutex> lock(historyMutex);
  return history;
}

void AnalysisState::Run()
{
  ::pthread_setname_np(::pthread_self(), "GlimraAnalysis");
  try {
    AnalysisWorker w(*this);
    while (!stopRequested.load()) {
      w.Drain();
      const bool watched = Watched();
      std::unique_lock<std::mutex> lock(wakeMutex);
      wake.wait_for(lock, w.RestAfterDrain(), [&] { return stopRequested.load() || (!watched && Watched()); });
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(snapshotMutex);
    snapshot.ok = false;
  }
#if defined(__GLIBC__)
  // The worker's buffers were freed into this thread's own heap, which glibc keeps when the thread ends and hands
  // to whichever thread starts next (often the host's, for good): given back now, a session reopened in one host
  // process does not grow by every instance's heap.
  malloc_trim(0);
#endif
}

bool AnalysisState::RunPasses()
{
  if (!manualWorker) return false;
  try {
    manualWorker->Drain();
    return true;
  } catch (...) {
    manualWorker.reset();
    std::lock_guard<std::mutex> lock(snapshotMutex);
    snapshot.ok = false;
    return false;
  }
}
