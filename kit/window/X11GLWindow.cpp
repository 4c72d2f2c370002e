#include "X11GLWindow.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

#include "X11ErrorScope.h"
#include "X11MapState.h"
#include "X11SharedDisplay.h"

namespace iplug::window {

namespace {

// Lets an embedding host that speaks the XEmbed protocol know whether the window wants to be mapped.
void SetXEmbedInfo(Display* display, Window window, bool mapped)
{
  const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
  const long data[2] = {0, mapped ? 1 : 0};
  XChangeProperty(display, window, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(data), 2);
}

// Frames wait for nobody: a swap that blocked on the display's refresh would stall the host's main loop. Call with
// the drawable current.
void DisableSwapWait(Display* display, int screen, GLXDrawable drawable)
{
  using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
  using SwapIntervalMESA = int (*)(unsigned);
  if (auto ext = reinterpret_cast<SwapIntervalEXT>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")))) {
    if (HasGLXExtension(display, screen, "GLX_EXT_swap_control")) {
      ext(display, drawable, 0);
      return;
    }
  }
  if (auto mesa = reinterpret_cast<SwapIntervalMESA>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
    mesa(0);
}

// The context current before ours (a host's own, perhaps), to give back after drawing.
struct CurrentContext {
  Display* display = glXGetCurrentDisplay();
  GLXDrawable draw = glXGetCurrentDrawable();
  GLXDrawable read = glXGetCurrentReadDrawable();
  GLXContext context = glXGetCurrentContext();

  void Restore(Display* ours) const
  {
    if (context && display) glXMakeContextCurrent(display, draw, read, context);
    else glXMakeCurrent(ours, None, nullptr);
  }
};

// Runs body with the context makeCurrent made current, and gives the previous context back after (also when body
// throws, or the context could not be made current).
bool RunInContext(Display* ours, const std::function<bool()>& makeCurrent, const std::function<void()>& body)
{
  const CurrentContext previous;
  if (!makeCurrent()) {
    previous.Restore(ours);
    return false;
  }
  try {
    body();
  } catch (...) {
    previous.Restore(ours);
    throw;
  }
  previous.Restore(ours);
  return true;
}

constexpr long kEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                            FocusChangeMask | VisibilityChangeMask;

}  // namespace

std::unique_ptr<X11GLWindow> X11GLWindow::Create(XWindowId parent, int width, int height, std::string& error)
{
  std::unique_ptr<X11GLWindow> window(new X11GLWindow());
  if (!window->Setup(parent, std::max(width, 1), std::max(height, 1), error)) return nullptr;
  return window;
}

bool X11GLWindow::Setup(XWindowId parent, int width, int height, std::string& error)
{
  mShared = X11SharedDisplay::Acquire(error);
  if (!mShared) return false;
  mDisplay = mShared->Get();
  const X11ErrorScope errors(mDisplay, true);

  mScreen = DefaultScreen(mDisplay);
  if (parent != 0) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(mDisplay, parent, &attributes) || errors.Errors() != 0) {
      error = "the host's parent is not a window on this X display";
      return false;
    }
    mScreen = XScreenNumberOfScreen(attributes.screen);
  }
  mGL = mShared->ScreenGL(mScreen, error);
  if (!mGL) return false;

  const Window root = RootWindow(mDisplay, mScreen);
  XSetWindowAttributes set{};
  set.colormap = mGL->colormap;
  set.event_mask = kEventMask;
  set.border_pixel = 0;
  set.background_pixmap = None;  // no flash of the default background before the first frame
  const int errorsBefore = errors.Errors();
  mWindow = XCreateWindow(mDisplay, parent != 0 ? parent : root, 0, 0, unsigned(width), unsigned(height), 0,
                          mGL->depth, InputOutput, mGL->visual,
                          CWColormap | CWEventMask | CWBorderPixel | CWBackPixmap, &set);
  if (errors.Errors() != errorsBefore) {
    mWindow = 0;  // the server refused it; there is nothing to destroy
    error = "cannot create the X11 window";
    return false;
  }
  mWidth = width;
  mHeight = height;
  mParent = parent;

  if (parent != 0) {
    SetXEmbedInfo(mDisplay, mWindow, false);
  } else {
    Atom deleteAtom = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(mDisplay, mWindow, &deleteAtom, 1);
    mDeleteAtom = deleteAtom;
  }

  mDrawable = glXCreateWindow(mDisplay, mGL->config, mWindow, nullptr);
  if (!mDrawable || errors.Errors() != errorsBefore) {
    mDrawable = 0;
    error = "cannot create a GLX window";
    return false;
  }
  mShared->AddWindow(mWindow, mDrawable, mScreen, mEvents);
  if (!WithContext([this] { DisableSwapWait(mDisplay, mScreen, mDrawable); })) {
    error = "cannot make the GLX context current";
    return false;
  }
  return true;
}

X11GLWindow::~X11GLWindow()
{
  if (!mShared) return;
  const X11ErrorScope errors(mDisplay, true);
  if (mDrawable) {
    if (glXGetCurrentDrawable() == mDrawable) glXMakeCurrent(mDisplay, None, nullptr);
    glXDestroyWindow(mDisplay, mDrawable);
  }
  if (mWindow) {
    mShared->RemoveWindow(mWindow);
    // The host may have destroyed its parent, and our window with it, already: the scope swallows that error.
    XDestroyWindow(mDisplay, mWindow);
  }
  if (mCursor) XFreeCursor(mDisplay, mCursor);
  // The last window closes the connection once the scope is over (the shared display's own destructor).
}

