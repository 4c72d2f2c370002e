#pragma once
// The kit's own idle clock, for hosts that offer a plug-in no timer (a VST3 host whose run loop comes only with an
// open editor, a CLAP host without timer-support), and the lock that keeps an instance's idle work apart from the
// host's calls into that instance.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace iplug {

// One instance's lock. Recursive, because a host may call back into the instance from inside a callback the
// instance made on the same thread. Never taken on the audio thread.
class InstanceLock {
public:
  void lock();
  bool try_lock();
  void unlock();
  // Like lock(), but gives up, false, once `stop` is set and WakeWaiters() called: a thread that waits for the
  // lock can be told to end while another thread holds it.
  bool LockUnless(const std::atomic<bool>& stop);
  void WakeWaiters();

private:
  std::mutex mMutex;
  std::condition_variable mReleased;
  std::thread::id mOwner;
  int mDepth = 0;
};

// Calls `tick` about every period on a thread of its own, holding `lock` (when given) while it runs, from Start()
// until Stop(). A tick that throws is dropped; the next one comes as usual.
class IdleThread {
public:
  static constexpr std::chrono::milliseconds kPeriod{33};  // what hosts' idle timers run at

  explicit IdleThread(std::function<void()> tick, InstanceLock* lock = nullptr,
                      std::chrono::milliseconds period = kPeriod);
  ~IdleThread();  // stops
  IdleThread(const IdleThread&) = delete;
  IdleThread& operator=(const IdleThread&) = delete;

  // One caller at a time (the owner's host calls), the lock held or not. Stop() returns once no tick runs any
  // more, except on the idle thread itself (a host calling back from inside a tick): that thread ends after the tick.
  // A thread that Start() starts carries threadName (platform/ThreadName.h); an empty one keeps the starter's.
  void Start(const std::string& threadName = {});
  void Stop();
  bool Running() const { return !mStop.load(); }
  bool OnIdleThread() const { return std::this_thread::get_id() == mIdleId.load(); }

private:
  void Loop();

  std::function<void()> mTick;
  InstanceLock* mLock;
  std::chrono::milliseconds mPeriod;
  std::string mThreadName;  // written only while no thread runs
  std::mutex mWaitMutex;
  std::condition_variable mWake;
  std::atomic<bool> mStop{true};
  std::atomic<std::thread::id> mIdleId{};  // set by the thread itself, so no one reads mThread while it is assigned
  std::thread mThread;
};

}  // namespace iplug
