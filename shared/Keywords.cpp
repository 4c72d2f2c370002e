/*
 * Tries the keywords in order and stops at the first one found in the name; an empty list gives
 * false.
 */
#include "shared/Keywords.h"

#include <cstring>

namespace kelvara {

bool ContainsAnyKeyword(std::string_view name, std::span<const char* const> keywords) {
  for (const char* keyword : keywords) {
    if (!keyword) continue;
    const std::string_view key{keyword, std::strlen(keyword)};
    if (key.size() > name.size()) continue;
    if (key.empty() || name.find(key) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace kelvara
