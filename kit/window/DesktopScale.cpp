#include "DesktopScale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace iplug::window {

double ScaleFromDpi(std::string_view dpi)
{
  while (!dpi.empty() && (dpi.front() == ' ' || dpi.front() == '\t')) dpi.remove_prefix(1);
  double value = 0.0;
  // C rules whatever the locale: "96.5" is 96.5 also where the decimal point is a comma.
  const auto [end, error] = std::from_chars(dpi.data(), dpi.data() + dpi.size(), value);
  if (error != std::errc() || end == dpi.data() || !std::isfinite(value) || value <= 0.0) return 1.0;
  return std::clamp(value / 96.0, 1.0, kMaxScreenScale);
}

double DesktopScale(Display* display)
{
  if (!display) return 1.0;
  const char* resources = XResourceManagerString(display);
  if (!resources) return 1.0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (!database) return 1.0;
  char* type = nullptr;
  XrmValue value{};
  // The resource manager's own matching, so that "Xft*dpi" or "*dpi" count as the desktop means them.
  double scale = 1.0;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
    scale = ScaleFromDpi(std::string_view(value.addr, strnlen(value.addr, value.size)));
  XrmDestroyDatabase(database);
  return scale;
}

double DesktopScale() { return DesktopScale(OpenDisplay().get()); }

void DisplayCloser::operator()(Display* display) const
{
  if (display) XCloseDisplay(display);
}

DisplayConnection OpenDisplay() { return DisplayConnection(XOpenDisplay(nullptr)); }

}  // namespace iplug::window
