#pragma once
// Window pictures: the pixels of an X window as a PNG with alpha 255.
#include <string>

#include "ScreenshotName.h"

namespace iplug {

// False when the window has no size or the file cannot be written.
bool SaveWindowPNG(unsigned long window, const std::string& path);

}  // namespace iplug
