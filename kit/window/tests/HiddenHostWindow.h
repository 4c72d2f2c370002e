#pragma once
// What an embedded editor costs its host while the host hides the window around it, one check for both formats:
// the editor's ticks draw nothing and ask the server next to nothing (no round trip per tick), also while the
// editor has something new to show on every tick, and the first tick after the host shows its window draws.
#include <functional>

#include "X11TestDisplay.h"

namespace kvtest {

struct EmbeddedEditor {
  unsigned long parent = 0;     // the host's window, mapped
  unsigned long child = 0;      // the editor's window inside it
  int fd = -1;                  // the editor's X connection, as the host watches it
  std::function<void()> turn;   // one turn of the host's loop: the watched fd, then the timers
  std::function<void()> change; // a host change that the editor shows from the next turn on
};

void CheckHiddenHostWindow(X11TestDisplay& x, const EmbeddedEditor& editor);

}  // namespace kvtest
