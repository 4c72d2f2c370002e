/*
 * Attaches an X Damage object to a window and, by recursion, to the windows below it, then tells
 * whether any of them was drawn into since the last question. The constructor ends with a
 * TakeDrawn() that discards earlier drawing. Without the extension the list of damage objects
 * stays empty.
 */
#include "DrawnFrames.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace kvtest {

DrawnFrames::DrawnFrames(_XDisplay* display, unsigned long window) : mDisplay(display)
{
  int errorBase = 0;
  if (!XDamageQueryExtension(mDisplay, &mEventBase, &errorBase)) return;
  Watch(window);
  TakeDrawn();
}

DrawnFrames::~DrawnFrames()
{
  for (const unsigned long damage : mDamages) XDamageDestroy(mDisplay, damage);
  XSync(mDisplay, False);
}

void DrawnFrames::Watch(unsigned long window)
{
  mDamages.push_back(XDamageCreate(mDisplay, window, XDamageReportNonEmpty));
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(mDisplay, window, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) Watch(children[i]);
  if (children) XFree(children);
}

bool DrawnFrames::TakeDrawn()
{
  // The round trip brings in notices of drawing the server has already handled.
  XSync(mDisplay, False);
  bool drawn = false;
  XEvent event;
  while (XCheckTypedEvent(mDisplay, mEventBase + XDamageNotify, &event)) drawn = true;
  // A non-empty damage reports again only once it has been emptied.
  for (const unsigned long damage : mDamages) XDamageSubtract(mDisplay, damage, None, None);
  XSync(mDisplay, False);
  return drawn;
}

}  // namespace kvtest
