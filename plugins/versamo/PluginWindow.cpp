// Hosted editor windows on X11: a top-level window per editor on a connection of its own, the editor embedded into
// it ("X11EmbedWindowID" for VST3, embedded "x11" for CLAP), transient for the window that holds Versamo's editor.
#include "PluginWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace pc {

namespace {

constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 300;
constexpr int kMinWidth = 100;
constexpr int kMinHeight = 50;
constexpr int kMaxSide = 16384;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool HasWmState(Display* display, Window window, Atom wmState)
{
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                        &after, &data) == Success &&
                     type != None;
  if (data) XFree(data);
  return found;
}

// The application's top-level window that holds a window: the nearest ancestor a window manager manages (it carries
// WM_STATE; the manager's own frame around it does not), else the child of the root. 0 when the window is gone.
Window TopLevelOf(Display* display, Window window)
{
  // A window of another connection may vanish at any time: its errors must not end the process.
  XSync(display, False);
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreXError);
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  Window current = window, managed = 0;
  for (int depth = 0; depth < 64 && current; ++depth) {
    if (!managed && HasWmState(display, current, wmState)) managed = current;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count)) {
      current = 0;
      break;
    }
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    current = parent;
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return current && managed ? managed : current;
}

class X11PluginWindow final : public PluginWindow {
public:
  explicit X11PluginWindow(std::shared_ptr<HostedPlugin> plugin) : mPlugin(std::move(plugin)) {}

  ~X11PluginWindow() override
  {
    if (mPlugin && mEditorOpen) mPlugin->CloseEditor();
    if (mPlugin) mPlugin->onResizeRequest = nullptr;
    if (mDisplay) {
      if (mWindow) XDestroyWindow(mDisplay, mWindow);
      XCloseDisplay(mDisplay);
    }
  }

  bool Open(const std::string& title, unsigned long parent)
  {
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay) return false;
    const int screen = DefaultScreen(mDisplay);
    mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, kDefaultWidth, kDefaultHeight, 0,
                                  BlackPixel(mDisplay, screen), BlackPixel(mDisplay, screen));
    if (!mWindow) return false;
    mDeleteWindow = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(mDisplay, mWindow, &mDeleteWindow, 1);
    XSelectInput(mDisplay, mWindow, StructureNotifyMask);
    SetTitle(title);
    if (parent)
      if (const Window owner = TopLevelOf(mDisplay, Window(parent))) XSetTransientForHint(mDisplay, mWindow, owner);

    // Sizes may be asked for from any thread; the window applies them on the UI thread at the next idle tick.
    mPlugin->onResizeRequest = [this](int width, int height) {
      if (width > 0 && height > 0) mRequested.store(Pack(width, height), std::memory_order_release);
    };
    int width = kDefaultWidth, height = kDefaultHeight;
    // The plug-in's editor needs the window to exist on the server before it embeds into it.
    XSync(mDisplay, False);
    if (!mPlugin->OpenEditor(mWindow, width, height)) {
      mPlugin->onResizeRequest = nullptr;
      return false;
    }
    mEditorOpen = true;
    SetClientSize(std::max(width, kMinWidth), std::max(height, kMinHeight));
    Show();
    XSync(mDisplay, False);
    return true;
  }

  void BringToFront() override
  {
    mClosed = false;
    Show();
    XFlush(mDisplay);
  }

  bool IsClosed() const override { return mClosed; }

  void OnIdle() override
  {
    if (const uint64_t size = mRequested.exchange(0, std::memory_order_acquire))
      SetClientSize(int(size >> 32), int(size & 0xFFFFFFFFu));
    while (XPending(mDisplay) > 0) {
      XEvent e;
      XNextEvent(mDisplay, &e);
      if (e.type == ClientMessage && Atom(e.xclient.data.l[0]) == mDeleteWindow) {
        mClosed = true;
        XUnmapWindow(mDisplay, mWindow);
      }
    }
    XFlush(mDisplay);
  }

  // The window is as large as the editor and has no resizing frame: the editor decides its size.
  void SetClientSize(int width, int height)
  {
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(mDisplay, mWindow, &hints);
    XResizeWindow(mDisplay, mWindow, unsigned(width), unsigned(height));
    XFlush(mDisplay);
  }

private:
  // Mapped (restored when iconified), raised, and asked of the window manager as the active window.
  void Show()
  {
    XMapRaised(mDisplay, mWindow);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = mWindow;
    e.xclient.message_type = XInternAtom(mDisplay, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // from an application
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(mDisplay, DefaultRootWindow(mDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  static uint64_t Pack(int width, int height) { return uint64_t(uint32_t(width)) << 32 | uint32_t(height); }

  void SetTitle(const std::string& title)
  {
    XStoreName(mDisplay, mWindow, title.c_str());
    const Atom name = XInternAtom(mDisplay, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
    XChangeProperty(mDisplay, mWindow, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  }

  std::shared_ptr<HostedPlugin> mPlugin;
  Display* mDisplay = nullptr;
  Window mWindow = 0;
  Atom mDeleteWindow = 0;
  bool mEditorOpen = false;
  bool mClosed = false;
  std::atomic<uint64_t> mRequested{0};  // width << 32 | height, 0 when none
};

}  // namespace

std::unique_ptr<PluginWindow> PluginWindow::Create(std::shared_ptr<HostedPlugin> plugin, const std::string& title,
                                                   unsigned long parent)
{
  if (!plugin || !plugin->HasEditor()) return nullptr;
  auto window = std::make_unique<X11PluginWindow>(std::move(plugin));
  if (!window->Open(title, parent)) return nullptr;
  return window;
}

}  // namespace pc
