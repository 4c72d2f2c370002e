/*
 * Jobs wait in one queue under `mutex_`; each thread takes the oldest and runs it outside the
 * lock, so jobs can overlap. Once stop is requested, threads leave after their current job.
 */
#include "worker_pool.h"

#include <pthread.h>

#include <algorithm>

namespace pondrel {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(std::max<std::size_t>(threads, 1));
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  abandon();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(Job job) {
  {
    const std::lock_guard lock(mutex_);
    if (stop_.stop_requested()) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::abandon() {
  // Declared outside the lock's scope, so the dropped jobs are destroyed after the mutex is
  // released.
  std::deque<Job> dropped;
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex, or a worker about to sleep could miss the wake-up.
    stop_.request_stop();
    dropped.swap(jobs_);
  }
  wake_.notify_all();
}

void WorkerPool::run() {
  // Named for process listings and debuggers (at most 15 characters).
  pthread_setname_np(pthread_self(), "Pondrel analyse");
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_.stop_requested() || !jobs_.empty(); });
      if (stop_.stop_requested()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job(stop_.get_token());
  }
}

}  // namespace pondrel
