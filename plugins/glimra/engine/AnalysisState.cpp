#include "AnalysisState.h"

#include <pthread.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>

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
  stopRequested.store(true);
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
  lastWholeCopy.store(publishCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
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
    // An empty ring waits 10 ms: the ring holds 1.4 s, and waking every 2 ms cost an idle instance about 2 % of a
    // core.
    while (!stopRequested.load()) {
      if (!w.Pass()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
    while (manualWorker->Pass()) {
    }
    return true;
  } catch (...) {
    manualWorker.reset();
    std::lock_guard<std::mutex> lock(snapshotMutex);
    snapshot.ok = false;
    return false;
  }
}
