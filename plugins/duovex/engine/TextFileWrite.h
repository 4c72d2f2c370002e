#pragma once
// Text files of the product are written whole to a temporary file that then replaces the old one, so a failed or
// interrupted write never leaves half a file.
#include <filesystem>
#include <string_view>

namespace kelvara {

// Creates the parent folders; false when the text could not be written or moved into place.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view text);

}  // namespace kelvara
