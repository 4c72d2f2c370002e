#pragma once
#include <string>

namespace iplug {

// Where the screenshot command saves: the user's pictures folder (platform PicturesFolder), else the program's
// settings folder.
std::string ScreenshotFolder(const std::string& settingsFolder);

// "<folder>/<display name>_screenshot_<YYYYmmdd_HHMMSS>.png" for the local time given.
std::string ScreenshotFileName(const std::string& folder, const std::string& displayName, long long unixTime);

}  // namespace iplug
