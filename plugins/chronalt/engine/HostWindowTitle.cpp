// The host's main window: this process's largest top-level X11 window that has a title.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ProjectName.h"

namespace chronalt {

namespace {

// A window may go away between listing and reading it; its errors must not end the host.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool ReadCardinal(Display* d, Window w, Atom property, long& out)
{
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool ok = XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                                     &data) == Success &&
                  type == XA_CARDINAL && format == 32 && count == 1;
  if (ok) out = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return ok;
}

std::string ReadUtf8Name(Display* d, Window w, Atom property, Atom utf8)
{
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  // Titles are short; a longer one is read only this far.
  if (XGetWindowProperty(d, w, property, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      type == utf8 && format == 8 && data)
    out.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return out;
}

std::string ReadWmName(Display* d, Window w)
{
  XTextProperty property{};
  if (!XGetWMName(d, w, &property) || !property.value) return {};
  std::string out;
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(d, &property, &list, &count) >= Success && list && count > 0 && list[0])
    out = list[0];
  if (list) XFreeStringList(list);
  XFree(property.value);
  return out;
}

struct Search {
  Display* display;
  Atom pidAtom, nameAtom, utf8Atom;
  long pid;
  int64_t bestArea = 0;
  std::string bestTitle;

  // True when the window belongs to this process (then it is weighed, and its children are not looked at).
  bool Consider(Window w)
  {
    long owner = 0;
    if (!ReadCardinal(display, w, pidAtom, owner) || owner != pid) return false;
    std::string title = ReadUtf8Name(display, w, nameAtom, utf8Atom);
    if (title.empty()) title = ReadWmName(display, w);
    XWindowAttributes attributes{};
    if (title.empty() || !XGetWindowAttributes(display, w, &attributes)) return true;
    const int64_t area = int64_t(attributes.width) * int64_t(attributes.height);
    if (area > bestArea) {
      bestArea = area;
      bestTitle = title;
    }
    return true;
  }
};

std::vector<Window> Children(Display* d, Window w)
{
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> out;
  if (XQueryTree(d, w, &root, &parent, &children, &count) && children) out.assign(children, children + count);
  if (children) XFree(children);
  return out;
}

}  // namespace

std::string GetHostMainWindowTitle()
{
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  Search search{display, XInternAtom(display, "_NET_WM_PID", False), XInternAtom(display, "_NET_WM_NAME", False),
                XInternAtom(display, "UTF8_STRING", False), long(getpid())};
  for (const Window top : Children(display, DefaultRootWindow(display))) {
    // Under a window manager the program's window sits inside the manager's frame.
    if (search.Consider(top)) continue;
    for (const Window inner : Children(display, top)) search.Consider(inner);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return search.bestTitle;
}

}  // namespace chronalt
