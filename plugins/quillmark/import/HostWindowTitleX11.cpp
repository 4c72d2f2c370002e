// The host's main-window title on X11: of the top-level windows that carry this process's id (_NET_WM_PID) and a
// title, the largest; the first of equally large ones wins.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <vector>

#include "ProjectName.h"
#include "Utf8Text.h"

namespace kelvara {

namespace {

class X11HostWindowTitle : public HostWindowTitle {
public:
  // Uses its own short-lived connection, separate from JUCE's. The result is empty when no display
  // can be opened or no window qualifies.
  juce::String findHostMainWindowTitle() override
  {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    juce::String best;
    long long bestArea = 0;
    for (Window w : TopLevelWindows(display)) {
      // Pid gives 0 for a window without a usable id, which never equals getpid(), so such windows
      // drop out here.
      if (Pid(display, w) != static_cast<unsigned long>(getpid())) continue;
      const juce::String title = Title(display, w);
      if (title.isEmpty()) continue;
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display, w, &attributes)) continue;
      // Widened before multiplying, so the product is not computed in int. An 800 by 600 window
      // counts 480000 and beats a 400 by 300 one with 120000.
      const long long area = static_cast<long long>(attributes.width) * attributes.height;
      if (area > bestArea) best = title, bestArea = area;
    }
    XCloseDisplay(display);
    return best;
  }

private:
  // Returns the raw bytes, or an empty vector when the property is absent or has another type than
  // asked. Callers must check format before reading the bytes as numbers. The length 1 << 16
  // counts 32-bit units, so at most 262144 bytes of property data are fetched.
  static std::vector<unsigned char> Property(Display* d, Window w, const char* name, Atom type, int& format)
  {
    Atom actual = None;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> out;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 16, False, type, &actual, &format, &items,
                           &after, &data) == Success &&
        data) {
      // Xlib hands out format 32 items as C longs, not as 4-byte values: with 8-byte longs, 3
      // items take 24 bytes. Copying 4 bytes per item would cut the list short.
      const size_t unit = format == 32 ? sizeof(long) : format == 16 ? 2 : 1;
      out.assign(data, data + items * unit);
    }
    if (data) XFree(data);
    return out;
  }

  // The window manager's client list when there is one, else the root's children.
  static std::vector<Window> TopLevelWindows(Display* d)
  {
    std::vector<Window> windows;
    int format = 0;
    const std::vector<unsigned char> list = Property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW, format);
    // A missing or empty list falls through to the query of the root's children below.
    if (format == 32 && !list.empty()) {
      const auto* ids = reinterpret_cast<const long*>(list.data());
      for (size_t i = 0; i < list.size() / sizeof(long); ++i) windows.push_back(static_cast<Window>(ids[i]));
      return windows;
    }
    // With no children the pointer stays null and the count 0, which gives an empty vector and
    // nothing to free.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      windows.assign(children, children + count);
      if (children) XFree(children);
    }
    return windows;
  }

  static unsigned long Pid(Display* d, Window w)
  {
    int format = 0;
    const std::vector<unsigned char> pid = Property(d, w, "_NET_WM_PID", XA_CARDINAL, format);
    // The size check makes sure one whole long is there before it is read.
    return format == 32 && pid.size() >= sizeof(long) ? *reinterpret_cast<const unsigned long*>(pid.data()) : 0;
  }

  static juce::String Title(Display* d, Window w)
  {
    int format = 0;
    std::vector<unsigned char> name = Property(d, w, "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False), format);
    // WM_NAME may come in several text types, hence AnyPropertyType; its bytes go through the same
    // UTF-8 conversion.
    if (name.empty()) name = Property(d, w, "WM_NAME", AnyPropertyType, format);
    return textFromUtf8(reinterpret_cast<const char*>(name.data()), name.size());
  }
};

}  // namespace

std::unique_ptr<HostWindowTitle> makeX11HostWindowTitle() { return std::make_unique<X11HostWindowTitle>(); }

}  // namespace kelvara
