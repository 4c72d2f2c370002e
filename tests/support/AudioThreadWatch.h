#pragma once
// What a thread does inside a plug-in's processing that an audio thread must not: allocations and frees (operator
// new and delete, malloc, calloc, realloc and free, from any module of the process), and blocking lock calls (a
// mutex, read-write lock or semaphore taken by waiting for it; a try-lock is none), with those that found the lock
// taken counted apart as waits. Only the thread between EnterProcess and LeaveProcess counts; a test host sets it
// around each call into the plug-in's process.
//
// A test program that links kv_audio_thread_watch gets the counting entry points: in a sanitizer tree the
// sanitizer's allocation hooks, else malloc's family in front of glibc's; the lock functions in front of the
// system's (or the sanitizer's). KV_AUDIO_WATCH_TRACE=1 prints the stack of each counted call (sanitizer trees).
#include <cstdint>
#include <string>

namespace kvtest {

struct AudioThreadCounts {
  int64_t allocations = 0, frees = 0, locks = 0, waits = 0;
  bool None() const { return allocations == 0 && frees == 0 && locks == 0 && waits == 0; }
  AudioThreadCounts operator-(const AudioThreadCounts& earlier) const;
};

void EnterProcess();
void LeaveProcess();
// Counted so far, by every thread that entered.
AudioThreadCounts AudioThreadCountsSoFar();

// "3 allocations, 3 frees, 1 lock (1 wait)", or "nothing".
std::string Describe(const AudioThreadCounts& counts);

}  // namespace kvtest
