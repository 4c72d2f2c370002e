#include "X11GLWindow.h"

#include "ExtensionList.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace iplug::window {

namespace {

// Xlib's default error handler ends the process, and a host must never die of our requests (a parent the host has
// already destroyed, a bad window id). While our code talks to the server, a handler of ours counts the errors of our
// connection and passes every other connection's errors on to the handler it stands in for. It is in place only
// during our calls (main thread), so no handler of ours outlives them, nor this module.
class ErrorScope {
public:
  // GL talks to the server on our connection past Xlib's request counters: a scope around GL calls always ends with
  // a round trip. Otherwise only requests still unanswered need one, so a scope that only reads events costs none.
  explicit ErrorScope(Display* display, bool gl = false) : mDisplay(display), mGl(gl)
  {
    if (sDepth++ > 0) return;
    sDisplay = display;
    sErrors = 0;
    sPrevious = XSetErrorHandler(Count);
  }
  ~ErrorScope()
  {
    // Errors of what we asked for arrive now, while we still listen.
    if (mGl || LastKnownRequestProcessed(mDisplay) + 1 < NextRequest(mDisplay)) XSync(mDisplay, False);
    if (--sDepth > 0) return;
    XSetErrorHandler(sPrevious);
    sDisplay = nullptr;
  }
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;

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

// Lets an embedding host that speaks the XEmbed protocol know whether the window wants to be mapped.
void SetXEmbedInfo(Display* display, Window window, bool mapped)
{
  const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
  const long data[2] = {0, mapped ? 1 : 0};
  XChangeProperty(display, window, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(data), 2);
}

bool HasGLXExtension(Display* display, int screen, const char* name)
{
  return HasExtension(glXQueryExtensionsString(display, screen), name);
}

// Frames wait for nobody: a swap that blocked on the display's refresh would stall the host's main loop.
void DisableSwapWait(Display* display, Window window)
{
  using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
  using SwapIntervalMESA = int (*)(unsigned);
  if (auto ext = reinterpret_cast<SwapIntervalEXT>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")))) {
    if (HasGLXExtension(display, DefaultScreen(display), "GLX_EXT_swap_control")) {
      ext(display, window, 0);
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
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay) {
    error = "cannot connect to the X server";
    return false;
  }
  const ErrorScope errors(mDisplay, true);

  int screen = DefaultScreen(mDisplay);
  if (parent != 0) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(mDisplay, parent, &attributes) || errors.Errors() != 0) {
      error = "the host's parent is not a window on this X display";
      return false;
    }
    screen = XScreenNumberOfScreen(attributes.screen);
  }

