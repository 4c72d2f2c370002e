// Linked into the plug-in modules with -Wl,--wrap=getenv: JUCE reads $DISPLAY when its window system starts and
// falls back to :0 when it is unset. While no editor wants the display, it gets a name that Xlib refuses at once,
// without a connection (DisplayConnection.h).
#include <cstring>

#include "DisplayConnection.h"

extern "C" char* __real_getenv(const char* name);

extern "C" char* __wrap_getenv(const char* name)
{
  static char noServer[] = "no-editor-open";
  if (name && std::strcmp(name, "DISPLAY") == 0 && !kelvara::x11::displayWanted()) return noServer;
  return __real_getenv(name);
}
