/*
 * Counts the allocations, frees, blocking locks and waits that a thread makes between EnterProcess
 * and LeaveProcess. The entry points defined here stand in front of the system's (or register with
 * the sanitizer) for the whole process, and Count drops a call unless the calling thread's own
 * flag is set. Lock functions find the real function through Next and take the lock through
 * Locked. The counters are shared by all threads and are not set back, so a test takes
 * AudioThreadCountsSoFar before and after and subtracts.
 */
#include "AudioThreadWatch.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdlib.h>

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_WATCH_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_WATCH_SANITIZER 1
#endif

#ifdef KV_WATCH_SANITIZER
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Constant initialisation matters here: the entry points below can be called before this file's
// dynamic initialisers would have run.
constinit thread_local bool tInside = false;
constinit thread_local bool tTracing = false;  // printing a trace: what that allocates is not the plug-in's
std::atomic<int64_t> gAllocations{0}, gFrees{0}, gLocks{0}, gWaits{0};

#ifdef KV_WATCH_SANITIZER
bool Tracing()
{
  // Read once, so a later change of the environment has no effect. "1" turns it on; unset, empty,
  // "0" or "01" leave it off.
  static const bool on = [] {
    const char* v = getenv("KV_AUDIO_WATCH_TRACE");
    return v && *v && *v != '0';
  }();
  return on;
}
#endif

// Relaxed order is enough, as the counters are plain tallies that order no other memory.
void Count(std::atomic<int64_t>& counter)
{
  if (!tInside || tTracing) return;
  counter.fetch_add(1, std::memory_order_relaxed);
#ifdef KV_WATCH_SANITIZER
  if (Tracing()) {
    // Printing the stack may allocate and lock itself. The flag makes those nested calls return
    // early from Count, which would otherwise recurse without end.
    tTracing = true;
    __sanitizer_print_stack_trace();
    tTracing = false;
  }
#endif
}

#ifdef KV_WATCH_SANITIZER
void OnAllocate(const volatile void*, size_t) { Count(gAllocations); }
void OnFree(const volatile void* p)
{
  if (p) Count(gFrees);
}
// The initialiser is what counts: it registers the hooks at start-up, and the value itself is not
// read.
[[maybe_unused]] const int gHooks = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree);
#endif

// The function a name stands for after this program's own definition: a sanitizer's interceptor when it has one
// (so it still sees the call), else the system's. Found on first use without a guarded static, which could lock.
template <typename F>
F Next(std::atomic<F>& found, F interceptor, const char* name)
{
  // Two threads may both find null and both look the name up; they store the same pointer, so the
  // race costs only a second lookup.
  F f = found.load(std::memory_order_acquire);
  if (!f) {
    f = interceptor ? interceptor : reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    found.store(f, std::memory_order_release);
  }
  return f;
}
constinit std::atomic<int (*)(pthread_mutex_t*)> gMutexLock{nullptr};
constinit std::atomic<int (*)(pthread_rwlock_t*)> gReadLock{nullptr}, gWriteLock{nullptr};
constinit std::atomic<int (*)(sem_t*)> gSemWait{nullptr};

// Takes a lock the blocking way after one try, so a taken lock counts as a wait.
template <typename Try, typename Take, typename... A>
int Locked(Try tryTake, Take take, A... lock)
{
  // A free lock gives locks +1 and returns from the try. A taken one gives locks +1 and waits +1,
  // then blocks in take, whose result goes to the caller. Outside the watched stretch the call
  // goes straight to take.
  if (tInside && !tTracing) {
    Count(gLocks);
    if (tryTake(lock...) == 0) return 0;
    Count(gWaits);
  }
  return take(lock...);
}

}  // namespace

extern "C" {
// Weak, so without a sanitizer these addresses are null and Next falls back to dlsym.
int __interceptor_pthread_mutex_lock(pthread_mutex_t*) __attribute__((weak));
int __interceptor_pthread_rwlock_rdlock(pthread_rwlock_t*) __attribute__((weak));
int __interceptor_pthread_rwlock_wrlock(pthread_rwlock_t*) __attribute__((weak));
int __interceptor_sem_wait(sem_t*) __attribute__((weak));

int pthread_mutex_lock(pthread_mutex_t* m)
{
  const auto next = Next(gMutexLock, &__interceptor_pthread_mutex_lock, "pthread_mutex_lock");
  return Locked(pthread_mutex_trylock, next, m);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
  const auto next = Next(gReadLock, &__interceptor_pthread_rwlock_rdlock, "pthread_rwlock_rdlock");
  return Locked(pthread_rwlock_tryrdlock, next, l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
  const auto next = Next(gWriteLock, &__interceptor_pthread_rwlock_wrlock, "pthread_rwlock_wrlock");
  return Locked(pthread_rwlock_trywrlock, next, l);
}

int sem_wait(sem_t* s)
{
  const auto next = Next(gSemWait, &__interceptor_sem_wait, "sem_wait");
  return Locked(sem_trywait, next, s);
}

#ifndef KV_WATCH_SANITIZER
// glibc's allocator behind counting entry points; operator new and delete come here through malloc and free.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t size)
{
  Count(gAllocations);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
  Count(gAllocations);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
  // realloc(p, 64) counts as one allocation and one free, realloc(nullptr, 64) as one allocation
  // only.
  Count(gAllocations);
  if (p) Count(gFrees);
  return __libc_realloc(p, size);
}
void free(void* p)
{
  // Freeing null releases nothing and is not counted.
  if (p) Count(gFrees);
  __libc_free(p);
}
#endif
}

namespace kvtest {

AudioThreadCounts AudioThreadCounts::operator-(const AudioThreadCounts& e) const
{
  return {allocations - e.allocations, frees - e.frees, locks - e.locks, waits - e.waits};
}

void EnterProcess() { tInside = true; }
void LeaveProcess() { tInside = false; }

AudioThreadCounts AudioThreadCountsSoFar()
{
  // Four separate loads: while another thread is counting, the values need not belong to one
  // instant.
  return {gAllocations.load(), gFrees.load(), gLocks.load(), gWaits.load()};
}

std::string Describe(const AudioThreadCounts& c)
{
  if (c.None()) return "nothing";
  const auto part = [](int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = part(c.allocations, "allocation", "allocations") + ", " + part(c.frees, "free", "frees") + ", " +
                     part(c.locks, "lock", "locks");
  // Each wait is also one of the locks, so it stands in brackets behind them instead of as a
  // further item.
  if (c.waits > 0) text += " (" + part(c.waits, "wait", "waits") + ")";
  return text;
}

}  // namespace kvtest