  int glxMajor = 0, glxMinor = 0;
  if (!glXQueryVersion(mDisplay, &glxMajor, &glxMinor) || glxMajor < 1 || (glxMajor == 1 && glxMinor < 3)) {
    error = "the X server offers no GLX 1.3";
    return false;
  }
  // NanoVG fills shapes through the stencil buffer. A configuration whose swap copies the back buffer comes first
  // where the server offers one: a frame then needs only its changed parts drawn.
  int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                      GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                      GLX_STENCIL_SIZE, 8, GLX_SWAP_METHOD_OML, GLX_SWAP_COPY_OML, None};
  int count = 0;
  GLXFBConfig* configs = nullptr;
  if (HasGLXExtension(mDisplay, screen, "GLX_OML_swap_method")) {
    configs = glXChooseFBConfig(mDisplay, screen, attributes, &count);
    if (configs && count < 1) {
      XFree(configs);
      configs = nullptr;
    }
    mKeepsBackBuffer = configs != nullptr;
  }
  // Copying the changed part of a kept back buffer costs the server that part only, where a swap copies all of it.
  if (mKeepsBackBuffer && HasGLXExtension(mDisplay, screen, "GLX_MESA_copy_sub_buffer"))
    mCopySubBuffer = reinterpret_cast<decltype(mCopySubBuffer)>(
      glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
  if (!configs) {
    attributes[std::size(attributes) - 3] = None;
    configs = glXChooseFBConfig(mDisplay, screen, attributes, &count);
  }
  if (!configs || count < 1) {
    if (configs) XFree(configs);
    error = "no GLX configuration with RGB, stencil and double buffering";
    return false;
  }
  GLXFBConfig config = configs[0];
  XFree(configs);
  XVisualInfo* visual = glXGetVisualFromFBConfig(mDisplay, config);
  if (!visual) {
    error = "the GLX configuration has no X visual";
    return false;
  }

  const Window root = RootWindow(mDisplay, screen);
  mColormap = XCreateColormap(mDisplay, root, visual->visual, AllocNone);
  XSetWindowAttributes set{};
  set.colormap = mColormap;
  set.event_mask = kEventMask;
  set.border_pixel = 0;
  set.background_pixmap = None;  // no flash of the default background before the first frame
  mWindow = XCreateWindow(mDisplay, parent != 0 ? parent : root, 0, 0, unsigned(width), unsigned(height), 0,
                          visual->depth, InputOutput, visual->visual,
                          CWColormap | CWEventMask | CWBorderPixel | CWBackPixmap, &set);
  XFree(visual);
  if (errors.Errors() != 0) {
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

  mContext = glXCreateNewContext(mDisplay, config, GLX_RGBA_TYPE, nullptr, True);
  if (!mContext || errors.Errors() != 0) {
    error = "cannot create a GLX context";
    return false;
  }
  if (!WithContext([this] { DisableSwapWait(mDisplay, mWindow); })) {
    error = "cannot make the GLX context current";
    return false;
  }
  return true;
}

X11GLWindow::~X11GLWindow()
{
  if (!mDisplay) return;
  {
    const ErrorScope errors(mDisplay, true);
    if (mContext) {
      if (glXGetCurrentContext() == static_cast<GLXContext>(mContext)) glXMakeCurrent(mDisplay, None, nullptr);
      glXDestroyContext(mDisplay, static_cast<GLXContext>(mContext));
    }
    // The host may have destroyed its parent, and our window with it, already: the scope swallows that error.
    if (mWindow) XDestroyWindow(mDisplay, mWindow);
    if (mCursor) XFreeCursor(mDisplay, mCursor);
    if (mColormap) XFreeColormap(mDisplay, mColormap);
  }
  XCloseDisplay(mDisplay);
}

int X11GLWindow::ConnectionFd() const { return ConnectionNumber(mDisplay); }

bool X11GLWindow::HasQueuedEvents() const { return XQLength(mDisplay) > 0; }

bool X11GLWindow::WithContext(const std::function<void()>& body)
{
  const ErrorScope errors(mDisplay, true);
  if (glXGetCurrentContext() == static_cast<GLXContext>(mContext)) {
    body();
    return true;
  }
  const CurrentContext previous;
  if (!glXMakeCurrent(mDisplay, mWindow, static_cast<GLXContext>(mContext))) return false;
  try {
    body();
  } catch (...) {
    previous.Restore(mDisplay);
    throw;
  }
  previous.Restore(mDisplay);
  return true;
}

void X11GLWindow::SwapBuffers() { glXSwapBuffers(mDisplay, mWindow); }

void X11GLWindow::ShowRectangles(const std::vector<std::array<int, 4>>& rects)
{
  if (!mCopySubBuffer) {
    SwapBuffers();
    return;
  }
  for (const auto& [x, y, w, h] : rects) mCopySubBuffer(mDisplay, mWindow, x, mHeight - y - h, w, h);
}

void X11GLWindow::SetSize(int width, int height)
{
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == mWidth && height == mHeight) return;
  mWidth = width;
  mHeight = height;
  // The scope's closing round trip also makes the size real before the host reads the geometry.
  const ErrorScope errors(mDisplay);
  XResizeWindow(mDisplay, mWindow, unsigned(width), unsigned(height));
}

void X11GLWindow::SetVisible(bool visible)
{
  const ErrorScope errors(mDisplay);
  if (mDeleteAtom == 0) SetXEmbedInfo(mDisplay, mWindow, visible);
  if (visible) XMapRaised(mDisplay, mWindow);
  else XUnmapWindow(mDisplay, mWindow);
}

bool X11GLWindow::IsShown() const
{
  const ErrorScope errors(mDisplay);
  XWindowAttributes attributes{};
  return XGetWindowAttributes(mDisplay, mWindow, &attributes) && attributes.map_state == IsViewable;
}

std::array<int, 2> X11GLWindow::ParentSize() const
{
  if (mParent == 0) return {0, 0};
  const ErrorScope errors(mDisplay);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(mDisplay, mParent, &attributes) || errors.Errors() != 0) return {0, 0};
  return {attributes.width, attributes.height};
}

void X11GLWindow::SetCursorShape(unsigned shape)
{
  if (shape == mCursorShape) return;
  mCursorShape = shape;
  const ErrorScope errors(mDisplay);
  if (mCursor) XFreeCursor(mDisplay, mCursor);
  mCursor = shape ? XCreateFontCursor(mDisplay, shape) : 0;
  if (mCursor) XDefineCursor(mDisplay, mWindow, mCursor);
  else XUndefineCursor(mDisplay, mWindow);
}

void X11GLWindow::SetTitle(const std::string& title)
{
  const ErrorScope errors(mDisplay);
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
  const ErrorScope errors(mDisplay);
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
  const ErrorScope errors(mDisplay);
  XWindowAttributes attributes{};
  // Focus on a window that is not viewable is an error; the scope keeps a late unmap harmless.
  if (XGetWindowAttributes(mDisplay, mWindow, &attributes) && attributes.map_state == IsViewable)
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
}

void X11GLWindow::ProcessEvents(const std::function<void(const _XEvent&)>& handler)
{
  const ErrorScope errors(mDisplay);
  while (XPending(mDisplay) > 0) {
    XEvent event;
    XNextEvent(mDisplay, &event);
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

}  // namespace iplug::window
