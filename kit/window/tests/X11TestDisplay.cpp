/*
 * Runs an Xvfb server as a child process and drives it through one Xlib connection, so tests can
 * make windows, feed them synthetic input and read back sizes, titles and pixels. Get starts the
 * server on first use and hands out the same object afterwards; the window calls all go through
 * the connection that Start opened. Calls that change something end with XSync, so the server has
 * handled the requests before the test goes on. Gestures take their timestamps from one counter
 * that moves forward by 1000 each time.
 */
#include "X11TestDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/support/ChildProgram.h"

extern char** environ;

namespace kvtest {

X11TestDisplay* X11TestDisplay::Get(std::string& why)
{
  static std::unique_ptr<X11TestDisplay> server;
  static std::string failure;
  static bool tried = false;
  // The attempt is marked as made before it runs, so a failed start is not repeated and later
  // callers get the stored reason at once. A candidate that fails is destroyed on leaving this
  // block, which also ends a server it had already spawned.
  if (!tried) {
    tried = true;
    std::unique_ptr<X11TestDisplay> candidate(new X11TestDisplay());
    if (candidate->Start(failure)) server = std::move(candidate);
  }
  why = failure;
  return server.get();
}

bool X11TestDisplay::Start(std::string& why)
{
  // Mesa unloads its software driver with the last GL connection and leaves two small blocks of the driver's behind,
  // which LeakSanitizer then reports without a stack. Keeping the driver loaded for the test program keeps them
  // reachable; without that driver there is nothing to keep.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);

  int pipeFds[2];
  // Plain pipe sets no close-on-exec flag, so the write end stays open in Xvfb under the number
  // passed after -displayfd.
  if (pipe(pipeFds) != 0) {
    why = "no pipe";
    return false;
  }
  const std::string fdText = std::to_string(pipeFds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go, or a read after Xvfb dies early would wait for
  // data instead of seeing end of file.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    why = "Xvfb cannot be started";
    return false;
  }
  mServerPid = pid;

  // Xvfb writes its display number once it accepts connections.
  std::string number;
  // The wait of up to 20 seconds applies to each byte, and reading stops at the newline: a report
  // of 99 gives the name ":99". If Xvfb ends without reporting, read returns 0 and number stays
  // empty.
  pollfd p{pipeFds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 20000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeFds[0]);
  if (number.empty()) {
    why = "Xvfb did not report a display";
    return false;
  }
  mName = ":" + number;
  setenv("DISPLAY", mName.c_str(), 1);
  mDisplay = XOpenDisplay(mName.c_str());
  if (!mDisplay) {
    why = "cannot connect to Xvfb on " + mName;
    return false;
  }
  return true;
}

X11TestDisplay::~X11TestDisplay()
{
  // The connection closes while the server still runs; Xlib's default handler for a lost
  // connection exits the process.
  if (mDisplay) XCloseDisplay(mDisplay);
  kelvara::test::EndServer(mServerPid);
}

unsigned long X11TestDisplay::MakeParent(int width, int height, int x, int y)
{
  const int screen = DefaultScreen(mDisplay);
  const Window window = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), x, y, unsigned(width),
                                            unsigned(height), 0, 0, WhitePixel(mDisplay, screen));
  XMapWindow(mDisplay, window);
  // The id is used from other connections too, so the server must have created the window before
  // it is returned.
  XSync(mDisplay, False);
  return window;
}

void X11TestDisplay::DestroyWindow(unsigned long window)
{
  XDestroyWindow(mDisplay, window);
  XSync(mDisplay, False);
}

void X11TestDisplay::SetMapped(unsigned long window, bool mapped)
{
  // Raising the window keeps others from covering it, since XGetImage does not give reliable
  // contents for obscured parts.
  if (mapped) XMapRaised(mDisplay, window);
  else XUnmapWindow(mDisplay, window);
  XSync(mDisplay, False);
}

unsigned long X11TestDisplay::OnlyChild(unsigned long parent)
{
  XSync(mDisplay, False);
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(mDisplay, parent, &root, &up, &children, &count)) return 0;
  // Xlib allocates the list for any count above zero, so the answer is taken first and the list
  // freed even when there are several children.
  const Window child = count == 1 ? children[0] : 0;
  if (children) XFree(children);
  return child;
}

std::array<int, 2> X11TestDisplay::Size(unsigned long window)
{
  XSync(mDisplay, False);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(mDisplay, window, &attributes)) return {0, 0};
  return {attributes.width, attributes.height};
}

