#pragma once
// The engine worker: one thread that prepares one file at a time from a job queue and leaves the results in a
// second queue for the user-interface thread. Results carry the generation and the rate they were made for, so
// the collector drops what went stale while the file was being prepared.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AnalysisPreparedFile.h"

namespace kelvara {

struct EngineJob {
  int32_t kind = 0;  // 0 the reference, 1 a version file
  std::filesystem::path path;
  uint64_t row = 0;
  uint64_t generation = 0;
};

struct EngineResult {
  int32_t kind = 0;
  std::filesystem::path path;
  uint64_t row = 0;
  uint64_t generation = 0;
  std::shared_ptr<const PreparedFile> prepared;  // empty when the preparation failed
  std::string error;
  double rate = 0.0;  // the processing rate the file was prepared for
};

// Current when made for the latest generation of its kind and exactly the current rate.
bool IsCurrentResult(const EngineResult& result, uint64_t referenceGeneration, uint64_t versionGeneration,
                     double rate);

class EngineWorker {
public:
  // The preparation of one file: path, processing rate, and the check it asks often to end early.
  using PrepareFunction =
      std::function<std::shared_ptr<const PreparedFile>(const std::filesystem::path&, double, const CancelCheck&)>;

  // Starts the thread; throws std::system_error when it cannot.
  explicit EngineWorker(double rate, PrepareFunction prepare = PrepareFile);
  // Cancels the file being prepared and discards what is still queued: whoever removes the instance never waits
  // for a file.
  ~EngineWorker();
  EngineWorker(const EngineWorker&) = delete;
  EngineWorker& operator=(const EngineWorker&) = delete;

  // Reference jobs go to the front so that alignment can start as soon as possible.
  void Post(EngineJob job);
  // Drops every queued version job and appends the given ones; reference jobs stay in their order.
  void ReplaceVersionJobs(std::vector<EngineJob> versionJobs);
  void SetRate(double rate);
  double Rate() const;
  // Queued jobs plus the one being prepared.
  uint64_t PendingJobCount() const;
  // The whole result queue at once, so the lock is held for constant time. Allocates nothing while none came: the
  // idle tick asks at every tick.
  std::vector<EngineResult> TakeResults();
  // Moves the queued version job of this row ahead of the other version jobs (reference jobs stay first).
  void PrepareRowNext(uint64_t row);

private:
  void Loop();

  PrepareFunction prepare;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<EngineJob> jobs;
  std::vector<EngineResult> results;
  bool stop = false;
  std::atomic<bool> cancel{false};  // read by the preparation without the mutex
  bool busy = false;
  double rate;
  std::thread thread;  // last: starts once everything above exists
};

}  // namespace kelvara
