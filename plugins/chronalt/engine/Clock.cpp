/*
 * Gives steady and wall time in seconds from the system clocks, or from a function installed in
 * their place.
 */
#include "Clock.h"

#include <atomic>
#include <chrono>

namespace chronalt {

namespace {
std::atomic<ClockSource> gSteady{nullptr};
std::atomic<ClockSource> gWall{nullptr};
}  // namespace

double SteadySeconds()
{
  // Loaded once, so a source reset to null meanwhile cannot be called as null.
  if (ClockSource s = gSteady.load(std::memory_order_acquire)) return s();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyMicros() { return int64_t(SteadySeconds() * 1e6); }

double WallSeconds()
{
  if (ClockSource s = gWall.load(std::memory_order_acquire)) return s();
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // 1234567890 ns becomes 12345678 ticks, then 1.2345678 s.
  return double(ticks / 100) * 1e-7;  // 100-ns resolution
}

// Null brings the system clock back.
void SetSteadyClockSource(ClockSource source) { gSteady.store(source, std::memory_order_release); }
void SetWallClockSource(ClockSource source) { gWall.store(source, std::memory_order_release); }

}  // namespace chronalt
