#pragma once
// An X11 window drawn with GLX: a child of a host's window (editors inside plug-in hosts) or a top-level window
// (standalone programs). The host's Xlib use and ours never share an event queue: the windows of this module on one
// display share a connection of their own and, per screen, one GL context (X11SharedDisplay.h); each window reads
// its own events. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace iplug::window {

class X11SharedDisplay;
struct X11ScreenGL;

using XWindowId = unsigned long;

class X11GLWindow {
public:
  // parent 0 makes a top-level window. The window starts unmapped. Null with the reason in error; a parent that is
  // not a window on the display is refused without disturbing the host.
  static std::unique_ptr<X11GLWindow> Create(XWindowId parent, int width, int height, std::string& error);
  ~X11GLWindow();
  X11GLWindow(const X11GLWindow&) = delete;
  X11GLWindow& operator=(const X11GLWindow&) = delete;

  _XDisplay* Display() const { return mDisplay; }
  XWindowId Id() const { return mWindow; }
  // The shared connection's: the same for every window of this module on the display.
  int ConnectionFd() const;
  // Events read already (for this window or, not yet sorted, any other); the connection's fd no longer signals them.
  bool HasQueuedEvents() const;
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  // Runs body with the context current on this window and gives the previous context (the host's, perhaps) back
  // after.
  bool WithContext(const std::function<void()>& body);
  // Runs body with the context current, on this window or, where that fails (as it may once the host destroyed it),
  // on another of the context's windows; false when none takes it. For freeing GL objects, which outlive a window in the shared
  // context. Only the last window's objects may stay: the context goes with that window.
  bool WithContextAnywhere(const std::function<void()>& body);
  // Shows the back buffer; call inside WithContext.
  void SwapBuffers();
  // Shows the back buffer's rectangles only (x, y, width, height from the top-left corner) where the server can
  // copy a part of it, else all of it; call inside WithContext, on a window that keeps its back buffer.
  void ShowRectangles(const std::vector<std::array<int, 4>>& rects);
  // The back buffer keeps its contents through a swap (the server offered a configuration that copies at a swap).
  bool KeepsBackBuffer() const;

  void SetSize(int width, int height);
  void SetVisible(bool visible);
  // Asks the server whether the window is shown: mapped, and every window above it mapped too. A round trip.
  bool IsShown() const;
  // The size of the window it was made in ({0, 0} for a top-level window or a parent that is gone). A round trip.
  std::array<int, 2> ParentSize() const;
  // A shape from X11's cursor font (XC_...), 0 for the parent's cursor.
  void SetCursorShape(unsigned shape);
  void SetTitle(const std::string& title);
  // Tells a window manager the sizes a top-level window takes (0 for no limit or no aspect ratio).
  void SetSizeHints(int minWidth, int minHeight, int maxWidth, int maxHeight, int aspectWidth, int aspectHeight);
  // Takes the keyboard focus, as a click into the window should.
  void TakeFocus();
  // Hands every event the server has sent for this window to handler, without a round trip (cheap enough for every
  // tick); the window's own bookkeeping (size, close requests) comes first. Events for the connection's other windows
  // go to their queues, for their own calls.
  void ProcessEvents(const std::function<void(const _XEvent&)>& handler);
  // The window manager asked a top-level window to close.
  bool CloseRequested() const { return mCloseRequested; }

private:
  X11GLWindow() = default;
  bool Setup(XWindowId parent, int width, int height, std::string& error);

  std::shared_ptr<X11SharedDisplay> mShared;
  _XDisplay* mDisplay = nullptr;
  const X11ScreenGL* mGL = nullptr;  // the screen's, kept by the shared connection
  int mScreen = 0;
  XWindowId mWindow = 0;
  // The GLX window that draws into mWindow. Made explicitly, so that Mesa keeps its buffers (and a kept back buffer's
  // frame) while the shared context draws other windows; one GLX makes for a window itself goes with the context.
  XWindowId mDrawable = 0;
  XWindowId mParent = 0;
  XWindowId mCursor = 0;
  unsigned mCursorShape = 0;
  unsigned long mDeleteAtom = 0;
  int mWidth = 0, mHeight = 0;
  bool mCloseRequested = false;
  std::vector<_XEvent> mEvents;  // read from the shared connection, not yet handled
};

}  // namespace iplug::window
