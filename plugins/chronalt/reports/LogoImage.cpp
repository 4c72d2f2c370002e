#include "LogoImage.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <memory>

#include "Files.h"

namespace chronalt {
namespace {

// The PNG decoder grows its buffer to whatever length a chunk claims before it reads the chunk, so a few corrupt
// bytes could make it ask for gigabytes: every chunk must fit in what the file holds.
bool PngChunksFitTheFile(const std::string& bytes)
{
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (bytes.compare(0, 8, kSignature, 8) != 0) return true;  // not a PNG: nothing to check
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const uint32_t length = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    if (length > bytes.size() - at - 8) return false;
    if (bytes.compare(at + 4, 4, "IEND") == 0) return true;
    at += size_t(length) + 12;
  }
  return true;
}

// The JPEG decoder writes a Huffman table's symbols into 256 places without checking the counts that precede them.
// It only reads a table behind the two bytes FF C4, so every such place is checked as the decoder would read it.
bool JpegHuffmanTablesFit(const std::string& bytes)
{
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t start = 0;  // the decoder takes any run of FF bytes before the start marker
  while (start < size && b[start] == 0xFF) ++start;
  if (start == 0 || start == size || b[start] != 0xD8) return true;  // not a JPEG
  const auto byteAt = [&](size_t at) { return at < size ? int(b[at]) : 0; };  // the decoder reads 0 past the end
  for (size_t marker = 0; marker + 1 < size; ++marker) {
    if (b[marker] != 0xFF || b[marker + 1] != 0xC4) continue;
    int left = (byteAt(marker + 2) << 8 | byteAt(marker + 3)) - 2;
    for (size_t at = marker + 4; left > 0 && at < size;) {
      const int classAndId = byteAt(at++);
      if ((classAndId >> 4) > 1 || (classAndId & 15) > 3) break;  // the decoder refuses the file here
      int symbols = 0;
      for (int i = 0; i < 16; ++i) symbols += byteAt(at++);
      if (symbols > 256) return false;
      at += size_t(symbols);
      left -= 17 + symbols;
    }
  }
  return true;
}

}  // namespace

bool LogoImage::IsValid() const
{
  return width > 0 && height > 0 && int64_t(pixels.size()) == int64_t(width) * int64_t(height) * 3;
}

int64_t LogoDecodeBytes(int64_t width, int64_t height, bool sixteenBit)
{
  return height * (width * 4 * (sixteenBit ? 2 : 1) + 1);
}

bool DecodeLogoImage(const std::string& bytes, LogoImage& image)
{
  image = LogoImage();
  if (bytes.empty() || bytes.size() > size_t(INT32_MAX) || !PngChunksFitTheFile(bytes) ||
      !JpegHuffmanTablesFit(bytes))
    return false;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = int(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return false;
  if (width <= 0 || height <= 0 || width > kMaxLogoSourceSide || height > kMaxLogoSourceSide ||
      LogoDecodeBytes(width, height, stbi_is_16_bit_from_memory(data, length) != 0) > kMaxLogoDecodeBytes)
    return false;
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
  if (!rgba || width <= 0 || height <= 0) return false;

  const int w = width > 600 ? 600 : width;
  int h = width > 600 ? int(int64_t(height) * 600 / width) : height;
  if (h < 1) h = 1;
  LogoImage out;
  out.width = w;
  out.height = h;
  out.pixels.resize(size_t(w) * size_t(h) * 3);
  uint8_t* dst = out.pixels.data();
  for (int row = 0; row < h; ++row) {
    const int64_t sy = int64_t(height) * row / h;
    for (int col = 0; col < w; ++col) {
      const int64_t sx = int64_t(width) * col / w;
      const stbi_uc* p = rgba.get() + (sy * width + sx) * 4;
      const int a = p[3];
      for (int k = 0; k < 3; ++k) *dst++ = uint8_t(((int(p[k]) - 255) * a + 65025) / 255);
    }
  }
  image = std::move(out);
  return true;
}

bool LoadLogoImage(const std::string& path, LogoImage& image)
{
  image = LogoImage();
  std::string bytes;
  if (ReadRegularFile(path, bytes, kMaxLogoFileBytes) != ReadOutcome::Read) return false;
  return DecodeLogoImage(bytes, image);
}

}  // namespace chronalt
