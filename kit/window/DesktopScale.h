#pragma once
// The desktop's scale, which editors take where their host gives none and the standalone programs always take:
// Xft.dpi / 96 from the X resource database of a display, as HiDPI desktops set it. Main thread only (Xlib's
// resource manager keeps process-wide tables).
#include <memory>
#include <string_view>

struct _XDisplay;

namespace iplug::window {

// The range of screen scales an editor takes, from the host or the desktop.
inline constexpr double kMinScreenScale = 0.5, kMaxScreenScale = 4.0;

// The scale an Xft.dpi value gives: 1 for a value that is missing, not a number or not positive; below 96 dpi counts
// as 96, as a screen is never below 100 % on Windows either; at most kMaxScreenScale.
double ScaleFromDpi(std::string_view dpi);
// The display's Xft.dpi / 96 (1 when the display sets none).
double DesktopScale(_XDisplay* display);
// The same for the display $DISPLAY names, over a short connection of its own; 1 without a server.
double DesktopScale();

struct DisplayCloser {
  void operator()(_XDisplay* display) const;
};
using DisplayConnection = std::unique_ptr<_XDisplay, DisplayCloser>;
// A connection to the display $DISPLAY names; null without a server.
DisplayConnection OpenDisplay();

}  // namespace iplug::window
