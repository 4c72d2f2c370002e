/*
 * Opens its own X connection, holds the window's picture while the caller draws a frame, then
 * reads it back as four bytes a pixel for the PNG writer.
 */
#include "Screenshot.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/PngFile.h"
#include "platform/WindowPicture.h"

namespace iplug {

std::string SaveWindowPNG(unsigned long window, std::string& path, PictureFile file,
                          const std::function<void()>& drawFrame)
{
  if (!window) return "the editor is not open";
  if (path.empty()) return "no file name";
  Display* display = XOpenDisplay(nullptr);
  if (!display) return "no X display";
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  bool read = false;
  {
    // Sits in a block of its own so that it is destroyed before XCloseDisplay takes away the
    // connection it was given.
    const kv::platform::WindowPicture picture(display, window);
    drawFrame();
    XSync(display, False);
    read = picture.Read(4, width, height, rgba, error);
  }
  XCloseDisplay(display);
  if (!read) return error;
  return file == PictureFile::New ? kv::platform::WriteNewPngFile(path, width, height, 4, rgba)
                                  : kv::platform::WritePngFile(path, width, height, 4, rgba);
}

}  // namespace iplug
