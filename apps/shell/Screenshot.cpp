#include "Screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <vector>

namespace iplug {

namespace {

void AppendBytes(void* context, void* data, int size)
{
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

int ShiftOf(unsigned long mask)
{
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

}  // namespace

bool SaveWindowPNG(unsigned long window, const std::string& path)
{
  if (!window || path.empty()) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XSync(display, False);
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 && attributes.height > 0)
    image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                      ZPixmap);
  if (!image) {
    XCloseDisplay(display);
    return false;
  }
  const int width = attributes.width, height = attributes.height;
  const int rs = ShiftOf(image->red_mask), gs = ShiftOf(image->green_mask), bs = ShiftOf(image->blue_mask);
  std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      unsigned char* o = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      o[0] = (unsigned char)((p & image->red_mask) >> rs);
      o[1] = (unsigned char)((p & image->green_mask) >> gs);
      o[2] = (unsigned char)((p & image->blue_mask) >> bs);
      o[3] = 255;
    }
  XDestroyImage(image);
  XCloseDisplay(display);

  std::vector<unsigned char> png;
  if (!stbi_write_png_to_func(&AppendBytes, &png, width, height, 4, rgba.data(), width * 4)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace iplug
