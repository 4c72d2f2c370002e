#pragma once
// Wall-clock milliseconds since 1970 for note and album times; tests put their own clock in its place.
#include <cstdint>
#include <functional>

namespace kelvara {

int64_t nowMillis();
// An empty function restores the system clock. Not for use while other threads read the clock.
void setClockForTesting(std::function<int64_t()> clock);

}  // namespace kelvara
