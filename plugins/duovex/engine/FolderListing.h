#pragma once
// File lists in the order people expect: case-insensitive, numbers by value ("Mix 2" before "Mix 10").
#include <filesystem>
#include <string_view>
#include <vector>

namespace kelvara {

// Byte strings; equal only when byte-identical (ties by value or case are decided byte-wise).
bool NaturalLess(std::string_view x, std::string_view y);
bool FileNameNaturalLess(const std::filesystem::path& a, const std::filesystem::path& b);

// Regular audio files directly in the folder, without "._" resource forks; empty when it cannot be listed.
std::vector<std::filesystem::path> ListAudioFiles(const std::filesystem::path& folder);
// The version folder's rows: regular audio files whose names do not begin with '.'. False when the folder cannot
// be listed.
bool ScanFolderRows(const std::filesystem::path& folder, std::vector<std::filesystem::path>& rows);

}  // namespace kelvara
