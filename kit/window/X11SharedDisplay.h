#pragma once
// The X connection and the GLX contexts that all editor windows of this module on one X display share: one
// connection per display (as DISPLAY names it), one context per screen of it, made by the first window and closed
// with the last. A software renderer starts its threads per context and per connection, so ten editors of one product
// cost the threads of one. Products are modules of their own with their own copy of this code: they share nothing.
// The connection's events are read by whichever window asks and kept in the queue of the window they are for, which
// its own editor works through on its own tick: no editor ever runs another's handlers. Main thread only (Xlib and
// GLX are used without locks); the registry of connections is guarded all the same.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace iplug::window {

// Whether the screen's GLX names the extension.
bool HasGLXExtension(Display* display, int screen, const char* name);

// A screen's GL: the configuration every editor window on it is made with, and the one context they all draw with.
struct X11ScreenGL {
  GLXFBConfig config = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  GLXContext context = nullptr;
  // The configuration's swaps copy the back buffer, which then keeps the last frame.
  bool keepsBackBuffer = false;
  // glXCopySubBufferMESA where the server has it and swaps keep the back buffer.
  void (*copySubBuffer)(Display*, GLXDrawable, int, int, int, int) = nullptr;
};

class X11SharedDisplay {
public:
  // The connection to the display DISPLAY names, opened when no window of this module holds one; null with the
  // reason in error.
  static std::shared_ptr<X11SharedDisplay> Acquire(std::string& error);
  // Destroys the contexts (every window's GL objects are gone with them) and closes the connection.
  ~X11SharedDisplay();
  X11SharedDisplay(const X11SharedDisplay&) = delete;
  X11SharedDisplay& operator=(const X11SharedDisplay&) = delete;

  Display* Get() const { return mDisplay; }
  // The screen's configuration and context, made at first use and kept while the connection is open; null with the
  // reason in error.
  const X11ScreenGL* ScreenGL(int screen, std::string& error);

  // From now on the window's events go to queue, which must outlive its removal.
  void AddWindow(Window window, GLXDrawable drawable, int screen, std::vector<XEvent>& queue);
  void RemoveWindow(Window window);
  // Moves every event the server has sent into the queue of the window it is for, without a round trip; events of
  // windows not added are dropped.
  void ReadEvents();
  // Makes the screen's context current on a window of it other than except (GL objects are freed with their context
  // current, and a window the host destroyed can no longer take it); false when no other window does.
  bool MakeCurrentElsewhere(int screen, Window except);

private:
  X11SharedDisplay(Display* display, std::string name) : mDisplay(display), mName(std::move(name)) {}

  struct WindowEntry {
    GLXDrawable drawable;
    int screen;
    std::vector<XEvent>* queue;
  };
  Display* mDisplay;
  std::string mName;
  std::map<int, X11ScreenGL> mScreens;
  std::map<Window, WindowEntry> mWindows;
};

}  // namespace iplug::window
