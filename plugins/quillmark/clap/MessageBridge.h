#pragma once
// Where JUCE's messages run inside a CLAP host: on the host's main thread when some host instance watches JUCE's
// file descriptors for us (posix-fd-support), else on JUCE's own plug-in message thread. Broadcasts, timers and
// the album poll thus run with or without an open editor.
#include <clap/host.h>

namespace kelvara::clapjuce {

class MessageBridge {
public:
  // Main thread. Instances attach on init and detach before they are destroyed.
  static void attach(const clap_host_t* host);
  static void detach(const clap_host_t* host);
  // The host saw activity on one of the descriptors it watches for us.
  static void onFd(int fd);
  // True while JUCE's messages run on the host's main thread.
  static bool hostThreadIsMessageThread();
};

}  // namespace kelvara::clapjuce
