#pragma once
// Whether a window and all its ancestors are mapped, in one round trip: Xlib's XGetWindowAttributes asks for the
// window's geometry too, a second round trip at every frame of every editor. False for a window that no longer
// exists; call inside an X11ErrorScope.
#include <X11/Xlib.h>

namespace iplug::window {

bool WindowViewable(Display* display, Window window);

}  // namespace iplug::window
