/*
 * Encodes pixels to PNG wholly in memory and only then opens the file, so a picture that cannot be
 * encoded leaves the disk untouched. Both writers share Encode and WriteAndClose and differ in how
 * they open the file: one truncates what is there, the other takes a fresh name.
 */
#include "PngFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/NewFile.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace kv::platform {

namespace {

void AppendBytes(void* context, void* data, int size)
{
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Appending keeps the bytes in order whether the encoder delivers them in one call or several.
  out->insert(out->end(), bytes, bytes + size);
}

bool Encode(int width, int height, int channels, const std::vector<uint8_t>& pixels, std::vector<unsigned char>& png)
{
  // The sizes are multiplied as size_t, and the test runs before the encoder reads the pixels: 2
  // by 2 with 3 channels needs 12 bytes, in rows of 6.
  return width > 0 && height > 0 && pixels.size() >= size_t(width) * size_t(height) * size_t(channels) &&
         stbi_write_png_to_func(&AppendBytes, &png, width, height, channels, pixels.data(), width * channels);
}

// Writes everything and closes fd; a file left half written is removed. Empty when written, else the reason.
std::string WriteAndClose(int fd, const std::string& path, const std::vector<unsigned char>& bytes)
{
  int error = 0;
  for (size_t done = 0; done < bytes.size() && !error;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // write may take only part of the bytes, so the loop goes on from done; an interrupted call is
    // simply repeated.
    if (n > 0) done += size_t(n);
    else if (n < 0 && errno != EINTR) error = errno;
  }
  // A late write error may surface only at close, but the first error stays the one reported.
  if (::close(fd) != 0 && !error) error = errno;
  if (!error) return {};
  ::unlink(path.c_str());
  return std::strerror(error);
}

}  // namespace

std::string WritePngFile(const std::string& path, int width, int height, int channels,
                         const std::vector<uint8_t>& pixels)
{
  std::vector<unsigned char> png;
  if (!Encode(width, height, channels, pixels, png)) return "the picture cannot be encoded";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return std::strerror(errno);
  return WriteAndClose(fd, path, png);
}

std::string WriteNewPngFile(std::string& path, int width, int height, int channels,
                            const std::vector<uint8_t>& pixels)
{
  std::vector<unsigned char> png;
  if (!Encode(width, height, channels, pixels, png)) return "the picture cannot be encoded";
  std::string name = path;
  const int fd = CreateNewFile(name);
  if (fd < 0) return std::strerror(errno);
  // Set before writing, so path names the numbered file even when the write then fails and that
  // file is removed.
  path = name;
  return WriteAndClose(fd, path, png);
}

}  // namespace kv::platform
