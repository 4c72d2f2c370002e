/*
 * Measures the most heap a callable holds at once on the calling thread, through sanitizer
 * allocator hooks that update thread-local counters while counting is on. Without those hooks the
 * result is nullopt and the callable isn't run.
 */
#include "HeapPeak.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DUOVEX_TEST_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DUOVEX_TEST_HEAP_HOOKS 1
#endif
#endif

#ifdef DUOVEX_TEST_HEAP_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace duovex_test {

#ifdef DUOVEX_TEST_HEAP_HOOKS
namespace {

thread_local bool counting = false;
thread_local size_t held = 0;
thread_local size_t peak = 0;

void OnMalloc(const volatile void*, size_t size)
{
  if (!counting) return;
  held += size;
  if (held > peak) peak = held;
}

void OnFree(const volatile void* p)
{
  if (!counting || !p) return;
  const size_t size = __sanitizer_get_allocated_size(p);
  // Stopping at zero keeps the unsigned count from wrapping: with 100 bytes held, freeing an older
  // 160-byte block gives 0.
  held = size > held ? 0 : held - size;  // memory taken before counting began may be freed meanwhile
}

}  // namespace

std::optional<size_t> PeakHeapBytes(const std::function<void()>& run)
{
  // The static installs the hooks once per process and remembers a failure.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  if (!installed) return std::nullopt;
  held = peak = 0;
  counting = true;
  try {
    run();
  } catch (...) {
    // Counting must end on this path too, or later allocations would still be counted.
    counting = false;
    throw;
  }
  counting = false;
  return peak;
}
#else
std::optional<size_t> PeakHeapBytes(const std::function<void()>&) { return std::nullopt; }
#endif

}  // namespace duovex_test
