#pragma once
// Pictures written as PNG files, with the reason when they cannot be.
#include <cstdint>
#include <string>
#include <vector>

namespace kv::platform {

// Writes RGB or RGBA rows (channels 3 or 4), top row first, as a PNG file, replacing it; empty when written, else
// the reason ("No such file or directory", "No space left on device").
std::string WritePngFile(const std::string& path, int width, int height, int channels,
                         const std::vector<uint8_t>& pixels);

}  // namespace kv::platform
