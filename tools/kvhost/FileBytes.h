#pragma once
// Whole-file reads and writes with one-line errors naming the file.
#include <cstdint>
#include <string>
#include <vector>

namespace kvhost {

std::vector<uint8_t> ReadFileBytes(const std::string& path);  // refuses folders and files over 1 GiB
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace kvhost
