#pragma once
// Xlib's default error handler ends the process, and a host must never die of our requests (a parent the host has
// already destroyed, a bad window id). While our code talks to the server, a handler of ours counts the errors of our
// connection and passes every other connection's errors on to the handler it stands in for. It is in place only
// during our calls (main thread), so no handler of ours outlives them, nor this module.
#include <X11/Xlib.h>

namespace iplug::window {

class X11ErrorScope {
public:
  // GL talks to the server on our connection past Xlib's request counters: a scope around GL calls always ends with
  // a round trip. Otherwise only requests still unanswered need one, so a scope that only reads events costs none.
  explicit X11ErrorScope(Display* display, bool gl = false) : mDisplay(display), mGl(gl)
  {
    if (sDepth++ > 0) return;
    sDisplay = display;
    sErrors = 0;
    sPrevious = XSetErrorHandler(Count);
  }
  ~X11ErrorScope()
  {
    // Errors of what we asked for arrive now, while we still listen.
    if (mGl || LastKnownRequestProcessed(mDisplay) + 1 < NextRequest(mDisplay)) XSync(mDisplay, False);
    if (--sDepth > 0) return;
    XSetErrorHandler(sPrevious);
    sDisplay = nullptr;
  }
  X11ErrorScope(const X11ErrorScope&) = delete;
  X11ErrorScope& operator=(const X11ErrorScope&) = delete;

  // Errors of our connection so far in this scope, after a round trip that makes the server report them all.
  int Errors() const
  {
    XSync(mDisplay, False);
    return sErrors;
  }

private:
  static int Count(Display* display, XErrorEvent* event)
  {
    if (display == sDisplay) {
      ++sErrors;
      return 0;
    }
    return sPrevious ? sPrevious(display, event) : 0;
  }

  Display* mDisplay;
  bool mGl;
  static inline int sDepth = 0;
  static inline Display* sDisplay = nullptr;
  static inline int sErrors = 0;
  static inline XErrorHandler sPrevious = nullptr;
};

}  // namespace iplug::window
