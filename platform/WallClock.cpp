/*
 * Reads CLOCK_REALTIME, which can jump either way when the clock is set.
 */
#include "WallClock.h"

#include <ctime>

namespace kv::platform {

int64_t WallClockMs()
{
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000 + int64_t(ts.tv_nsec) / 1000000;
}

}  // namespace kv::platform
