// Test helper: acts on the widget's window as a file manager and a window manager would.
//   x11_drop <title> drop <path>...   drags the files onto the window over the XDND protocol and drops them
//   x11_drop <title> close            asks the window to close (WM_DELETE_WINDOW) and prints the time it was
//                                     asked, in milliseconds of the system clock
// Exits 0 once the window has taken the drop or was sent the request; 1 on any failure or after 10 s.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One connection shared by all the helpers; main opens it before it calls any of them that talk to
// the server.
Display* display = nullptr;

Atom atom(const char* name) { return XInternAtom(display, name, False); }

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "x11_drop: %s\n", what);
  std::exit(1);
}

// Compares the whole title byte for byte. The limit of 1024 counts 32-bit units, so up to 4096
// bytes are read; a window without the property leaves data null and does not match.
bool hasTitle(Window window, std::string_view title) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool match = false;
  if (XGetWindowProperty(display, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type, &format,
                         &count, &after, &data) == Success && data != nullptr) {
    match = std::string_view(reinterpret_cast<char*>(data), count) == title;
  }
  if (data != nullptr) XFree(data);
  return match;
}

// The first window below `parent` (depth first) with the title.
Window findWindow(Window parent, std::string_view title) {
  // The search starts at the root and must go below its direct children, because a window manager
  // may put an application's window inside a frame of its own.
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    XWindowAttributes attributes{};
    const bool shown = XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
    // A hidden window is not taken even when its title fits, but its children are still searched;
    // the loop ends at the first hit.
    found = shown && hasTitle(children[i], title) ? children[i] : findWindow(children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Format 32 means five longs to Xlib, even where a long has 64 bits. With an empty event mask the
// server hands the event to the client that created the target, and the flush sends it out at once
// instead of leaving it in Xlib's buffer.
void send(Window target, Atom type, long a, long b, long c, long d, long e) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  const long values[5] = {a, b, c, d, e};
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = values[i];
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

// The next event, or failure once the deadline has passed.
XEvent nextEvent(std::time_t deadline) {
  // XPending also sends what is still buffered and reads what has arrived, so select waits only on
  // an empty queue. The wait of 100 ms lets the deadline be looked at again while the window stays
  // silent.
  while (!XPending(display)) {
    if (std::time(nullptr) > deadline) fail("no answer from the window");
    const int fd = ConnectionNumber(display);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval wait{0, 100000};
    select(fd + 1, &readable, nullptr, nullptr, &wait);
  }
  XEvent event;
  XNextEvent(display, &event);
  return event;
}

std::string fileUri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

void drop(Window target, const std::vector<std::string>& paths) {
  const Window root = DefaultRootWindow(display);
  // Never mapped: the window exists only to be the drag's source, the owner of the selection and
  // the receiver of the answers.
  const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  // Must come before the property change below, or its PropertyNotify would not be reported and
  // the wait for a time would run into the deadline.
  XSelectInput(display, source, PropertyChangeMask);
  // One deadline for the whole exchange, not for each answer.
  const std::time_t deadline = std::time(nullptr) + 10;

  // A real server time for the selection and the drop, taken from a property change of our own.
  XChangeProperty(display, source, atom("_KV_TIME"), XA_STRING, 8, PropModeReplace, nullptr, 0);
  Time now = CurrentTime;
  while (now == CurrentTime) {
    const XEvent event = nextEvent(deadline);
    if (event.type == PropertyNotify) now = event.xproperty.time;
  }
  const Atom selection = atom("XdndSelection");
  const Atom uriList = atom("text/uri-list");
  // The selection is owned before the target hears of the drag, because the target fetches the
  // file list by asking the selection's owner.
  XSetSelectionOwner(display, selection, source, now);

  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  // XdndPosition carries root coordinates, so the middle of the window is translated first.
  XTranslateCoordinates(display, target, root, attributes.width / 2, attributes.height / 2, &x, &y, &child);

  // The top byte holds protocol version 5; the clear lowest bit says that the types offered, here
  // one, all stand in this message.
  send(target, atom("XdndEnter"), static_cast<long>(source), 5L << 24, static_cast<long>(uriList), 0, 0);
  // The point is packed as x in the high and y in the low 16 bits: (300, 200) becomes 300 * 65536
  // + 200 = 19661000.
  send(target, atom("XdndPosition"), static_cast<long>(source), 0, (x << 16) | y, static_cast<long>(now),
       static_cast<long>(atom("XdndActionCopy")));

  std::string list;
  for (const auto& path : paths) list += fileUri(path) + "\r\n";
  bool dropped = false;
  for (;;) {
    const XEvent event = nextEvent(deadline);
    if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
      // A status that comes after the drop was sent is ignored, so the drop goes out once.
      if (dropped) continue;
      // Bit 0 says whether the target would accept a drop at this point.
      if ((event.xclient.data.l[1] & 1) == 0) fail("the window does not accept the files");
      send(target, atom("XdndDrop"), static_cast<long>(source), 0, static_cast<long>(now), 0, 0);
      dropped = true;
    } else if (event.type == SelectionRequest) {
      // The target may ask for the data before or after the drop, so requests are answered in
      // either state.
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent answer{};
      answer.xselection.type = SelectionNotify;
      answer.xselection.requestor = request.requestor;
      answer.xselection.selection = request.selection;
      answer.xselection.target = request.target;
      answer.xselection.time = request.time;
      // None refuses the request; it stays for every type but the URI list.
      answer.xselection.property = None;
      if (request.target == uriList) {
        // The data must be in the requestor's property before the notification goes out, as that
        // is its signal to read it.
        XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        answer.xselection.property = request.property;
      }
      XSendEvent(display, request.requestor, False, NoEventMask, &answer);
      XFlush(display);
    } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
      // The one way out of the loop that succeeds; without this message nextEvent ends the program
      // at the deadline.
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: x11_drop <title> drop <path>... | close");
  display = XOpenDisplay(nullptr);
  if (display == nullptr) fail("no display");
  const Window target = findWindow(DefaultRootWindow(display), argv[1]);
  if (target == None) fail("window not found");
  const std::string_view action = argv[2];
  if (action == "close") {
    // The message has been flushed when send returns, so the clock read next gives the moment of
    // the request. The helper does not wait for the window to close.
    send(target, atom("WM_PROTOCOLS"), static_cast<long>(atom("WM_DELETE_WINDOW")), CurrentTime, 0, 0, 0);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole milliseconds: 5 s and 250000000 ns print 5250.
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
  } else if (action == "drop") {
    drop(target, std::vector<std::string>(argv + 3, argv + argc));
  } else {
    fail("unknown action");
  }
  XCloseDisplay(display);
  return 0;
}
