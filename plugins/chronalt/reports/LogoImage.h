#pragma once
// The PDF report's logo: RGB pixels flattened on white, at most 600 pixels wide.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace chronalt {

struct LogoImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // RGB, rows top to bottom, no gaps

  bool IsValid() const;
};

// The report draws the logo at most 600 pixels wide: images larger than this on a side, or whose decoding needs
// more than kMaxLogoDecodeBytes in one buffer, are refused by their header, before they are decoded, and files larger
// than kMaxLogoFileBytes are not read.
constexpr int kMaxLogoSourceSide = 8192;
constexpr int64_t kMaxLogoDecodeBytes = int64_t(63) << 20;  // each buffer stays below 64 MiB
// The largest buffer the decoder makes for an image: its rows of four channels (what the report asks for, and at
// least what any file holds) at the file's sample size (16-bit PNG samples take two bytes), plus a filter byte a row.
int64_t LogoDecodeBytes(int64_t width, int64_t height, bool sixteenBit);
constexpr size_t kMaxLogoFileBytes = size_t(64) << 20;

// Reads a PNG or JPEG file, scales it down to 600 pixels wide and flattens it on white. On failure image is left
// empty and the result is false.
bool LoadLogoImage(const std::string& path, LogoImage& image);
// The same from bytes already read.
bool DecodeLogoImage(const std::string& bytes, LogoImage& image);

}  // namespace chronalt
