#include "X11WindowAtoms.h"

#include <X11/Xlib.h>

namespace kelvara {

namespace {
// Open while the module is loaded, closed when it unloads.
struct KeptConnection {
  Display* display = nullptr;
  ~KeptConnection()
  {
    if (display) XCloseDisplay(display);
  }
} keptOpen;
}  // namespace

void ensureWindowManagerAtoms()
{
  static const bool done = [] {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const char* names[] = {"WM_PROTOCOLS",   "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                           "WM_CHANGE_STATE", "WM_STATE",      "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN"};
    for (const char* name : names) XInternAtom(display, name, False);
    XSync(display, False);
    // Kept open: an X server without other clients resets when the last one leaves, and forgets the atoms.
    keptOpen.display = display;
    return true;
  }();
  (void) done;
}

namespace {
// JUCE's VST3 wrapper opens its X connection on its message thread as soon as the first instance exists, before any
// editor: the atoms are made when the module loads.
[[maybe_unused]] const bool atomsAtLoad = (ensureWindowManagerAtoms(), true);
}  // namespace

}  // namespace kelvara
