#pragma once
// "KV Ferrowin" -> "kv-ferrowin": the name part of the per-product kvshot executables (kv_add_kvshot in CMake makes
// the same).
#include <cctype>
#include <string>

namespace kvshot {

inline std::string ProductSlug(const std::string& name)
{
  std::string slug;
  for (unsigned char c : name) {
    if (std::isalnum(c)) slug += char(std::tolower(c));
    else if (!slug.empty() && slug.back() != '-') slug += '-';
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

}  // namespace kvshot
