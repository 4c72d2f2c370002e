#pragma once
// A small pool of threads for blocking work (file analysis), so the shell's main thread never waits.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace pondrel {

class WorkerPool {
public:
  // A job watches the token and returns soon once stop is requested.
  using Job = std::function<void(std::stop_token)>;

  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();  // abandons, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(Job job);

  // Drops the queued jobs and asks the running ones to stop; returns at once. Later submissions are dropped.
  void abandon();

private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::stop_source stop_;
  std::vector<std::thread> threads_;
};

}  // namespace pondrel
