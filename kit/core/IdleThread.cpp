#include "kit/core/IdleThread.h"

#include <algorithm>

#include "platform/ThreadName.h"

namespace iplug {

// ---- InstanceLock --------------------------------------------------------------------------------------------------

void InstanceLock::lock()
{
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(mMutex);
  if (mOwner == self) {
    ++mDepth;
    return;
  }
  mReleased.wait(guard, [this] { return mDepth == 0; });
  mOwner = self;
  mDepth = 1;
}

bool InstanceLock::try_lock()
{
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard guard(mMutex);
  if (mDepth > 0 && mOwner != self) return false;
  mOwner = self;
  ++mDepth;
  return true;
}

void InstanceLock::unlock()
{
  std::lock_guard guard(mMutex);
  if (mDepth == 0 || mOwner != std::this_thread::get_id()) return;  // not ours: nothing to release
  if (--mDepth > 0) return;
  mOwner = std::thread::id();
  mReleased.notify_all();
}

bool InstanceLock::LockUnless(const std::atomic<bool>& stop)
{
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(mMutex);
  if (mOwner == self && mDepth > 0) {
    ++mDepth;
    return true;
  }
  mReleased.wait(guard, [&] { return mDepth == 0 || stop.load(); });
  if (stop.load()) return false;
  mOwner = self;
  mDepth = 1;
  return true;
}

void InstanceLock::WakeWaiters()
{
  // Taking the mutex orders this after a waiter's check of its stop flag, so the wake-up cannot be missed.
  std::lock_guard guard(mMutex);
  mReleased.notify_all();
}

// ---- IdleThread ----------------------------------------------------------------------------------------------------

IdleThread::IdleThread(std::function<void()> tick, InstanceLock* lock, std::chrono::milliseconds period)
    : mTick(std::move(tick)), mLock(lock), mPeriod(period)
{
}

IdleThread::~IdleThread() { Stop(); }

// On the idle thread itself neither touches mThread, which its owner may be assigning meanwhile.
void IdleThread::Start(const std::string& threadName)
{
  if (OnIdleThread()) {  // stopped from inside its own tick and started again before the tick ended
    mStop.store(false);
    return;
  }
  if (mThread.joinable()) {
    if (!mStop.load()) return;
    mThread.join();
  }
  mStop.store(false);
  mThreadName = threadName;
  mThread = std::thread([this] { Loop(); });
}

void IdleThread::Stop()
{
  const bool self = OnIdleThread();
  if (!self && !mThread.joinable()) return;
  {
    std::lock_guard guard(mWaitMutex);
    mStop.store(true);
  }
  mWake.notify_all();
  if (mLock) mLock->WakeWaiters();
  if (!self) mThread.join();
}

void IdleThread::Loop()
{
  if (!mThreadName.empty()) kv::platform::NameThisThread(mThreadName);
  mIdleId.store(std::this_thread::get_id());
  // Thread ids are reused: once this thread ends, no other thread may pass for it.
  struct Forget {
    std::atomic<std::thread::id>& id;
    ~Forget() { id.store(std::thread::id()); }
  } forget{mIdleId};
  auto next = std::chrono::steady_clock::now() + mPeriod;
  std::unique_lock wait(mWaitMutex);
  while (!mWake.wait_until(wait, next, [this] { return mStop.load(); })) {
    wait.unlock();
    if (mLock && !mLock->LockUnless(mStop)) return;
    // Stop() may have come while this thread waited for the lock; no tick after it.
    if (!mStop.load()) {
      try {
        mTick();
      } catch (...) {
      }
    }
    if (mLock) mLock->unlock();
    // A tick that overran starts the next period now rather than catching up with a burst.
    next = std::max(next + mPeriod, std::chrono::steady_clock::now());
    wait.lock();
  }
}

}  // namespace iplug
