#pragma once
// Window pictures: a fresh frame of an X window as a PNG with alpha 255, read from the window's own content (also
// where the window reaches past the screen's edge).
#include <functional>
#include <string>

#include "ScreenshotName.h"

namespace iplug {

enum class PictureFile {
  Replace,  // a path the user named: written over
  New       // a name the program chose: a new file, "<name> (2).png" when the name is taken (platform/NewFile.h)
};

// Keeps the window's content, has drawFrame draw a fresh frame into it and writes it to path, which becomes the name
// written. Empty when the file was written, else the reason.
std::string SaveWindowPNG(unsigned long window, std::string& path, PictureFile file,
                          const std::function<void()>& drawFrame);

}  // namespace iplug
