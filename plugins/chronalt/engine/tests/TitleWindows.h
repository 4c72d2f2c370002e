#pragma once
// Top-level windows with a title and an owning process, as a host's main window carries them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kit/window/tests/X11TestDisplay.h"

namespace chronalt::test {

// title goes into _NET_WM_NAME (UTF-8) or, with legacyName, into WM_NAME only (its bytes as they stand, which
// the property's STRING type reads as Latin-1). With a frame the window is made inside it, as a window manager
// holds a program's window.
inline unsigned long MakeTitledWindow(kvtest::X11TestDisplay& x, int width, int height, const std::string& title,
                                      long pid = long(getpid()), bool legacyName = false, unsigned long frame = 0)
{
  Display* d = x.Display();
  const unsigned long w =
    frame ? XCreateSimpleWindow(d, frame, 0, 0, unsigned(width), unsigned(height), 0, 0, 0) : x.MakeParent(width, height);
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  XChangeProperty(d, w, pidAtom, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  if (legacyName) {
    XStoreName(d, w, title.c_str());
  } else {
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  }
  XSync(d, False);
  return w;
}

}  // namespace chronalt::test
