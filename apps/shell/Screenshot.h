#pragma once
// Window pictures: the pixels of an X window as a PNG with alpha 255.
#include <string>

namespace iplug {

// False when the window has no size or the file cannot be written.
bool SaveWindowPNG(unsigned long window, const std::string& path);

// "<temp>/<display name>_screenshot_<YYYYmmdd_HHMMSS>.png" for the local time given.
std::string ScreenshotFileName(const std::string& tempFolder, const std::string& displayName, long long unixTime);

}  // namespace iplug
