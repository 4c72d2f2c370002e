/*
 * Checks the recursive instance lock and the background thread that calls a function periodically,
 * optionally while holding that lock. Ticks run on another thread, so what they share with the
 * test is atomic or guarded by a mutex, and progress is awaited with a deadline instead of a fixed
 * sleep. Stop is tried from outside, with the lock held by the caller, and from within a tick.
 */
#include "kit/core/IdleThread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace iplug {
namespace {

using namespace std::chrono_literals;

// Waits up to 5 s for `done`.
template <typename F>
bool Eventually(F done)
{
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  // Asks once more, so a condition met during the last sleep still counts.
  return done();
}

TEST(InstanceLock, IsRecursiveForItsOwnerAndClosedToOthers)
{
  InstanceLock lock;
  lock.lock();
  ASSERT_TRUE(lock.try_lock());  // a host calling back into the instance on the same thread
  bool otherGotIt = true;
  // Needs a second thread: the owner's own try_lock would succeed because the lock is recursive.
  std::thread([&] { otherGotIt = lock.try_lock(); }).join();
  EXPECT_FALSE(otherGotIt);
  lock.unlock();
  std::thread([&] { otherGotIt = lock.try_lock(); }).join();
  EXPECT_FALSE(otherGotIt) << "still held once";
  lock.unlock();
  std::thread([&] {
    otherGotIt = lock.try_lock();
    // Released on the thread that took it, as a recursive lock requires.
    if (otherGotIt) lock.unlock();
  }).join();
  EXPECT_TRUE(otherGotIt);
}

TEST(IdleThread, TicksAtItsPeriodUntilStoppedAndStartsAgain)
{
  std::atomic<int> ticks{0};
  IdleThread idle([&] { ++ticks; }, nullptr, 5ms);
  EXPECT_FALSE(idle.Running());
  idle.Start();
  EXPECT_TRUE(idle.Running());
  EXPECT_TRUE(Eventually([&] { return ticks.load() >= 3; }));
  idle.Stop();
  EXPECT_FALSE(idle.Running());
  const int stopped = ticks.load();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticks.load(), stopped) << "no tick after Stop() returned";
  idle.Start();
  // idle is still running here. It is destroyed before ticks, which was declared earlier, so its
  // last ticks still find the counter alive.
  EXPECT_TRUE(Eventually([&] { return ticks.load() > stopped; }));
}

// What top -H shows for it: the name it was started with, cut where Linux cuts names.
TEST(IdleThread, CarriesTheNameItWasStartedWith)
{
  std::mutex lock;
  std::string seen;
  IdleThread idle(
      [&] {
        // Linux thread names hold 15 characters and a terminating zero, so the long name below
        // ends at "Prod".
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        const std::lock_guard guard(lock);
        seen = name;
      },
      nullptr, 5ms);
  const auto named = [&](const std::string& expected) {
    return Eventually([&] {
      const std::lock_guard guard(lock);
      return seen == expected;
    });
  };
  idle.Start("KVProbeIdle");
  EXPECT_TRUE(named("KVProbeIdle"));
  idle.Stop();
  idle.Start("KVAVeryLongProductIdle");
  EXPECT_TRUE(named("KVAVeryLongProd"));
}

TEST(IdleThread, TicksHoldTheLockAndWaitForTheHostsCalls)
{
  InstanceLock lock;
  std::atomic<bool> hostInside{false}, overlapped{false};
  std::atomic<int> ticks{0};
  IdleThread idle(
    [&] {
      // hostInside changes only under the lock, so a tick that sees it set ran without holding the
      // lock.
      if (hostInside.load()) overlapped = true;
      ++ticks;
    },
    &lock, 1ms);
  idle.Start();
  for (int call = 0; call < 20; ++call) {
    const std::lock_guard<InstanceLock> host(lock);
    hostInside = true;
    // Three tick periods long, which gives an unlocked tick ample chance to be caught.
    std::this_thread::sleep_for(3ms);
    hostInside = false;
  }
  EXPECT_TRUE(Eventually([&] { return ticks.load() >= 3; }));
  EXPECT_FALSE(overlapped.load());
}

TEST(IdleThread, StopsWhileTheCallerHoldsTheLockItWaitsFor)
{
  InstanceLock lock;
  std::atomic<int> ticks{0};
  IdleThread idle([&] { ++ticks; }, &lock, 1ms);
  lock.lock();
  idle.Start();
  std::this_thread::sleep_for(20ms);  // the thread now waits for the lock
  idle.Stop();                         // would never return if it had to wait for a tick
  lock.unlock();
  EXPECT_EQ(ticks.load(), 0);
}

TEST(IdleThread, StopFromInsideATickEndsTheThreadAfterIt)
{
  std::atomic<int> ticks{0};
  IdleThread* self = nullptr;
  IdleThread idle(
    [&] {
      ++ticks;
      self->Stop();  // a host calling back into the instance, which hands idle over, on this very thread
    },
    nullptr, 1ms);
  // Set before Start, so the first tick already finds a valid pointer.
  self = &idle;
  idle.Start();
  EXPECT_TRUE(Eventually([&] { return !idle.Running(); }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks.load(), 1);
}

TEST(IdleThread, ATickThatThrowsIsDropped)
{
  std::atomic<int> ticks{0};
  IdleThread idle(
    [&] {
      ++ticks;
      throw std::runtime_error("idle failed");
    },
    nullptr, 1ms);
  idle.Start();
  // An exception leaving the thread's function would end the process; reaching three ticks shows
  // that the thread also carries on afterwards.
  EXPECT_TRUE(Eventually([&] { return ticks.load() >= 3; }));
}

}  // namespace
}  // namespace iplug
