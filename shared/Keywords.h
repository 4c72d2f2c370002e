#pragma once
// The substring test under the track-name classifiers: case-sensitive, no word boundaries.
#include <span>
#include <string_view>

namespace kelvara {

// True when any keyword occurs in name; an empty keyword matches every name. Null entries are skipped.
bool ContainsAnyKeyword(std::string_view name, std::span<const char* const> keywords);

}  // namespace kelvara
