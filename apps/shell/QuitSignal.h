#pragma once
// SIGTERM for the program's main loop. The signal is blocked in every thread and read from a signalfd: a handler
// run on one of the audio library's threads (JACK's process or notification thread) interrupts that thread's wait
// and leaves the client unable to leave the server's graph, so the program would hang on its way out.
#include <functional>

namespace iplug {

class QuitSignal {
public:
  // Blocks SIGTERM in the calling thread. Made first in main, before any thread starts: threads inherit the mask.
  QuitSignal();
  ~QuitSignal();
  QuitSignal(const QuitSignal&) = delete;
  QuitSignal& operator=(const QuitSignal&) = delete;

  // Calls onSignal from the default main context (also inside modal dialogs) whenever SIGTERM arrives.
  void Watch(std::function<void()> onSignal);

private:
  int mFd = -1;
  unsigned mWatch = 0;
  std::function<void()> mOnSignal;
};

}  // namespace iplug
