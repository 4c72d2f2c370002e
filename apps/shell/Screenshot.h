#pragma once
// Window pictures: a fresh frame of an X window as a PNG with alpha 255, read from the window's own content (also
// where the window reaches past the screen's edge).
#include <functional>
#include <string>

#include "ScreenshotName.h"

namespace iplug {

// Keeps the window's content, has drawFrame draw a fresh frame into it and writes it to path. Empty when the file
// was written, else the reason.
std::string SaveWindowPNG(unsigned long window, const std::string& path, const std::function<void()>& drawFrame);

}  // namespace iplug
