#include "WrapperMessageThread.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kelvara::vst3 {

namespace {

void Signal(int fd)
{
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

void Drain(int fd)
{
  uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = read(fd, &value, sizeof value);
}

class Wait;

// Guards the editor count, the wait's existence and its gate's state.
std::mutex stateMutex;
int openEditors = 0;
Wait* current = nullptr;

// The wrapper's thread loops over JUCE's ready descriptors and sleeps 1 ms when none is ready. The gate is always
// ready while armed, so the loop comes here instead and sleeps in poll on the others until one of them is ready.
class Wait final : public juce::DeletedAtShutdown,
                   private juce::LinuxEventLoopInternal::Listener,
                   private juce::Thread::Listener {
public:
  Wait()
  {
    {
      const std::lock_guard lock(stateMutex);
      setArmed(openEditors == 0);
    }
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
    juce::LinuxEventLoop::registerFdCallback(gate, [this](int) { waitForWork(); });
  }

  ~Wait() override
  {
    {
      const std::lock_guard lock(stateMutex);
      current = nullptr;
    }
    juce::LinuxEventLoop::unregisterFdCallback(gate);
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
    close(gate);
    close(wake);
  }

  // Under stateMutex.
  void setArmed(bool on)
  {
    if (on == armed) return;
    armed = on;
    if (on) {
      Signal(gate);
    } else {
      Drain(gate);
      Signal(wake);  // a thread waiting here goes back to the wrapper's loop
    }
  }

private:
  void waitForWork()
  {
    if (!armed) return;
    juce::Thread* thread = juce::Thread::getCurrentThread();
    if (thread == nullptr) {
      // A host's thread serves the gate: it must never wait here, nor find the gate ready again.
      const std::lock_guard lock(stateMutex);
      setArmed(false);
      return;
    }
    // The wrapper hands over by asking its thread to exit and waiting for it: that request ends the wait.
    thread->addListener(this);
    if (!thread->threadShouldExit()) {
      std::vector<pollfd> fds{{wake, POLLIN, 0}};
      for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (fd != gate) fds.push_back({fd, POLLIN, 0});
      poll(fds.data(), fds.size(), -1);
    }
    thread->removeListener(this);
    Drain(wake);
  }

  void exitSignalSent() override { Signal(wake); }
  // A descriptor added meanwhile is not in the running poll.
  void fdCallbacksChanged() override { Signal(wake); }

  const int gate = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> armed{false};
};

}  // namespace

void letWrapperMessageThreadSleep()
{
  juce::MessageManager::callAsync([] {
    {
      const std::lock_guard lock(stateMutex);
      if (current) return;
    }
    // Made on the message thread only, so no second one can come between.
    auto* wait = new Wait();
    const std::lock_guard lock(stateMutex);
    current = wait;
  });
}

void editorOpened()
{
  const std::lock_guard lock(stateMutex);
  if (++openEditors == 1 && current) current->setArmed(false);
}

void editorClosed()
{
  const std::lock_guard lock(stateMutex);
  if (--openEditors == 0 && current) current->setArmed(true);
}

}  // namespace kelvara::vst3
