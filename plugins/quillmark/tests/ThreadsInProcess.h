#pragma once
// The threads of this process as /proc shows them, their names, and how often they went to sleep. Tests find a
// plug-in's threads as those that came with it.
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

namespace kelvara::test {

inline std::set<pid_t> Threads()
{
  std::set<pid_t> ids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec))
    ids.insert(std::stoi(entry.path().filename().string()));
  return ids;
}

// The threads running now, taken as the baseline of a test: one thread is started and joined first, since a
// sanitizer's runtime starts its own helper thread with the process's first new thread and it stays to the end.
inline std::set<pid_t> ThreadsBefore()
{
  std::thread([] {}).join();
  return Threads();
}

// The name the kernel keeps for a thread of this process (at most 15 bytes).
inline std::string ThreadName(pid_t thread)
{
  std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The threads running now that are not in `before`.
inline std::set<pid_t> ThreadsSince(const std::set<pid_t>& before)
{
  std::set<pid_t> added;
  const std::set<pid_t> now = Threads();
  std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::inserter(added, added.end()));
  return added;
}

// True once every thread not in `before` has ended, looking for up to two seconds: a thread that returned may still
// show in /proc for a moment.
inline bool OnlyThreadsOf(const std::set<pid_t>& before)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!ThreadsSince(before).empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Times the threads gave up the processor of their own accord, added up: a thread that polls every millisecond adds
// about a thousand a second, one that sleeps until there is work next to none.
inline long Sleeps(const std::set<pid_t>& threads)
{
  const std::string key = "voluntary_ctxt_switches:";
  long sum = 0;
  for (const pid_t thread : threads) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(key, 0) == 0) sum += std::stol(line.substr(key.size()));
  }
  return sum;
}

// How often the threads went to sleep in 300 ms.
inline long SleepsIn300Ms(const std::set<pid_t>& threads)
{
  const long before = Sleeps(threads);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return Sleeps(threads) - before;
}

}  // namespace kelvara::test
