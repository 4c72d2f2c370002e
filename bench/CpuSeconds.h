#pragma once
// CPU time of the process (every thread, a software renderer's included) or of the calling thread, in seconds.
#include <time.h>

namespace kv_bench {

inline double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace kv_bench
