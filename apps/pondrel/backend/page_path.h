#pragma once
// File paths are bytes; the page speaks Unicode. A byte that is not part of valid UTF-8 crosses to the page
// as NUL followed by the character U+0080 to U+00FF of the same number; no path holds NUL, so the form reads
// back unambiguously and every dropped file can be measured, whatever its name.

#include <optional>
#include <string>
#include <string_view>

namespace pondrel {

// Valid UTF-8 for any bytes; a path that is valid UTF-8 comes out unchanged.
std::string path_to_page(std::string_view bytes);

// The path's bytes again; none when the text holds a NUL that is not followed by U+0080 to U+00FF.
std::optional<std::string> path_from_page(std::string_view text);

}  // namespace pondrel
