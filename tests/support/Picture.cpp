#include "Picture.h"

#include <algorithm>
#include <cstdlib>

// Static, so the test programs that also link the graphics kit (which has its own copy) see no clash.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace kelvara::test {

Picture LoadPicture(const std::string& path)
{
  Picture p;
  int width = 0, height = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (!data) return p;
  p.width = width;
  p.height = height;
  p.rgba.assign(data, data + size_t(width) * size_t(height) * 4);
  stbi_image_free(data);
  return p;
}

int ChannelDifference(const Picture& a, const Picture& b, int x, int y)
{
  const unsigned char *p = a.At(x, y), *q = b.At(x, y);
  int d = 0;
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(p[c]) - int(q[c])));
  return d;
}

int WorstChannelDifference(const Picture& a, const Picture& b)
{
  int worst = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) worst = std::max(worst, ChannelDifference(a, b, x, y));
  return worst;
}

}  // namespace kelvara::test
