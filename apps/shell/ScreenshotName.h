#pragma once
#include <string>

namespace iplug {

// "<temp>/<display name>_screenshot_<YYYYmmdd_HHMMSS>.png" for the local time given.
std::string ScreenshotFileName(const std::string& tempFolder, const std::string& displayName, long long unixTime);

}  // namespace iplug
