/*
 * Returns the time from a replaceable function held in an atomic pointer, or from the steady clock
 * while none is set.
 */
#include "Clock.h"

#include <atomic>
#include <chrono>

namespace levora {

namespace {
std::atomic<ClockSource> gSource{nullptr};
}

double Now()
{
  if (ClockSource s = gSource.load(std::memory_order_acquire)) return s();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SetClockSource(ClockSource source) { gSource.store(source, std::memory_order_release); }

}  // namespace levora