std::array<uint8_t, 3> X11TestDisplay::Pixel(unsigned long window, int x, int y)
{
  XSync(mDisplay, False);
  XImage* image = XGetImage(mDisplay, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return {0, 0, 0};
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts drop the higher
  // bits, so 0x336699 gives 0x33, 0x66, 0x99.
  return {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
}

namespace {

void SendButton(Display* display, Window window, int type, unsigned button, int x, int y, unsigned long time)
{
  XEvent event{};
  XButtonEvent& b = event.xbutton;
  b.type = type;
  b.display = display;
  b.window = window;
  b.root = DefaultRootWindow(display);
  b.x = x;
  b.y = y;
  b.button = button;
  b.time = time;
  b.same_screen = True;
  // X reports the button state from just before the event: nothing is held at a press, and the
  // button itself still is at its release.
  b.state = type == ButtonRelease ? (button == 1 ? Button1Mask : Button3Mask) : 0;
  // The event goes to clients that selected this mask on the window itself; with propagation
  // False, no ancestor gets it instead.
  XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
}

}  // namespace

void X11TestDisplay::Click(unsigned long window, int x, int y, unsigned button)
{
  // The first gesture gets press 1000 and release 1010, the next starts at 2000.
  const unsigned long time = NextGestureTime();
  SendButton(mDisplay, window, ButtonPress, button, x, y, time);
  SendButton(mDisplay, window, ButtonRelease, button, x, y, time + 10);
  XSync(mDisplay, False);
}

void X11TestDisplay::Drag(unsigned long window, std::array<int, 2> from, std::array<int, 2> to)
{
  const unsigned long time = NextGestureTime();
  SendButton(mDisplay, window, ButtonPress, 1, from[0], from[1], time);
  XEvent event{};
  XMotionEvent& m = event.xmotion;
  m.type = MotionNotify;
  m.display = mDisplay;
  m.window = window;
  m.root = DefaultRootWindow(mDisplay);
  m.x = to[0];
  m.y = to[1];
  m.state = Button1Mask;
  // Times must rise within the gesture: a drag pressed at 1000 moves at 1010 and is released at
  // 1020.
  m.time = time + 10;
  m.same_screen = True;
  XSendEvent(mDisplay, window, False, PointerMotionMask, &event);
  SendButton(mDisplay, window, ButtonRelease, 1, to[0], to[1], time + 20);
  XSync(mDisplay, False);
}

void X11TestDisplay::ResizeAsWindowManager(unsigned long window, int width, int height)
{
  XResizeWindow(mDisplay, window, unsigned(width), unsigned(height));
  XSync(mDisplay, False);
}

void X11TestDisplay::RequestClose(unsigned long window)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window, whatever events that client selected.
  XSendEvent(mDisplay, window, False, NoEventMask, &event);
  XSync(mDisplay, False);
}

std::string X11TestDisplay::Title(unsigned long window)
{
  XSync(mDisplay, False);
  char* name = nullptr;
  if (!XFetchName(mDisplay, window, &name) || !name) return {};
  std::string title = name;
  XFree(name);
  return title;
}

std::vector<unsigned long> X11TestDisplay::TopLevelWindowsTitled(const std::string& title)
{
  XSync(mDisplay, False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<unsigned long> found;
  if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count)) return found;
  // Direct children of the root count as top-level windows. XQueryTree lists them from bottom to
  // top, and the result keeps that order; an empty title also matches windows that have none.
  for (unsigned int i = 0; i < count; ++i)
    if (Title(children[i]) == title) found.push_back(children[i]);
  if (children) XFree(children);
  return found;
}

void X11TestDisplay::SetResources(const std::string& resources)
{
  const Window root = DefaultRootWindow(mDisplay);
  // Empty text removes the property altogether, so new connections find no database rather than an
  // empty one.
  if (resources.empty())
    XDeleteProperty(mDisplay, root, XA_RESOURCE_MANAGER);
  else
    XChangeProperty(mDisplay, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
  XSync(mDisplay, False);
}

bool X11TestDisplay::Reconnect()
{
  // Closing comes first because opening first would leave no gap without this client. Windows made
  // over the old connection are destroyed with it, so ids from before must not be used again.
  XCloseDisplay(mDisplay);
  mDisplay = XOpenDisplay(mName.c_str());
  return mDisplay != nullptr;
}

bool X11TestDisplay::Until(const std::function<bool()>& done, const std::function<void()>& step)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // The step runs before the check, so it happens at least once even if the condition already
    // holds. The deadline is looked at between rounds and does not interrupt a step that blocks.
    step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace kvtest
