#pragma once
// What a product is asked for by: its name in lower case without blanks, dashes or the maker's "KV" in front. So
// "Ferrowin", "KV Ferrowin" and the program kvshot-kv-ferrowin (kv_add_kvshot names the per-product programs from
// the deliverable's name) meet, and "Brakkor" finds kvshot-kvbrakkor: the products as the README writes them.
#include <cctype>
#include <string>

namespace kvshot {

inline std::string ProductKey(const std::string& name)
{
  std::string key;
  for (unsigned char c : name)
    if (std::isalnum(c)) key += char(std::tolower(c));
  if (key.size() > 2 && key.compare(0, 2, "kv") == 0) key.erase(0, 2);
  return key;
}

}  // namespace kvshot
