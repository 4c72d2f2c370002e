#pragma once
// Whether a plug-in's threads come to rest: on a loaded machine a thread starts later and runs its first messages
// later than on an idle one, so the tests wait for the quiet they check instead of a fixed time first.
#include <chrono>
#include <set>

#include "ThreadsInProcess.h"

namespace kelvara::test {

// The fewest sleeps in 300 ms of the threads that came since `before`, measured until a count falls below
// `fewerThan`, for up to half a minute (a bound for a loaded machine); -1 when no such thread ran. The threads are
// looked up again each time, as one may start late; a measure during which one came or went counts for nothing. A
// thread that polls never gets below the mark.
inline long SleepsIn300MsOnceAtRest(const std::set<pid_t>& before, long fewerThan)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  long fewest = -1;
  do {
    const std::set<pid_t> threads = ThreadsSince(before);
    const long sleeps = SleepsIn300Ms(threads);
    if (!threads.empty() && ThreadsSince(before) == threads && (fewest < 0 || sleeps < fewest)) fewest = sleeps;
  } while ((fewest < 0 || fewest >= fewerThan) && std::chrono::steady_clock::now() < deadline);
  return fewest;
}

}  // namespace kelvara::test
