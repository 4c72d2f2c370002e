#include "PngFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace kv::platform {

namespace {

void AppendBytes(void* context, void* data, int size)
{
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::string WritePngFile(const std::string& path, int width, int height, int channels,
                         const std::vector<uint8_t>& pixels)
{
  std::vector<unsigned char> png;
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height) * size_t(channels) ||
      !stbi_write_png_to_func(&AppendBytes, &png, width, height, channels, pixels.data(), width * channels))
    return "the picture cannot be encoded";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::strerror(errno);
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  const int writeError = errno;
  if (std::fclose(f) != 0 || !written) {
    const int error = written ? errno : writeError;
    std::remove(path.c_str());
    return std::strerror(error ? error : EIO);
  }
  return {};
}

}  // namespace kv::platform
