#pragma once
// Timers plug-ins register with the host; the host's main thread runs them. Callbacks may add or remove timers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace kvhost {

class TimerQueue {
public:
  using Callback = std::function<void()>;

  uint32_t Add(uint32_t periodMs, Callback callback);  // ids start at 1
  bool Remove(uint32_t id);
  void RunDue();  // the timers whose period has passed
  void RunAll();  // every timer once, due or not
  size_t Size() const { return mTimers.size(); }

private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    uint32_t id;
    Clock::duration period;
    Clock::time_point next;
    Callback callback;
  };
  void Run(bool onlyDue);

  std::vector<Timer> mTimers;
  uint32_t mNextId = 1;
};

}  // namespace kvhost
