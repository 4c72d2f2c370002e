#include "MessageBridge.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

#include "kit/clap/ClapAbiExtras.h"

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace kelvara::clapjuce {

namespace {

namespace abi = iplug::clapabi;

// JUCE's message loop on a thread of our own, for hosts that do not watch descriptors for us.
class OwnMessageThread : public juce::Thread {
public:
  OwnMessageThread() : juce::Thread("JUCE Plugin Message Thread") {}
  ~OwnMessageThread() override { stop(); }

  void start()
  {
    if (isThreadRunning()) return;
    started.reset();
    startThread();
    started.wait(10000);
  }
  void stop()
  {
    if (!isThreadRunning()) return;
    signalThreadShouldExit();
    // The loop sleeps until a message or a descriptor wakes it: an empty message does.
    juce::MessageManager::callAsync([] {});
    stopThread(-1);
  }

private:
  // Sleeps in JUCE's event loop until there is work (a posted message, a timer's message, an X event), so an idle
  // instance costs nothing; polling here woke the thread every millisecond.
  void run() override
  {
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();
    while (!threadShouldExit()) juce::dispatchNextMessageOnSystemQueue(false);
  }
  juce::WaitableEvent started;
};

const abi::HostPosixFdSupport* FdSupport(const clap_host_t* host)
{
  const auto* ext = static_cast<const abi::HostPosixFdSupport*>(host->get_extension(host, abi::kExtPosixFdSupport));
  return ext && ext->register_fd && ext->unregister_fd ? ext : nullptr;
}

class Bridge : private juce::LinuxEventLoopInternal::Listener {
public:
  // JUCE shuts down with the last instance and starts afresh with the next one (hosts make and drop an instance
  // to look at it before the one they keep), forgetting its listeners: the listening lasts from the first host to
  // attach to the last to leave, or the next JUCE's new descriptors (the X display's) would never reach a host.
  void attach(const clap_host_t* host)
  {
    if (hosts.empty()) juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
    hosts.push_back(host);
    if (!watcher) reattach();
    if (!watcher) ownThread.start();
  }

  void detach(const clap_host_t* host)
  {
    const auto it = std::find(hosts.begin(), hosts.end(), host);
    if (it == hosts.end()) return;
    hosts.erase(it);
    if (watcher == host) reattach();
    if (!watcher && !hosts.empty()) ownThread.start();
    if (hosts.empty()) {
      ownThread.stop();
      juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
    }
  }

  bool onHostThread() const { return watcher != nullptr; }

private:
  void fdCallbacksChanged() override
  {
    if (watcher) reattach();
  }

  // Hands every JUCE descriptor to the first host that can watch them, and makes its thread the message thread.
  void reattach()
  {
    if (watcher) {
      if (const auto* fd = FdSupport(watcher))
        for (int d : watched) fd->unregister_fd(watcher, d);
      watched.clear();
      watcher = nullptr;
    }
    for (const clap_host_t* host : hosts) {
      const auto* fd = FdSupport(host);
      if (!fd) continue;
      ownThread.stop();
      juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
      watcher = host;
      for (int d : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (fd->register_fd(host, d, abi::kFdRead | abi::kFdError)) watched.push_back(d);
      return;
    }
  }

  std::vector<const clap_host_t*> hosts;
  const clap_host_t* watcher = nullptr;
  std::vector<int> watched;
  OwnMessageThread ownThread;
};

Bridge& TheBridge()
{
  static Bridge bridge;
  return bridge;
}

}  // namespace

void MessageBridge::attach(const clap_host_t* host) { TheBridge().attach(host); }
void MessageBridge::detach(const clap_host_t* host) { TheBridge().detach(host); }
bool MessageBridge::hostThreadIsMessageThread() { return TheBridge().onHostThread(); }

void MessageBridge::onFd(int fd)
{
  if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
  juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
}

}  // namespace kelvara::clapjuce
