#pragma once
// Pictures written as PNG files, with the reason when they cannot be.
#include <cstdint>
#include <string>
#include <vector>

namespace kv::platform {

// Writes RGB or RGBA rows (channels 3 or 4), top row first, as a PNG file at a path the user named, replacing what is
// there; empty when written, else the reason ("No such file or directory", "No space left on device").
std::string WritePngFile(const std::string& path, int width, int height, int channels,
                         const std::vector<uint8_t>& pixels);

// The same as a new file (platform/NewFile.h: never over or through anything already at the name, "<name> (2).png"
// when it is taken), for names the program chose itself; path becomes the name written.
std::string WriteNewPngFile(std::string& path, int width, int height, int channels,
                            const std::vector<uint8_t>& pixels);

}  // namespace kv::platform
