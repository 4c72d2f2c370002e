#pragma once
// Whole-file reads and writes with one-line errors naming the file; reads go through platform/RegularFile.
#include <cstdint>
#include <string>
#include <vector>

namespace kvhost {

std::vector<uint8_t> ReadFileBytes(const std::string& path);  // refuses folders and files over 1 GiB
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Checked before any work whose result is to be written, so nothing is rendered for a path that cannot take it:
// throws HostError naming the path and the reason when its folder is missing, is not a folder or is not writable,
// or when the path itself is a folder.
void CheckWritableFile(const std::string& path);
// The same for a folder that files are to be written into.
void CheckWritableFolder(const std::string& folder);

}  // namespace kvhost
