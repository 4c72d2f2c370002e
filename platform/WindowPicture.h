#pragma once
// A window copied into a picture, the stand-in for drawing a window into a bitmap: the pixels come from the
// window's own content, never from the screen, so a window larger than the screen or partly off it is still read
// whole. While a WindowPicture lives, the X server keeps the window's content in storage of its own (the composite
// extension); a frame the program draws after it was made can be read. Main thread, on a connection of the caller's.
#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace kv::platform {

class WindowPicture {
public:
  WindowPicture(_XDisplay* display, unsigned long window);
  ~WindowPicture();  // the window is drawn straight to the screen again
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  // The window's pixels, rows top to bottom, 3 (RGB) or 4 (RGBA, alpha 255) bytes each; false with the reason.
  bool Read(int channels, int& width, int& height, std::vector<uint8_t>& pixels, std::string& error) const;

private:
  _XDisplay* mDisplay;
  unsigned long mWindow;
  bool mKept = false;  // false: the server has no composite extension, so only what the screen shows is readable
};

}  // namespace kv::platform
