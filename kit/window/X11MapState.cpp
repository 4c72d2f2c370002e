/*
 * Sends a lone GetWindowAttributes request through Xlib's internal request macros and reads the
 * map state from its reply.
 */
#include "X11MapState.h"

#include <X11/Xlibint.h>
#include <X11/Xproto.h>

namespace iplug::window {

// Xlib's request macros name the display `dpy`.
bool WindowViewable(Display* dpy, Window window)
{
  xGetWindowAttributesReply reply{};
  xResourceReq* req = nullptr;
  LockDisplay(dpy);
  GetResReq(GetWindowAttributes, window, req);
  // Counts the 4-byte words beyond the 32-byte xReply: (44 - 32) >> 2 = 3.
  const Status ok = _XReply(dpy, reinterpret_cast<xReply*>(&reply),
                            (SIZEOF(xGetWindowAttributesReply) - SIZEOF(xReply)) >> 2, xTrue);
  UnlockDisplay(dpy);
  SyncHandle();
  return ok && reply.mapState == IsViewable;
}

}  // namespace iplug::window