int X11GLWindow::ConnectionFd() const { return ConnectionNumber(mDisplay); }

bool X11GLWindow::HasQueuedEvents() const { return !mEvents.empty() || XQLength(mDisplay) > 0; }

bool X11GLWindow::KeepsBackBuffer() const { return mGL->keepsBackBuffer; }

bool X11GLWindow::WithContext(const std::function<void()>& body)
{
  const X11ErrorScope errors(mDisplay, true);
  if (glXGetCurrentContext() == mGL->context && glXGetCurrentDrawable() == mDrawable) {
    body();
    return true;
  }
  return RunInContext(
    mDisplay, [this] { return glXMakeContextCurrent(mDisplay, mDrawable, mDrawable, mGL->context) == True; }, body);
}

bool X11GLWindow::WithContextAnywhere(const std::function<void()>& body)
{
  if (WithContext(body)) return true;
  const X11ErrorScope errors(mDisplay, true);
  return RunInContext(mDisplay, [this] { return mShared->MakeCurrentElsewhere(mScreen, mWindow); }, body);
}

void X11GLWindow::SwapBuffers() { glXSwapBuffers(mDisplay, mDrawable); }

void X11GLWindow::ShowRectangles(const std::vector<std::array<int, 4>>& rects)
{
  if (!mGL->copySubBuffer) {
    SwapBuffers();
    return;
  }
  for (const auto& [x, y, w, h] : rects) mGL->copySubBuffer(mDisplay, mDrawable, x, mHeight - y - h, w, h);
}

void X11GLWindow::SetSize(int width, int height)
{
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == mWidth && height == mHeight) return;
  mWidth = width;
  mHeight = height;
  // The scope's closing round trip also makes the size real before the host reads the geometry.
  const X11ErrorScope errors(mDisplay);
  XResizeWindow(mDisplay, mWindow, unsigned(width), unsigned(height));
}

void X11GLWindow::SetVisible(bool visible)
{
  const X11ErrorScope errors(mDisplay);
  if (mDeleteAtom == 0) SetXEmbedInfo(mDisplay, mWindow, visible);
  if (visible) XMapRaised(mDisplay, mWindow);
  else XUnmapWindow(mDisplay, mWindow);
}

bool X11GLWindow::IsShown() const
{
  const X11ErrorScope errors(mDisplay);
  return WindowViewable(mDisplay, mWindow);
}

std::array<int, 2> X11GLWindow::ParentSize() const
{
  if (mParent == 0) return {0, 0};
  const X11ErrorScope errors(mDisplay);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(mDisplay, mParent, &attributes) || errors.Errors() != 0) return {0, 0};
  return {attributes.width, attributes.height};
}

void X11GLWindow::SetCursorShape(unsigned shape)
{
  if (shape == mCursorShape) return;
  mCursorShape = shape;
  const X11ErrorScope errors(mDisplay);
  if (mCursor) XFreeCursor(mDisplay, mCursor);
  mCursor = shape ? XCreateFontCursor(mDisplay, shape) : 0;
  if (mCursor) XDefineCursor(mDisplay, mWindow, mCursor);
  else XUndefineCursor(mDisplay, mWindow);
}

void X11GLWindow::SetTitle(const std::string& title)
{
  const X11ErrorScope errors(mDisplay);
  XStoreName(mDisplay, mWindow, title.c_str());
  const Atom utf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
  XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
}

void X11GLWindow::SetSizeHints(int minWidth, int minHeight, int maxWidth, int maxHeight, int aspectWidth,
                               int aspectHeight)
{
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  const X11ErrorScope errors(mDisplay);
  if (minWidth > 0 && minHeight > 0) {
    hints->flags |= PMinSize;
    hints->min_width = minWidth;
    hints->min_height = minHeight;
  }
  if (maxWidth > 0 && maxHeight > 0) {
    hints->flags |= PMaxSize;
    hints->max_width = maxWidth;
    hints->max_height = maxHeight;
  }
  if (aspectWidth > 0 && aspectHeight > 0) {
    hints->flags |= PAspect;
    hints->min_aspect.x = hints->max_aspect.x = aspectWidth;
    hints->min_aspect.y = hints->max_aspect.y = aspectHeight;
  }
  XSetWMNormalHints(mDisplay, mWindow, hints);
  XFree(hints);
}

void X11GLWindow::TakeFocus()
{
  const X11ErrorScope errors(mDisplay);
  // Focus on a window that is not viewable is an error; the scope keeps a late unmap harmless.
  if (WindowViewable(mDisplay, mWindow))
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
}

void X11GLWindow::ProcessEvents(const std::function<void(const _XEvent&)>& handler)
{
  const X11ErrorScope errors(mDisplay);
  mShared->ReadEvents();
  while (!mEvents.empty()) {
    // Taken out first: a handler may read the connection again.
    std::vector<XEvent> events;
    events.swap(mEvents);
    for (const XEvent& event : events) {
      if (event.type == ConfigureNotify && event.xconfigure.window == mWindow && mDeleteAtom != 0) {
        // A window manager sizes top-level windows; a child keeps the size we gave it.
        mWidth = event.xconfigure.width;
        mHeight = event.xconfigure.height;
      } else if (event.type == ClientMessage && mDeleteAtom != 0 && Atom(event.xclient.data.l[0]) == mDeleteAtom) {
        mCloseRequested = true;
      }
      handler(event);
    }
  }
}

}  // namespace iplug::window
