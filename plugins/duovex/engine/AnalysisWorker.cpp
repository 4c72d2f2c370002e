/*
 * Runs file preparation on one background thread, fed by a job queue and emptied through a result
 * queue. One mutex guards both queues, the rate and the stop and busy flags, but it is released
 * while a file is being prepared, so callers do not wait for that work. A job keeps the rate it
 * started with, and IsCurrentResult later tells whether its result still applies.
 */
#include "AnalysisWorker.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace kelvara {

bool IsCurrentResult(const EngineResult& result, uint64_t referenceGeneration, uint64_t versionGeneration,
                     double rate)
{
  const uint64_t current = result.kind == 0 ? referenceGeneration : versionGeneration;
  return result.generation == current && result.rate == rate;
}

EngineWorker::EngineWorker(double rate, PrepareFunction prepare)
    : prepare(std::move(prepare)), rate(rate), thread([this] { Loop(); })
{
}

EngineWorker::~EngineWorker()
{
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  // Set after stop, so a preparation that ends early because of it finds stop already true and its
  // result is dropped.
  cancel.store(true, std::memory_order_relaxed);
  wake.notify_all();
  thread.join();
}

void EngineWorker::Post(EngineJob job)
{
  std::lock_guard lock(mutex);
  // Of several waiting reference jobs, the one posted last therefore runs first.
  if (job.kind == 0)
    jobs.push_front(std::move(job));
  else
    jobs.push_back(std::move(job));
  wake.notify_all();
}

void EngineWorker::ReplaceVersionJobs(std::vector<EngineJob> versionJobs)
{
  std::lock_guard lock(mutex);
  // A version job already taken by the thread is not in the queue and still delivers its result;
  // its generation tells the collector whether to keep it.
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [](const EngineJob& j) { return j.kind != 0; }), jobs.end());
  for (EngineJob& job : versionJobs) jobs.push_back(std::move(job));
  wake.notify_all();
}

void EngineWorker::SetRate(double newRate)
{
  std::lock_guard lock(mutex);
  rate = newRate;
}

double EngineWorker::Rate() const
{
  std::lock_guard lock(mutex);
  return rate;
}

uint64_t EngineWorker::PendingJobCount() const
{
  std::lock_guard lock(mutex);
  return jobs.size() + (busy ? 1 : 0);
}

std::vector<EngineResult> EngineWorker::TakeResults()
{
  std::vector<EngineResult> taken;
  std::lock_guard lock(mutex);
  taken.swap(results);
  return taken;
}

void EngineWorker::PrepareRowNext(uint64_t row)
{
  std::lock_guard lock(mutex);
  const auto job =
      std::find_if(jobs.begin(), jobs.end(), [row](const EngineJob& j) { return j.kind == 1 && j.row == row; });
  if (job == jobs.end()) return;
  const auto firstVersion = std::find_if(jobs.begin(), job, [](const EngineJob& j) { return j.kind != 0; });
  // Moves one job forward and keeps the order of the rest: [ref, v1, v2, v3] with v3 asked for
  // becomes [ref, v3, v1, v2].
  std::rotate(firstVersion, job, job + 1);
}

void EngineWorker::Loop()
{
  pthread_setname_np(pthread_self(), "KVDuovexWorker");  // what a debugger or top shows for this thread
  for (;;) {
    EngineResult result;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return stop || !jobs.empty(); });
      if (stop) return;
      EngineJob job = std::move(jobs.front());
      jobs.pop_front();
      busy = true;
      result.kind = job.kind;
      result.path = std::move(job.path);
      result.row = job.row;
      result.generation = job.generation;
      result.rate = rate;
    }
    // An exception leaving the thread function would end the whole process, so each failure
    // becomes an error text in the result.
    try {
      result.prepared = prepare(result.path, result.rate, CancelCheck(cancel));
    } catch (const std::bad_alloc&) {
      result.error = "Not enough memory";
    } catch (const std::exception& e) {
      result.error = e.what();
    } catch (...) {
      result.error = "unknown error";
    }
    std::lock_guard lock(mutex);
    if (stop) return;  // cancelled or not, nobody takes it any more
    results.push_back(std::move(result));
    // Cleared under the same lock that stores the result, so a pending count of 0 means the result
    // can already be taken.
    busy = false;
  }
}

}  // namespace kelvara
